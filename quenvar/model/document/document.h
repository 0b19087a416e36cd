#pragma once
// The whole experiment: the root of the object model, registered under id 1. It owns the pages
// and the data sets, lists every formula source (each owned by its output column), embeds the
// collection options and holds a few display settings and the guidance rich text. It reads and
// writes the experiment file (.ruva; the framing is experiment_file.h).
//
// Exactly one exists, inside the application document (CRuvaDocModel below), which gives the
// rest of the model its data sets and pages through DocumentServices(). GUI thread only.
#include <string>
#include <vector>

#include "quenvar/model/data/colour.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/document/application_document.h"
#include "quenvar/model/document/collection_option.h"
#include "quenvar/model/document/experiment_file.h"
#include "quenvar/model/object/broadcast.h"
#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/page/rect_text.h"

class TFormulaColumnSource;
namespace pugi {
class xml_document;
}

constexpr int kMaxPaneViews = 6;
// The source of a refresh the document itself asks for (no pane skips it).
constexpr int kRefreshFromDocument = -1;
// The copyright line a new experiment carries (and the About box shows).
extern const wchar_t kCopyrightText[];

class TDocument : public TBroadcast, public IDataSourceOwner, public ICollectionTiming {
 public:
  TDocument();  // registered under id 1
  ~TDocument() override;

  // The file is read and written whole by LoadExperiment and SaveExperiment.
  bool ReadXml(pugi::xml_node element) override;           // false
  void WriteXml(platform::XmlWriter& out) const override;  // no element

  // Destroys the pages and data sets (and with them the panes, grids, columns and formula
  // sources), empties the registry but for the document, sets NextID to 100 and the texts,
  // guidance and selection to empty. The header numbers, colours and collection options stay.
  // Sends no message.
  void Clear();
  // The default experiment: data set 2 with columns X (4) and Y (5), page 100 with graph 101,
  // table 102 and meter 103 laid out on grids 104 and 105; publishes BC_VARSETS,
  // BC_COLLECT_STATE and BC_OPTIONS. Always true.
  bool NewDocument();

  // Replaces the contents with the file's. False, with the document cleared, when the file
  // cannot be read or parsed, holds no element, no page or no data set, or names one object id
  // twice. A page index beyond the pages is brought back to the first page, and NextID is raised
  // above every id in use.
  bool LoadExperiment(const std::wstring& path);
  // The same from the file's bytes.
  bool LoadExperimentBytes(const std::string& bytes);
  // Why the last load returned false; None after one that succeeded.
  LoadRefusal LastLoadRefusal() const { return refusal_; }
  // Writes the file atomically; false, with the old file whole, when it could not be written, the
  // guidance holds "<" or ">", or the file would be larger than a load accepts (`why` says which).
  bool SaveExperiment(const std::wstring& path, SaveRefusal* why = nullptr) const;
  // The XML part of the file, as SaveExperiment writes it.
  void WriteExperimentXml(platform::XmlWriter& out) const;

  // The page at SelectedViewIndex; null when there is none.
  TPaneView* GetSelectedPaneView() const;
  // The default data set; null when there is none.
  TVarSet* FirstVarSet() const;
  // The id of the first data set with exactly this name; 0 for none.
  ObjectId FindVarSetIdByName(const std::wstring& name) const;
  // Bracket the creation of many columns: while locked a page only notes that it should be laid
  // out, and unlocking lays out (780 by 500, broadcasting) each page that asked.
  void LockLayout();
  void UnlockLayout();

  // IDataSourceOwner: formula sources enter and leave the list as they are made and destroyed.
  void AddDataSource(TBroadcast* source) override;
  void RemoveDataSource(TBroadcast* source) override;
  // ICollectionTiming: what the time column follows.
  double SamplingInterval() const override { return CollectionOption.DeltaT; }
  double MaxDuration() const override { return CollectionOption.MaxDuration; }

  std::string Encoding;  // of the XML declaration; empty after a load
  std::string Version;
  std::wstring ApplicationBuildDataTime;
  std::wstring Copyright;
  int CreatorOS = 0;
  int NumDerivativePoints = 0;
  int NumSmoothingPoints = 0;
  RectF ViewBounds;
  RectI ScreenResolution;
  std::string GuidanceText;  // rich text (RTF) bytes
  COLORREF ClrViewBackground = 0xFFFFFF;
  COLORREF ClrPaneNormalBoder = 0xB9A1A2;
  COLORREF ClrPaneFocusBox = 0xFF0000;
  int SelectedViewIndex = 0;
  bool SelectedGuidance = false;
  std::vector<TPaneView*> PaneViews;               // owned; at most 6
  std::vector<TVarSet*> VarSets;                   // owned; the first is the default data set
  std::vector<TFormulaColumnSource*> DataSources;  // each owned by its output column
  TCollectionOption CollectionOption;

 private:
  void DestroyContents();
  // `rows`: the columns' rows that were read beside the tree.
  bool LoadFrom(const pugi::xml_document& xml, const platform::XmlRowRuns& rows, std::string guidance);
  bool RefuseLoad(LoadRefusal why);
  // Every object the document owns is registered under its own id, and nothing else is.
  bool OwnsExactlyTheRegistry() const;

  LoadRefusal refusal_ = LoadRefusal::None;
};

// The application document as the model knows it, over the one experiment document: its data
// sets and pages are the document's. The application shell derives its document from this.
class CRuvaDocModel : public CRuvaDocBase {
 public:
  TDocument Document;

  TPaneView* GetSelectedPaneView() override { return Document.GetSelectedPaneView(); }
  const TCollectionOption& GetCollectionOption() override { return Document.CollectionOption; }

  // Stores the state and publishes BC_COLLECT_STATE from the document, first the old state and
  // count the new one.
  void SetCollectState(::CollectState state);
  // Stores the row the panes read back, then hands BC_SAMPLES (first `reason`, count `source`)
  // straight to the graph, meter and table panes of the current page, of every page when a
  // collection starts. Reasons: 1 collection started, 2 stopped or replay reset, 3 samples
  // added, 4 a graph box's examine step, 5 the table's current row. The source is the window
  // handle of the pane that asked (which skips the notice), kRefreshFromDocument or 0 for none.
  void RefreshPanes(int row, int source, int reason);
  // Hands a message straight to the graph, meter and table panes of the current page, or of every
  // page.
  void TellPanes(const TBroadcastMsg& msg, bool everyPage);

  // A new page just after the current one, which it becomes: a copy of the current page, or one
  // with the given numbers of meters, tables and graphs (focus on the first graph) laid out for
  // 780 by 500. Publishes BC_PAGES | BC_CURRENT_PAGE. Nothing beside kMaxPaneViews pages.
  void AddPage(bool copy, int tables, int meters, int graphs);
  // Destroys a page when another remains; the current page moves back when it was the last.
  // Publishes BC_PAGES | BC_CURRENT_PAGE.
  void DeletePage(int index);

 protected:
  std::vector<TVarSet*>& VarSets() override { return Document.VarSets; }
  std::vector<TBroadcast*> PaneViews() override;
};
