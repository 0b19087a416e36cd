#pragma once
// The application document as the model sees it: the one object through which windows, dialogs
// and the collection engine change the experiment as a whole. The model keeps here what is pure
// model logic (the modified flag, the collection state, column insertion and removal, the column
// and data-set edits); the application shell derives its document from this class and fills the
// few hooks only it can answer. Tests derive a small fake. Columns, formulas and panes see it only
// as its IDocumentServices. GUI thread only.
#include <string>
#include <vector>

#include "quenvar/model/object/broadcast.h"
#include "quenvar/model/object/document_services.h"
#include "quenvar/model/object/object_registry.h"

class TPaneView;
class TVarColumn;
class TVarSet;

// What the document is doing with its data; a document starts idle. BC_COLLECT_STATE carries the
// numbers.
enum class CollectState : int { Idle = 0, Collecting = 1, Replaying = 2 };

class CRuvaDocBase : public IDocumentServices {
 public:
  CRuvaDocBase();  // becomes g_pCurrentDoc and DocumentServices()
  ~CRuvaDocBase() override;

  // The document's modified flag; the shell overrides both to show it.
  void SetModifiedFlag(bool modified = true) override;
  virtual bool IsModified() const;
  // The sensor detection's own changes (the columns of sensors plugged in or pulled out, and what
  // follows from them) run between these two calls. A document without sensor columns and
  // unmodified before them, that only they changed since, is unmodified again once no sensor or
  // time column is left and no data set was added: it holds nothing the user made.
  void BeginSensorDetection();
  void EndSensorDetection();

  ::CollectState CollectState = ::CollectState::Idle;
  int RefreshRow = 0;  // the recorded row position the panes read back on BC_SAMPLES
  bool m_bAutoDetect = true;

  // The experiment's data sets in list order; formula columns bind and name columns through it.
  const std::vector<TVarSet*>& GetVarSets() override { return VarSets(); }
  // Lookups over the experiment's data sets.
  TVarSet* DefaultVarSet() override;  // the first data set (id 2), null when there is none
  TVarSet* FindVarSet(ObjectId setId);
  TVarSet* FindVarSetOfColumn(const TVarColumn* column) override;
  ObjectId GetVarSetIdOfColumn(ObjectId columnId) override;
  // The last column of the default data set with ColumnVarMode 2 and FixedVarType 1, or null.
  TVarColumn* FindTimeDiffColumn() override;
  // The experiment's collection options; the defaults here, the document's own in CRuvaDocModel.
  const TCollectionOption& GetCollectionOption() override;
  int GetRefreshRow() override { return RefreshRow; }
  // The default data set's first column is the time column.
  bool HasTimeColumn();

  // Pages. The page that holds the pane, or null.
  TPaneView* FindPaneViewOfPane(ObjectId paneId) override;
  // Removes the pane from the page that holds it (TPaneView::RemovePane); false when no page does.
  bool DeletePane(ObjectId paneId) override;
  // The page the user is looking at; null while there is none.
  TPaneView* GetSelectedPaneView() override;

  // Appends a column to a data set, tells every page (BC_COLUMN_ADDED, the column as sender),
  // marks the document modified and publishes BC_SET_COLUMNS from the set. A 17th column is
  // refused with string 221 and the column stays the caller's.
  std::wstring AddColumnToVarSet(ObjectId setId, TVarColumn* column);
  // A new entered column named "Column1", "Column2", ... in that set; `newId` is its id, 0 when
  // it was refused (the column is then destroyed).
  std::wstring AddEnteredColumn(ObjectId setId, ObjectId& newId);
  // Removes a column from its data set and destroys it (a formula column's source with it). A
  // sensor column first gives back its channel; the last sensor column takes the time column
  // along, the last light gate the "Time Diff" column, and a data set that a sensor column's
  // removal leaves empty receives the default columns X (id 4) and Y (id 5). False when no data
  // set holds such a column.
  bool EraseVarColumn(ObjectId columnId) override;
  // Erases the default data set's columns one by one.
  void EraseDefaultColumns();
  // Destroys a data set with its columns and publishes BC_VARSETS from the document (id 1).
  bool DeleteVarSet(ObjectId setId);
  // Takes an edited copy back: a new name publishes BC_SET_RENAMED from the set and passes the
  // same message to each of its columns; the comments are always taken. False for an unknown set.
  bool ApplyVarSetOptions(const TVarSet& edited);
  // Takes an edited copy back: BC_NAME_CHANGED for name or units, BC_PRECISION_CHANGED for the
  // decimal places, BC_MODE_CHANGED for the kind or the look (colour, protection, editability,
  // point style and size: the panes draw the column anew), and 0xE2 more when a formula column
  // stops being one (its formula source is destroyed). False for an unknown column.
  bool ApplyColumnOptions(const TVarColumn& edited);
  // Keeps a non-empty name no other column of the set bears (true); otherwise, an empty name
  // first becoming "Column", numbers it on until it is free (false).
  bool UniqueColumnName(ObjectId setId, ObjectId exceptId, std::wstring& name);
  // The same over the names of the data sets, an empty name first becoming "Data Set ".
  bool UniqueVarSetName(std::wstring& name, ObjectId exceptId);

  // Keeps what the default data set holds in a new data set "Data Set 1", "Data Set 2", ...
  // (its cells, formulas following the copy, comments empty, its own creation time), then
  // empties the recorded columns of the default data set; publishes BC_COLUMN_ADDED to every
  // page for each new column and BC_VARSETS from the document. Refused with string 219 while
  // collecting or replaying and with string 220 beside 16 data sets.
  std::wstring CloneDefaultVarSet();
  // CloneDefaultVarSet when some column of the default data set holds a row.
  void CloneCollectedData();
  // Empties the sensor columns, the time column and the "Time Diff" column of the default data
  // set, each publishing its removed rows.
  void ClearCollectedData();
  // Whether a sensor column of the default data set holds a row (what there is to clone or clear).
  bool HasCollectedData();
  // Fills a column with generated rows, publishing once: kind 0 the series a, a+c, ... up to b;
  // 1 c rows of a; 2 the month names a to b; 3 the weekday names a to b; 4 the sample liquids.
  // At most 25000 rows; nothing for a step of 0, counts that are not numbers or give no row, or
  // another kind.
  void GenerateColumnData(TVarColumn* column, int kind, double a, double b, double c);

 protected:
  // The experiment's data sets, the first the default data set (the document's VarSets).
  virtual std::vector<TVarSet*>& VarSets() = 0;
  // The experiment's pages (the document's PaneViews).
  virtual std::vector<TBroadcast*> PaneViews() = 0;
  // A sensor column bound to a channel gives it back to the collection engine.
  virtual void UnbindColumn(TVarColumn* column);

 private:
  void AnnounceColumn(TVarColumn* column);
  TVarColumn* MakeDefaultColumn(ObjectId id, const std::wstring& name);
  // A sensor column or the time column in the default data set.
  bool HoldsSensorColumns();

  bool modified_ = false;
  int detecting_ = 0;               // nesting of the detection's calls
  bool onlyDetected_ = false;       // since it was last unmodified and bare, only the detection changed it
  std::size_t setsUnmodified_ = 0;  // the data sets it held then
};

// The application document, from its construction to its destruction.
extern CRuvaDocBase* g_pCurrentDoc;
// Nothing is being collected or replayed (also while there is no document).
inline bool DocumentIdle() {
  return !g_pCurrentDoc || g_pCurrentDoc->CollectState == CollectState::Idle;
}

constexpr int kMaxColumnsPerVarSet = 16;
constexpr int kMaxVarSets = 16;
constexpr int kMaxGeneratedRows = 25000;
