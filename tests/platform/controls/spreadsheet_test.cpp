// The spreadsheet control on the offscreen platform: set-up, cell texts, the notifications a spy
// window reads, editing, clipboard, tab files, the template and a rendering to PNG.
// Speed with 25000 rows is measured in bench/platform/controls/spreadsheet_bench.cpp, not here.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "platform/controls/spreadsheet.h"
#include "platform/core/text_file.h"
#include "tests/support/test_support.h"

using namespace platform;
using testing_support::PumpUntil;

namespace {

// One message as the spy received it: its id and both parameters as passed.
struct Msg {
  unsigned message;
  WParam w;
  LParam l;
};

// Stands in for the owner window: it logs every message the sheet sends it and, when an answer
// function is set, returns that function's value, so a test can react to a notification as an
// owner would.
class Spy : public MessageWindow {
 public:
  std::vector<Msg> log;
  std::function<LResult(const Msg&)> answer;

  // The message is logged before the answer runs, so an answer that calls back into the sheet
  // still sees its own message in the log.
  LResult WindowProc(unsigned m, WParam w, LParam l) override {
    log.push_back({m, w, l});
    return answer ? answer(log.back()) : 0;
  }
  // Picks out the messages with one id, in the order received.
  std::vector<Msg> Of(unsigned m) const {
    std::vector<Msg> out;
    for (const Msg& x : log)
      if (x.message == m) out.push_back(x);
    return out;
  }
  // Notification codes of the WM_COMMAND messages, in order.
  std::vector<unsigned> Commands() const {
    std::vector<unsigned> out;
    // The high word of wParam is the notification code; its low word holds the control id, which
    // the block test checks.
    for (const Msg& x : Of(WM_COMMAND)) out.push_back(HiWord(x.w));
    return out;
  }
  // Cells reported as edited, as (column, row) taken from wParam and lParam of each edit-ended
  // message.
  std::vector<std::pair<int, int>> Edits() const {
    std::vector<std::pair<int, int>> out;
    for (const Msg& x : Of(WM_SHEET_EDIT_ENDED)) out.emplace_back(static_cast<int>(x.w), static_cast<int>(x.l));
    return out;
  }
};

// The template file shipped in the source tree, which both set-up sequences load.
std::string TemplatePath() {
  return testing_support::SourceDir() + "/Utils/table.ss7";
}

// The set-up sequence of a table pane, or (dataSheet) of a special experiment's data sheet.
void SetUpSheet(SpreadsheetControl& s, bool dataSheet) {
  // The sequence runs in a fixed order: template first, then counts, colours, borders, header
  // bands, row-header columns, merge, options, column setting, and edit mode last.
  s.LoadTemplate(TemplatePath());
  // A table pane has 2 columns, 100 rows, 2 header bands and a row-number column; a data sheet has
  // 3 columns, 1 row, 1 band and no row numbers.
  s.SetMaxCols(dataSheet ? 3 : 2);
  s.SetMaxRows(dataSheet ? 1 : 100);
  s.SetHeaderColors(0xFFFFFF, 0x80000012, 0xC0C0C0, 0x80000014);
  s.SetOutsideColors(0xFFFFFF, 0);
  s.SetBorder(kSheetAll, kSheetAll, 15, 1, 0xC8C8C8);
  s.SSSetColHeaderRows(dataSheet ? 1 : 2);
  s.SSSetRowHeaderCols(dataSheet ? 0 : 1);
  s.SSSetRowMerge(kSheetHeaderRow1, 1);
  for (int option : {23, 18, 1299, 25, 22, 21, 33}) s.SetBool(option, true);
  s.SetBool(14, false);
  s.SetBool(4, dataSheet);
  s.SetColumnSetting(kSheetAll, 2);
  s.SSSetShowScrollTips(0);
  s.SetEditMode(false);
}

// Each test gets a shown 520×380 table-pane sheet with id 201 that reports to the spy, whose log
// is emptied after set-up so only the test's own messages count.
class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.resize(520, 380);
    // The sheet is created with host as its parent, so host deletes it; no test deletes it itself.
    sheet = new SpreadsheetControl(&host, &spy, 201);
    sheet->setGeometry(0, 0, 520, 380);
    SetUpSheet(*sheet, false);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Cleared after set-up and showing, so the messages those steps send are not counted by the
    // tests.
    spy.log.clear();
  }

  // Sheet columns and rows count from 1 while model indexes count from 0, hence the −1 on each.
  QPoint CellCentre(int col, int row) const {
    return sheet->visualRect(sheet->model()->index(row - 1, col - 1)).center();
  }
  void ClickCell(int col, int row, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(sheet->viewport(), Qt::LeftButton, mods, CellCentre(col, row));
  }
  // Band 1 is clicked at half its height; band 2 at band 1's full height plus half of band 2's.
  void ClickHeader(int col, int band) {
    QHeaderView* h = sheet->horizontalHeader();
    const int x = h->sectionViewportPosition(col - 1) + h->sectionSize(col - 1) / 2;
    const int band1 = sheet->GetRowHeight(kSheetHeaderRow1);
    const int y = band == 1 ? band1 / 2 : band1 + sheet->GetRowHeight(kSheetHeaderRow2) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, y));
  }
  // Clicks the middle of the row-number section for a 1-based row.
  void ClickRowNumber(int row) {
    QHeaderView* v = sheet->verticalHeader();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                      QPoint(v->width() / 2, v->sectionViewportPosition(row - 1) + v->sectionSize(row - 1) / 2));
  }
  // The open editor (a closed one may linger hidden until its deferred delete).
  QLineEdit* Editor() const {
    // Only a visible editor counts; a closed one may still be found as a child until it is
    // deleted.
    for (QLineEdit* e : sheet->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) return e;
    return nullptr;
  }

  // The spy is declared before host, so it is destroyed after host and its child sheet; the sheet
  // never outlives the window it reports to.
  Spy spy;
  QWidget host;
  SpreadsheetControl* sheet = nullptr;
};

}  // namespace

// Runs both set-up sequences on a fresh sheet and checks the counts, header height, row-number
// column, options and starting active cell each one gives.
TEST(SheetSetUp, BothSetUpSequencesGiveTheirCountsHeadersAndOptions) {
  struct Case {
    bool dataSheet;
    int cols, rows, headerBands;
    bool rowNumbers;
  };
  for (const Case& c : {Case{false, 2, 100, 2, true}, Case{true, 3, 1, 1, false}}) {
    SCOPED_TRACE(c.dataSheet ? "data sheet" : "table pane");
    QWidget host;
    // A null owner: this sheet has no spy, and nothing here reads its messages.
    SpreadsheetControl sheet(&host, nullptr, 5000);
    EXPECT_TRUE(sheet.LoadTemplate(TemplatePath()));
    SetUpSheet(sheet, c.dataSheet);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_EQ(sheet.GetMaxCols(), c.cols);
    EXPECT_EQ(sheet.GetMaxRows(), c.rows);
    // The header's height must equal the sum of its bands' heights: one band for the data sheet,
    // two for the table pane.
    int height = 0;
    for (int band = 0; band < c.headerBands; ++band)
      height += sheet.GetRowHeight(band == 0 ? kSheetHeaderRow1 : kSheetHeaderRow2);
    EXPECT_EQ(sheet.horizontalHeader()->height(), height);
    EXPECT_EQ(sheet.verticalHeader()->isVisible(), c.rowNumbers);
    EXPECT_TRUE(sheet.GetBool(1299));
    EXPECT_FALSE(sheet.GetBool(14));
    EXPECT_EQ(sheet.GetBool(4), c.dataSheet);
    EXPECT_EQ(sheet.GetColumnSetting(2), 2);
    EXPECT_FALSE(sheet.GetEditMode());
    int col = 0, row = 0;
    // A new sheet starts with cell (1, 1) active.
    EXPECT_TRUE(sheet.GetActiveCell(&col, &row));
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 1);
  }
}

// Texts set inside the sheet, header bands included, read back unchanged; texts aimed outside it
// are refused and read back empty.
TEST_F(SheetTest, CellTextsRoundTripAndStayInsideTheSheet) {
  struct Case {
    int col, row;
    std::wstring text;
    bool taken;
  };
  const Case cases[] = {
      {1, 1, L"12.5", true},
      {2, 100, L"Đo lần 2", true},
      {1, kSheetHeaderRow1, L"Run 1", true},
      {2, kSheetHeaderRow2, L"Temperature\n(°C)", true},
      {3, 1, L"x", false},
      {1, 101, L"x", false},
      {0, 1, L"x", false},
      {1, 0, L"x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
    EXPECT_EQ(sheet->SetText(c.col, c.row, c.text), c.taken);
    EXPECT_EQ(sheet->GetText(c.col, c.row), c.taken ? c.text : L"");
  }
  // Rows cut off by a smaller row count come back empty, flags too.
  sheet->SetRowUserFlag(100, true);
  EXPECT_TRUE(sheet->GetRowUserFlag(100));
  EXPECT_FALSE(sheet->GetRowUserFlag(99));
  EXPECT_FALSE(sheet->GetRowUserFlag(101));
  // Shrinking to 50 rows and growing back to 100 drops rows 51 to 100, so row 100's text and flag
  // come back empty while the header text stays.
  sheet->SetMaxRows(50);
  sheet->SetMaxRows(100);
  EXPECT_EQ(sheet->GetText(2, 100), L"");
  EXPECT_FALSE(sheet->GetRowUserFlag(100));
  EXPECT_EQ(sheet->GetText(1, kSheetHeaderRow1), L"Run 1");
}

// Each kind of click sends one click message carrying its column and row: band 1 of the header
// reads as row 0, band 2 as kSheetHeaderRow2, a row number as column 0, and the corner as (0, 0).
TEST_F(SheetTest, ClicksReportColumnAndRowWithHeaderRowsAsCallersExpectThem) {
  struct Case {
    const char* where;
    std::function<void()> click;
    int col, row;
  };
  const Case cases[] = {
      {"cell", [&] { ClickCell(2, 3); }, 2, 3},
      {"first header row", [&] { ClickHeader(2, 1); }, 2, 0},
      {"second header row", [&] { ClickHeader(1, 2); }, 1, kSheetHeaderRow2},
      {"row number", [&] { ClickRowNumber(4); }, 0, 4},
      {"corner",
       [&] {
         // The corner button is the only QAbstractButton among the sheet's children that this test
         // looks for.
         auto* corner = sheet->findChild<QAbstractButton*>();
         ASSERT_NE(corner, nullptr);
         QTest::mouseClick(corner, Qt::LeftButton);
       },
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    spy.log.clear();
    c.click();
    const auto clicks = spy.Of(WM_SHEET_CLICK);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(static_cast<int>(clicks[0].w), c.col);
    EXPECT_EQ(static_cast<int>(clicks[0].l), c.row);
  }
  // A press on a cell tells the owner first, so the pane can take the focus before the click.
  spy.log.clear();
  ClickCell(1, 2);
  ASSERT_GE(spy.log.size(), 2u);
  // The mouse-down reaches the owner before any other message of the click, and the click still
  // makes row 2 active.
  EXPECT_EQ(spy.log.front().message, static_cast<unsigned>(WM_LBUTTONDOWN));
  int col = 0, row = 0;
  ASSERT_TRUE(sheet->GetActiveCell(&col, &row));
  EXPECT_EQ(row, 2);
}

// A Shift+Down sends a key-down and a key notice for Shift and for the arrow; the answer records
// the active row seen at each notice.
TEST_F(SheetTest, KeysReportTheVirtualKeyBeforeAndAfterTheGridMoves) {
  ClickCell(1, 5);
  std::vector<int> activeRowSeen;
  spy.log.clear();
  spy.answer = [&](const Msg& m) -> LResult {
    if (m.message == WM_SHEET_KEYDOWN || m.message == WM_SHEET_KEY) {
      int c = 0, r = 0;
      sheet->GetActiveCell(&c, &r);
      activeRowSeen.push_back(r);
    }
    return 0;
  };
  QTest::keyClick(sheet, Qt::Key_Down, Qt::ShiftModifier);
  // Shift itself goes down first; then the arrow with Shift held.
  const auto down = spy.Of(WM_SHEET_KEYDOWN);
  const auto key = spy.Of(WM_SHEET_KEY);
  ASSERT_EQ(down.size(), 2u);
  ASSERT_EQ(key.size(), 2u);
  // The low word of lParam holds the virtual key: 0x10 for Shift, then 0x28 for the down arrow.
  EXPECT_EQ(LoWord(static_cast<std::uintptr_t>(down[0].l)), 0x10u);
  EXPECT_EQ(LoWord(static_cast<std::uintptr_t>(down[1].l)), 0x28u);
  EXPECT_EQ(down[1].w, kSheetShift);
  EXPECT_EQ(key[1].w, 0x28u);
  EXPECT_EQ(key[1].l, static_cast<LParam>(kSheetShift));
  // Only the fourth notice sees row 6, so it is the one sent after the grid moves; the other three
  // come before the move, at row 5.
  EXPECT_EQ(activeRowSeen, (std::vector<int>{5, 5, 5, 6}));
}

// Return is reported as key code 13 while the sheet is not editing; the owner's answer opens the
// editor, as a pane does.
TEST_F(SheetTest, EnterWithoutEditingLetsTheOwnerOpenTheEditor) {
  ClickCell(2, 2);
  spy.answer = [&](const Msg& m) -> LResult {
    if (m.message == WM_SHEET_KEY && m.w == 13 && !sheet->GetEditMode()) sheet->SetEditMode(true);
    return 0;
  };
  EXPECT_FALSE(sheet->GetEditMode());
  QTest::keyClick(sheet, Qt::Key_Return);
  EXPECT_TRUE(sheet->GetEditMode());
  ASSERT_NE(Editor(), nullptr);
}

// The owner's answer to edit-ended decides the text: 0 keeps "7.25", −1 puts back "1". Either way
// one edit is reported for (1, 2), edit mode ends and Return moves to row 3.
TEST_F(SheetTest, EditEndedNamesTheCellAndTheOwnersAnswerDecidesWhetherTheTextStays) {
  struct Case {
    LResult answer;
    std::wstring kept;
  };
  for (const Case& c : {Case{0, L"7.25"}, Case{-1, L"1"}}) {
    SCOPED_TRACE(c.answer);
    sheet->SetText(1, 2, L"1");
    // Clicking row 1 first makes the later click on row 2 move the active cell there.
    ClickCell(1, 1);
    spy.log.clear();
    spy.answer = [&](const Msg& m) -> LResult {
      // A click on a body row (row 1 or higher) opens the editor, as an owner would, so the test
      // types into a live editor.
      if (m.message == WM_SHEET_CLICK && m.l >= 1) sheet->SetEditMode(true);
      return m.message == WM_SHEET_EDIT_ENDED ? c.answer : 0;
    };
    ClickCell(1, 2);
    ASSERT_TRUE(sheet->GetEditMode());
    QTest::keyClicks(Editor(), "7.25");
    QTest::keyClick(Editor(), Qt::Key_Return);
    // The edit-ended notice may arrive after the key event returns, so events are pumped until it
    // appears.
    ASSERT_TRUE(PumpUntil([&] { return !spy.Of(WM_SHEET_EDIT_ENDED).empty(); }));
    EXPECT_EQ(spy.Edits(), (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(sheet->GetText(1, 2), c.kept);
    EXPECT_FALSE(sheet->GetEditMode());
    int col = 0, row = 0;
    ASSERT_TRUE(sheet->GetActiveCell(&col, &row));
    EXPECT_EQ(row, 3) << "Enter moves down";
  }
}

// Return without a change ends editing without a report; a locked column and a static-text column
// both refuse edit mode.
TEST_F(SheetTest, AnEditThatChangesNothingAndALockedCellReportNothing) {
  sheet->SetText(1, 2, L"4");
  ClickCell(1, 2);
  ASSERT_TRUE(sheet->SetEditMode(true));
  QTest::keyClick(Editor(), Qt::Key_Return);
  // Editing may end after the key event returns, so events are pumped until edit mode is off.
  ASSERT_TRUE(PumpUntil([&] { return !sheet->GetEditMode(); }));
  EXPECT_TRUE(spy.Edits().empty());

  sheet->SetLock(2, kSheetAll, true);
  ClickCell(2, 2);
  EXPECT_FALSE(sheet->SetEditMode(true));
  // Locking with kSheetAll covers every row of column 2, so row 7 reads as locked too.
  EXPECT_TRUE(sheet->GetLock(2, 7));
  sheet->SetCellType(1, kSheetAll, SpreadsheetControl::MakeStaticTextType(0xC4));
  ClickCell(1, 3);
  EXPECT_FALSE(sheet->SetEditMode(true));
}

// Turning edit mode off from code commits the typed text and reports the edit, cut to the edit
// type's length: "123456" becomes "1234".
TEST_F(SheetTest, SwitchingEditModeOffKeepsWhatWasTyped) {
  sheet->SetCellType(1, kSheetAll, SpreadsheetControl::MakeEditType(0xC20080, 4, 3, 1));
  ClickCell(1, 4);
  ASSERT_TRUE(sheet->SetEditMode(true));
  QTest::keyClicks(Editor(), "123456");
  EXPECT_TRUE(sheet->SetEditMode(false));
  EXPECT_FALSE(sheet->GetEditMode());
  EXPECT_EQ(sheet->GetText(1, 4), L"1234") << "the edit type's length holds";
  EXPECT_EQ(spy.Edits(), (std::vector<std::pair<int, int>>{{1, 4}}));
}

// Each selection change sends one WM_COMMAND with the change's code, and none when nothing
// changes; whole columns read as row −1, whole rows as column −1.
TEST_F(SheetTest, BlocksNotifyTheOwnerAndWholeColumnsOrRowsReadAsMinusOne) {
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<unsigned> commands;
    bool block;
    int c1, r1, c2, r2;
  };
  // Corners given as (1, 11) and (2, 5) read back as (1, 5) to (2, 11), the top row first; the
  // same block given the other way round sends nothing.
  const Case cases[] = {
      {"select a block", [&] { sheet->SetSelectBlock(1, 11, 2, 5); }, {SHEETN_BLOCK_SELECTED}, true, 1, 5, 2, 11},
      {"same block again", [&] { sheet->SetSelectBlock(1, 5, 2, 11); }, {}, true, 1, 5, 2, 11},
      {"clear", [&] { sheet->ClearSelection(); }, {SHEETN_SELECTION_CLEARED}, false, 0, 0, 0, 0},
      {"one cell by program", [&] { sheet->SetSelectBlock(2, 7, 2, 7); }, {SHEETN_BLOCK_SELECTED}, true, 2, 7, 2, 7},
      {"plain click", [&] { ClickCell(1, 3); }, {SHEETN_SELECTION_CLEARED}, false, 0, 0, 0, 0},
      {"shift click", [&] { ClickCell(2, 6, Qt::ShiftModifier); }, {SHEETN_BLOCK_SELECTED}, true, 1, 3, 2, 6},
      {"column header", [&] { ClickHeader(2, 2); }, {SHEETN_BLOCK_SELECTED}, true, 2, -1, 2, -1},
      {"row number", [&] { ClickRowNumber(9); }, {SHEETN_BLOCK_SELECTED}, true, -1, 9, -1, 9},
      {"whole sheet", [&] { sheet->SetSelectBlock(-1, -1, -1, -1); }, {SHEETN_BLOCK_SELECTED}, true, -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    spy.log.clear();
    c.act();
    EXPECT_EQ(spy.Commands(), c.commands);
    // Every command carries the control id 201 in its low word and the sheet's handle in lParam.
    for (const Msg& m : spy.Of(WM_COMMAND)) {
      EXPECT_EQ(LoWord(m.w), 201u);
      EXPECT_EQ(static_cast<Handle>(m.l), sheet->GetSafeHwnd());
    }
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    ASSERT_EQ(sheet->GetSelectBlock(&c1, &r1, &c2, &r2), c.block);
    if (c.block) {
      EXPECT_EQ(std::vector<int>({c1, r1, c2, r2}), std::vector<int>({c.c1, c.r1, c.c2, c.r2}));
    }
  }
}

// Scrolling to row 20000 in 25000 rows reports the new top-left cell and then asks the owner to
// fill; the answer writes each unflagged row from 25 above the top to 100 below it.
TEST_F(SheetTest, ScrollingReportsTheNewTopLeftAndAsksForTheRowsNowInView) {
  sheet->SetMaxRows(25000);
  std::vector<int> written;
  spy.answer = [&](const Msg& m) -> LResult {
    if (m.message == WM_COMMAND && HiWord(m.w) == SHEETN_FILL) {
      int col = 0, top = 0;
      sheet->GetTopLeftCell(&col, &top);
      // At most 25 + 100 + 1 = 126 rows per fill, cut at row 1 and at the last row.
      for (int r = std::max(1, top - 25); r <= std::min(top + 100, sheet->GetMaxRows()); ++r) {
        // The row flag marks rows already written, so a second fill skips them and writes no row
        // twice.
        if (sheet->GetRowUserFlag(r)) continue;
        sheet->SetText(1, r, std::to_wstring(r));
        sheet->SetRowUserFlag(r, true);
        written.push_back(r);
      }
      return 1;
    }
    return 0;
  };
  sheet->ShowCell(1, 20000, 9);
  const auto moved = spy.Of(WM_SHEET_TOPLEFT_CHANGED);
  ASSERT_FALSE(moved.empty());
  int col = 0, top = 0;
  sheet->GetTopLeftCell(&col, &top);
  EXPECT_EQ(static_cast<int>(moved.back().l), top);
  EXPECT_EQ(static_cast<int>(moved.back().w), 1);
  // The top lands between 19951 and 19999, so row 20000 is in view and, being within 100 rows of
  // the top, has been filled.
  EXPECT_LT(top, 20000);
  EXPECT_GT(top, 19950);
  // All fills together wrote no more than one fill's 126 rows.
  EXPECT_LE(written.size(), 126u);
  EXPECT_EQ(sheet->GetText(1, 20000), L"20000");
  // The message to fill follows the top-left notice.
  ASSERT_GE(spy.log.size(), 2u);
  EXPECT_EQ(spy.Commands().back(), static_cast<unsigned>(SHEETN_FILL));
}

// Widths set from code send no notice; dragging column 1's right edge 30 pixels to the right takes
// it from 90 to 120 and is reported.
TEST_F(SheetTest, UserColumnResizesAreReportedButTheProgramsOwnWidthsAreNot) {
  sheet->SetColWidth(2, 120);
  sheet->SetColWidth(1, 90);
  EXPECT_EQ(sheet->GetColWidth(2), 120);
  EXPECT_TRUE(spy.Of(WM_SHEET_COLWIDTH_CHANGED).empty());

  QHeaderView* h = sheet->horizontalHeader();
  QWidget* vp = h->viewport();
  // The press lands on the last pixel of column 1's section, its right edge, 8 pixels down.
  const QPoint edge(h->sectionViewportPosition(0) + h->sectionSize(0) - 1, 8);
  QTest::mousePress(vp, Qt::LeftButton, {}, edge);
  // The move is built by hand so that it carries the held left button as its buttons state.
  QMouseEvent move(QEvent::MouseMove, QPointF(edge + QPoint(30, 0)), vp->mapToGlobal(QPointF(edge + QPoint(30, 0))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &move);
  QTest::mouseRelease(vp, Qt::LeftButton, {}, edge + QPoint(30, 0));
  const auto resized = spy.Of(WM_SHEET_COLWIDTH_CHANGED);
  ASSERT_FALSE(resized.empty());
  EXPECT_EQ(resized.back().w, 1u);
  EXPECT_EQ(resized.back().l, 1);
  EXPECT_EQ(sheet->GetColWidth(1), 120);
}

// A 3×3 paste at (1, 4) in a 3×5 sheet grows it to 6 rows; locked column 2 stays empty, and only
// cells whose text changed are reported, one of them refused by the owner.
TEST_F(SheetTest, PasteReportsEveryCellItChangedAndLeavesLockedCellsAlone) {
  sheet->SetMaxCols(3);
  sheet->SetMaxRows(5);
  sheet->SetLock(2, kSheetAll, true);
  sheet->SetText(1, 5, L"4");  // pasted value equal to the old one: no change to report
  sheet->SetText(3, 5, L"old");
  sheet->SetText(1, 6, L"x");  // beyond the sheet: refused until the paste grows it
  ClickCell(1, 4);
  spy.log.clear();
  spy.answer = [](const Msg& m) -> LResult {
    // Refusing (3, 5) makes that cell keep "old" although it is still reported.
    return m.message == WM_SHEET_EDIT_ENDED && m.w == 3 && m.l == 5 ? -1 : 0;  // refuse one cell
  };
  QApplication::clipboard()->setText("1\t2\t3\r\n4\t5\t6\r\n7\t8\t9\r\n");
  sheet->ClipboardPaste();
  EXPECT_EQ(sheet->GetMaxRows(), 6);
  // Row by row: (1, 4) and (3, 4) change; (1, 5) already holds "4", so it is not reported; (3, 5)
  // is reported but refused; (1, 6) and (3, 6) change once the sheet has grown.
  EXPECT_EQ(spy.Edits(), (std::vector<std::pair<int, int>>{{1, 4}, {3, 4}, {3, 5}, {1, 6}, {3, 6}}));
  const std::vector<std::wstring> col1 = {sheet->GetText(1, 4), sheet->GetText(1, 5), sheet->GetText(1, 6)};
  const std::vector<std::wstring> col3 = {sheet->GetText(3, 4), sheet->GetText(3, 5), sheet->GetText(3, 6)};
  EXPECT_EQ(col1, (std::vector<std::wstring>{L"1", L"4", L"7"}));
  EXPECT_EQ(col3, (std::vector<std::wstring>{L"3", L"old", L"9"})) << "the refused cell keeps its text";
  EXPECT_EQ(sheet->GetText(2, 4), L"");
}

// Cutting columns 1 to 2, rows 1 to 3 copies every cell but clears and reports only the cells that
// are not locked and not empty.
TEST_F(SheetTest, CutCopiesTheBlockAndReportsEveryCellItCleared) {
  sheet->SetText(1, 1, L"a");
  sheet->SetText(2, 1, L"b");
  sheet->SetText(1, 2, L"c\td");
  sheet->SetText(2, 2, L"e");
  sheet->SetLock(2, kSheetAll, true);
  sheet->SetSelectBlock(1, 1, 2, 3);
  spy.log.clear();
  sheet->ClipboardCut();
  // A tab inside a cell is copied as a space, and the empty third row gives a lone tab and a
  // newline.
  EXPECT_EQ(QApplication::clipboard()->text(), QString("a\tb\nc d\te\n\t\n"));
  // Only (1, 1) and (1, 2) are reported: column 2 is locked, and (1, 3) was already empty.
  EXPECT_EQ(spy.Edits(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}}));
  EXPECT_EQ(sheet->GetText(1, 1), L"");
  EXPECT_EQ(sheet->GetText(2, 2), L"e");

  ClickCell(2, 1);
  // With no block selected, the copy takes only the active cell, (2, 1), which kept "b" because
  // its column is locked.
  sheet->ClipboardCopy();
  EXPECT_EQ(QApplication::clipboard()->text(), QString("b\n"));
}

// A tab file holds one line per header band, then every body row, with CRLF endings and UTF-8
// text; a tab inside a cell becomes a space and empty cells stay as empty fields.
TEST(SheetTabFile, HoldsTheHeaderRowsAndEveryRowByteForByte) {
  struct Case {
    int headerRows;
    std::string expected;
  };
  const Case cases[] = {
      {1,
       "Time\tTemperature(\xC2\xB0"
       "C)\tNote\r\n"
       "05-01 10:00:00\t21.5\tdoor open\r\n"
       "05-01 10:02:00\t\t\r\n"},
      {2,
       "Run 1\tRun 1\tRun 1\r\n"
       "Time\tTemperature(\xC2\xB0"
       "C)\tNote\r\n"
       "05-01 10:00:00\t21.5\tdoor open\r\n"
       "05-01 10:02:00\t\t\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headerRows);
    // No parent and no owner: the sheet is never shown and sends to no one.
    SpreadsheetControl sheet(nullptr, nullptr, 201);
    sheet.SetMaxCols(3);
    sheet.SetMaxRows(2);
    sheet.SSSetColHeaderRows(c.headerRows);
    const wchar_t* band1[] = {L"Time", L"Temperature(°C)", L"Note"};
    for (int col = 1; col <= 3; ++col) {
      // With one band the column names go in band 1; with two, they go in band 2 and band 1 holds
      // "Run 1".
      sheet.SetText(col, c.headerRows == 1 ? kSheetHeaderRow1 : kSheetHeaderRow2, band1[col - 1]);
      if (c.headerRows == 2) sheet.SetText(col, kSheetHeaderRow1, L"Run 1");
    }
    sheet.SetText(1, 1, L"05-01 10:00:00");
    sheet.SetText(2, 1, L"21.5");
    sheet.SetText(3, 1, L"door\topen");
    sheet.SetText(1, 2, L"05-01 10:02:00");
    const std::string path = testing_support::MakeTempFolder("tab") + "/history.xls";
    ASSERT_TRUE(sheet.SSSaveTabFile(path));
    std::string bytes;
    ASSERT_TRUE(ReadFile(path, bytes));
    EXPECT_EQ(bytes, c.expected);
  }
  // Saving into a folder that does not exist must fail.
  SpreadsheetControl sheet(nullptr, nullptr, 201);
  EXPECT_FALSE(sheet.SSSaveTabFile(testing_support::MakeTempFolder("tab") + "/missing/folder/x.xls"));
}

// The template parser takes only a version-1 header; bad or unknown lines are skipped without
// changing the look, and any refused file leaves every default as it was.
TEST(SheetTemplate, ReadsItsOwnFormatAndLeavesTheLookAloneOtherwise) {
  struct Case {
    const char* text;
    bool taken;
    int columnWidth;
    QColor grid;
  };
  const SheetLook defaults;
  // In the first case, 0x0000FF reads as red, so the lowest byte is the red one, and text after
  // "#" is ignored.
  const Case cases[] = {
      {"sheet-template 1\nColumnWidth = 100\nGridColor = 0x0000FF # red\n", true, 100, QColor(255, 0, 0)},
      {"sheet-template 1\r\nColumnWidth = 5\nGridColor = red\nNoSuchKey = 1\njunk\n", true, defaults.columnWidth,
       defaults.grid},
      {"sheet-template 2\nColumnWidth = 100\n", false, defaults.columnWidth, defaults.grid},
      {"ColumnWidth = 100\n", false, defaults.columnWidth, defaults.grid},
      {"", false, defaults.columnWidth, defaults.grid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SheetLook look;
    EXPECT_EQ(ParseSheetTemplate(c.text, look), c.taken);
    EXPECT_EQ(look.columnWidth, c.columnWidth);
    EXPECT_EQ(look.grid, c.grid);
  }
  SheetLook look;
  // A 70000-character file is refused whole, even with a valid header.
  EXPECT_FALSE(ParseSheetTemplate("sheet-template 1\n" + std::string(70000, '#'), look));

  // The shipped template is the built-in look, so a sheet without it looks the same.
  std::string shipped;
  ASSERT_TRUE(ReadFile(TemplatePath(), shipped));
  SheetLook fromFile;
  // The colours start as (1, 2, 3), so each one that ends equal to the default was set by the
  // file.
  fromFile.grid = fromFile.selection = fromFile.cellText = QColor(1, 2, 3);
  ASSERT_TRUE(ParseSheetTemplate(shipped, fromFile));
  EXPECT_EQ(fromFile.grid, defaults.grid);
  EXPECT_EQ(fromFile.selection, defaults.selection);
  EXPECT_EQ(fromFile.selectionFrame, defaults.selectionFrame);
  EXPECT_EQ(fromFile.cellText, defaults.cellText);
  EXPECT_EQ(fromFile.columnWidth, defaults.columnWidth);

  SpreadsheetControl sheet(nullptr, nullptr, 0);
  EXPECT_FALSE(sheet.LoadTemplate(testing_support::MakeTempFolder("tpl") + "/none.ss7"));
  // /dev/zero never ends, so the load must stop at its size limit.
  EXPECT_FALSE(sheet.LoadTemplate("/dev/zero")) << "refused at the limit, never read whole";
}

// Draws a table pane and a data sheet with the same set-up sequences and saves each to a PNG in
// the test output folder for a person to look at; the only checks are that the grab worked and the
// file was saved.
TEST(SheetPicture, RendersATableAndADataSheetToPngForAPersonToLookAt) {
  const QString dir = QStringLiteral(QUENVAR_TEST_OUTPUT_DIR);
  QDir().mkpath(dir);
  struct Sheet {
    const char* file;
    bool dataSheet;
  };
  for (const Sheet& s : {Sheet{"spreadsheet_table.png", false}, Sheet{"spreadsheet_data_sheet.png", true}}) {
    SCOPED_TRACE(s.file);
    QWidget host;
    host.resize(s.dataSheet ? 420 : 560, 330);
    SpreadsheetControl sheet(&host, nullptr, 0);
    sheet.setGeometry(host.rect());
    SetUpSheet(sheet, s.dataSheet);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    sheet.SetSheetFont(font);
    const int line = QFontMetrics(font).height();
    // Every row is 145% of the font's line height; the table pane's band 2 gets 210% below so that
    // its two-line names fit.
    sheet.SetRowHeight(kSheetAll, line * 145 / 100);
    if (s.dataSheet) {
      sheet.SetMaxRows(12);
      const wchar_t* heads[] = {L"T(s)", L"X(m)", L"Y(m)"};
      for (int c = 1; c <= 3; ++c) {
        sheet.SetText(c, kSheetHeaderRow1, heads[c - 1]);
        sheet.SetColWidth(c, 110);
      }
      for (int r = 1; r <= 12; ++r) {
        // Sample columns: time steps of 0.04, X rising by 0.12 per row, Y falling as 0.9 −
        // 0.004·r².
        sheet.SetText(1, r, QString::number(0.04 * (r - 1), 'f', 4).toStdWString());
        sheet.SetText(2, r, QString::number(0.12 * r, 'f', 4).toStdWString());
        sheet.SetText(3, r, QString::number(0.9 - 0.004 * r * r, 'f', 4).toStdWString());
      }
    } else {
      sheet.SetRowHeight(kSheetHeaderRow2, line * 210 / 100);
      sheet.SetMaxCols(4);
      const wchar_t* sets[] = {L"Run 1", L"Run 1", L"Run 1", L"Run 2"};
      const wchar_t* names[] = {L"Time\n(s)", L"Temperature\n(°C)", L"Pressure\n(kPa)", L"Temperature\n(°C)"};
      const unsigned colors[] = {0x202020, 0x2030D0, 0x30A030, 0xC06020};
      for (int c = 1; c <= 4; ++c) {
        sheet.SetText(c, kSheetHeaderRow1, sets[c - 1]);
        sheet.SetText(c, kSheetHeaderRow2, names[c - 1]);
        sheet.SetColWidth(c, 112);
        sheet.SetColor(c, kSheetAll, 0xFFFFFF, colors[c - 1]);
      }
      for (int r = 1; r <= 16; ++r) {
        sheet.SetText(1, r, QString::number(0.5 * (r - 1), 'f', 1).toStdWString());
        sheet.SetText(2, r, QString::number(21.3 + 0.37 * r, 'f', 2).toStdWString());
        // Pressure has values only in rows 1 to 12, and row 13 shows "no value", so the picture
        // also shows a short column.
        if (r <= 12) sheet.SetText(3, r, QString::number(101.3 - 0.05 * r, 'f', 2).toStdWString());
        sheet.SetText(4, r, QString::number(19.8 + 0.21 * r, 'f', 2).toStdWString());
      }
      sheet.SetText(3, 13, L"no value");
      // A selected block across columns 2 to 3, rows 4 to 7, so the selection colours show up in
      // the picture.
      sheet.SetSelectBlock(2, 4, 3, 7);
    }
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QImage picture = host.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(dir + "/" + s.file));
  }
}
