// Data columns: every row operation with the message it publishes (a spy subscriber reads them),
// display texts, statistics, the replay limit, copies, the time column's options, sorting, and
// the colour and point-style pools. The "VarColumn" element is tested in var_column_xml_test.cpp,
// column insertion and removal by the application document in application_document_test.cpp.
#include <functional>
#include <random>

#include "tests/quenvar/model/model_fixture.h"

namespace model_test {
namespace {

// Shorthand for kNoValue, the value of a row without value, to keep the case tables short.
constexpr double N = kNoValue;

class VarColumnTest : public ModelTest {};

// One row operation: the column starts with these values, texts and mode, gets `change`, then must
// hold the wanted values and texts and have published exactly the wanted messages. Texts may be
// shorter than Values; an empty text is a row without text.
struct RowCase {
  const char* what;
  std::vector<double> values;
  std::vector<std::wstring> texts;
  int mode;
  std::function<void(TVarColumn&)> change;
  std::vector<double> wantValues;
  std::vector<std::wstring> wantTexts;
  std::vector<Received> wantMessages;  // sender filled in: the column
};

TEST_F(VarColumnTest, EveryRowChangePublishesItsCodeFirstRowAndCount) {
  // Inserts and deletes report from their first row to the new end: inserting 2 rows at row 1 of 3
  // leaves 5 rows, count 5 − 1 = 4; deleting 2 of 4 rows from row 1 leaves 2, count 1. A value set
  // past the end fills the gap with N, so row 5 of an empty column gives five N then 7. Clearing
  // rows 1..9 of 3 clears only rows 1 and 2, count 2.
  const std::vector<RowCase> cases = {
      {"setting row 5 of an empty column grows it",
       {},
       {},
       CVM_DATA,
       [](TVarColumn& c) { c.SetValue(true, 7, 5); },
       {N, N, N, N, N, 7},
       {},
       {{0xC0, 5, 1}}},
      {"setting a row that exists",
       {1, 2, 3},
       {},
       CVM_DATA,
       [](TVarColumn& c) { c.SetValue(true, 9, 1); },
       {1, 9, 3},
       {},
       {{0x80, 1, 1}}},
      {"setting without notify publishes nothing",
       {1, 2},
       {},
       CVM_SENSOR,
       [](TVarColumn& c) { c.SetValue(false, 9, 3); },
       {1, 2, N, 9},
       {},
       {}},
      {"no value over a text row empties the text",
       {1, N, 3},
       {L"", L"abc"},
       CVM_DATA,
       [](TVarColumn& c) { c.SetValue(true, N, 1); },
       {1, N, 3},
       {L"", L""},
       {{0x80, 1, 1}}},
      {"a number over a text row hides the text",
       {1, N, 3},
       {L"", L"abc"},
       CVM_DATA,
       [](TVarColumn& c) { c.SetValue(true, 5, 1); },
       {1, 5, 3},
       {L"", L"abc"},
       {{0x80, 1, 1}}},
      {"text into row 2 of three rows",
       {1, 2, 3},
       {},
       CVM_DATA,
       [](TVarColumn& c) { c.SetCellText(L"abc", true, 2); },
       {1, 2, N},
       {L"", L"", L"abc"},
       {{0x80, 2, 1}}},
      {"text beyond the end grows both",
       {1},
       {},
       CVM_DATA,
       [](TVarColumn& c) { c.SetCellText(L"x", true, 2); },
       {1, N, N},
       {L"", L"", L"x"},
       {{0xC0, 2, 1}}},
      {"text that reads as a number",
       {1, 2},
       {},
       CVM_DATA,
       [](TVarColumn& c) { c.SetCellText(L" 2.5e1", true, 0); },
       {25, 2},
       {},
       {{0x80, 0, 1}}},
      {"insert two rows before row 1",
       {1, 2, 3},
       {},
       CVM_DATA,
       [](TVarColumn& c) { c.InsertCells(1, 2); },
       {1, N, N, 2, 3},
       {},
       {{0xC0, 1, 4}}},
      {"insert moves the texts along",
       {N, 2},
       {L"a"},
       CVM_DATA,
       [](TVarColumn& c) { c.InsertCells(0, 1); },
       {N, N, 2},
       {L"", L"a"},
       {{0xC0, 0, 3}}},
      {"insert at the row count appends nothing",
       {1, 2},
       {},
       CVM_DATA,
       [](TVarColumn& c) { c.InsertCells(2, 1); },
       {1, 2},
       {},
       {}},
      {"delete two middle rows",
       {1, 2, 3, 4},
       {L"a", L"b", L"c"},
       CVM_DATA,
       [](TVarColumn& c) { c.DeleteCells(1, 2); },
       {1, 4},
       {L"a"},
       {{0xC0, 1, 1}}},
      {"delete past the end",
       {1, 2, 3, 4},
       {},
       CVM_DATA,
       [](TVarColumn& c) { c.DeleteCells(1, 9); },
       {1},
       {},
       {{0xC0, 1, 0}}},
      {"clear is cut at the end",
       {1, 2, 3},
       {L"a", L"b"},
       CVM_DATA,
       [](TVarColumn& c) { c.ClearCells(1, 9); },
       {1, N, N},
       {L"a", L""},
       {{0x80, 1, 2}}},
      {"shrinking from 10 to 4 rows",
       std::vector<double>(10, 1),
       {},
       CVM_SENSOR,
       [](TVarColumn& c) { c.SetCellCount(4, true); },
       {1, 1, 1, 1},
       {},
       {{0x40, 4, 5}}},
      {"growing by one row",
       {1},
       {L"a"},
       CVM_DATA,
       [](TVarColumn& c) { c.SetCellCount(2, true); },
       {1, N},
       {L"a"},
       {{0x40, 1, 0}}},
      {"the row count it has already",
       {1, 2},
       {},
       CVM_DATA,
       [](TVarColumn& c) { EXPECT_FALSE(c.SetCellCount(2, true)); },
       {1, 2},
       {},
       {}},
      {"texts are cut with the rows",
       {N, N, N},
       {L"a", L"b", L"c"},
       CVM_DATA,
       [](TVarColumn& c) { c.SetCellCount(1, false); },
       {N},
       {L"a"},
       {}},
      {"negative rows and counts change nothing",
       {1, 2},
       {},
       CVM_DATA,
       [](TVarColumn& c) {
         c.SetValue(true, 5, -1);
         c.SetCellText(L"x", true, -3);
         c.InsertCells(-1, 1);
         // A zero count changes nothing, as a negative row does.
         c.InsertCells(0, 0);
         c.DeleteCells(0, -2);
         c.ClearCells(1, 0);
         EXPECT_FALSE(c.SetCellCount(-1, true));
       },
       {1, 2},
       {},
       {}},
      {"a formula column refuses insert, delete and clear",
       {1, 2},
       {},
       CVM_FORMULA,
       [](TVarColumn& c) {
         // In formula mode none of these touches the rows or publishes.
         c.InsertCells(0, 1);
         c.DeleteCells(0, 1);
         c.ClearCells(0, 1);
       },
       {1, 2},
       {},
       {}},
  };
  for (const RowCase& test : cases) {
    SCOPED_TRACE(test.what);
    // A new column for each case; its state is set through the fields so that nothing is published
    // before the spy starts watching.
    TVarColumn* column = NewVarColumn(0, false);
    column->ColumnVarMode = test.mode;
    column->Values = test.values;
    column->Texts = test.texts;
    Spy* spy = Watch({column});
    test.change(*column);
    EXPECT_EQ(column->Values, test.wantValues);
    EXPECT_EQ(column->Texts, test.wantTexts);
    std::vector<Received> want = test.wantMessages;
    // The sender is the column's ID, known only once the column exists.
    for (Received& r : want) r.sender = column->ID;
    EXPECT_EQ(spy->Take(), want);
    // Destroyed each round so no column or spy carries over to the next case.
    DestroyObject(column);
    DestroyObject(spy);
  }
}

TEST_F(VarColumnTest, ARowCountChangeMarksTheDocumentModified) {
  TVarColumn* column = NewVarColumn(0, false);
  // Without notify the count changes but the document stays unmodified.
  column->SetCellCount(3, false);
  EXPECT_FALSE(doc.IsModified());
  column->SetCellCount(4, true);
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(VarColumnTest, CellTextsFollowTheDecimalPlacesAndShowTextRows) {
  TVarColumn* column = NewVarColumn(0, false);
  column->Values = {2.5, 1.26, N, N, 1e9};
  column->Texts = {L"", L"", L"abc", L""};
  // -1 decimal places means the general form: 2.5 and 1.26 as they are, 1e9 as "1.00000e+009"; a
  // text row shows its text and a line break, and rows without value or past the end show nothing.
  EXPECT_EQ(column->VarObjectPrecisionDecimal, -1);
  const std::vector<std::wstring> general = {L"2.5", L"1.26", L"abc\n", L"", L"1.00000e+009", L""};
  for (int row = 0; row < 6; ++row) EXPECT_EQ(column->GetCellText(row), general[static_cast<std::size_t>(row)]);
  column->VarObjectPrecisionDecimal = 1;
  EXPECT_EQ(column->GetCellText(0), L"2.5");
  // With one decimal 1.26 rounds to "1.3" while 2.5 stays "2.5".
  EXPECT_EQ(column->GetCellText(1), L"1.3");
  EXPECT_EQ(column->GetCellText(-1), L"");

  column->VarObjectName = L"Time";
  EXPECT_EQ(column->GetDisplayName(true), L"Time");
  column->ColumnUnits = L"s";
  // Units go in brackets after the name, on the same line when one line is asked for and on a new
  // line otherwise.
  EXPECT_EQ(column->GetDisplayName(true), L"Time (s)");
  EXPECT_EQ(column->GetDisplayName(false), L"Time\n(s)");

  // No text while the column has no live value; 3.14159 then shows with the one decimal set above.
  EXPECT_EQ(column->GetCurrentValueText(), L"");
  column->LiveValue = 3.14159;
  EXPECT_EQ(column->GetCurrentValueText(), L"3.1");
}

TEST_F(VarColumnTest, TheReplayLimitHidesTheRowsAfterIt) {
  TVarColumn* column = NewVarColumn(0, false);
  column->Values.assign(100, 1.0);
  // The limit is the last visible row: 9 leaves rows 0..9, so ten rows, and row 10 reads as N
  // though Values still holds it.
  column->ReplayLimit = 9;
  EXPECT_EQ(column->GetCellCount(), 10);
  EXPECT_EQ(column->GetValue(9), 1.0);
  EXPECT_EQ(column->GetValue(10), N);
  EXPECT_EQ(column->GetValue(-1), N);
  // Row 50 lies past the ten visible rows, so the insert changes nothing.
  column->InsertCells(50, 1);  // beyond what readers see
  EXPECT_EQ(column->Values.size(), 100u);
  column->ReplayLimit = -1;
  EXPECT_EQ(column->GetCellCount(), 100);
}

TEST_F(VarColumnTest, StatisticsSkipRowsWithoutValueAndCutTheLastRow) {
  TVarColumn* column = NewVarColumn(0, false);
  column->Values = {N, 4, N, -2, 7, N};
  // Each case checks the result, the last row as cut, and the statistics: rows 0..100 are cut to 5
  // and take 4, −2, 7 for sum 9 and mean 3; rows 5..5 hold only N and rows 4..3 are reversed, so
  // both find nothing, leave sum 0 and the rest N; a first row of −5 starts at row 0, so rows 0..1
  // give just 4.
  struct Case {
    int first, last;
    bool found;
    int lastAfter;
    double sum, min, max, mean;
  } cases[] = {
      {0, 100, true, 5, 9, -2, 7, 3}, {2, 3, true, 3, -2, -2, -2, -2}, {5, 5, false, 5, 0, N, N, N},
      {4, 3, false, 3, 0, N, N, N},   {-5, 1, true, 1, 4, 4, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    ColumnStatistics stats;
    int last = c.last;
    EXPECT_EQ(column->GetStatistics(stats, c.first, last), c.found);
    EXPECT_EQ(last, c.lastAfter);
    EXPECT_EQ(stats.Sum, c.sum);
    EXPECT_EQ(stats.Minimum, c.min);
    EXPECT_EQ(stats.Maximum, c.max);
    EXPECT_EQ(stats.Mean, c.mean);
  }
  EXPECT_EQ(column->GetFirstValidValue(), 4);
  TVarColumn* empty = NewVarColumn(0, false);
  ColumnStatistics stats;
  int last = 0;
  // On an empty column the last row is cut to −1 and nothing is found.
  EXPECT_FALSE(empty->GetStatistics(stats, 0, last));
  EXPECT_EQ(last, -1);
  EXPECT_EQ(empty->GetFirstValidValue(), N);
}

TEST_F(VarColumnTest, ACopyWithoutIdTurnsARecordedColumnIntoAnEnteredOne) {
  TVarColumn* sensor = NewVarColumn(0, false);
  sensor->VarObjectName = L"Temperature";
  sensor->ColumnUnits = L"°C";
  sensor->ColumnVarMode = CVM_SENSOR;
  sensor->ColumnProtected = true;
  sensor->ColumnUserEditable = 0;
  sensor->ColumnSensorHWID = 12;
  sensor->ColumnSensorScale = 1;
  sensor->ColumnSensorChannelNumber = 0;
  sensor->FixedVarType = 1;
  sensor->Values = {20.5, N, 21};
  sensor->Texts = {L"", L"gap"};

  TVarColumn* copy = NewVarColumn(0, false);
  // The copy keeps the colour it took from the pool, so that colour is noted before Assign.
  const COLORREF ownColour = copy->VarObjectColor;
  // Without ID the copy gets the name, units and all rows but becomes an entered column: data
  // mode, unprotected, editable, no sensor and channel −1.
  copy->Assign(*sensor, false);
  EXPECT_NE(copy->ID, sensor->ID);
  EXPECT_EQ(copy->VarObjectName, L"Temperature");
  EXPECT_EQ(copy->ColumnUnits, L"°C");
  EXPECT_EQ(copy->VarObjectColor, ownColour);
  EXPECT_EQ(copy->ColumnVarMode, CVM_DATA);
  EXPECT_FALSE(copy->ColumnProtected);
  EXPECT_EQ(copy->ColumnUserEditable, 1);
  EXPECT_EQ(copy->ColumnSensorHWID, 0);
  EXPECT_EQ(copy->ColumnSensorChannelNumber, -1);
  EXPECT_EQ(copy->FixedVarType, 0);
  EXPECT_EQ(copy->Values, sensor->Values);
  EXPECT_EQ(copy->Texts, sensor->Texts);

  TVarColumnX edit;
  // With ID the edit copy takes the ID, colour and channel but no values.
  edit.Assign(*sensor, true);
  EXPECT_EQ(edit.ID, sensor->ID);
  EXPECT_EQ(edit.VarObjectColor, sensor->VarObjectColor);
  EXPECT_EQ(edit.ColumnSensorChannelNumber, 0);
  EXPECT_TRUE(edit.Values.empty());
  EXPECT_FALSE(edit.Differs(*sensor));
  // Differs ignores the channel and FixedVarType but sees columnMax.
  edit.ColumnSensorChannelNumber = 5;
  edit.FixedVarType = 0;
  EXPECT_FALSE(edit.Differs(*sensor));
  edit.columnMax = 50;
  EXPECT_TRUE(edit.Differs(*sensor));
}

TEST_F(VarColumnTest, TheTimeColumnFollowsTheCollectionOptions) {
  auto* experiment = new FakeExperiment();
  experiment->ID = 1;
  experiment->Type = OT_DOCUMENT;
  EnterRegistry(experiment, 1);
  // Created as the time column, it enters the experiment's BroadcastTos.
  TVarColumn* time = NewVarColumn(kTimeColumnId, true);
  EXPECT_EQ(experiment->BroadcastTos.count(kTimeColumnId), 1u);
  Spy* spy = Watch({time});

  // Cases run in order on the same column: deltaT 0.05 gives 2 decimals and 0.5 gives 1; a message
  // goes out only when the decimals or the range change, so the fourth case, which changes
  // neither, publishes nothing.
  struct Case {
    double deltaT, maxDuration;
    int count;
    int wantDecimals;
    double wantMax;
    std::vector<Received> want;
  } cases[] = {
      {0.05, 100, 0, 2, 8, {{0xC, 0, 0, kTimeColumnId}}},
      {0.05, 5, 0, 2, 5, {{0x4, 0, 0, kTimeColumnId}}},
      {0.5, 3, 1, 1, 5, {{0x8, 0, 0, kTimeColumnId}}},  // an opened document keeps its range
      {0.5, 5, 0, 1, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.deltaT << " " << c.maxDuration);
    experiment->deltaT = c.deltaT;
    experiment->maxDuration = c.maxDuration;
    TBroadcastMsg msg;
    // One message carries the data-set, collection-state and options codes together.
    msg.code = BC_VARSETS | BC_COLLECT_STATE | BC_OPTIONS;
    msg.count = c.count;
    BroadcastChange(experiment, msg);
    EXPECT_EQ(time->VarObjectPrecisionDecimal, c.wantDecimals);
    EXPECT_EQ(time->columnMax, c.wantMax);
    EXPECT_EQ(spy->Take(), c.want);
  }
}

// The selection sort as written, the reference for the order of equal values.
std::vector<int> SelectionSortOrder(std::vector<double> keys, bool ascending) {
  // Picks the first smallest (or largest) key of the rest by a strict comparison and swaps it
  // forward, which can reorder equal keys: keys {1, 1, 0} swap 0 to the front and give {0, 1, 1}
  // from rows {2, 1, 0}, the two 1s reversed. N is compared by plain < and > like any number.
  std::vector<int> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    std::size_t best = i;
    for (std::size_t j = i + 1; j < keys.size(); ++j)
      if (ascending ? keys[j] < keys[best] : keys[j] > keys[best]) best = j;
    if (best != i) {
      std::swap(keys[i], keys[best]);
      std::swap(order[i], order[best]);
    }
  }
  return order;
}

TEST_F(VarColumnTest, SortingMovesEveryColumnOfTheSetTheSameWay) {
  // The other column is padded with N to the key's length, its rows beyond the key stay in place,
  // and a column already in order publishes nothing: in "a shorter column grows" {50, 40, 30}
  // becomes {50, 40, 30, N, N} and sorts with the key to {N, N, 30, 40, 50}.
  struct Case {
    const char* what;
    std::vector<double> key, other;
    bool ascending;
    std::vector<double> wantKey, wantOther;
    bool moved;
  } cases[] = {
      {"ascending puts rows without value last",
       {3, N, 1, 2},
       {30, 0, 10, 20},
       true,
       {1, 2, 3, N},
       {10, 20, 30, 0},
       true},
      {"descending puts them first", {1, N, 2}, {10, 0, 20}, false, {N, 2, 1}, {0, 20, 10}, true},
      {"a shorter column grows", {5, 4, 3, 2, 1}, {50, 40, 30}, true, {1, 2, 3, 4, 5}, {N, N, 30, 40, 50}, true},
      {"a longer column keeps its tail", {2, 1}, {20, 10, 99}, true, {1, 2}, {10, 20, 99}, true},
      {"a sorted column moves nothing", {1, 2, 2, N}, {1, 2, 3, 4}, true, {1, 2, 2, N}, {1, 2, 3, 4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TVarSet* set = AddSet(0);
    TVarColumn* key = AddColumn(set, L"k", c.key);
    TVarColumn* other = AddColumn(set, L"o", c.other);
    // One text on row 0 shows that texts move with their rows.
    other->Texts = {L"t0"};
    Spy* spy = Watch({key, other});
    key->SortVarSet(set, c.ascending);
    EXPECT_EQ(key->Values, c.wantKey);
    EXPECT_EQ(other->Values, c.wantOther);
    const int n = static_cast<int>(c.key.size());
    if (c.moved) {
      // The other column's code is the one SetValue publishes past the end when it had to grow,
      // and the in-place one otherwise; both messages cover all n rows of the key.
      const int otherCode = c.other.size() < c.key.size() ? 0xC0 : 0x80;
      EXPECT_EQ(spy->Take(), (std::vector<Received>{{0x80, 0, n, key->ID}, {otherCode, 0, n, other->ID}}));
      // The text of old row 0 went where that row's value went.
      const auto at = std::find(other->Values.begin(), other->Values.end(), c.other[0]) - other->Values.begin();
      EXPECT_EQ(other->Texts.at(static_cast<std::size_t>(at)), L"t0");
    } else {
      EXPECT_TRUE(spy->Take().empty());
      EXPECT_EQ(other->Texts, std::vector<std::wstring>{L"t0"});
    }
  }
}

TEST_F(VarColumnTest, SortingKeepsTheSelectionSortOrderOfEqualValues) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, 6);
  for (const bool ascending : {true, false}) {
    std::vector<double> keys(400);
    // About one key in seven is N and the rest lie in 0..6, so 400 rows hold many ties; the fixed
    // seed repeats the same keys.
    for (double& k : keys) k = pick(random) == 6 ? N : pick(random);
    std::vector<double> rows(keys.size());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<double>(i);
    TVarSet* set = AddSet(0);
    TVarColumn* key = AddColumn(set, L"k", keys);
    // The row column carries each row's old index, so after the sort it must read the reference
    // order.
    TVarColumn* row = AddColumn(set, L"row", rows);
    key->SortVarSet(set, ascending);
    const std::vector<int> want = SelectionSortOrder(keys, ascending);
    for (std::size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(row->Values[i], want[i]) << "row " << i << (ascending ? " ascending" : " descending");
    }
  }
}

TEST_F(VarColumnTest, FortyColumnsTakeTheFortyColoursInOrderAndAFreedColourComesBackFirst) {
  std::vector<TVarColumn*> columns;
  for (int i = 0; i < kPaletteSize; ++i) {
    columns.push_back(NewVarColumn(0, false));
    // Each new column takes the least used palette entry, the earliest among equals, so the first
    // kPaletteSize columns take the entries in order.
    EXPECT_EQ(columns.back()->VarObjectColor, ColumnPalette()[static_cast<std::size_t>(i)].Colour) << i;
  }
  EXPECT_EQ(ColumnPalette()[13].Colour, 0xFF0000u);  // blue
  TVarColumn* fortyFirst = NewVarColumn(0, false);
  // With every entry used once the next column wraps to entry 0.
  EXPECT_EQ(fortyFirst->VarObjectColor, ColumnPalette()[0].Colour);
  DestroyObject(columns[17]);
  // Destroying column 17 drops entry 17 back to no use, so it comes first; then entry 1 is the
  // earliest used only once, as entry 0 now counts two.
  EXPECT_EQ(NewVarColumn(0, false)->VarObjectColor, ColumnPalette()[17].Colour);
  EXPECT_EQ(NewVarColumn(0, false)->VarObjectColor, ColumnPalette()[1].Colour);  // the first used once

  const std::vector<int> codes = {3, 11, 2, 10, 5, 15, 4, 14, 12, 16, 6, 9, 13};
  // Point styles come from their own pool in this order; the 14th column wraps back to the first
  // code.
  for (std::size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(columns[i]->ColumnGraphPointStyle, codes[i]);
  EXPECT_EQ(columns[13]->ColumnGraphPointStyle, 3);
}

TEST_F(VarColumnTest, PoolCountsStayTrueThroughEditCopiesFilesAndEdits) {
  auto counts = [] { return GetColourPool().Counts; };
  TVarColumn* a = NewVarColumn(0, false);  // entry 0
  TVarColumn* b = NewVarColumn(0, false);  // entry 1
  const auto before = counts();
  {
    TVarColumnX edit;
    // An edit copy that is recoloured and goes out of scope takes and gives back no pool count.
    edit.Assign(*a, true);
    edit.VarObjectColor = ColumnPalette()[5].Colour;
  }
  EXPECT_EQ(counts(), before);

  // A column that takes another entry's colour moves its count there.
  TVarColumnX edit;
  edit.Assign(*b, true);
  edit.VarObjectColor = ColumnPalette()[13].Colour;
  TVarSet* set = AddSet(2);
  set->VarColumns = {a, b};
  // Applying the edit moves b's count from entry 1 to entry 13; entry 1 then has no use and is the
  // first pick for the next column.
  ASSERT_TRUE(doc.ApplyColumnOptions(edit));
  EXPECT_EQ(counts()[1], 0);
  EXPECT_EQ(counts()[13], 1);
  EXPECT_EQ(NewVarColumn(0, false)->VarObjectColor, ColumnPalette()[1].Colour);

  // Two columns on blue, one gives it back.
  TVarColumnX second;
  second.Assign(*a, true);
  second.VarObjectColor = ColumnPalette()[13].Colour;
  // With a moved to the same colour, entry 13 counts two.
  doc.ApplyColumnOptions(second);
  EXPECT_EQ(counts()[13], 2);
  ReleaseColumnColour(ColumnPalette()[13].Colour);
  EXPECT_EQ(counts()[13], 1);
  // Releasing a colour outside the palette or an unknown style changes no count.
  ReleaseColumnColour(0x123456);  // not in the palette
  ReleasePointStyle(99);
  EXPECT_EQ(counts()[13], 1);
}

// A formula source stand-in: rows are twice the row index.
class FakeSource : public TBroadcast, public IFormulaRows {
 public:
  TVarColumn* output = nullptr;
  int rows = 0;
  // Reports `rows` rows, each worth twice its index.
  int GetRowCount() override { return rows; }
  double EvaluateAt(int row) override { return 2.0 * row; }
  void ForgetOutputColumn() override { output = nullptr; }
};

TEST_F(VarColumnTest, AFormulaColumnReadsItsSourceAndDestroyingItDestroysTheSourceFirst) {
  TVarColumn* column = NewVarColumn(0, false);
  auto* source = NewObject<FakeSource>(0, OT_FORMULA_SOURCE, false);
  column->ColumnVarMode = CVM_FORMULA;
  column->FormulaSource = source;
  source->output = column;
  source->rows = 3;
  // The column reads its count and values from the source: row 2 is 4, row 3 lies past the three
  // rows and reads N, and the statistics sum 0 + 2 + 4 = 6.
  EXPECT_EQ(column->GetCellCount(), 3);
  EXPECT_EQ(column->GetValue(2), 4);
  EXPECT_EQ(column->GetValue(3), N);
  EXPECT_EQ(column->GetCellText(1), L"2");
  EXPECT_EQ(column->GetCellText(3), L"");
  ColumnStatistics stats;
  int last = 10;
  EXPECT_TRUE(column->GetStatistics(stats, 0, last));
  EXPECT_EQ(stats.Sum, 6);

  // The watch and the ID are taken before the destroy, so the checks afterwards need not touch the
  // source pointer.
  const ObjectWatch sourceWatch(source);
  Spy* spy = Watch({column});
  const ObjectId sourceId = source->ID;
  DestroyObject(column);
  EXPECT_FALSE(sourceWatch.Alive());
  EXPECT_EQ(FindObject(sourceId), nullptr);
  EXPECT_EQ(spy->Take().size(), 1u);  // BC_DELETED
}

}  // namespace
}  // namespace model_test
