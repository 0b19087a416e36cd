// The table pane window on a page: its sheet over the whole pane, a dropped column joining the
// table, the table commands the main view routes to it with their enables, a graph's range handed
// to the sheet, and a rendering with its two header rows. The sheet itself is
// table_spread_test.cpp's.
#include <gtest/gtest.h>

#include "platform/core/timers.h"
#include "platform/ui/image.h"
#include "quenvar/model/page/dial_pane.h"
#include "quenvar/model/page/graph_pane.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/model/page/table_pane.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/panes/page_window.h"
#include "quenvar/panes/table_pane_window.h"
#include "quenvar/panes/table_spread.h"
#include "tests/quenvar/panes/pane_fixture.h"

using namespace platform;

namespace {

// Builds a shown page and takes its table pane window together with the model pane that the window
// draws.
class TablePaneTest : public pane_test::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    BuildPage(true);
    // The default first page must give exactly one table window; the cast below checks it is a
    // CTablePane.
    ASSERT_EQ(page->PaneWindows(OT_TABLEPANE).size(), 1u);
    window = dynamic_cast<CTablePane*>(page->PaneWindows(OT_TABLEPANE).front());
    ASSERT_NE(window, nullptr);
    table = doc->Document.GetSelectedPaneView()->TablePanes.at(0);
  }
  CTablePane* window = nullptr;
  TTablePane* table = nullptr;
};

TEST_F(TablePaneTest, TheSheetCoversThePaneAndShowsItsTable) {
  CTableSpread* sheet = window->Spread();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(window->Widget()->isVisible());  // built on a page already shown
  const Rect client = window->GetClientRect();
  // The sheet sits one pixel outside the client area on every side: a client of w by h gives (-1,
  // -1, w + 2, h + 2), e.g. 300 x 200 gives (-1, -1, 302, 202).
  EXPECT_EQ(sheet->geometry(), QRect(-1, -1, client.Width() + 2, client.Height() + 2));
  EXPECT_EQ(window->GetPane()->ID, table->ID);
  EXPECT_EQ(window->GetPane()->Type, OT_TABLEPANE);
  // The sheet has one column per table column; the first header row holds the set name.
  EXPECT_EQ(sheet->GetMaxCols(), static_cast<int>(table->TableColumns.size()));
  EXPECT_EQ(sheet->GetText(1, kSheetHeaderRow1), L"Data Set");
  // Resized with its pane.
  window->MoveWindow(Rect{0, 0, 300, 200});
  testing_support::PumpEvents();
  EXPECT_EQ(sheet->geometry(), QRect(-1, -1, 302, 202));
  // A pane added while the page is on show rebuilds its grids: the table stays in view.
  doc->Document.GetSelectedPaneView()->InsertPane(OT_DIALPANE, true);
  testing_support::PumpEvents();
  EXPECT_TRUE(window->Widget()->isVisible());
  EXPECT_TRUE(page->PaneWindows(OT_DIALPANE).back()->Widget()->isVisible());
}

TEST_F(TablePaneTest, ADroppedColumnJoinsTheTableOnce) {
  TVarColumn* added = AddColumn(DefaultSet(), L"Force", {1, 2}, CVM_DATA, L"N");
  // DropColumn returns true when it adds the column and false when the column is already in the
  // table.
  EXPECT_TRUE(window->DropColumn(added->ID));
  testing_support::PumpEvents();
  EXPECT_GE(table->IndexOfColumn(added->ID), 0);
  EXPECT_FALSE(window->DropColumn(added->ID));
  // IndexOfColumn counts from 0 and sheet columns from 1, hence the +1.
  const int col = table->IndexOfColumn(added->ID) + 1;
  EXPECT_EQ(window->Spread()->GetText(col, kSheetHeaderRow2), L"Force\n(N)");
}

// Each case gives the collection state and record mode, then whether the edit, sort and statistics
// commands are enabled. Copy, Options and Export must be enabled in every case.
TEST_F(TablePaneTest, TheTableCommandsAreEnabledAsTheCollectionAllows) {
  struct Case {
    CollectState state;
    int mode;
    bool edit, sort, statistics;
  } const cases[] = {
      {CollectState::Idle, RM_TIME, true, true, true},
      {CollectState::Collecting, RM_TIME, false, false, false},
      {CollectState::Collecting, RM_MANUAL, true, false, false},
      {CollectState::Replaying, RM_MANUAL, false, false, false},
  };
  for (const Case& c : cases) {
    g_pCurrentDoc->CollectState = c.state;
    doc->Document.CollectionOption.RecordMode = c.mode;
    // Failures are labelled with the state times ten plus the mode.
    SCOPED_TRACE(static_cast<int>(c.state) * 10 + c.mode);
    for (unsigned id : {ID_TABLE_PASTE, ID_TABLE_CUT, ID_INSERT_CELLS, ID_DELETE_CELLS, ID_CLEAR_CELLS})
      EXPECT_EQ(window->QueryState(id).enabled, c.edit) << id;
    for (unsigned id : {ID_SORT_ASCENDING, ID_SORT_DESCENDING}) EXPECT_EQ(window->QueryState(id).enabled, c.sort) << id;
    EXPECT_EQ(window->QueryState(ID_TABLE_STATISTICS).enabled, c.statistics);
    for (unsigned id : {ID_TABLE_COPY, ID_TABLE_OPTIONS, ID_EXPORT_EXCEL})
      EXPECT_TRUE(window->QueryState(id).enabled) << id;
  }
  // The fixture's TearDown does not reset g_pCurrentDoc's collect state, so it is set back here.
  g_pCurrentDoc->CollectState = CollectState::Idle;
  // A routed command reaches the sheet: Table Options opens on this table.
  std::wstring opened;
  dialoghook::OnNextModal([&](Handle h) {
    opened = GetWindowText(h);
    ClickDlgButton(h, IDCANCEL);
  });
  // Execute returns true when the window handles the command.
  EXPECT_TRUE(window->Execute(ID_TABLE_OPTIONS));
  EXPECT_EQ(opened, L"Table Options");
  // Columns 1 to 2, rows 1 to 3, hold no values, so Statistics shows string 259 as a message
  // instead of opening its dialog.
  window->Spread()->SetSelectBlock(1, 1, 2, 3);
  window->Execute(ID_TABLE_STATISTICS);  // the columns are empty
  ASSERT_FALSE(dialoghook::Shown().empty());
  EXPECT_EQ(dialoghook::Shown().back().text, LoadString(259));
}

TEST_F(TablePaneTest, AGraphsRangeGoesToTheSheet) {
  // The sheet shows the range 2 to 5 as its one-based rows 3 to 6. It arrives through posted
  // events, so PumpUntil waits for the selection.
  page->PostToTablePanes(2, 5);
  testing_support::PumpUntil([&] {
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    return window->Spread()->GetSelectBlock(&c1, &r1, &c2, &r2) && r1 == 3 && r2 == 6;
  });
  int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  ASSERT_TRUE(window->Spread()->GetSelectBlock(&c1, &r1, &c2, &r2));
  EXPECT_EQ(std::vector<int>({r1, r2}), std::vector<int>({3, 6}));
}

TEST_F(TablePaneTest, ATablePaneRendersWithItsTwoHeaderRows) {
  TVarSet* run = AddSet(L"Lần đo 2");
  TVarColumn* t = AddColumn(run, L"Thời gian", {}, CVM_DATA, L"s");
  TVarColumn* v = AddColumn(run, L"Vận tốc", {}, CVM_DATA, L"m/s");
  v->VarObjectPrecisionDecimal = 2;
  v->VarObjectColor = 0x0000C0;
  TVarColumn* x = Column(kDefaultColumnXId);
  TVarColumn* y = Column(kDefaultColumnYId);
  x->ColumnUnits = L"s";
  y->VarObjectName = L"Temperature";
  y->ColumnUnits = L"°C";
  y->VarObjectColor = 0x00A000;
  // Forty rows per column: x steps by 0.5, y by 0.125 from 21, t by 0.1, and v is t times 9.8.
  for (int i = 0; i < 40; ++i) {
    x->Values.push_back(i * 0.5);
    y->Values.push_back(21 + i * 0.125);
    t->Values.push_back(i * 0.1);
    v->Values.push_back(i * 0.1 * 9.8);
  }
  // Row 3 of y becomes the text "(lost)".
  y->SetCellText(L"(lost)", false, 3);
  for (TVarColumn* column : {x, y})
    PublishChange(column, BC_NAME_CHANGED | BC_MODE_CHANGED | BC_CELLS_CHANGED | BC_CELLS_REMOVED, 0, -1);
  TTablePaneX edited;
  // Copies the table into an edited version with four columns and their widths, then applies that
  // version through ApplyEdit.
  edited.Assign(*table, true);
  edited.TableColumns = {{x->ID, 70}, {y->ID, 110}, {t->ID, 100}, {v->ID, 100}};
  table->ApplyEdit(edited, false);
  page->MoveWindow(Rect{0, 0, 480, 360});
  // Removes the page's first graph and dial panes before capturing it at 480 x 360.
  doc->Document.GetSelectedPaneView()->RemovePane(doc->Document.GetSelectedPaneView()->GraphPanes.at(0)->ID);
  doc->Document.GetSelectedPaneView()->RemovePane(doc->Document.GetSelectedPaneView()->DialPanes.at(0)->ID);
  testing_support::PumpEvents();
  // Takes the table window again from the page after the panes changed; the earlier pointer is not
  // reused.
  window = dynamic_cast<CTablePane*>(page->PaneWindows(OT_TABLEPANE).front());
  ASSERT_NE(window, nullptr);
  QImage shot;
  ASSERT_TRUE(CaptureWindow(&shot, page->GetSafeHwnd()));
  testing_support::ExpectTextsFit(page->GetSafeHwnd(), "table_pane");
  EXPECT_TRUE(SaveImageFile(shot, pane_test::ShotFolder() + "/table_pane.png"));
}

}  // namespace
