// The application document's operations over a whole experiment: keeping collected data in a
// new data set, clearing it, generated column data, data-set names, adding and deleting pages,
// the collection state and the refresh of the panes. The file commands and the collection engine's
// part are the shell's (tests/quenvar/shell/).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/string_table.h"
#include "quenvar/model/data/column_palette.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/document.h"
#include "quenvar/model/formula/formula_column.h"
#include "quenvar/model/page/dial_pane.h"
#include "quenvar/model/page/graph_pane.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/model/page/table_pane.h"
#include "tests/quenvar/model/model_fixture.h"

using model_test::Received;
using model_test::Spy;
using model_test::SpyWindow;

namespace {

// Each test starts with fresh column pools, English strings for the messages and generated names,
// and a new document whose modified flag is cleared.
class DocumentOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetColumnPools();
    platform::LoadStringTables(":/quenvar/strings");
    platform::SetLanguage(platform::Language::English);
    app.Document.NewDocument();
    app.SetModifiedFlag(false);
  }

  // The first data set is the default one, where collections record.
  TVarSet* Defaults() { return app.Document.VarSets.front(); }
  // A recorded column of the default data set, as a collection leaves it.
  TVarColumn* AddRecorded(int mode, std::vector<double> values, ObjectId id = 0) {
    TVarColumn* column = NewVarColumn(id, true);
    column->ColumnVarMode = mode;
    column->VarObjectName = L"c" + std::to_wstring(column->ID);
    column->Values = std::move(values);
    Defaults()->VarColumns.push_back(column);
    return column;
  }
  // A spy subscribed to the document itself, reading what the document publishes under
  // kDocumentId.
  Spy* WatchDocument() {
    Spy* spy = NewObject<Spy>(0, OT_VARSET, false);
    Subscribe(kDocumentId, spy->ID);
    return spy;
  }
  // The column's cells as displayed text, row by row, so generated months and weekdays can be
  // compared.
  std::vector<std::wstring> Texts(const TVarColumn* column) {
    std::vector<std::wstring> texts;
    for (int i = 0; i < column->GetCellCount(); ++i) texts.push_back(column->GetCellText(i));
    return texts;
  }

  CRuvaDocModel app;
};

// CloneDefaultVarSet copies the default set into a new numbered set as entered data and empties
// the default set's recorded columns. The new document's two columns come first, so time sits at
// index 2, the sensor at 3 and the formula at 4.
TEST_F(DocumentOperations, CollectedDataMovesIntoANewDataSetAndLeavesTheDefaultSetEmpty) {
  TVarColumn* time = AddRecorded(CVM_TIME, {0, 0.1, 0.2});
  TVarColumn* sensor = AddRecorded(CVM_SENSOR, {1, 2, 3});
  sensor->VarObjectName = L"Volts";
  sensor->ColumnSensorHWID = 7;
  sensor->ColumnSensorChannelNumber = 2;
  TVarColumn* formula = AddRecorded(CVM_FORMULA, {});
  formula->VarObjectName = L"Twice";
  TFormulaColumnSource* source = NewFormulaColumnSource(0, false);
  // The formula names the sensor column "Volts", so the rename must come first; an empty result
  // means it was accepted.
  ASSERT_EQ(source->SetFormula(formula->ID, L"2*\"Volts\"", false), L"");
  Defaults()->VarSetComments = L"first run";
  Spy* document = WatchDocument();

  EXPECT_EQ(app.CloneDefaultVarSet(), L"");
  ASSERT_EQ(app.Document.VarSets.size(), 2u);
  TVarSet* copy = app.Document.VarSets.back();
  EXPECT_EQ(copy->VarObjectName, L"Data Set 1");
  EXPECT_EQ(copy->VarSetComments, L"");
  EXPECT_NE(copy->ID, kDefaultVarSetId);
  ASSERT_EQ(copy->VarColumns.size(), Defaults()->VarColumns.size());
  // The copy keeps the rows as entered data; the default set's recorded columns are empty.
  const TVarColumn* copiedSensor = copy->VarColumns[3];
  EXPECT_EQ(copiedSensor->Values, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(copiedSensor->ColumnVarMode, CVM_DATA);
  EXPECT_EQ(copiedSensor->ColumnSensorChannelNumber, -1);
  EXPECT_EQ(time->GetCellCount(), 0);
  EXPECT_EQ(sensor->GetCellCount(), 0);
  // The formula follows the copy, not the default set.
  const TVarColumn* copiedFormula = copy->VarColumns[4];
  EXPECT_EQ(copiedFormula->GetCellCount(), 3);
  // The copied formula reads the copy's sensor rows: 2 × 3 gives 6 in row 2, while the default
  // set's formula is empty.
  EXPECT_EQ(copiedFormula->GetValue(2), 6);
  EXPECT_EQ(formula->GetCellCount(), 0);

  // The pages heard of every new column: the table shows them.
  const TTablePane* table = app.Document.PaneViews.front()->TablePanes.front();
  for (const TVarColumn* column : copy->VarColumns) EXPECT_GE(table->IndexOfColumn(column->ID), 0);
  // The document's subscribers get a single BC_VARSETS for the new set, not one message per
  // column.
  EXPECT_EQ(document->Take(), (std::vector<Received>{{BC_VARSETS, 0, 0, kDocumentId}}));
  EXPECT_TRUE(app.IsModified());

  // A second clone takes the next free number.
  EXPECT_EQ(app.CloneDefaultVarSet(), L"");
  EXPECT_EQ(app.Document.VarSets.back()->VarObjectName, L"Data Set 2");
}

// Cloning is refused while collecting or replaying and once sixteen sets exist. A refused clone
// registers no objects.
TEST_F(DocumentOperations, NoDataSetIsAddedWhileCollectingOrBesideSixteen) {
  const std::size_t registered = ObjectRegistry().size();
  for (CollectState state : {CollectState::Collecting, CollectState::Replaying}) {
    app.CollectState = state;
    EXPECT_EQ(app.CloneDefaultVarSet(), L"Under current state, you can not add a Data Set.");
  }
  app.CollectState = CollectState::Idle;
  EXPECT_EQ(ObjectRegistry().size(), registered);
  while (app.Document.VarSets.size() < 16) ASSERT_EQ(app.CloneDefaultVarSet(), L"");
  const std::size_t full = ObjectRegistry().size();
  EXPECT_EQ(app.CloneDefaultVarSet(), L"You can not add more Data Sets.");
  EXPECT_EQ(ObjectRegistry().size(), full);
}

// CloneCollectedData adds a set once the default set holds any row, entered or recorded.
// HasCollectedData only becomes true with a row in a recorded column.
TEST_F(DocumentOperations, OnlyARowInTheDefaultSetIsWorthCloning) {
  app.CloneCollectedData();
  EXPECT_EQ(app.Document.VarSets.size(), 1u);
  EXPECT_FALSE(app.HasCollectedData());
  Defaults()->VarColumns[1]->SetValue(false, 5, 0);  // an entered row is kept too
  EXPECT_FALSE(app.HasCollectedData());
  app.CloneCollectedData();
  EXPECT_EQ(app.Document.VarSets.size(), 2u);
  AddRecorded(CVM_SENSOR, {1});
  EXPECT_TRUE(app.HasCollectedData());
}

// ClearCollectedData empties time, sensor and the Time Diff column (gate mode with FixedVarType
// 1). It leaves entered columns and other gate columns alone.
TEST_F(DocumentOperations, ClearingEmptiesOnlyWhatACollectionFills) {
  TVarColumn* entered = Defaults()->VarColumns[0];
  entered->Values = {1, 2};
  TVarColumn* time = AddRecorded(CVM_TIME, {0, 1});
  TVarColumn* sensor = AddRecorded(CVM_SENSOR, {4, 5});
  TVarColumn* timeDiff = AddRecorded(CVM_GATE, {0.5});
  timeDiff->FixedVarType = 1;
  TVarColumn* otherGate = AddRecorded(CVM_GATE, {0.5});
  Spy* spy = NewObject<Spy>(0, OT_PANEVIEW, false);
  for (const TVarColumn* c : {entered, time, sensor, timeDiff, otherGate}) Subscribe(c->ID, spy->ID);

  app.ClearCollectedData();
  EXPECT_EQ(entered->GetCellCount(), 2);
  EXPECT_EQ(otherGate->GetCellCount(), 1);
  for (const TVarColumn* c : {time, sensor, timeDiff}) EXPECT_EQ(c->GetCellCount(), 0);
  // Each emptied column reports removal from row 0, with one less than the rows it held: 1 for two
  // rows, 0 for the single Time Diff row.
  EXPECT_EQ(spy->Take(), (std::vector<Received>{{BC_CELLS_REMOVED, 0, 1, time->ID},
                                                {BC_CELLS_REMOVED, 0, 1, sensor->ID},
                                                {BC_CELLS_REMOVED, 0, 0, timeDiff->ID}}));
}

// Generated data replaces the column's rows with one message. Kind 0 is a series from a to b by
// step c. Kind 1 repeats a for c rows, with 2.9 giving two. Kinds 2 and 3 give months and weekdays
// from a to b, clamped to range. A zero step, a NaN end, a non-positive count, a reversed range or
// kind 5 leave the column untouched.
TEST_F(DocumentOperations, GeneratedDataFillsAColumnWithOneMessage) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int kind;
    double a, b, c;
    std::vector<std::wstring> rows;  // empty: the column is left alone
  } const cases[] = {
      {0, 0, 10, 2, {L"0", L"2", L"4", L"6", L"8", L"10"}},
      {0, 10, 0, -5, {L"10", L"5", L"0"}},
      {0, 0, 0.5, 1, {L"0"}},  // a series that ends before its second step still has its start
      {0, 5, 10, 0, {}},
      {0, 0, nan, 1, {}},
      {1, 3.5, 0, 2.9, {L"3.5", L"3.5"}},
      {1, 1, 0, 0, {}},
      {1, 1, 0, -4, {}},
      {2, 3, 5, 0, {L"March\n", L"April\n", L"May\n"}},
      {2, -2, 1.9, 0, {L"January\n"}},
      {2, 11, 99, 0, {L"November\n", L"December\n"}},
      {2, 5, 3, 0, {}},
      {3, 6, 7, 0, {L"Friday\n", L"Saturday\n"}},
      {5, 1, 2, 3, {}},
  };
  // Each case resets the same column to one row of 42 with no texts and default precision, so the
  // message code can be predicted from the row count alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + ": " + std::to_string(c.a) + " " + std::to_string(c.b));
    TVarColumn* column = Defaults()->VarColumns[0];
    column->VarObjectPrecisionDecimal = -1;
    column->Values = {42};
    column->Texts.clear();
    Spy* spy = NewObject<Spy>(0, OT_PANEVIEW, false);
    Subscribe(column->ID, spy->ID);
    app.SetModifiedFlag(false);
    app.GenerateColumnData(column, c.kind, c.a, c.b, c.c);
    if (c.rows.empty()) {
      EXPECT_EQ(column->Values, std::vector<double>{42});
      EXPECT_TRUE(spy->Take().empty());
      EXPECT_FALSE(app.IsModified());
    } else {
      EXPECT_EQ(Texts(column), c.rows);
      const int n = static_cast<int>(c.rows.size());
      // The column held one row, so only a one-row result keeps the count; any other count adds
      // BC_CELLS_REMOVED to BC_CELLS_CHANGED. For six rows the message is both codes with count 6.
      const int code = BC_CELLS_CHANGED | (n != 1 ? BC_CELLS_REMOVED : 0);
      EXPECT_EQ(spy->Take(), (std::vector<Received>{{code, 0, n, column->ID}}));
      EXPECT_TRUE(app.IsModified());
    }
    // Destroyed so the next case's spy is the only listener on the column.
    DestroyObject(spy);
  }
}

// Both a huge count and a series that would run far longer stop at kMaxGeneratedRows. Kind 4
// ignores its arguments and writes a fixed list of fifteen entries.
TEST_F(DocumentOperations, GeneratedDataStopsAtTwentyFiveThousandRows) {
  TVarColumn* column = Defaults()->VarColumns[0];
  app.GenerateColumnData(column, 1, 7, 0, 30000);
  EXPECT_EQ(column->GetCellCount(), kMaxGeneratedRows);
  app.GenerateColumnData(column, 0, 0, 1e300, 1e-300);
  EXPECT_EQ(column->GetCellCount(), kMaxGeneratedRows);
  // The series keeps stepping from 0, so the last kept row is the row index times 1e-300.
  EXPECT_EQ(column->GetValue(kMaxGeneratedRows - 1), (kMaxGeneratedRows - 1) * 1e-300);
  app.GenerateColumnData(column, 4, 0, 0, 0);
  ASSERT_EQ(column->GetCellCount(), 15);
  EXPECT_EQ(column->GetCellText(0), L"Lemon juice\n");
  EXPECT_EQ(column->GetCellText(14), L"Bleach\n");
}

// A free name is kept. The default set's name becomes "Data Set1" unless the default set itself is
// excepted. An empty name is numbered with a space, as "Data Set 1".
TEST_F(DocumentOperations, DataSetNamesAreNumberedUntilFree) {
  struct Case {
    std::wstring name;
    ObjectId except;
    std::wstring result;
    bool kept;
  } const cases[] = {
      {L"Run", 0, L"Run", true},
      {L"Data Set", 0, L"Data Set1", false},  // the default set's own name
      {L"Data Set", kDefaultVarSetId, L"Data Set", true},
      {L"", 0, L"Data Set 1", false},
  };
  for (const Case& c : cases) {
    std::wstring name = c.name;
    EXPECT_EQ(app.UniqueVarSetName(name, c.except), c.kept) << c.name;
    EXPECT_EQ(name, c.result);
  }
}

// AddPage takes whether to copy, then the numbers of table, meter and graph panes. The page goes
// right after the current one and becomes current, with one BC_PAGES | BC_CURRENT_PAGE message. A
// seventh page is refused without registering objects or publishing.
TEST_F(DocumentOperations, PagesAreAddedAfterTheCurrentOneUpToSix) {
  SpyWindow window;
  TBroadcast::AddWindow(window.GetSafeHwnd(), &app.Document);
  TPaneView* first = app.Document.PaneViews.front();

  app.AddPage(false, 1, 2, 3);
  ASSERT_EQ(app.Document.PaneViews.size(), 2u);
  TPaneView* added = app.Document.PaneViews[1];
  EXPECT_EQ(app.Document.SelectedViewIndex, 1);
  EXPECT_EQ(added->TablePanes.size(), 1u);
  EXPECT_EQ(added->DialPanes.size(), 2u);
  EXPECT_EQ(added->GraphPanes.size(), 3u);
  EXPECT_EQ(added->FocusType, OT_GRAPHPANE);
  EXPECT_EQ(added->FocusIndex, 0);
  EXPECT_FALSE(added->PlaceGrids.empty());
  EXPECT_EQ(window.Take(), (std::vector<Received>{{BC_PAGES | BC_CURRENT_PAGE, 0, 0, kDocumentId}}));
  EXPECT_TRUE(app.IsModified());

  // A copy of the first page goes right after it.
  app.Document.SelectedViewIndex = 0;
  app.Document.SelectedGuidance = true;
  // A copy of the current page gets new pane IDs, goes right after it, becomes current and clears
  // the guidance selection.
  app.AddPage(true, 0, 0, 0);
  ASSERT_EQ(app.Document.PaneViews.size(), 3u);
  EXPECT_EQ(app.Document.PaneViews[0], first);
  EXPECT_EQ(app.Document.PaneViews[2], added);
  EXPECT_EQ(app.Document.PaneViews[1]->GraphPanes.size(), first->GraphPanes.size());
  EXPECT_NE(app.Document.PaneViews[1]->GraphPanes.front()->ID, first->GraphPanes.front()->ID);
  EXPECT_EQ(app.Document.SelectedViewIndex, 1);
  EXPECT_FALSE(app.Document.SelectedGuidance);

  while (app.Document.PaneViews.size() < 6) app.AddPage(false, 0, 0, 1);
  // Drains the messages of the pages added up to six, so only the refused adds are checked.
  window.Take();
  const std::size_t registered = ObjectRegistry().size();
  app.AddPage(false, 0, 0, 1);
  app.AddPage(true, 0, 0, 0);
  EXPECT_EQ(app.Document.PaneViews.size(), 6u);
  EXPECT_EQ(ObjectRegistry().size(), registered);
  EXPECT_TRUE(window.Take().empty());
  // The window is unregistered before it goes out of scope.
  TBroadcast::RemoveWindow(window.GetSafeHwnd(), &app.Document);
}

TEST_F(DocumentOperations, DeletingAPageKeepsOneAndTheCurrentIndexInRange) {
  SpyWindow window;
  TBroadcast::AddWindow(window.GetSafeHwnd(), &app.Document);
  const ObjectId only = app.Document.PaneViews.front()->ID;
  // The only page is never deleted and nothing is published.
  app.DeletePage(0);
  EXPECT_EQ(app.Document.PaneViews.size(), 1u);
  EXPECT_TRUE(window.Take().empty());

  app.AddPage(false, 0, 0, 1);
  app.AddPage(false, 0, 0, 1);
  ASSERT_EQ(app.Document.SelectedViewIndex, 2);
  window.Take();
  const ObjectId last = app.Document.PaneViews[2]->ID;
  // Indexes outside the pages are ignored.
  for (int bad : {-1, 3}) app.DeletePage(bad);
  EXPECT_EQ(app.Document.PaneViews.size(), 3u);
  // Deleting the current last page moves the selection back to 1; deleting page 0 with page 1
  // current then moves it to 0.
  app.DeletePage(2);
  EXPECT_EQ(FindObject(last), nullptr);
  EXPECT_EQ(app.Document.SelectedViewIndex, 1);
  app.DeletePage(0);
  EXPECT_EQ(FindObject(only), nullptr);
  EXPECT_EQ(app.Document.SelectedViewIndex, 0);
  EXPECT_EQ(window.Take(), (std::vector<Received>{{BC_PAGES | BC_CURRENT_PAGE, 0, 0, kDocumentId},
                                                  {BC_PAGES | BC_CURRENT_PAGE, 0, 0, kDocumentId}}));
  TBroadcast::RemoveWindow(window.GetSafeHwnd(), &app.Document);
}

// Each change is published with the old state in the first field and the new one in the second: 0
// then 2 going to Replaying, 2 then 0 coming back.
TEST_F(DocumentOperations, TheCollectionStateIsPublishedWithOldAndNew) {
  SpyWindow window;
  TBroadcast::AddWindow(window.GetSafeHwnd(), &app.Document);
  app.SetCollectState(CollectState::Replaying);
  app.SetCollectState(CollectState::Idle);
  EXPECT_EQ(app.CollectState, CollectState::Idle);
  EXPECT_EQ(window.Take(),
            (std::vector<Received>{{BC_COLLECT_STATE, 0, 2, kDocumentId}, {BC_COLLECT_STATE, 2, 0, kDocumentId}}));
  TBroadcast::RemoveWindow(window.GetSafeHwnd(), &app.Document);
}

// RefreshPanes stores its first argument as RefreshRow and sends BC_SAMPLES with the other two to
// the panes of the current page. With kRefreshFromDocument it reaches every page's panes.
TEST_F(DocumentOperations, ARefreshReachesThePanesOfTheCurrentPageOrOfEveryPageAtTheStart) {
  app.AddPage(false, 1, 1, 1);
  app.Document.SelectedViewIndex = 0;
  // One listening window per pane, in page order: graph, meter, table of each page.
  std::vector<std::unique_ptr<SpyWindow>> windows;
  for (TPaneView* page : app.Document.PaneViews) {
    for (TPane* pane : std::vector<TPane*>{page->GraphPanes[0], page->DialPanes[0], page->TablePanes[0]}) {
      windows.push_back(std::make_unique<SpyWindow>());
      TBroadcast::AddWindow(windows.back()->GetSafeHwnd(), pane);
    }
  }
  const auto received = [&] {
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < windows.size(); ++i) {
      for (const Received& r : windows[i]->Take()) {
        EXPECT_EQ(r.code, BC_SAMPLES);
        EXPECT_EQ(r.sender, kDocumentId);
        // Encodes window, first and count as one number. For RefreshPanes(40, 1234, 3) the first
        // field is 3 and the count 1234, so window i records i·100 + 30 + 1235.
        which.push_back(i * 100 + static_cast<std::size_t>(r.first * 10 + r.count + 1));
      }
    }
    return which;
  };

  app.RefreshPanes(40, 1234, 3);
  EXPECT_EQ(app.RefreshRow, 40);
  std::vector<std::size_t> current;
  // Only the three windows of page 0, the current page, hear the first refresh.
  for (std::size_t i = 0; i < 3; ++i) current.push_back(i * 100 + 30 + 1235);
  EXPECT_EQ(received(), current);

  app.RefreshPanes(0, kRefreshFromDocument, 1);
  std::vector<std::size_t> all;
  // With kRefreshFromDocument all six windows, across both pages, are reached.
  for (std::size_t i = 0; i < 6; ++i) all.push_back(i * 100 + 10);
  EXPECT_EQ(received(), all);
}

}  // namespace
