/*
 * Holds the experiment document's lifecycle and the application model's page and refresh routing.
 * The constructor registers the document under kDocumentId, Clear and DestroyContents tear down
 * what it owns, and NewDocument builds the default experiment. A load clears first, has the file
 * read, then LoadFrom checks the ids and creates objects in file order, reading formula sources
 * last. It then proves that the owned objects and the registry match and settles NextID and the
 * guidance. Saving writes the header fields, NextID, pages, data sets, formula sources and
 * collection options in that order. CRuvaDocModel hands sample refreshes to panes, and adds or
 * deletes pages with a published change.
 */
#include "quenvar/model/document/document.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

#include "platform/core/rtf_filter.h"
#include "platform/core/timers.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/experiment_file.h"
#include "quenvar/model/formula/formula_column.h"
#include "quenvar/model/object/xml_text.h"
#include "quenvar/model/page/dial_pane.h"
#include "quenvar/model/page/graph_pane.h"
#include "quenvar/model/page/page_layout.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/model/page/place_grid.h"
#include "quenvar/model/page/table_pane.h"
#include "quenvar/model/text/default_names.h"
#include "quenvar/model/text/text_conversion.h"

const wchar_t kCopyrightText[] = L"Copyright (C) 2026 The Quenvar developers";

namespace {

bool Is(const pugi::xml_node& element, const char* name) {
  return IsElement(element, name);
}

ObjectId IdAttribute(const pugi::xml_node& element) {
  return StrToInt(element.attribute("ID").value());
}

// The file's first children, in the order they are written; NextID follows them.
// sic: "DataTime" and "Boder" are the names files carry; do not correct them.
const ElementField<TDocument> kHeaderFields[] = {
    Field("Version", &TDocument::Version),
    Field("ApplicationBuildDataTime", &TDocument::ApplicationBuildDataTime),
    Field("Copyright", &TDocument::Copyright),
    Field("CreatorOS", &TDocument::CreatorOS),
    Field("NumDerivativePoints", &TDocument::NumDerivativePoints),
    Field("NumSmoothingPoints", &TDocument::NumSmoothingPoints),
    Field("ViewBounds", &TDocument::ViewBounds),
    Field("ScreenResolution", &TDocument::ScreenResolution),
    Field("ClrViewBackground", &TDocument::ClrViewBackground),
    Field("ClrPaneNormalBoder", &TDocument::ClrPaneNormalBoder),
    Field("ClrPaneFocusBox", &TDocument::ClrPaneFocusBox),
    Field("SelectedViewIndex", &TDocument::SelectedViewIndex),
    Field("SelectedGuidance", &TDocument::SelectedGuidance),
};

// The ids the file gives the objects it makes (pages with their panes and grids, data sets with
// their columns, formula sources). False when one is given twice, is the document's own, or is
// beyond what a file holds; `highest` is the largest.
bool CheckFileIds(const pugi::xml_document& xml, ObjectId& highest) {
  // Every nonzero id seen so far; a failed insert means the file names an id twice, e.g. two
  // VarColumn elements both with ID 7.
  std::set<ObjectId> seen;
  highest = 0;
  bool sound = true;
  const auto note = [&](const pugi::xml_node& element) {
    const ObjectId id = IdAttribute(element);
    if (id == 0) return;  // the factory gives a new one
    if (id == kDocumentId || id > kMaxObjectId || !seen.insert(id).second) sound = false;
    highest = std::max(highest, id);
  };
  // Scanning stops at the next top-level element once an id is unsound, so `highest` may not cover
  // the whole file then, but the caller refuses the load anyway.
  for (pugi::xml_node top = platform::FirstChildElement(xml); top && sound; top = platform::NextSiblingElement(top)) {
    if (Is(top, "PaneView") || Is(top, "VarSet")) {
      note(top);
      for (pugi::xml_node child = platform::FirstChildElement(top); child;
           child = platform::NextSiblingElement(child)) {
        if (Is(child, "ViewGraph") || Is(child, "ViewDial") || Is(child, "ViewTable") || Is(child, "PlaceGrid") ||
            Is(child, "VarColumn"))
          note(child);
      }
    } else if (Is(top, "DataSources")) {
      ForEachChildElement(top, note);
    }
  }
  return sound;
}

}  // namespace

// Registering itself lets FindObject(kDocumentId) return the document, which
// OwnsExactlyTheRegistry counts as the first owned object.
TDocument::TDocument() {
  ID = kDocumentId;
  Type = OT_DOCUMENT;
  AutoCreated = true;
  Visible = true;
  EnterRegistry(this, kDocumentId);
}

TDocument::~TDocument() {
  DestroyContents();
}

bool TDocument::ReadXml(pugi::xml_node) {
  return false;
}

void TDocument::WriteXml(platform::XmlWriter&) const {}

void TDocument::DestroyContents() {
  // Each list is emptied before its objects go, so nothing destroyed meanwhile finds them (and
  // a formula source going with its column has no list to leave, which would cost the length
  // of the list for each).
  const std::vector<TFormulaColumnSource*> sources = std::exchange(DataSources, {});
  // Destroying a column destroys its formula source, so each source is watched first to learn
  // afterwards which ones nothing destroyed.
  const std::vector<ObjectWatch> watches(sources.begin(), sources.end());
  const std::vector<TPaneView*> pages = std::exchange(PaneViews, {});
  // The loop runs over the detached copy, so destruction that touches PaneViews cannot disturb it.
  ForEachSurvivor(pages, [](TPaneView* page) { DestroyObject(page); });
  const std::vector<TVarSet*> sets = std::exchange(VarSets, {});
  ForEachSurvivor(sets, [](TVarSet* set) { DestroyObject(set); });
  // A formula source left now had no output column (a damaged file): nothing else owns it.
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (watches[i].Alive()) DestroyObject(sources[i]);
  }
  // Drops any source entered into the list while the pages and sets were being destroyed.
  DataSources.clear();
}

void TDocument::Clear() {
  Version.clear();
  Encoding.clear();
  ApplicationBuildDataTime.clear();
  Copyright.clear();
  GuidanceText.clear();
  SelectedViewIndex = 0;
  SelectedGuidance = false;
  // The objects go before the registry is emptied, and since emptying it also drops the document,
  // the document is entered again below.
  DestroyContents();
  ClearObjectRegistry();
  NextID = kFirstFreeId;
  EnterRegistry(this, kDocumentId);
}

bool TDocument::NewDocument() {
  // Starts from an empty document and registry, so the pages and panes made with id 0 take ids
  // from kFirstFreeId on.
  Clear();
  Version = "2.0";
  Encoding = "utf-8";
  ApplicationBuildDataTime = L"2014-3-28 13:00:00";
  Copyright = kCopyrightText;
  NumDerivativePoints = 3;
  NumSmoothingPoints = 5;
  CreatorOS = 0;
  ViewBounds = RectF{0, 1, 0, 1};
  ScreenResolution = RectI{0, 0, 1024, 768};
  CollectionOption = TCollectionOption();

  // Explicit ids: the default columns and data set leave NextID alone.
  TVarColumn* x = NewVarColumn(kDefaultColumnXId, true);
  x->VarObjectName = DefaultColumnNameX;
  TVarColumn* y = NewVarColumn(kDefaultColumnYId, true);
  y->VarObjectName = DefaultColumnNameY;
  TVarSet* set = NewVarSet(kDefaultVarSetId, true);
  set->VarObjectName = DefaultVarSetName;
  set->VarColumns = {x, y};
  VarSets.push_back(set);

  // Id 0 has the factory hand out NextID, giving the page and panes consecutive ids.
  TPaneView* page = NewPaneView(0, true);

  TGraphPane* graph = NewGraphPane(0, true);
  graph->AutoCreated = false;
  graph->PlotXColumnID = x->ID;
  graph->PlotYColumnIDs = {y->ID};
  page->GraphPanes.push_back(graph);
  // Each pane subscribes to every column it shows (and the table to the set too), so changes to
  // them reach it.
  Subscribe(x->ID, graph->ID);
  Subscribe(y->ID, graph->ID);

  TTablePane* table = NewTablePane(0, true);
  table->AutoCreated = false;
  table->TableColumns = {TTableColumn(x->ID, DefaultTableColumnWidth()),
                         TTableColumn(y->ID, DefaultTableColumnWidth())};
  page->TablePanes.push_back(table);
  Subscribe(x->ID, table->ID);
  Subscribe(y->ID, table->ID);
  Subscribe(set->ID, table->ID);

  TDialPane* meter = NewDialPane(0, true);
  meter->DialComunID = y->ID;
  page->DialPanes.push_back(meter);
  Subscribe(y->ID, meter->ID);

  page->Arrange(0, 0, false);
  PaneViews.push_back(page);
  SelectedViewIndex = 0;

  // One notice after everything exists, so listeners see the finished experiment rather than
  // partial states.
  PublishChange(this, BC_VARSETS | BC_COLLECT_STATE | BC_OPTIONS);
  return true;
}

TPaneView* TDocument::GetSelectedPaneView() const {
  // Covers an empty page list too: any index then fails the bound and null is returned.
  if (SelectedViewIndex < 0 || SelectedViewIndex >= static_cast<int>(PaneViews.size())) return nullptr;
  return PaneViews[static_cast<std::size_t>(SelectedViewIndex)];
}

TVarSet* TDocument::FirstVarSet() const {
  return VarSets.empty() ? nullptr : VarSets.front();
}

ObjectId TDocument::FindVarSetIdByName(const std::wstring& name) const {
  // Names are compared exactly; with duplicate names the earliest set in VarSets wins.
  for (const TVarSet* set : VarSets)
    if (set->VarObjectName == name) return set->ID;
  return 0;
}

void TDocument::LockLayout() {
  for (TPaneView* page : PaneViews) {
    page->LayoutLocked = true;
    // A pending request from before the lock is dropped, so unlocking lays out only pages that
    // asked while locked.
    page->ArrangePending = false;
  }
}

void TDocument::UnlockLayout() {
  ForEachSurvivor(PaneViews, [](TPaneView* page) {
    page->LayoutLocked = false;
    if (!page->ArrangePending) return;
    // Cleared before Arrange, so a request raised during the arrange itself is not mistaken for
    // the old one.
    page->ArrangePending = false;
    page->Arrange(kPageMinWidth, kPageMinHeight, true);
  });
}

void TDocument::AddDataSource(TBroadcast* source) {
  // Any broadcaster that is not a formula source is ignored, so only formula sources are ever
  // listed.
  if (auto* formula = dynamic_cast<TFormulaColumnSource*>(source)) DataSources.push_back(formula);
}

void TDocument::RemoveDataSource(TBroadcast* source) {
  // Removes every occurrence; a source not in the list leaves it unchanged.
  DataSources.erase(std::remove(DataSources.begin(), DataSources.end(), source), DataSources.end());
}

// The file.

void TDocument::WriteExperimentXml(platform::XmlWriter& out) const {
  std::vector<std::pair<std::string_view, std::string_view>> declaration{{"version", "1.0"}};
  // After a load Encoding is empty, so a re-saved file's declaration carries only the version.
  if (!Encoding.empty()) declaration.emplace_back("encoding", Encoding);
  out.Declaration(declaration);
  AppendFieldElements(out, *this, kHeaderFields);
  // Written right after the header fields; a load reads it back as a floor for NextID.
  AppendTextElement(out, "NextID", IntToText(static_cast<int>(NextID)));
  for (const TPaneView* page : PaneViews) page->WriteXml(out);
  for (const TVarSet* set : VarSets) set->WriteXml(out);
  // The DataSources element appears only when there is a source, and a load treats it as optional.
  if (!DataSources.empty()) {
    out.StartElement("DataSources");
    for (const TFormulaColumnSource* source : DataSources) source->WriteXml(out);
    out.EndElement();
  }
  CollectionOption.WriteXml(out);
}

bool TDocument::SaveExperiment(const std::wstring& path, SaveRefusal* why) const {
  return WriteExperimentFile(
      WideToAnsi(path), [this](platform::XmlWriter& out) { WriteExperimentXml(out); }, GuidanceText, why);
}

bool TDocument::LoadExperiment(const std::wstring& path) {
  // Starting cleared means any refusal below leaves an empty document rather than the previous
  // one.
  Clear();
  std::string bytes;  // the parsed document and the rows point into them
  pugi::xml_document xml;
  platform::XmlRowRuns rows = ColumnRowRuns();
  std::string guidance;
  LoadRefusal why = LoadRefusal::None;
  if (!ReadExperimentFile(WideToAnsi(path), bytes, xml, guidance, &why, &rows)) return RefuseLoad(why);
  return LoadFrom(xml, rows, std::move(guidance));
}

bool TDocument::LoadExperimentBytes(const std::string& bytes) {
  Clear();
  // The parse works in place and changes its buffer, so a private copy is taken of the caller's
  // const bytes.
  std::string parsed = bytes;  // the parsed document and the rows point into them
  pugi::xml_document xml;
  platform::XmlRowRuns rows = ColumnRowRuns();
  std::string guidance;
  LoadRefusal why = LoadRefusal::None;
  if (!ParseExperimentFile(parsed, xml, guidance, &why, &rows)) return RefuseLoad(why);
  return LoadFrom(xml, rows, std::move(guidance));
}

bool TDocument::RefuseLoad(LoadRefusal why) {
  // Clears whatever a partial load created, so a false return always leaves the document empty.
  Clear();
  refusal_ = why;
  return false;
}

bool TDocument::LoadFrom(const pugi::xml_document& xml, const platform::XmlRowRuns& rows, std::string guidance) {
  ObjectId highest = 0;
  // Checked before any object is made, so a bad id never reaches the registry.
  if (!CheckFileIds(xml, highest)) return RefuseLoad(LoadRefusal::BadObjectIds);
  // Objects the file leaves without an id, and grids laid out anew, must not take an id that a
  // later element names.
  NextID = std::max(kFirstFreeId, highest + 1);
  ObjectId fileNextId = 0;
  std::vector<pugi::xml_node> sources;

  for (pugi::xml_node e = platform::FirstChildElement(xml); e; e = platform::NextSiblingElement(e)) {
    if (Is(e, "PaneView")) {
      // The page enters the list before it reads, so whatever ReadXml leaves is owned and later
      // destroyed by Clear or a refusal.
      TPaneView* page = NewPaneView(IdAttribute(e), false);
      PaneViews.push_back(page);
      page->ReadXml(e);
    } else if (Is(e, "VarSet")) {
      TVarSet* set = NewVarSet(IdAttribute(e), false);
      VarSets.push_back(set);
      set->ReadXml(e, rows);
    } else if (Is(e, "DataSources")) {
      // Read once every data set is there: a formula binds the columns of all of them.
      ForEachChildElement(e, [&sources](const pugi::xml_node& child) { sources.push_back(child); });
    } else if (Is(e, "CollectionOption")) {
      CollectionOption.ReadXml(e);
    } else if (Is(e, "NextID")) {
      fileNextId = StrToInt(ElementText(e));
    } else {
      // Any other element is tried against the header fields by its name.
      ReadFieldElement(*this, e, kHeaderFields);
    }
  }
  // The sources are kept as nodes until every data set exists, then created in file order.
  for (const pugi::xml_node& child : sources) NewFormulaColumnSource(IdAttribute(child), false)->ReadXml(child);

  if (PaneViews.empty()) return RefuseLoad(LoadRefusal::NoPage);
  if (VarSets.empty()) return RefuseLoad(LoadRefusal::NoDataSet);
  // Catches an object created while reading that no list holds, and any list entry the registry
  // does not map back to the same pointer.
  if (!OwnsExactlyTheRegistry()) return RefuseLoad(LoadRefusal::Inconsistent);
  ObjectId inUse = 0;
  for (const auto& entry : ObjectRegistry()) inUse = std::max(inUse, entry.first);
  // E.g. file NextID 300 with highest id 150 gives 300; file NextID 120 gives 151; a file NextID
  // beyond kMaxObjectId is ignored.
  NextID = std::max(fileNextId <= kMaxObjectId ? fileNextId : 0, std::max(kFirstFreeId, inUse + 1));
  // A saved page index out of range falls back to the first page.
  if (!GetSelectedPaneView()) SelectedViewIndex = 0;
  // A guidance that could not be saved again (its length field pointed into the XML, or a crafted
  // tail) is taken as the import takes outside text, so every document that loads can be saved.
  if (guidance.find_first_of(std::string_view("<>\0", 3)) != std::string::npos)
    guidance = platform::rtf::FilterAngleBrackets(guidance);
  GuidanceText = std::move(guidance);
  refusal_ = LoadRefusal::None;
  return true;
}

bool TDocument::OwnsExactlyTheRegistry() const {
  std::size_t owned = 0;
  bool sound = true;
  // Each object counts once, and the registry must map its id back to that same object.
  const auto own = [&](const TBroadcast* object) {
    ++owned;
    if (FindObject(object->ID) != object) sound = false;
  };
  own(this);
  for (const TPaneView* page : PaneViews) {
    own(page);
    for (const TGraphPane* pane : page->GraphPanes) own(pane);
    for (const TDialPane* pane : page->DialPanes) own(pane);
    for (const TTablePane* pane : page->TablePanes) own(pane);
    for (const TPlaceGrid* grid : page->PlaceGrids) own(grid);
  }
  for (const TVarSet* set : VarSets) {
    own(set);
    for (const TVarColumn* column : set->VarColumns) own(column);
  }
  for (const TFormulaColumnSource* source : DataSources) own(source);
  // Equal counts mean no registry entry lies outside the lists; e.g. a stray pane registered but
  // listed nowhere leaves owned one short.
  return sound && owned == ObjectRegistry().size();
}

std::vector<TBroadcast*> CRuvaDocModel::PaneViews() {
  return std::vector<TBroadcast*>(Document.PaneViews.begin(), Document.PaneViews.end());
}

void CRuvaDocModel::SetCollectState(::CollectState state) {
  const ::CollectState old = CollectState;
  CollectState = state;
  PublishChange(&Document, BC_COLLECT_STATE, static_cast<int>(old), static_cast<int>(state));
}

void CRuvaDocModel::RefreshPanes(int row, int source, int reason) {
  RefreshRow = row;
  TBroadcastMsg msg;
  msg.code = BC_SAMPLES;
  msg.first = reason;
  msg.count = source;
  msg.sender = &Document;
  // Stamped with the current tick, so panes receive when the refresh was asked for.
  msg.tick = platform::GetTickCount();
  // Only reason 1, a collection starting, reaches every page; all other reasons reach just the
  // current one.
  TellPanes(msg, reason == 1);
}

void CRuvaDocModel::TellPanes(const TBroadcastMsg& msg, bool everyPage) {
  const auto tell = [&msg](TPaneView* page) {
    // Graph panes hear first, then meters, then tables, on each page in turn.
    ForEachSurvivor(page->GraphPanes, [&msg](TGraphPane* pane) { pane->OnBroadcast(msg); });
    ForEachSurvivor(page->DialPanes, [&msg](TDialPane* pane) { pane->OnBroadcast(msg); });
    ForEachSurvivor(page->TablePanes, [&msg](TTablePane* pane) { pane->OnBroadcast(msg); });
  };
  if (everyPage) {
    ForEachSurvivor(Document.PaneViews, tell);
  } else if (TPaneView* page = Document.GetSelectedPaneView()) {
    tell(page);
  }
}

void CRuvaDocModel::AddPage(bool copy, int tables, int meters, int graphs) {
  // A full page list makes the call a silent no-op, with no change published.
  if (Document.PaneViews.size() >= static_cast<std::size_t>(kMaxPaneViews)) return;
  TPaneView* page = nullptr;
  if (copy) {
    const TPaneView* current = Document.GetSelectedPaneView();
    // Copying needs a current page; with an out-of-range selection nothing is added.
    if (!current) return;
    page = current->Clone();
  } else {
    page = NewPaneView(0, true);
    page->MaximizedFocus = false;
    for (int i = 0; i < meters; ++i) page->InsertPane(OT_DIALPANE, false);
    for (int i = 0; i < tables; ++i) page->InsertPane(OT_TABLEPANE, false);
    for (int i = 0; i < graphs; ++i) page->InsertPane(OT_GRAPHPANE, false);
    // The focus goes to the first graph, with no change published, before the page is laid out.
    if (!page->GraphPanes.empty()) page->SetFocusPane(page->GraphPanes.front()->ID, false);
    page->Arrange(kPageMinWidth, kPageMinHeight, false);
  }
  // The insertion point is clamped to the end, e.g. selection 5 with 3 pages inserts at 3, an
  // append.
  const int at = std::min(Document.SelectedViewIndex + 1, static_cast<int>(Document.PaneViews.size()));
  Document.SelectedViewIndex = at;
  Document.SelectedGuidance = false;
  Document.PaneViews.insert(Document.PaneViews.begin() + at, page);
  SetModifiedFlag(true);
  PublishChange(&Document, BC_PAGES | BC_CURRENT_PAGE);
}

void CRuvaDocModel::DeletePage(int index) {
  auto& pages = Document.PaneViews;
  // At least one page always remains, and an index out of range does nothing.
  if (pages.size() < 2 || index < 0 || index >= static_cast<int>(pages.size())) return;
  TPaneView* page = pages[static_cast<std::size_t>(index)];
  pages.erase(pages.begin() + index);  // out of the list before it goes, so nothing meanwhile finds it
  DestroyObject(page);
  // The selection is only clamped, e.g. 3 pages with 2 selected, delete index 2: 2 pages remain
  // and 1 is selected.
  if (Document.SelectedViewIndex >= static_cast<int>(pages.size()))
    Document.SelectedViewIndex = static_cast<int>(pages.size()) - 1;
  SetModifiedFlag(true);
  PublishChange(&Document, BC_PAGES | BC_CURRENT_PAGE);
}
