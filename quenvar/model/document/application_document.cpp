/*
 * Holds the model half of the application document: the current-document pointer, the modified
 * flag with its sensor-detection bookkeeping, lookups over the data sets, and the edits that add,
 * erase, rename, clone and fill columns and data sets. Most edits change the lists first, then
 * mark the document modified, then tell pages and objects through AnnounceColumn, PublishChange or
 * BroadcastChange. An ObjectWatch guards each object that a receiver could destroy during those
 * messages, and later steps run only while it is alive. The data sets and pages come from the
 * derived class through VarSets and PaneViews.
 */
#include "quenvar/model/document/application_document.h"

#include <algorithm>
#include <cmath>

#include "platform/core/string_table.h"
#include "platform/core/timers.h"
#include "quenvar/acquisition/protocol/sensor_catalogue.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/collection_option.h"
#include "quenvar/model/formula/formula_column.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/model/text/default_names.h"
#include "quenvar/string_ids.h"

// Set by every constructor; the destructor clears it only while it still points at that document,
// so destroying an older document leaves a newer one current.
CRuvaDocBase* g_pCurrentDoc = nullptr;

namespace {

// A refusal must never read as success, even with a string table that lacks the text.
std::wstring StringOr(unsigned id, const wchar_t* english) {
  std::wstring text = platform::LoadString(id);
  // An empty loaded text falls back to the given English, so a refusal is never returned as the
  // empty string that callers take as success.
  return text.empty() ? std::wstring(english) : text;
}

bool IsLightGate(const TVarColumn& column) {
  return column.ColumnVarMode == CVM_SENSOR && IsLightGateSensor(column.ColumnSensorHWID);
}

// Keeps a non-empty name that is free (true); otherwise numbers it on, an empty name from
// `base`, until it is free (false).
template <class Taken>
bool NumberUntilFree(std::wstring& name, const std::wstring& base, Taken taken) {
  // NextNumberedName runs at least once, so an empty or taken name never comes back unchanged, and
  // the result is false whenever the name was altered.
  if (!name.empty() && !taken(name)) return true;
  if (name.empty()) name = base;
  do {
    name = NextNumberedName(name);
  } while (taken(name));
  return false;
}

// What a collection fills: the sensor columns, the time column and the "Time Diff" column.
bool IsCollected(const TVarColumn& column) {
  return column.ColumnVarMode == CVM_SENSOR || column.ColumnVarMode == CVM_TIME ||
         (column.ColumnVarMode == CVM_GATE && column.FixedVarType == 1);
}

// A list of the interface language, read once: the language only changes with a restart.
const std::vector<std::wstring>& ListFromString(unsigned id, std::vector<std::wstring>& list, bool& loaded) {
  // The flag is set before loading, so an empty string-table text is not retried and the list
  // stays empty.
  if (!loaded) {
    loaded = true;
    const std::wstring text = platform::LoadString(id);
    if (!text.empty()) list = SplitStringW(text, L";", L"");
  }
  return list;
}

const std::vector<std::wstring>& GeneratedList(int kind) {
  static std::vector<std::wstring> months, weekdays, liquids;
  static bool monthsRead = false, weekdaysRead = false, liquidsRead = false;
  if (kind == 2) return ListFromString(kStringMonths, months, monthsRead);
  if (kind == 3) return ListFromString(kStringWeekdays, weekdays, weekdaysRead);
  // Any kind other than 2 or 3 yields the liquids list.
  return ListFromString(kStringLiquids, liquids, liquidsRead);
}

// A row count worked out in floating point: nothing (0) when it is not a number or below one,
// never more than the generator writes.
int RowCount(double n) {
  // The negated comparison also rejects NaN, since every comparison with NaN is false. Examples:
  // 0.5 gives 0, 3.7 gives 3 through the cast, 30000 gives 25000.
  if (!(n >= 1)) return 0;
  return static_cast<int>(std::min(n, static_cast<double>(kMaxGeneratedRows)));
}

}  // namespace

CRuvaDocBase::CRuvaDocBase() {
  g_pCurrentDoc = this;
}

CRuvaDocBase::~CRuvaDocBase() {
  if (g_pCurrentDoc == this) g_pCurrentDoc = nullptr;
}

void CRuvaDocBase::SetModifiedFlag(bool modified) {
  // Any change made outside a detection ends the "only detected" state, whether it marks the
  // document modified or unmodified.
  if (detecting_ == 0) onlyDetected_ = false;
  modified_ = modified;
}

void CRuvaDocBase::BeginSensorDetection() {
  // Only the outermost call records anything. When the document is already modified, the record of
  // an earlier detection stays, so a chain of detections can still bring the document back to
  // unmodified.
  if (detecting_++ > 0 || modified_) return;
  // A document that holds sensor columns already (an experiment opened from a file) is the
  // user's: what the detection takes from it is a change.
  onlyDetected_ = !HoldsSensorColumns();
  setsUnmodified_ = VarSets().size();
}

void CRuvaDocBase::EndSensorDetection() {
  if (--detecting_ > 0 || !onlyDetected_ || !modified_) return;
  // Unmodified again only with no sensor or time column left and the same number of data sets as
  // when the record was taken.
  if (!HoldsSensorColumns() && VarSets().size() == setsUnmodified_) SetModifiedFlag(false);
}

bool CRuvaDocBase::HoldsSensorColumns() {
  const TVarSet* defaults = DefaultVarSet();
  return HasTimeColumn() ||
         (defaults && std::any_of(defaults->VarColumns.begin(), defaults->VarColumns.end(),
                                  [](const TVarColumn* c) { return c->ColumnVarMode == CVM_SENSOR; }));
}

bool CRuvaDocBase::IsModified() const {
  return modified_;
}

// Nothing to give back in the model; the shell overrides this.
void CRuvaDocBase::UnbindColumn(TVarColumn*) {}

TPaneView* CRuvaDocBase::FindPaneViewOfPane(ObjectId paneId) {
  for (TBroadcast* object : PaneViews()) {
    auto* page = dynamic_cast<TPaneView*>(object);
    int kind = 0, index = 0;
    // FindPane's kind and index are needed only as out parameters here.
    if (page && page->FindPane(paneId, kind, index)) return page;
  }
  return nullptr;
}

bool CRuvaDocBase::DeletePane(ObjectId paneId) {
  TPaneView* page = FindPaneViewOfPane(paneId);
  return page && page->RemovePane(paneId);
}

TPaneView* CRuvaDocBase::GetSelectedPaneView() {
  // The model has no selection; the shell overrides this.
  return nullptr;
}

TVarSet* CRuvaDocBase::DefaultVarSet() {
  auto& sets = VarSets();
  return sets.empty() ? nullptr : sets.front();
}

TVarSet* CRuvaDocBase::FindVarSet(ObjectId setId) {
  for (TVarSet* set : VarSets())
    if (set->ID == setId) return set;
  return nullptr;
}

TVarSet* CRuvaDocBase::FindVarSetOfColumn(const TVarColumn* column) {
  if (!column) return nullptr;
  for (TVarSet* set : VarSets()) {
    if (std::find(set->VarColumns.begin(), set->VarColumns.end(), column) != set->VarColumns.end()) return set;
  }
  return nullptr;
}

ObjectId CRuvaDocBase::GetVarSetIdOfColumn(ObjectId columnId) {
  const TVarSet* set = FindVarSetOfColumn(FindVarColumn(columnId));
  return set ? set->ID : 0;
}

const TCollectionOption& CRuvaDocBase::GetCollectionOption() {
  // One shared set of defaults for every call.
  static const TCollectionOption defaults;
  return defaults;
}

TVarColumn* CRuvaDocBase::FindTimeDiffColumn() {
  TVarSet* set = DefaultVarSet();
  if (!set) return nullptr;
  // Scans from the end, so the last matching column wins.
  for (auto it = set->VarColumns.rbegin(); it != set->VarColumns.rend(); ++it) {
    if ((*it)->ColumnVarMode == CVM_GATE && (*it)->FixedVarType == 1) return *it;
  }
  return nullptr;
}

bool CRuvaDocBase::HasTimeColumn() {
  TVarSet* set = DefaultVarSet();
  // Only the first column counts as the time column.
  return set && !set->VarColumns.empty() && set->VarColumns.front()->ColumnVarMode == CVM_TIME;
}

// Pages hear of a new column directly, not through BroadcastChange.
void CRuvaDocBase::AnnounceColumn(TVarColumn* column) {
  TBroadcastMsg msg;
  msg.code = BC_COLUMN_ADDED;
  msg.sender = column;
  msg.tick = platform::GetTickCount();
  // Each page gets the message directly through OnBroadcast; no change is published from the set.
  ForEachSurvivor(PaneViews(), [&msg](TBroadcast* page) { page->OnBroadcast(msg); });
}

std::wstring CRuvaDocBase::AddColumnToVarSet(ObjectId setId, TVarColumn* column) {
  TVarSet* set = FindVarSet(setId);
  // On this refusal, as on the limit refusal below, the column is not taken and stays the
  // caller's.
  if (!set || !column) return L"Not found data set at AddColumnToVarSet";
  // A set already holding 16 columns refuses the next one.
  if (set->VarColumns.size() >= kMaxColumnsPerVarSet)
    return StringOr(kStringTooManyColumns, L"You can not add more Data Columns in this Data Set.");
  set->VarColumns.push_back(column);
  // A page receiving the announcement may destroy the set, so BC_SET_COLUMNS is published only if
  // it survived.
  const ObjectWatch setWatch(set);
  AnnounceColumn(column);
  SetModifiedFlag(true);
  if (setWatch.Alive()) PublishChange(set, BC_SET_COLUMNS);
  return std::wstring();
}

std::wstring CRuvaDocBase::AddEnteredColumn(ObjectId setId, ObjectId& newId) {
  newId = 0;
  // The column is registered at once; if the add is refused it is destroyed below, so a refusal
  // leaves nothing behind.
  TVarColumn* column = NewVarColumn(0, false);
  column->ColumnVarMode = CVM_DATA;
  column->ColumnUserEditable = 2;
  column->ColumnUnits.clear();
  column->ColumnMin = 0;
  column->columnMax = 100;
  column->VarObjectPrecisionDecimal = -1;
  std::wstring name;
  // The name starts empty and the column is not in the set yet, so it is always numbered from the
  // base "Column" against the set's current names.
  UniqueColumnName(setId, 0, name);
  column->VarObjectName = name;
  // The id is kept before the add, while the column is surely alive, and is handed out only on
  // success.
  const ObjectId id = column->ID;
  std::wstring error = AddColumnToVarSet(setId, column);
  if (!error.empty()) {
    DestroyObject(column);
    return error;
  }
  newId = id;
  SetModifiedFlag(true);
  return error;
}

bool CRuvaDocBase::UniqueColumnName(ObjectId setId, ObjectId exceptId, std::wstring& name) {
  const TVarSet* set = FindVarSet(setId);
  auto taken = [&](const std::wstring& candidate) {
    // Without the set nothing counts as taken, so a non-empty name is kept.
    if (!set) return false;
    return std::any_of(set->VarColumns.begin(), set->VarColumns.end(),
                       [&](const TVarColumn* c) { return c->ID != exceptId && c->VarObjectName == candidate; });
  };
  return NumberUntilFree(name, StringOr(kStringColumn, L"Column"), taken);
}

TVarColumn* CRuvaDocBase::MakeDefaultColumn(ObjectId id, const std::wstring& name) {
  // An id still in use (a damaged file) must not be taken over.
  TVarColumn* column = NewVarColumn(FindObject(id) ? 0 : id, true);
  column->VarObjectName = name;
  return column;
}

bool CRuvaDocBase::EraseVarColumn(ObjectId columnId) {
  // An unknown id gives a null column, which no set holds, so the call returns false before any
  // dereference.
  auto* column = FindVarColumn(columnId);
  TVarSet* set = FindVarSetOfColumn(column);
  if (!set) return false;
  const bool sensor = column->ColumnVarMode == CVM_SENSOR;
  const bool gate = IsLightGate(*column);
  // A channel number of 0 or more marks a bound sensor column; only such a column is unbound.
  if (sensor && column->ColumnSensorChannelNumber >= 0) UnbindColumn(column);

  const ObjectWatch setWatch(set);
  auto& columns = set->VarColumns;
  // The column leaves the list before it is destroyed, so receivers of its deletion no longer find
  // it in the set.
  columns.erase(std::remove(columns.begin(), columns.end(), column), columns.end());
  DestroyObject(column);  // receivers may erase further columns meanwhile
  // If the set itself went away during the destruction, nothing is left to repair or publish; the
  // document is still marked modified.
  if (!setWatch.Alive()) {
    SetModifiedFlag(true);
    return true;
  }

  if (sensor) {
    const bool sensorLeft = std::any_of(set->VarColumns.begin(), set->VarColumns.end(),
                                        [](const TVarColumn* c) { return c->ColumnVarMode == CVM_SENSOR; });
    // The time column is not a sensor column, so this nested erase skips the sensor branch; it may
    // also empty the default set.
    if (!sensorLeft && HasTimeColumn()) EraseVarColumn(DefaultVarSet()->VarColumns.front()->ID);
    if (gate) {
      TVarSet* defaults = DefaultVarSet();
      // Light gates are looked for in the default data set, whatever set the erased column came
      // from.
      const bool gateLeft = defaults && std::any_of(defaults->VarColumns.begin(), defaults->VarColumns.end(),
                                                    [](const TVarColumn* c) { return IsLightGate(*c); });
      if (!gateLeft) {
        if (TVarColumn* diff = FindTimeDiffColumn()) EraseVarColumn(diff->ID);
      }
    }
    if (setWatch.Alive() && set->VarColumns.empty()) {
      // Only a sensor removal refills an empty set. The defaults are pushed directly, past
      // AddColumnToVarSet's limit check, and each is announced to the pages.
      for (TVarColumn* added : {MakeDefaultColumn(kDefaultColumnXId, DefaultColumnNameX),
                                MakeDefaultColumn(kDefaultColumnYId, DefaultColumnNameY)}) {
        set->VarColumns.push_back(added);
        AnnounceColumn(added);
      }
    }
  }
  SetModifiedFlag(true);
  if (setWatch.Alive()) PublishChange(set, BC_SET_COLUMNS);
  return true;
}

void CRuvaDocBase::EraseDefaultColumns() {
  // The default set is fetched again each round because erasing can change it. A failed erase
  // stops the loop, so it cannot spin. Erasing the last sensor column adds X and Y to the emptied
  // set; the loop then erases those too and ends with the set empty.
  for (TVarSet* set = DefaultVarSet(); set && !set->VarColumns.empty(); set = DefaultVarSet()) {
    if (!EraseVarColumn(set->VarColumns.front()->ID)) return;
  }
}

bool CRuvaDocBase::DeleteVarSet(ObjectId setId) {
  TVarSet* set = FindVarSet(setId);
  if (!set) return true;
  // The columns go while the set is still in the list, so their deletion messages find it there.
  set->DeleteAllColumns();
  auto& sets = VarSets();
  sets.erase(std::remove(sets.begin(), sets.end(), set), sets.end());
  DestroyObject(set);
  SetModifiedFlag(true);
  // The change is published from the document object only when an object with the document id
  // exists.
  if (TBroadcast* document = FindObject(kDocumentId)) PublishChange(document, BC_VARSETS);
  return true;
}

bool CRuvaDocBase::ApplyVarSetOptions(const TVarSet& edited) {
  TVarSet* set = FindVarSet(edited.ID);
  if (!set) return false;
  int code = 0;
  if (set->VarObjectName != edited.VarObjectName) {
    set->VarObjectName = edited.VarObjectName;
    code |= BC_SET_RENAMED;
  }
  set->VarSetComments = edited.VarSetComments;
  // A change to the comments alone is stored, but it neither marks the document modified nor
  // publishes anything.
  if (!code) return true;
  SetModifiedFlag(true);
  const ObjectWatch setWatch(set);
  TBroadcastMsg msg;
  msg.code = code;
  BroadcastChange(set, msg);
  if (!setWatch.Alive()) return true;
  // Besides BroadcastChange, every surviving column of the set is handed the same message
  // directly.
  ForEachSurvivor(set->VarColumns, [&msg](TVarColumn* column) { column->OnBroadcast(msg); });
  return true;
}

bool CRuvaDocBase::ApplyColumnOptions(const TVarColumn& edited) {
  auto* column = FindVarColumn(edited.ID);
  if (!column) return false;
  int code = 0;
  if (column->VarObjectName != edited.VarObjectName || column->ColumnUnits != edited.ColumnUnits) {
    column->VarObjectName = edited.VarObjectName;
    column->ColumnUnits = edited.ColumnUnits;
    code |= BC_NAME_CHANGED;
  }
  if (column->VarObjectPrecisionDecimal != edited.VarObjectPrecisionDecimal) {
    column->VarObjectPrecisionDecimal = edited.VarObjectPrecisionDecimal;
    code |= BC_PRECISION_CHANGED;
  }
  // The look has no code of its own: the panes take a column's look anew on BC_MODE_CHANGED.
  if (column->VarObjectColor != edited.VarObjectColor || column->ColumnProtected != edited.ColumnProtected ||
      column->ColumnUserEditable != edited.ColumnUserEditable ||
      column->ColumnGraphPointStyle != edited.ColumnGraphPointStyle ||
      column->ColumnGraphPointSize != edited.ColumnGraphPointSize) {
    column->VarObjectColor = edited.VarObjectColor;
    column->ColumnProtected = edited.ColumnProtected;
    column->ColumnUserEditable = edited.ColumnUserEditable;
    column->ColumnGraphPointStyle = edited.ColumnGraphPointStyle;
    column->ColumnGraphPointSize = edited.ColumnGraphPointSize;
    // Runs after the new look is stored and before the change is published.
    column->RecountPoolEntries();
    code |= BC_MODE_CHANGED;
  }
  if (column->ColumnVarMode != edited.ColumnVarMode) {
    code |= BC_MODE_CHANGED;
    if (column->ColumnVarMode == CVM_FORMULA) {
      // Destroying the formula source may destroy this column too. In that case the call returns
      // true with no further change, flag or message.
      const ObjectWatch watch(column);
      if (TBroadcast* source = column->DetachFormulaSource()) DestroyObject(source);
      if (!watch.Alive()) return true;
      code |= BC_SOURCE_REMOVED | BC_CELLS_REMOVED | BC_CELLS_CHANGED | BC_MODE_CHANGED;
    }
    // The new mode is stored only after any formula source is gone.
    column->ColumnVarMode = edited.ColumnVarMode;
  }
  if (!code) return true;
  SetModifiedFlag(true);
  PublishChange(column, code);
  return true;
}

bool CRuvaDocBase::UniqueVarSetName(std::wstring& name, ObjectId exceptId) {
  auto taken = [&](const std::wstring& candidate) {
    return std::any_of(VarSets().begin(), VarSets().end(),
                       [&](const TVarSet* set) { return set->ID != exceptId && set->VarObjectName == candidate; });
  };
  return NumberUntilFree(name, StringOr(kStringDataSet, L"Data Set "), taken);
}

std::wstring CRuvaDocBase::CloneDefaultVarSet() {
  if (CollectState != CollectState::Idle)
    return StringOr(kStringNoSetWhileBusy, L"Under current state, you can not add a Data Set.");
  if (VarSets().size() >= static_cast<std::size_t>(kMaxVarSets))
    return StringOr(kStringTooManySets, L"You can not add more Data Sets.");
  TVarSet* source = DefaultVarSet();
  if (!source) return std::wstring();

  TVarSet* copy = NewVarSet(0, false);
  // Assign copies the source's creation time through the field table, so the copy's own time is
  // saved here and restored after it.
  const std::int64_t created = copy->VarSetCreationTime;
  copy->Assign(*source, false);
  copy->VarSetCreationTime = created;
  // The name is empty, so it is always numbered; the copy's own id is excluded from the check.
  std::wstring name;  // always numbered: the first copy is "Data Set 1"
  UniqueVarSetName(name, copy->ID);
  copy->VarObjectName = name;
  copy->VarSetComments.clear();
  VarSets().push_back(copy);
  const ObjectWatch copyWatch(copy);

  // The copy already holds the rows, so the default set's recorded columns can be emptied before
  // the formulas are copied.
  ClearCollectedData();
  if (TVarSet* defaults = DefaultVarSet(); defaults && copyWatch.Alive()) {
    // Iterates over a copy of the list, since cloning formulas may change the default set's
    // columns.
    const std::vector<TVarColumn*> columns = defaults->VarColumns;
    for (TVarColumn* column : columns) {
      auto* existing =
          column->ColumnVarMode == CVM_FORMULA ? dynamic_cast<TFormulaColumnSource*>(column->FormulaSource) : nullptr;
      if (!existing) continue;
      CloneFormulaToVarSet(copy, NewFormulaColumnSource(0, false), existing);
    }
  }
  SetModifiedFlag(true);
  // The new columns are announced only once the copy is complete.
  if (copyWatch.Alive()) ForEachSurvivor(copy->VarColumns, [this](TVarColumn* column) { AnnounceColumn(column); });
  if (TBroadcast* document = FindObject(kDocumentId)) PublishChange(document, BC_VARSETS);
  return std::wstring();
}

void CRuvaDocBase::CloneCollectedData() {
  const TVarSet* set = DefaultVarSet();
  if (!set) return;
  // Any column with a row triggers the clone here, while HasCollectedData counts sensor columns
  // only.
  if (std::any_of(set->VarColumns.begin(), set->VarColumns.end(),
                  [](const TVarColumn* c) { return c->GetCellCount() > 0; }))
    CloneDefaultVarSet();
}

void CRuvaDocBase::ClearCollectedData() {
  TVarSet* set = DefaultVarSet();
  if (!set) return;
  ForEachSurvivor(set->VarColumns, [](TVarColumn* column) {
    if (IsCollected(*column)) column->SetCellCount(0, true);
  });
}

bool CRuvaDocBase::HasCollectedData() {
  const TVarSet* set = DefaultVarSet();
  return set && std::any_of(set->VarColumns.begin(), set->VarColumns.end(), [](const TVarColumn* c) {
           return c->ColumnVarMode == CVM_SENSOR && c->GetCellCount() > 0;
         });
}

void CRuvaDocBase::GenerateColumnData(TVarColumn* column, int kind, double a, double b, double c) {
  if (!column) return;
  int n = 0;
  std::vector<std::wstring> texts;
  switch (kind) {
    case 0:
      // A zero step is refused here, before the division below.
      if (c == 0) return;
      // Example: a=0, b=10, c=2 gives trunc(5)+1 = 6 rows, 0 to 10. With a=10, b=0, c=-2 it also
      // gives 6. With a=0, b=10, c=-1 it gives -9, which is no row.
      n = RowCount(std::trunc((b - a) / c) + 1);
      break;
    case 1:
      if (c == 0) return;
      // Example: c=3.9 gives 3 rows, each holding a.
      n = RowCount(std::trunc(c));
      break;
    case 2:
    case 3: {
      const std::vector<std::wstring>& list = GeneratedList(kind);
      const double last = std::min(b, kind == 2 ? 12.0 : 7.0);
      // A start below 1 is also raised to 1.
      const double start = std::trunc(std::max(a, 1.0));  // a NaN start is taken as 1
      // Example: a=3, b=5 for months gives n=3 and entries 2 to 4 of the list. A b above 12 or 7
      // is capped there.
      n = RowCount(std::trunc(last) - start + 1);
      for (int i = 0; i < n; ++i) {
        const double entry = start - 1 + i;
        // An entry past the loaded list, for instance with an empty string table, gets an empty
        // text.
        texts.push_back(entry < last && entry < static_cast<double>(list.size()) ? list[static_cast<std::size_t>(entry)]
                                                                                 : std::wstring());
      }
      break;
    }
    case 4:
      texts = GeneratedList(kind);
      // An empty liquids list gives n=0, and the column is left untouched.
      n = static_cast<int>(texts.size());
      break;
    default:
      return;
  }
  if (n < 1) return;
  // The rows are sized first and the old texts cleared, so every row is filled anew. The result
  // decides whether BC_CELLS_REMOVED goes out with the change.
  const bool resized = column->SetCellCount(n, false);
  column->Texts.clear();
  for (int i = 0; i < n; ++i) {
    if (kind == 0)
      column->SetValue(false, a + i * c, i);
    else if (kind == 1)
      column->SetValue(false, a, i);
    else
      column->SetCellText(texts[static_cast<std::size_t>(i)], false, i);
  }
  SetModifiedFlag(true);
  // A single publication covers every filled row, whatever the kind.
  PublishChange(column, BC_CELLS_CHANGED | (resized ? BC_CELLS_REMOVED : 0), 0, n);
}
