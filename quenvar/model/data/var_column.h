#pragma once
// One data column: rows of doubles with the no-value marker 1e308, the texts typed into rows
// that hold no number, and the column's name, units, display settings, kind and sensor binding.
// Every change of the rows is published with BroadcastChange, the column as sender. A data set
// owns its columns; a formula column reads its rows from its formula source. GUI thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/xml_form.h"
#include "quenvar/model/data/colour.h"
#include "quenvar/model/object/broadcast.h"
#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/text/text_conversion.h"

class TVarSet;

// The form of a column's rows in its element, for a parse that reads them beside the tree.
platform::XmlRowRuns ColumnRowRuns();

// ColumnVarMode: the kind of a column's values.
enum : int {
  CVM_DATA = 0,     // entered or pasted; the only kind whose texts reach the file
  CVM_FORMULA = 1,  // computed by the formula source; the row operations leave it alone
  CVM_GATE = 2,     // filled from light-gate timing ("Time Diff")
  CVM_SENSOR = 3,   // recorded from a sensor channel
  CVM_TIME = 4,     // the collection time column (id 3)
};

// What a column asks of its formula source; the formula source implements it.
class IFormulaRows {
 public:
  virtual int GetRowCount() = 0;
  virtual double EvaluateAt(int row) = 0;
  // Rows first .. first + count - 1 into `out`; a source evaluates them in one go where it can.
  virtual void EvaluateRows(int first, int count, double* out) {
    for (int i = 0; i < count; ++i) out[i] = EvaluateAt(first + i);
  }
  // The source's rows when it keeps them computed: valid until the model changes. No rows for a
  // source that evaluates on every read.
  struct Kept {
    const double* rows = nullptr;
    int count = 0;
  };
  virtual Kept KeptRows() { return {}; }
  // The column is letting go of its source: the source forgets its output column.
  virtual void ForgetOutputColumn() = 0;

 protected:
  ~IFormulaRows() = default;
};

// The collection timing the time column follows; the document, which holds the collection
// options, implements it.
class ICollectionTiming {
 public:
  virtual double SamplingInterval() const = 0;  // DeltaT, seconds
  virtual double MaxDuration() const = 0;       // seconds, 0 for none

 protected:
  ~ICollectionTiming() = default;
};

struct ColumnStatistics {
  double Sum = 0;
  double Minimum = kNoValue;
  double Maximum = kNoValue;
  double Mean = kNoValue;
};

class TVarColumn : public TBroadcast, public IFormulaOutput {
 public:
  // Takes its colour and point style from the pools; gives back what it holds when destroyed.
  TVarColumn();
  ~TVarColumn() override;

  // The "VarColumn" element; see var_column_xml.cpp. Its rows may have been read beside the
  // tree into `rows` (see ColumnRowRuns).
  bool ReadXml(pugi::xml_node element) override;
  bool ReadXml(pugi::xml_node element, const platform::XmlRowRuns& rows);
  void WriteXml(platform::XmlWriter& out) const override;
  // The time column follows the collection options on BC_OPTIONS; every other message goes on
  // to the column's windows.
  bool OnBroadcast(const TBroadcastMsg& msg) override;

  using TBroadcast::Assign;
  using TBroadcast::Differs;
  // With `withId` an edit copy: id, flags, colour, point style, sensor fields, no rows. Without,
  // a new column holding the source's rows, a recorded column (gate, sensor, time) becoming an
  // entered one.
  virtual void Assign(const TVarColumn& source, bool withId);
  // Settings only: rows, channel number and FixedVarType are not compared.
  virtual bool Differs(const TVarColumn& other) const;

  TBroadcast* DetachFormulaSource() override;

  // Rows readers see: the formula's rows for a formula column, else the stored ones; at most
  // ReplayLimit + 1 while a replay limits them.
  int GetCellCount() const;
  // Of `rows` stored or computed, the ones readers see: at most ReplayLimit + 1 while a replay
  // limits them.
  int LimitedRowCount(int rows) const { return ReplayLimit >= 0 && rows > ReplayLimit ? ReplayLimit + 1 : rows; }
  // 1e308 outside 0 .. GetCellCount() - 1.
  double GetValue(int row) const;
  // GetValue of rows first .. first + count - 1 into `out`, in one pass: a formula column is
  // recomputed once for the range rather than row by row. Readers of many rows use it.
  void GetValues(int first, int count, double* out) const;
  std::vector<double> GetValues() const;
  // The value in the column's decimal places; a text row gives its text and a line break.
  std::wstring GetCellText(int row) const;
  // "Time (s)" with `blank`, "Time\n(s)" without; the bare name without units.
  std::wstring GetDisplayName(bool blank) const;
  // "<data set name>:<name>"; the bare name when the column is in no data set.
  std::wstring GetQualifiedName() const;
  std::wstring GetCurrentValueText() const;
  double GetFirstValidValue() const;
  // Sum, minimum, maximum and mean of the values in rows first .. last; `last` is cut to the
  // last row first. False when the range holds no value.
  bool GetStatistics(ColumnStatistics& result, int first, int& last) const;

  // Row changes. With `notify` they publish BC_CELLS_CHANGED (0x80) for rows that existed, 0xC0
  // when the column grew. A negative row is ignored.
  void SetValue(bool notify, double value, int row);
  // Text that reads as a number is stored as that number; other text makes a text row.
  void SetCellText(const std::wstring& text, bool notify, int row);
  // Insert, delete and clear refuse rows outside 0 .. GetCellCount() - 1, counts below 1 and
  // formula columns. Insert and delete publish 0xC0 from the row to the end; clear publishes 0x80
  // for the rows it cleared.
  void InsertCells(int row, int count);
  void DeleteCells(int row, int count);
  void ClearCells(int row, int count);
  // Resizes the stored rows; false when they are already that many (or the count is negative).
  // With `notify` it marks the document modified and publishes BC_CELLS_REMOVED with first the
  // smaller count and count the difference minus one.
  bool SetCellCount(int count, bool notify);
  // Row i takes old row permutation[i]; a row the column lacked reads as no value, rows beyond
  // the permutation stay where they are. Publishes 0xC0 when the column grew, else 0x80.
  void ApplyOrder(const std::vector<int>& permutation);
  // Sorts every column of `set` by this column's values, 1e308 counting as the largest value.
  // The order is that of a selection sort (the first of equal values is taken; taken values swap
  // places), found in n log n. Nothing is published when nothing moved.
  void SortVarSet(TVarSet* set, bool ascending);

  // After VarObjectColor or ColumnGraphPointStyle were set from a file or a copy: give back the
  // pool entries the column held and count the ones it now shows.
  void RecountPoolEntries();

  std::wstring VarObjectName;
  COLORREF VarObjectColor = 0;
  int VarObjectPrecisionDecimal = -1;  // -1: six significant digits
  std::wstring ColumnUnits;
  bool ColumnProtected = false;
  int ColumnUserEditable = 2;  // 0: locked in tables
  int ColumnGraphPointStyle = 0;
  int ColumnGraphPointSize = 7;
  int ColumnVarMode = CVM_DATA;
  int ColumnSensorHWID = 0;
  int ColumnSensorScale = 0;
  int ColumnSensorScaleParam = 0;
  int ColumnSensorChannelNumber = -1;     // -1: bound to no channel
  IFormulaRows* FormulaSource = nullptr;  // not owned; the formula column's source
  double ParserValue = kNoValue;          // what an expression parser reads for this column
  int FixedVarType = 0;                   // 1: the time difference of two gates
  double ColumnMin = 0;
  double columnMax = 100;
  int LineWidth = 3;                    // of the column's curve; not saved
  mutable double LiveValue = kNoValue;  // the latest reading of a sensor column; saving clears it
  std::vector<double> Values;
  int ReplayLimit = -1;             // the last row readers see, -1 for all
  std::vector<std::wstring> Texts;  // may be shorter than Values; a missing entry is empty

 protected:
  struct OutsidePools {};
  explicit TVarColumn(OutsidePools);

 private:
  void PublishRows(int code, int first, int count);
  bool InFormulaMode() const { return ColumnVarMode == CVM_FORMULA; }
  // Insert, delete and clear act only on a row readers see, of a column that is not a formula.
  bool RowEditable(int row, int count) const;

  bool usesPools_ = true;
  bool holdsColour_ = false;
  COLORREF heldColour_ = 0;
  bool holdsStyle_ = false;
  int heldStyle_ = 0;
};

// The edit copy of a column that the column dialogs fill with Assign (with id) and hand back.
// It never touches the colour and style pools.
class TVarColumnX : public TVarColumn {
 public:
  TVarColumnX() : TVarColumn(OutsidePools{}) {}
};

// The registered column with that id, or null.
inline TVarColumn* FindVarColumn(ObjectId id) {
  return dynamic_cast<TVarColumn*>(FindObject(id));
}

// A new registered column; the time column (id 3) subscribes to the document.
TVarColumn* NewVarColumn(ObjectId id, bool autoCreated);
