// The table pane's spreadsheet over a real experiment: headers and cells from the columns, rows
// written only in view, edits and pastes into the columns (published once per column, a column
// erased meanwhile skipped), following the recorded row, row ranges to and from the graphs, and
// the table commands (insert, delete, clear, sort, statistics, export). The dialogs by control id
// are table_dialogs_test.cpp's; the pane window around the sheet is table_pane_test.cpp's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/text_file.h"
#include "platform/core/timers.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"
#include "platform/ui/paint_window.h"
#include "quenvar/model/page/dial_pane.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/model/page/table_pane.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/panes/pane_host.h"
#include "quenvar/panes/pane_messages.h"
#include "quenvar/panes/table_dialogs.h"
#include "quenvar/panes/table_spread.h"
#include "tests/quenvar/model/object/object_fixture.h"
#include "tests/quenvar/panes/pane_fixture.h"

using namespace platform;
using model_test::Received;
using model_test::SpyWindow;

namespace {

// The main view as the panes see it: records what they ask.
class FakeHost : public IPaneHost {
 public:
  // Holds one object id per data-options request, e.g. the set or column whose header was clicked.
  std::vector<ObjectId> options;
  // Holds each row range sent to the graphs as column, first, last, zero-based; a cleared
  // selection sends -1, -1.
  std::vector<std::tuple<ObjectId, int, int>> ranges;
  // The export's save dialog is titled from this text, giving "Pendulum-Export Data".
  std::wstring title = L"Pendulum";
  // The main view: takes every command and records it.
  class View : public platform::CommandTarget {
   public:
    std::vector<unsigned> ran;
    // With a null update the call runs a command and is recorded; with an update it is only an
    // enable query. Both return true.
    bool OnCmdMsg(unsigned id, CommandUI* update) override {
      if (!update) ran.push_back(id);
      return true;
    }
  } view;
  void ShowDataOptions(ObjectId id) override { options.push_back(id); }
  void PostToGraphPanes(ObjectId column, int first, int last) override { ranges.emplace_back(column, first, last); }
  // Ranges posted to the table panes are ignored; this host serves only the sheet under test.
  void PostToTablePanes(int, int) override {}
  platform::CommandTarget* CommandTarget() override { return &view; }
  std::wstring DocumentTitle() override { return title; }
};

class TableSpreadTest : public pane_test::PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    // With the test clock on, pauses and timers advance only through testclock::Advance, so each
    // test sets exactly how much time passes.
    testclock::Enable(true);
    SetPaneHost(&host);
    table = doc->Document.GetSelectedPaneView()->TablePanes.at(0);
    owner = std::make_unique<PaintWindow>(nullptr);
    owner->Widget()->resize(420, 360);
    // The sheet is a child of owner's widget; the fixture keeps only a raw pointer and never
    // deletes it.
    sheet = new CTableSpread(owner->Widget(), owner.get(), 0);
    sheet->setGeometry(0, 0, 420, 360);
    owner->Widget()->show();
    x = Column(kDefaultColumnXId);
    y = Column(kDefaultColumnYId);
  }
  void TearDown() override {
    owner.reset();  // the sheet goes with its window's widget
    // owner goes first, so the sheet is gone before the host it talks to is unset.
    SetPaneHost(nullptr);
    testclock::Enable(false);
    PaneTest::TearDown();
  }

  void Load() {
    // Binds the sheet to the table, then pumps events so the posted row writes happen before the
    // checks.
    sheet->SetPane(table, true);
    testing_support::PumpEvents();
  }
  // Rows 0 .. n-1 of `column` hold 0, 1, ... (times `scale`).
  static void Fill(TVarColumn* column, int n, double scale = 1) {
    // Resizing also drops any values beyond n.
    column->Values.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) column->Values[static_cast<std::size_t>(i)] = i * scale;
  }
  int FilledRows() const {
    int n = 0;
    // Counts the rows whose user flag is set. The tests read these as the rows holding written
    // text and cap them at 126.
    for (int r = 1; r <= sheet->GetMaxRows(); ++r) n += sheet->GetRowUserFlag(r) ? 1 : 0;
    return n;
  }
  void SetActiveCell(int col, int row) {
    // The model index is zero-based, so sheet cell (col, row) is index (row - 1, col - 1).
    // NoUpdate moves the current cell without selecting anything.
    sheet->selectionModel()->setCurrentIndex(sheet->model()->index(row - 1, col - 1), QItemSelectionModel::NoUpdate);
  }
  LResult Send(unsigned message, WParam w, LParam l) { return SendMessage(sheet->GetSafeHwnd(), message, w, l); }
  // The user's text in a cell, then the control's notice that the edit ended.
  LResult Type(int col, int row, const std::wstring& text) {
    // The result is the sheet's answer to the end of the edit: 0 when it takes the text, -1 when
    // it puts the cell back.
    sheet->SetText(col, row, text);
    return Send(WM_SHEET_EDIT_ENDED, static_cast<WParam>(col), row);
  }
  std::vector<std::wstring> Messages() const {
    std::vector<std::wstring> texts;
    // Keeps only the dialogs of kind "message", leaving out menus, saves and modal dialogs.
    for (const ShownDialog& shown : dialoghook::Shown())
      if (shown.kind == "message") texts.push_back(shown.text);
    return texts;
  }

  FakeHost host;
  TTablePane* table = nullptr;
  std::unique_ptr<PaintWindow> owner;
  CTableSpread* sheet = nullptr;
  TVarColumn* x = nullptr;
  TVarColumn* y = nullptr;
};

TEST_F(TableSpreadTest, TheSheetShowsTheTablesColumnsWithTwoHeaderRows) {
  x->ColumnUnits = L"s";
  Fill(x, 3, 0.5);
  y->SetCellText(L"dry", false, 1);
  y->VarObjectPrecisionDecimal = 2;
  // At 2 decimals, 1/3 reads "0.33"; y's row 1 holds the text "dry" instead of a value.
  y->Values[0] = 1.0 / 3;
  // With ColumnUserEditable at 0, y's data cells are locked while x's stay open; header cells are
  // locked in every column.
  y->ColumnUserEditable = 0;
  Load();
  ASSERT_EQ(sheet->GetMaxCols(), 2);
  EXPECT_EQ(sheet->GetMaxRows(), 100);  // never fewer
  EXPECT_EQ(sheet->GetText(1, kSheetHeaderRow1), L"Data Set");
  EXPECT_EQ(sheet->GetText(1, kSheetHeaderRow2), L"X\n(s)");
  EXPECT_EQ(sheet->GetText(2, kSheetHeaderRow2), L"Y");
  EXPECT_EQ(sheet->GetColWidth(1), 84);
  EXPECT_EQ(sheet->GetText(1, 2), L"0.5");
  EXPECT_EQ(sheet->GetText(2, 1), L"0.33");
  EXPECT_EQ(sheet->GetText(2, 2), L"dry");
  EXPECT_TRUE(sheet->GetLock(2, 1));
  EXPECT_FALSE(sheet->GetLock(1, 1));
  EXPECT_TRUE(sheet->GetLock(1, kSheetHeaderRow2));
  // A renamed set and column reach their headers.
  DefaultSet()->VarObjectName = L"Run 1";
  PublishChange(DefaultSet(), BC_SET_RENAMED);
  x->VarObjectName = L"t";
  PublishChange(x, BC_NAME_CHANGED);
  EXPECT_EQ(sheet->GetText(2, kSheetHeaderRow1), L"Run 1");
  EXPECT_EQ(sheet->GetText(1, kSheetHeaderRow2), L"t\n(s)");
}

TEST_F(TableSpreadTest, OnlyTheRowsInViewAreWrittenAndKeptWhereverTheTableScrolls) {
  // Each column gets 30000 rows: x and y hold i, A holds 2i, B holds 3i.
  for (TVarColumn* column : {x, y}) Fill(column, 30000);
  TVarColumn* a = AddColumn(DefaultSet(), L"A");
  TVarColumn* b = AddColumn(DefaultSet(), L"B");
  Fill(a, 30000, 2);
  Fill(b, 30000, 3);
  table->AddColumn(a->ID, false);
  table->AddColumn(b->ID, false);
  Load();
  ASSERT_EQ(sheet->GetMaxCols(), 4);
  EXPECT_EQ(sheet->GetMaxRows(), 30000);
  // At most 126 rows are written out of 30000.
  EXPECT_LE(FilledRows(), 126);
  // Column 4 is B; sheet row 5 is zero-based row 4, so 3 * 4 = 12.
  EXPECT_EQ(sheet->GetText(4, 5), L"12");
  EXPECT_EQ(sheet->GetText(1, 2000), L"");
  for (int target : {20000, 29990, 15000}) {
    const int filledBefore = FilledRows();
    sheet->ShowCell(1, target, 9);
    testing_support::PumpEvents();
    int col = 0, top = 0;
    sheet->GetTopLeftCell(&col, &top);
    // Column 3 is A, so sheet row target holds 2 * (target - 1), e.g. 20000 gives 39998.
    EXPECT_EQ(sheet->GetText(3, target), std::to_wstring(2 * (target - 1))) << target;
    EXPECT_TRUE(sheet->GetRowUserFlag(top)) << target;
    EXPECT_LE(FilledRows() - filledBefore, 126) << target;
    // The rows left behind let go of their texts: a long table keeps what is near its view.
    EXPECT_LE(FilledRows(), 126) << target;
  }
  // After the last scroll, to 15000, the rows near 20000 and 29990 have let go of their texts.
  EXPECT_EQ(sheet->GetText(3, 20000), L"");
  EXPECT_EQ(sheet->GetText(3, 29990), L"");
  sheet->ShowCell(1, 20000, 9);
  testing_support::PumpEvents();
  EXPECT_EQ(sheet->GetText(3, 20000), L"39998");
  // A new precision writes the rows in view again, and only those.
  a->VarObjectPrecisionDecimal = 1;
  PublishChange(a, BC_PRECISION_CHANGED);
  EXPECT_LE(FilledRows(), 126);
  int col = 0, top = 0;
  sheet->GetTopLeftCell(&col, &top);
  // A at one decimal writes the top row again, e.g. "0.0" for row 1.
  EXPECT_EQ(sheet->GetText(3, top), std::to_wstring(2 * (top - 1)) + L".0");
}

TEST_F(TableSpreadTest, ALiveCollectionGrowsTheRowsAndFollowsTheRecordedRow) {
  // Four columns of 25000 rows, as a long collection leaves them.
  std::vector<TVarColumn*> columns{x, y, AddColumn(DefaultSet(), L"A"), AddColumn(DefaultSet(), L"B")};
  for (TVarColumn* column : columns) {
    Fill(column, 25000);
    table->AddColumn(column->ID, false);
  }
  Load();
  g_pCurrentDoc->CollectState = CollectState::Collecting;
  // Three pulls add 10 rows to every column and publish them, as a collection would.
  for (int pull = 0; pull < 3; ++pull) {
    const int filledBefore = FilledRows();
    const int first = static_cast<int>(x->Values.size());
    for (TVarColumn* column : columns) {
      for (int k = 0; k < 10; ++k) column->Values.push_back(first + k);
      PublishChange(column, BC_CELLS_CHANGED | BC_CELLS_REMOVED, first, 10);
    }
    // RefreshRow is the zero-based last new row. On BC_SAMPLES the sheet selects it full width:
    // the first pull adds rows 25000 to 25009, giving 25010 rows, a selection of columns 1 to 4 at
    // row 25010, and "25009" in column 4.
    g_pCurrentDoc->RefreshRow = first + 9;
    PublishChange(table, BC_SAMPLES, 3, 0);
    testing_support::PumpEvents();
    const int row = first + 10;
    EXPECT_EQ(sheet->GetMaxRows(), row);
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    ASSERT_TRUE(sheet->GetSelectBlock(&c1, &r1, &c2, &r2));
    EXPECT_EQ(std::vector<int>({c1, r1, c2, r2}), std::vector<int>({1, row, 4, row}));
    EXPECT_EQ(sheet->GetText(4, row), std::to_wstring(row - 1));
    // The first pull brings the end into view; later ones write little more than their rows.
    EXPECT_LE(FilledRows() - filledBefore, pull == 0 ? 126 : 20);
  }
  // A notice this sheet asked for itself is not followed.
  g_pCurrentDoc->RefreshRow = 3;
  // The last argument is this sheet's own handle, so it skips the notice and does not select row
  // 4.
  PublishChange(table, BC_SAMPLES, 5, static_cast<int>(sheet->GetSafeHwnd()));
  int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  sheet->GetSelectBlock(&c1, &r1, &c2, &r2);
  EXPECT_NE(r1, 4);
  EXPECT_TRUE(host.ranges.empty());  // nothing goes to the graphs while collecting
}

TEST_F(TableSpreadTest, EditsReachTheColumnsAndArePublishedOncePerColumnAfterAPause) {
  Load();
  SpyWindow xWatch, yWatch;
  TBroadcast::AddWindow(xWatch.GetSafeHwnd(), x);
  TBroadcast::AddWindow(yWatch.GetSafeHwnd(), y);
  // Surrounding spaces are dropped: " 12.5 " becomes the value 12.5 at zero-based row 2.
  EXPECT_EQ(Type(1, 3, L" 12.5 "), 0);
  EXPECT_EQ(Type(1, 1, L"7"), 0);
  // Text that is not a number is kept as the cell's text "wet\n" with no value.
  EXPECT_EQ(Type(2, 2, L"wet"), 0);
  EXPECT_EQ(x->GetValue(2), 12.5);
  EXPECT_EQ(x->GetValue(0), 7);
  EXPECT_EQ(y->GetValue(1), kNoValue);
  EXPECT_EQ(y->GetCellText(1), L"wet\n");
  EXPECT_TRUE(g_pCurrentDoc->IsModified());
  testclock::Advance(99);
  EXPECT_TRUE(xWatch.received.empty());
  EXPECT_EQ(Type(1, 2, L"1"), 0);  // a new edit starts the pause again
  testclock::Advance(99);
  EXPECT_TRUE(xWatch.received.empty());
  // At 100 after the last edit, each column gets one notice from row 0 through its last edited
  // row: x, edited up to row 2, gives 0, 3; y, edited only at row 1, gives 0, 2.
  testclock::Advance(1);
  EXPECT_EQ(xWatch.Take(), (std::vector<Received>{{BC_CELLS_CHANGED | BC_CELLS_REMOVED, 0, 3, x->ID}}));
  EXPECT_EQ(yWatch.Take(), (std::vector<Received>{{BC_CELLS_CHANGED | BC_CELLS_REMOVED, 0, 2, y->ID}}));
  // Once published, the edits send nothing more.
  testclock::Advance(500);
  EXPECT_TRUE(xWatch.received.empty());
}

TEST_F(TableSpreadTest, PastedCellsReachTheColumns) {
  Load();
  // Two tab-separated lines are pasted at cell (1, 4), so they fill zero-based rows 3 and 4 of x
  // and y. The word "none" is stored as text.
  QApplication::clipboard()->setText(QStringLiteral("1.5\t2\n3\tnone\n"));
  sheet->SetSelectBlock(1, 4, 1, 4);
  sheet->PasteCells();
  EXPECT_EQ(x->GetValue(3), 1.5);
  EXPECT_EQ(y->GetValue(3), 2);
  EXPECT_EQ(x->GetValue(4), 3);
  EXPECT_EQ(y->GetCellText(4), L"none\n");
  // Copy takes the written texts of every row, also those out of view.
  Fill(x, 300);
  PublishChange(x, BC_CELLS_CHANGED | BC_CELLS_REMOVED, 0, 300);
  // Sheet rows 250 to 251 are zero-based 249 and 250. They are copied although they were never in
  // view.
  sheet->SetSelectBlock(1, 250, 1, 251);
  sheet->CopyCells();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("249\n250\n"));
}

TEST_F(TableSpreadTest, AColumnErasedBeforeItsEditIsPublishedIsSkipped) {
  Load();
  EXPECT_EQ(Type(1, 1, L"4"), 0);
  EXPECT_EQ(Type(2, 1, L"5"), 0);
  SpyWindow yWatch;
  TBroadcast::AddWindow(yWatch.GetSafeHwnd(), y);
  // X is erased while its edit still waits for the pause; the edit to y must still be published.
  ASSERT_TRUE(g_pCurrentDoc->EraseVarColumn(kDefaultColumnXId));
  testclock::Advance(100);  // with the column gone (AddressSanitizer watches)
  EXPECT_EQ(FindObject(kDefaultColumnXId), nullptr);
  ASSERT_FALSE(yWatch.received.empty());
  EXPECT_EQ(yWatch.received.back().code, BC_CELLS_CHANGED | BC_CELLS_REMOVED);
}

TEST_F(TableSpreadTest, HeadersAndForbiddenEditsArePutBack) {
  Load();
  // A header's text typed over comes back.
  EXPECT_EQ(Type(1, kSheetHeaderRow2, L"oops"), -1);
  EXPECT_EQ(sheet->GetText(1, kSheetHeaderRow2), L"X");
  EXPECT_EQ(sheet->GetText(1, kSheetHeaderRow1), L"Data Set");
  // While collecting by time the table takes no edit (a paste included).
  g_pCurrentDoc->CollectState = CollectState::Collecting;
  EXPECT_EQ(Type(1, 1, L"9"), -1);
  EXPECT_EQ(x->GetCellCount(), 0);
  // A click on a data cell starts no edit then; while idle it does.
  Send(WM_SHEET_CLICK, 1, 1);
  EXPECT_FALSE(sheet->GetEditMode());
  g_pCurrentDoc->CollectState = CollectState::Idle;
  Send(WM_SHEET_CLICK, 1, 1);
  EXPECT_TRUE(sheet->GetEditMode());
  sheet->SetEditMode(false);
}

TEST_F(TableSpreadTest, TheTableIsEditableWhereTheRecordModeLeavesTheColumnsToTheUser) {
  constexpr CollectState kIdle = CollectState::Idle;
  constexpr CollectState kCollecting = CollectState::Collecting;
  constexpr CollectState kReplaying = CollectState::Replaying;
  struct Case {
    CollectState state;
    int mode, gateScale;
    bool editable;
  } const cases[] = {
      {kIdle, RM_TIME, 0, true},          {kCollecting, RM_TIME, 0, false},
      {kCollecting, RM_MANUAL, 0, true},  {kCollecting, RM_CONDITION, 0, false},
      {kCollecting, RM_EVENT, 0, true},   {kCollecting, RM_EVENT, 1, true},
      {kCollecting, RM_EVENT, 2, false},  {kCollecting, RM_EVENT, 3, false},
      {kCollecting, RM_SPECIAL, 0, true}, {kReplaying, RM_MANUAL, 0, false},
      {kReplaying, RM_TIME, 0, false},
  };
  for (const Case& c : cases) {
    g_pCurrentDoc->CollectState = c.state;
    doc->Document.CollectionOption.RecordMode = c.mode;
    doc->Document.CollectionOption.EventGateScale = c.gateScale;
    EXPECT_EQ(sheet->IsTableEditable(), c.editable) << static_cast<int>(c.state) << " " << c.mode << " " << c.gateScale;
  }
  g_pCurrentDoc->CollectState = CollectState::Idle;
}

TEST_F(TableSpreadTest, HeaderClicksOpenTheirDialogs) {
  Load();
  // A click on row 0 of column 1 asks for the set's options, and one on the second header row of
  // column 2 asks for Y's.
  Send(WM_SHEET_CLICK, 1, 0);
  Send(WM_SHEET_CLICK, 2, kSheetHeaderRow2);
  EXPECT_EQ(host.options, (std::vector<ObjectId>{kDefaultVarSetId, kDefaultColumnYId}));
  bool opened = false;
  dialoghook::OnNextModal([&](Handle h) {
    opened = GetWindowText(h) == L"Table Options";
    ClickDlgButton(h, IDCANCEL);
  });
  // The corner cell (0, 0) opens Table Options.
  Send(WM_SHEET_CLICK, 0, 0);
  EXPECT_TRUE(opened);
}

TEST_F(TableSpreadTest, TheContextMenuSendsItsCommandsToTheMainView) {
  Load();
  // Answer queues the menu pick; the sort command comes from the pop-up, while ID_CALIBRATE is not
  // forwarded.
  dialoghook::Answer(ID_SORT_DESCENDING);  // in the menu's Sort Data Set pop-up
  Send(WM_CONTEXTMENU, 0, MakeLParam(100, 100));
  dialoghook::Answer(ID_CALIBRATE);  // not a table command: nothing runs
  Send(WM_CONTEXTMENU, 0, MakeLParam(100, 100));
  EXPECT_EQ(host.view.ran, std::vector<unsigned>{ID_SORT_DESCENDING});
}

TEST_F(TableSpreadTest, RowRangesGoToTheGraphsAndComeBackWithoutEcho) {
  Fill(x, 8);
  Fill(y, 20);
  Load();
  // Columns 1 to 2, rows 3 to 12, become zero-based 2 to 11, clipped to each column: x with 8 rows
  // gives 2 to 7, y with 20 rows gives 2 to 11.
  sheet->SetSelectBlock(1, 3, 2, 12);
  EXPECT_EQ(host.ranges, (std::vector<std::tuple<ObjectId, int, int>>{{x->ID, 2, 7}, {y->ID, 2, 11}}));
  host.ranges.clear();
  sheet->ClearSelection();
  EXPECT_EQ(host.ranges, (std::vector<std::tuple<ObjectId, int, int>>{{x->ID, -1, -1}, {y->ID, -1, -1}}));
  host.ranges.clear();
  // A graph's rows 10 to 4 select sheet rows 5 to 11 in full width, and do not go back.
  Send(WM_GRAPH_RANGE_SELECTED, 10, 4);
  int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  ASSERT_TRUE(sheet->GetSelectBlock(&c1, &r1, &c2, &r2));
  EXPECT_EQ(std::vector<int>({c1, r1, c2, r2}), std::vector<int>({1, 5, 2, 11}));
  Send(WM_GRAPH_RANGE_SELECTED, 0, -1);
  EXPECT_FALSE(sheet->GetSelectBlock(&c1, &r1, &c2, &r2));
  EXPECT_TRUE(host.ranges.empty());
  // After 80 the sheet sends its own selections again; a one-column block gives a single range.
  testclock::Advance(80);
  sheet->SetSelectBlock(1, 1, 1, 2);
  EXPECT_EQ(host.ranges.size(), 1u);
}

TEST_F(TableSpreadTest, TheCurrentRowIsShownOnTheOtherPanesWhileCollectingByHand) {
  Fill(x, 50);
  Load();
  SpyWindow meter;
  TBroadcast::AddWindow(meter.GetSafeHwnd(), doc->Document.GetSelectedPaneView()->DialPanes.at(0));
  const auto samples = [&meter] {
    std::vector<Received> seen;
    for (const Received& r : meter.Take())
      if (r.code == BC_SAMPLES) seen.push_back(r);
    return seen;
  };
  g_pCurrentDoc->CollectState = CollectState::Collecting;
  doc->Document.CollectionOption.RecordMode = RM_MANUAL;
  // The active cell is on row 7. After the down key, the notice comes at 60 and not at 59, and
  // RefreshRow becomes 6.
  SetActiveCell(1, 7);
  Send(WM_SHEET_KEYDOWN, 0, VK_DOWN);
  testclock::Advance(59);
  EXPECT_TRUE(samples().empty());
  testclock::Advance(1);
  EXPECT_EQ(samples(), (std::vector<Received>{{BC_SAMPLES, 5, static_cast<int>(sheet->GetSafeHwnd()), kDocumentId}}));
  EXPECT_EQ(g_pCurrentDoc->RefreshRow, 6);
  // The sheet does not follow its own notice.
  int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  EXPECT_FALSE(sheet->GetSelectBlock(&c1, &r1, &c2, &r2));
  // Collecting by time, the same key sends no notice.
  doc->Document.CollectionOption.RecordMode = RM_TIME;
  Send(WM_SHEET_KEYDOWN, 0, VK_DOWN);
  testclock::Advance(60);
  EXPECT_TRUE(samples().empty());
  g_pCurrentDoc->CollectState = CollectState::Idle;
}

TEST_F(TableSpreadTest, DeleteAndInsertActOnWholeRowsOrOnTheBlock) {
  Fill(x, 10);
  Fill(y, 10, 10);
  TVarColumn* hidden = AddColumn(DefaultSet(), L"Hidden");
  Fill(hidden, 10);
  Load();
  // Entire row over rows 3 to 5: those rows leave both shown columns only.
  sheet->SetSelectBlock(1, 3, 1, 5);
  dialoghook::OnNextModal([](Handle h) {
    ClickDlgButton(h, CTableCellsXDlg::IDC_ENTIRE_ROW);
    ClickDlgButton(h, IDOK);
  });
  sheet->DeleteCells();
  EXPECT_EQ(x->Values, (std::vector<double>{0, 1, 5, 6, 7, 8, 9}));
  EXPECT_EQ(y->Values, (std::vector<double>{0, 10, 50, 60, 70, 80, 90}));
  EXPECT_EQ(hidden->GetCellCount(), 10);
  EXPECT_EQ(sheet->GetText(2, 3), L"50");
  // Active Cells Down on a block of one column and three rows: three empty rows there only.
  sheet->SetSelectBlock(2, 2, 2, 4);
  dialoghook::OnNextModal([](Handle h) {
    ClickDlgButton(h, CTableCellsXDlg::IDC_CELLS);
    ClickDlgButton(h, IDOK);
  });
  sheet->InsertCells();
  EXPECT_EQ(y->Values, (std::vector<double>{0, kNoValue, kNoValue, kNoValue, 10, 50, 60, 70, 80, 90}));
  EXPECT_EQ(x->GetCellCount(), 7);
  // Cancel changes nothing; Clear asks nothing.
  dialoghook::OnNextModal([](Handle h) { ClickDlgButton(h, IDCANCEL); });
  sheet->DeleteCells();
  EXPECT_EQ(y->GetCellCount(), 10);
  // Clear empties row 1 of both columns without shifting the rows below.
  sheet->SetSelectBlock(1, 1, 2, 1);
  sheet->ClearCells();
  EXPECT_EQ(x->GetValue(0), kNoValue);
  EXPECT_EQ(y->GetValue(0), kNoValue);
  EXPECT_EQ(x->GetValue(1), 1);
}

TEST_F(TableSpreadTest, ALargeSortAsksFirstAndNoChangesNothing) {
  Fill(x, 6000);
  Fill(y, 6000);
  std::reverse(x->Values.begin(), x->Values.end());
  const std::vector<double> before = x->Values;
  Load();
  SetActiveCell(1, 1);
  // 6000 rows trigger the warning (string 257); answering No leaves x as it was.
  dialoghook::Answer(IDNO);
  sheet->Sort(true);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{LoadString(257)});
  EXPECT_EQ(x->Values, before);
  dialoghook::Reset();
  // Yes to the warning, then No to the named confirmation, still sorts nothing.
  dialoghook::Answer(IDYES);
  dialoghook::Answer(IDNO);
  sheet->Sort(true);
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[1], L"Do you want to based on \"X\" sort the \"Data Set\" Data Set ?");
  EXPECT_EQ(x->Values, before);
  dialoghook::Answer(IDYES);
  dialoghook::Answer(IDYES);
  sheet->Sort(true);
  EXPECT_TRUE(std::is_sorted(x->Values.begin(), x->Values.end()));
  // The set is sorted as one: x = 0 was last, beside y = 5999, so that y moves to the front.
  EXPECT_EQ(y->Values.front(), 5999);  // the set sorted as one
  // An empty column is said so.
  dialoghook::Reset();
  SetActiveCell(2, 1);
  y->Values.clear();
  sheet->Sort(false);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{LoadString(256)});
}

TEST_F(TableSpreadTest, StatisticsOfEmptyColumnsSayThereIsNothing) {
  Load();
  // Columns 1 to 2, rows 1 to 5, are empty, so string 259 is shown instead of the dialog.
  sheet->SetSelectBlock(1, 1, 2, 5);
  sheet->ShowStatistics();
  EXPECT_EQ(Messages(), std::vector<std::wstring>{LoadString(259)});
  Fill(y, 7);
  dialoghook::Reset();
  std::wstring range;
  dialoghook::OnNextModal([&](Handle h) {
    range = GetDlgItemText(h, CTableSTATXDlg::IDC_RANGE);
    ClickDlgButton(h, IDCANCEL);
  });
  // Rows 5 to 10 of a 7-value y are given as "(from 5 to 7)", and no message is shown.
  sheet->SetSelectBlock(1, 5, 2, 10);
  sheet->ShowStatistics();
  EXPECT_EQ(range, L"(from 5 to 7)");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(TableSpreadTest, TheExportIsTheTablesTextInUtf8WithCrLf) {
  x->VarObjectName = L"Nhiệt độ";
  x->ColumnUnits = L"°C";
  Fill(x, 2, 1.5);
  y->SetCellText(L"ướt", false, 0);
  TVarSet* other = AddSet(L"Run");
  TVarColumn* z = AddColumn(other, L"Z", {7});
  table->AddColumn(z->ID, false);
  Load();
  const std::string folder = testing_support::MakeTempFolder("export");
  // The save dialog is answered with a path without an extension, and the file is written as
  // table.xls.
  dialoghook::Answer(IDOK, AnsiToWide(folder + "/table"));
  sheet->ExportData();
  ASSERT_FALSE(dialoghook::Shown().empty());
  EXPECT_EQ(dialoghook::Shown()[0].kind, "save");
  EXPECT_EQ(dialoghook::Shown()[0].text, L"Pendulum-Export Data");
  std::string bytes;
  ASSERT_TRUE(ReadFile(folder + "/table.xls", bytes));
  // The cells are tab-separated, each line ends with CR LF, and names and texts are written as
  // UTF-8 bytes.
  EXPECT_EQ(bytes,
            "Nhi\xE1\xBB\x87t \xC4\x91\xE1\xBB\x99\tY\tRunZ\r\n"
            "(\xC2\xB0"
            "C)\t\t\r\n"
            "0\t\xC6\xB0\xE1\xBB\x9Bt\t7\r\n"
            "1.5\t\t\r\n");
  EXPECT_TRUE(Messages().empty());
  // A file that cannot be written is said, and nothing is left behind.
  dialoghook::Answer(IDOK, AnsiToWide(folder + "/missing/table.xls"));
  sheet->ExportData();
  EXPECT_EQ(Messages(), std::vector<std::wstring>{LoadString(202)});
}

TEST_F(TableSpreadTest, TheSheetRendersWithItsTwoHeaderRows) {
  x->VarObjectName = L"Time";
  x->ColumnUnits = L"s";
  y->VarObjectName = L"Temperature";
  y->ColumnUnits = L"°C";
  y->VarObjectPrecisionDecimal = 1;
  y->VarObjectColor = 0x0000C0;
  // Publishes y's mode change before loading, with its color and precision already set.
  PublishChange(y, BC_MODE_CHANGED);
  for (int i = 0; i < 30; ++i) {
    x->Values.push_back(i * 0.5);
    y->Values.push_back(20 + i * 0.37);
  }
  Load();
  QImage shot;
  ASSERT_TRUE(CaptureWindow(&shot, owner->GetSafeHwnd()));
  testing_support::ExpectTextsFit(owner->GetSafeHwnd(), "table_sheet");
  EXPECT_TRUE(SaveImageFile(shot, pane_test::ShotFolder() + "/table_sheet.png"));
}

}  // namespace
