/*
 * Implements a column of stored numbers in Values, with optional per-row Texts for non-numeric
 * cells, or a formula column whose rows come from FormulaSource. Readers bound rows with
 * GetCellCount and read the source's kept rows, its evaluation or the stored vectors. Writers
 * change Values and Texts and announce the affected rows through PublishRows. Construction takes a
 * colour and point style from the shared pools, and the held fields record what was counted so the
 * destructor and RecountPoolEntries keep the pool counts matched.
 */
#include "quenvar/model/data/var_column.h"

#include <algorithm>

#include "quenvar/model/data/column_palette.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/object/document_services.h"

namespace {

// Sent when rows from `first` on may have grown, moved or been removed, not only changed in place.
constexpr int kRowsFromFirstChanged = BC_CELLS_REMOVED | BC_CELLS_CHANGED;  // 0xC0

}  // namespace

TVarColumn::TVarColumn() {
  VarObjectColor = AcquireColumnColour();
  ColumnGraphPointStyle = AcquirePointStyle();
  holdsColour_ = true;
  heldColour_ = VarObjectColor;
  holdsStyle_ = true;
  heldStyle_ = ColumnGraphPointStyle;
}

// A column outside the pools holds nothing, so its destructor and RecountPoolEntries leave the
// pools alone.
TVarColumn::TVarColumn(OutsidePools) : usesPools_(false) {}

// Releases only what this column counted.
TVarColumn::~TVarColumn() {
  if (holdsColour_) ReleaseColumnColour(heldColour_);
  if (holdsStyle_) ReleasePointStyle(heldStyle_);
}

void TVarColumn::RecountPoolEntries() {
  if (!usesPools_) return;
  // Recounts only when nothing is held or the held value differs from the current one. For
  // example, after Assign turns red into blue, red is released and blue is counted. A colour
  // outside the palette leaves holdsColour_ false.
  if (!holdsColour_ || heldColour_ != VarObjectColor) {
    if (holdsColour_) ReleaseColumnColour(heldColour_);
    holdsColour_ = CountColumnColour(VarObjectColor);
    heldColour_ = VarObjectColor;
  }
  if (!holdsStyle_ || heldStyle_ != ColumnGraphPointStyle) {
    if (holdsStyle_) ReleasePointStyle(heldStyle_);
    holdsStyle_ = CountPointStyle(ColumnGraphPointStyle);
    heldStyle_ = ColumnGraphPointStyle;
  }
}

TBroadcast* TVarColumn::DetachFormulaSource() {
  if (!InFormulaMode() || !FormulaSource) return nullptr;
  IFormulaRows* source = FormulaSource;
  FormulaSource = nullptr;
  // The source forgets this column before it is returned. The dynamic_cast yields null when the
  // source is not a TBroadcast.
  source->ForgetOutputColumn();
  return dynamic_cast<TBroadcast*>(source);
}

void TVarColumn::PublishRows(int code, int first, int count) {
  TBroadcastMsg msg;
  msg.code = code;
  msg.first = first;
  msg.count = count;
  BroadcastChange(this, msg);
}

// Reading.

int TVarColumn::GetCellCount() const {
  // In formula mode with a source, the count comes from the source; otherwise it is the stored
  // size. LimitedRowCount applies to both.
  return LimitedRowCount(InFormulaMode() && FormulaSource ? FormulaSource->GetRowCount()
                                                          : static_cast<int>(Values.size()));
}

double TVarColumn::GetValue(int row) const {
  if (FormulaSource) {
    // Readers of single rows (the table, the graph's loading) read the kept rows directly.
    const IFormulaRows::Kept kept = FormulaSource->KeptRows();
    if (kept.rows) {
      // The bound is the kept count in formula mode and the stored size otherwise. For example,
      // with 10 kept rows, row 12 gives kNoValue.
      const int count = LimitedRowCount(InFormulaMode() ? kept.count : static_cast<int>(Values.size()));
      if (row < 0 || row >= count) return kNoValue;
      // Rows past the kept ones fall through to evaluation.
      if (row < kept.count) return kept.rows[row];
    }
  }
  if (row < 0 || row >= GetCellCount()) return kNoValue;
  // A column with a source evaluates through it whether or not it is in formula mode.
  if (FormulaSource) return FormulaSource->EvaluateAt(row);
  return static_cast<std::size_t>(row) < Values.size() ? Values[static_cast<std::size_t>(row)] : kNoValue;
}

void TVarColumn::GetValues(int first, int count, double* out) const {
  if (count <= 0) return;
  // The whole output is prefilled, so rows outside the column read as kNoValue.
  std::fill(out, out + count, kNoValue);
  const long long from = std::max<long long>(first, 0);
  // The bounds are clamped in long long so first + count cannot overflow int. For example, first
  // -2, count 5 and 10 cells give rows 0 to 2, written at out + 2.
  const long long to = std::min<long long>(static_cast<long long>(first) + count, GetCellCount());
  if (from >= to) return;
  double* at = out + (from - first);
  if (FormulaSource) {
    FormulaSource->EvaluateRows(static_cast<int>(from), static_cast<int>(to - from), at);
  } else {
    // The stored copy is also bounded by the size of Values; the rows beyond it stay kNoValue.
    const auto end = static_cast<std::size_t>(std::min<long long>(to, static_cast<long long>(Values.size())));
    std::copy(Values.begin() + from, Values.begin() + static_cast<long>(end), at);
  }
}

std::vector<double> TVarColumn::GetValues() const {
  // A negative count gives an empty vector.
  std::vector<double> values(static_cast<std::size_t>(std::max(GetCellCount(), 0)));
  GetValues(0, static_cast<int>(values.size()), values.data());
  return values;
}

std::wstring TVarColumn::GetCellText(int row) const {
  // Formula mode always formats a number, even for rows out of range.
  if (InFormulaMode()) return FormatDoubleStr(GetValue(row), VarObjectPrecisionDecimal);
  if (row < 0 || row >= GetCellCount()) return std::wstring();
  const double value = Values[static_cast<std::size_t>(row)];
  if (value != kNoValue) return FormatDoubleStr(value, VarObjectPrecisionDecimal);
  // An empty text entry is an empty cell, not a line break.
  if (static_cast<std::size_t>(row) < Texts.size() && !Texts[static_cast<std::size_t>(row)].empty()) {
    // A text cell comes back with a newline appended.
    return Texts[static_cast<std::size_t>(row)] + L"\n";
  }
  return std::wstring();
}

std::wstring TVarColumn::GetDisplayName(bool blank) const {
  if (ColumnUnits.empty()) return VarObjectName;
  // For example, "Time" with units "s" gives "Time (s)" when blank is true and "Time\n(s)"
  // otherwise.
  return VarObjectName + (blank ? L" (" : L"\n(") + ColumnUnits + L")";
}

std::wstring TVarColumn::GetQualifiedName() const {
  IDocumentServices* doc = DocumentServices();
  // Without document services or an owning set the plain name is used; otherwise it is
  // "Set:Column".
  const TVarSet* set = doc ? doc->FindVarSetOfColumn(this) : nullptr;
  if (!set) return VarObjectName;
  return set->VarObjectName + L":" + VarObjectName;
}

std::wstring TVarColumn::GetCurrentValueText() const {
  return FormatDoubleStr(LiveValue, VarObjectPrecisionDecimal);
}

double TVarColumn::GetFirstValidValue() const {
  if (!FormulaSource) {
    const int n = GetCellCount();
    for (int row = 0; row < n; ++row) {
      const double value = Values[static_cast<std::size_t>(row)];
      if (value != kNoValue) return value;
    }
    return kNoValue;
  }
  // With a source, every row is evaluated in one call before the scan.
  for (const double value : GetValues())
    if (value != kNoValue) return value;
  return kNoValue;
}

bool TVarColumn::GetStatistics(ColumnStatistics& result, int first, int& last) const {
  result = ColumnStatistics();
  const int n = GetCellCount();
  // `last` is in and out: it is clamped to the final row, so with 5 cells a last of 9 becomes 4.
  if (last >= n) last = n - 1;
  if (first < 0) first = 0;
  // An empty column leaves last at -1, so the result is false.
  if (last < first) return false;
  // The stored rows of a data column are read directly; a formula column is recomputed once.
  const double* values = Values.data() + first;
  std::vector<double> computed;
  if (FormulaSource && InFormulaMode()) {
    computed.resize(static_cast<std::size_t>(last - first + 1));
    GetValues(first, last - first + 1, computed.data());
    values = computed.data();
  }
  int counted = 0;
  double sum = 0;
  double minimum = 0;
  double maximum = 0;
  for (int row = first; row <= last; ++row) {
    const double value = values[row - first];
    if (value == kNoValue) continue;
    // The first counted value seeds both the minimum and the maximum.
    if (counted == 0 || value < minimum) minimum = value;
    if (counted == 0 || value > maximum) maximum = value;
    sum += value;
    ++counted;
  }
  // Sum is set even when nothing was counted, in which case it stays 0.
  result.Sum = sum;
  if (counted == 0) return false;
  result.Minimum = minimum;
  result.Maximum = maximum;
  result.Mean = sum / counted;
  return true;
}

// Changing rows.

void TVarColumn::SetValue(bool notify, double value, int row) {
  // Negative rows are ignored.
  if (row < 0) return;
  const auto r = static_cast<std::size_t>(row);
  int code = BC_CELLS_CHANGED;
  if (r < Values.size()) {
    Values[r] = value;
    // Clearing a cell's number also clears its text.
    if (value == kNoValue && r < Texts.size()) Texts[r].clear();
  } else {
    // Growth pads the new rows with kNoValue and is announced as rows changed from `row` on.
    Values.resize(r + 1, kNoValue);
    Values[r] = value;
    code = kRowsFromFirstChanged;
  }
  if (notify) PublishRows(code, row, 1);
}

void TVarColumn::SetCellText(const std::wstring& text, bool notify, int row) {
  if (row < 0) return;
  // Text that parses as a number is stored as a number and keeps no text.
  const double number = WideToDouble(text);
  if (number != kNoValue) {
    SetValue(notify, number, row);
    return;
  }
  const std::size_t before = Values.size();
  // The number is cleared without notifying, so the text is set first and a single notification
  // follows.
  SetValue(false, kNoValue, row);
  const auto r = static_cast<std::size_t>(row);
  if (Texts.size() <= r) Texts.resize(r + 1);
  Texts[r] = text;
  // The code is chosen from the size before the call, because SetValue may have grown Values.
  if (notify) PublishRows(r < before ? BC_CELLS_CHANGED : kRowsFromFirstChanged, row, 1);
}

bool TVarColumn::RowEditable(int row, int count) const {
  // Only stored rows within the count of a column not in formula mode can be edited.
  return row >= 0 && count > 0 && row < GetCellCount() && !InFormulaMode() &&
         static_cast<std::size_t>(row) < Values.size();
}

void TVarColumn::InsertCells(int row, int count) {
  if (!RowEditable(row, count)) return;
  const auto r = static_cast<std::size_t>(row);
  // Texts is widened only when it already covers `row`; a shorter Texts stays shorter.
  if (r < Texts.size()) Texts.insert(Texts.begin() + row, static_cast<std::size_t>(count), std::wstring());
  Values.insert(Values.begin() + row, static_cast<std::size_t>(count), kNoValue);
  // Announces from `row` to the new end. For example, inserting 2 at row 3 of 10 rows gives 12
  // rows and first 3, count 9.
  PublishRows(kRowsFromFirstChanged, row, static_cast<int>(Values.size()) - row);
}

void TVarColumn::DeleteCells(int row, int count) {
  if (!RowEditable(row, count)) return;
  const auto r = static_cast<std::size_t>(row);
  const auto n = static_cast<std::size_t>(count);
  if (r < Texts.size())
    Texts.erase(Texts.begin() + row, Texts.begin() + static_cast<long>(std::min(Texts.size(), r + n)));
  Values.erase(Values.begin() + row, Values.begin() + static_cast<long>(std::min(Values.size(), r + n)));
  PublishRows(kRowsFromFirstChanged, row, static_cast<int>(Values.size()) - row);
}

void TVarColumn::ClearCells(int row, int count) {
  if (!RowEditable(row, count)) return;
  const auto r = static_cast<std::size_t>(row);
  const std::size_t end = std::min(Values.size(), r + static_cast<std::size_t>(count));
  std::fill(Values.begin() + row, Values.begin() + static_cast<long>(end), kNoValue);
  for (std::size_t i = r; i < std::min(end, Texts.size()); ++i) Texts[i].clear();
  // The count is clipped to the stored rows. For example, clearing 5 from row 8 of 10 announces
  // first 8, count 2.
  PublishRows(BC_CELLS_CHANGED, row, static_cast<int>(end - r));
}

bool TVarColumn::SetCellCount(int count, bool notify) {
  const int old = static_cast<int>(Values.size());
  // A negative count or the current size changes nothing and returns false.
  if (count < 0 || count == old) return false;
  Values.resize(static_cast<std::size_t>(count), kNoValue);
  // Texts is trimmed so it never outlasts Values.
  if (Texts.size() > Values.size()) Texts.resize(Values.size());
  if (notify) {
    MarkDocumentModified();
    // For example, going from 10 rows to 7 publishes first 7, count 2.
    PublishRows(BC_CELLS_REMOVED, std::min(old, count), std::abs(count - old) - 1);
  }
  return true;
}

// The time column follows the sampling interval and, unless an opened document announces
// itself (count 1), the collection's duration up to 8 s.
bool TVarColumn::OnBroadcast(const TBroadcastMsg& msg) {
  // Only the time column reacts to option broadcasts; every other message goes to the base.
  if (ID != kTimeColumnId || !(msg.code & BC_OPTIONS)) return TBroadcast::OnBroadcast(msg);
  const auto* timing = dynamic_cast<const ICollectionTiming*>(FindObject(kDocumentId));
  // Without a timing object the message counts as handled and nothing changes.
  if (!timing) return true;
  int noted = 0;
  const int decimals = DecimalPlaces(timing->SamplingInterval());
  if (decimals != VarObjectPrecisionDecimal) {
    VarObjectPrecisionDecimal = decimals;
    noted |= BC_PRECISION_CHANGED;
  }
  const double duration = timing->MaxDuration();
  // A duration outside (0, 8] gives 8. For example, 5 gives 5, while 20 or 0 give 8.
  const double range = duration > 0 && duration <= 8 ? duration : 8;
  if (msg.count == 0 && range != columnMax) {
    columnMax = range;
    noted |= BC_RANGE_CHANGED;
  }
  // One publish carries every change that was noted together.
  if (noted) PublishRows(noted, 0, 0);
  return true;
}

// Copies.

void TVarColumn::Assign(const TVarColumn& source, bool withId) {
  TBroadcast::Assign(source, withId);
  VarObjectName = source.VarObjectName;
  // Colour and style are copied only together with the id; RecountPoolEntries below then moves the
  // pool counts to the new values.
  if (withId) {
    VarObjectColor = source.VarObjectColor;
    ColumnGraphPointStyle = source.ColumnGraphPointStyle;
  }
  VarObjectPrecisionDecimal = source.VarObjectPrecisionDecimal;
  ColumnUnits = source.ColumnUnits;
  ColumnProtected = source.ColumnProtected;
  ColumnUserEditable = source.ColumnUserEditable;
  ColumnGraphPointSize = source.ColumnGraphPointSize;
  ColumnVarMode = source.ColumnVarMode;
  ColumnMin = source.ColumnMin;
  columnMax = source.columnMax;
  if (withId) {
    ColumnSensorHWID = source.ColumnSensorHWID;
    ColumnSensorScale = source.ColumnSensorScale;
    ColumnSensorScaleParam = source.ColumnSensorScaleParam;
    ColumnSensorChannelNumber = source.ColumnSensorChannelNumber;
    FixedVarType = source.FixedVarType;
    // A copy with id returns here and keeps its own rows.
    RecountPoolEntries();
    return;
  }
  // Without the id, a gate, sensor or time column becomes plain editable data bound to no sensor.
  if (ColumnVarMode == CVM_GATE || ColumnVarMode == CVM_SENSOR || ColumnVarMode == CVM_TIME) {
    ColumnVarMode = CVM_DATA;
    ColumnProtected = false;
    ColumnUserEditable = 1;
    ColumnSensorHWID = 0;
    ColumnSensorScale = 0;
    ColumnSensorScaleParam = 0;
    ColumnSensorChannelNumber = -1;  // a copied run is bound to no channel (0 is a real one)
    FixedVarType = 0;
  }
  // Rows are copied only on the copy without id.
  Values = source.Values;
  Texts = source.Texts;
}

bool TVarColumn::Differs(const TVarColumn& other) const {
  // Compares settings only: the rows, texts, id, channel number and FixedVarType are not compared.
  return VarObjectName != other.VarObjectName || VarObjectColor != other.VarObjectColor ||
         VarObjectPrecisionDecimal != other.VarObjectPrecisionDecimal || ColumnUnits != other.ColumnUnits ||
         ColumnProtected != other.ColumnProtected || ColumnUserEditable != other.ColumnUserEditable ||
         ColumnGraphPointStyle != other.ColumnGraphPointStyle || ColumnGraphPointSize != other.ColumnGraphPointSize ||
         ColumnVarMode != other.ColumnVarMode || ColumnSensorHWID != other.ColumnSensorHWID ||
         ColumnSensorScale != other.ColumnSensorScale || ColumnSensorScaleParam != other.ColumnSensorScaleParam ||
         ColumnMin != other.ColumnMin || columnMax != other.columnMax;
}

// Creates the column through the object registry with the column object type.
TVarColumn* NewVarColumn(ObjectId id, bool autoCreated) {
  return NewObject<TVarColumn>(id, OT_VARCOLUMN, autoCreated);
}
