// The table's dialogs driven by control id: Table Options (the list of shown and other columns,
// moving items with their checks, widths kept through a reorder, OK applying, a vanished table),
// Insert and Delete remembering their choice, and Statistics (range, values, Copy, Add to The
// Last). Each is rendered in every language. The commands that open them are
// table_spread_test.cpp's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>

#include "platform/core/profile.h"
#include "platform/ui/controls.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/model/page/table_pane.h"
#include "quenvar/panes/table_dialogs.h"
#include "tests/quenvar/model/object/object_fixture.h"
#include "tests/quenvar/panes/pane_fixture.h"

using namespace platform;

namespace {

// Looks up the object behind a window handle and casts it to dialog type D; dynamic_cast gives
// nullptr when that object is not a D.
template <class D>
D* As(Handle h) {
  return dynamic_cast<D*>(FromHandle(h));
}

// The list of Table Options as a reader sees it: "text" with a leading "+" when checked.
std::vector<std::wstring> ListItems(Handle h) {
  // Walks the Columns list view in display order and builds one string per row: column 0's text,
  // with "+" in front when the row is checked. A whole list can then be compared at once, e.g.
  // {"+Data Set:Y", "Data Set:X"}.
  auto* list = As<CTablePaneXDlg>(h)->Item<ListViewControl>(CTablePaneXDlg::IDC_COLUMNS);
  std::vector<std::wstring> items;
  for (int i = 0; i < list->GetItemCount(); ++i)
    items.push_back((list->GetCheck(i) ? L"+" : L"") + list->GetItemText(i, 0));
  return items;
}

// Marks one row of the Columns list as selected; the Up and Down buttons then move the selected
// row.
void Select(Handle h, int index) {
  As<CTablePaneXDlg>(h)->Item<ListViewControl>(CTablePaneXDlg::IDC_COLUMNS)->SetItemSelected(index, true);
}

// Works on the first table pane of the selected page. It adds a second data set "Run" with A
// (values 1, 2, 3) and an empty B, so the options list holds columns from two sets.
class TableDialogsTest : public pane_test::PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    table = doc->Document.GetSelectedPaneView()->TablePanes.at(0);
    run = AddSet(L"Run");
    a = AddColumn(run, L"A", {1, 2, 3});
    b = AddColumn(run, L"B");
  }

  // Runs Table Options modally on the fixture's table and returns DoModal's result.
  // dialoghook::OnNextModal hands the open dialog's handle to drive, which must end it with OK or
  // Cancel.
  int RunOptions(const std::function<void(Handle)>& drive) {
    CTablePaneXDlg dlg;
    dlg.SetPane(table->ID);
    dialoghook::OnNextModal(drive);
    return dlg.DoModal();
  }

  TTablePane* table = nullptr;
  TVarSet* run = nullptr;
  TVarColumn* a = nullptr;
  TVarColumn* b = nullptr;
};

TEST_F(TableDialogsTest, TableOptionsListsTheShownColumnsFirstThenTheOthers) {
  // Only Y (width 120) and A (width 90) are shown. The list gives those two checked, in table
  // order, then the unshown X and B unchecked.
  table->TableColumns = {{kDefaultColumnYId, 120}, {a->ID, 90}};
  table->Font.Italic = true;
  RunOptions([&](Handle h) {
    EXPECT_EQ(GetWindowText(h), L"Table Options");
    EXPECT_EQ(ListItems(h), (std::vector<std::wstring>{L"+Data Set:Y", L"+Run:A", L"Data Set:X", L"Run:B"}));
    EXPECT_EQ(As<CTablePaneXDlg>(h)->Item<ButtonControl>(CTablePaneXDlg::IDC_ITALIC)->GetCheck(), BST_CHECKED);
    EXPECT_EQ(As<CTablePaneXDlg>(h)->Item<ButtonControl>(CTablePaneXDlg::IDC_BOLD)->GetCheck(), BST_UNCHECKED);
    // The first item up and the last down stay; a moved item keeps its check.
    Select(h, 0);
    // The first row pushed up and the last row pushed down do not move, so the list compared below
    // is unchanged.
    ClickDlgButton(h, CTablePaneXDlg::IDC_UP);
    Select(h, 3);
    ClickDlgButton(h, CTablePaneXDlg::IDC_DOWN);
    EXPECT_EQ(ListItems(h), (std::vector<std::wstring>{L"+Data Set:Y", L"+Run:A", L"Data Set:X", L"Run:B"}));
    Select(h, 1);
    // Up on row 1 swaps the two checked items.
    ClickDlgButton(h, CTablePaneXDlg::IDC_UP);
    EXPECT_EQ(ListItems(h), (std::vector<std::wstring>{L"+Run:A", L"+Data Set:Y", L"Data Set:X", L"Run:B"}));
    ClickDlgButton(h, CTablePaneXDlg::IDC_DOWN);  // the moved item is still selected
    // Two Downs move Run:A from row 0 past Y and the unchecked X to row 2, and it keeps its "+".
    ClickDlgButton(h, CTablePaneXDlg::IDC_DOWN);
    EXPECT_EQ(ListItems(h), (std::vector<std::wstring>{L"+Data Set:Y", L"Data Set:X", L"+Run:A", L"Run:B"}));
    // Cancel applies nothing, so the table still has its two columns.
    ClickDlgButton(h, IDCANCEL);
  });
  EXPECT_EQ(table->TableColumns.size(), 2u);
}

TEST_F(TableDialogsTest, OkShowsTheCheckedColumnsInListOrderKeepingTheirWidths) {
  // Y starts at width 60 in second place. The reorder below must carry that width with it, not the
  // width of the slot it moves into.
  table->TableColumns = {{kDefaultColumnXId, 120}, {kDefaultColumnYId, 60}};
  model_test::SpyWindow window;
  // Registers a spy for the table's broadcasts, so we can see that OK publishes BC_TABLEPANE.
  TBroadcast::AddWindow(window.GetSafeHwnd(), table);
  const int result = RunOptions([&](Handle h) {
    auto* list = As<CTablePaneXDlg>(h)->Item<ListViewControl>(CTablePaneXDlg::IDC_COLUMNS);
    // With X unchecked, B checked and Y moved up, the list reads Y, X, A, B, and only Y and B are
    // checked.
    list->SetCheck(0, false);  // X
    list->SetCheck(3, true);   // Run:B
    Select(h, 1);
    ClickDlgButton(h, CTablePaneXDlg::IDC_UP);  // Y first
    ClickDlgButton(h, CTablePaneXDlg::IDC_BOLD);
    ClickDlgButton(h, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  // Y keeps its width 60. B was not shown before, so it gets kDefaultTableColumnWidth.
  EXPECT_EQ(table->TableColumns,
            (std::vector<TTableColumn>{{kDefaultColumnYId, 60}, {b->ID, kDefaultTableColumnWidth}}));
  EXPECT_TRUE(table->Font.Bold);
  ASSERT_FALSE(window.received.empty());
  EXPECT_EQ(window.received.back().code, BC_TABLEPANE);
  // Nothing checked: a table without columns.
  RunOptions([&](Handle h) {
    auto* list = As<CTablePaneXDlg>(h)->Item<ListViewControl>(CTablePaneXDlg::IDC_COLUMNS);
    // Every row is unchecked; OK then leaves TableColumns empty rather than refusing.
    for (int i = 0; i < list->GetItemCount(); ++i) list->SetCheck(i, false);
    ClickDlgButton(h, IDOK);
  });
  EXPECT_TRUE(table->TableColumns.empty());
}

TEST_F(TableDialogsTest, ATableRemovedWhileItsOptionsAreOpenMakesOkACancel) {
  const ObjectId id = table->ID;
  const int result = RunOptions([&](Handle h) {
    // The pane is removed from the page while its dialog is open, so the dialog's OK must end as
    // IDCANCEL.
    doc->Document.GetSelectedPaneView()->RemovePane(id);
    ClickDlgButton(h, IDOK);
  });
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(TableDialogsTest, InsertAndDeleteRememberTheirChoiceWhateverTheOutcome) {
  // Sets the stored Insert choice to 0; the dialog shows that as Entire Row checked.
  WriteProfileInt(L"UI", L"TableInsert_MoveDown", 0);
  {
    CTableInsertXDlg dlg;
    dialoghook::OnNextModal([](Handle h) {
      EXPECT_EQ(GetWindowText(h), L"Insert");
      EXPECT_EQ(GetDlgItemText(h, CTableCellsXDlg::IDC_CELLS), L"Active Cells Down");
      EXPECT_EQ(As<CTableCellsXDlg>(h)->Item<ButtonControl>(CTableCellsXDlg::IDC_ENTIRE_ROW)->GetCheck(), BST_CHECKED);
      // Active Cells Down then OK gives kCells and stores 1 under TableInsert_MoveDown.
      ClickDlgButton(h, CTableCellsXDlg::IDC_CELLS);
      ClickDlgButton(h, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.Choice(), CTableCellsXDlg::kCells);
  }
  EXPECT_EQ(GetProfileInt(L"UI", L"TableInsert_MoveDown", -1), 1);
  {
    CTableInsertXDlg dlg;  // opens with the last choice; Cancel keeps it
    dialoghook::OnNextModal([](Handle h) {
      EXPECT_EQ(As<CTableCellsXDlg>(h)->Item<ButtonControl>(CTableCellsXDlg::IDC_CELLS)->GetCheck(), BST_CHECKED);
      // Entire Row is picked and then Cancel is pressed, so the stored value must stay 1.
      ClickDlgButton(h, CTableCellsXDlg::IDC_ENTIRE_ROW);
      ClickDlgButton(h, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(GetProfileInt(L"UI", L"TableInsert_MoveDown", -1), 1);
  {
    // Delete uses CTableCellsXDlg's control ids but stores its choice under its own key,
    // TableDelete_MoveUp.
    CTableDeleteXDlg dlg;
    dialoghook::OnNextModal([](Handle h) {
      EXPECT_EQ(GetWindowText(h), L"Delete");
      EXPECT_EQ(GetDlgItemText(h, CTableCellsXDlg::IDC_CELLS), L"On The Bottom of The Cells Shift");
      ClickDlgButton(h, CTableCellsXDlg::IDC_CELLS);
      ClickDlgButton(h, IDOK);
    });
    dlg.DoModal();
  }
  EXPECT_EQ(GetProfileInt(L"UI", L"TableDelete_MoveUp", -1), 1);
}

TEST_F(TableDialogsTest, StatisticsShowsCopiesAndAppendsTheValuesOfTheChosenColumn) {
  // C holds seven values in V. It shows 2 decimals, which the statistics texts below follow.
  AddColumn(run, L"C", {4, 6, 9, 2, 5, 8, 7}, CVM_DATA, L"V");
  TVarColumn* c = run->VarColumns.back();
  c->VarObjectPrecisionDecimal = 2;
  model_test::SpyWindow window;
  TBroadcast::AddWindow(window.GetSafeHwnd(), c);
  CTableSTATXDlg dlg;
  // A and C are offered. Rows 4 to 9 are zero-based and shown as 5 to 10, clipped to each column's
  // length: C's 7 values give "(from 5 to 7)", and A's 3 values give nothing.
  dlg.columns = {a->ID, c->ID};
  dlg.firstRow = 4;
  dlg.lastRow = 9;
  dialoghook::OnNextModal([&](Handle h) {
    EXPECT_EQ(GetWindowText(h), L"Statistics");
    auto* combo = As<CTableSTATXDlg>(h)->Item<ComboBoxControl>(CTableSTATXDlg::IDC_COLUMN);
    ASSERT_EQ(combo->GetCount(), 2);
    // A combo item reads the column name followed by its units in parentheses.
    EXPECT_EQ(combo->GetLBText(1), L"C (V)");
    // A: rows 5 to 10 hold nothing.
    EXPECT_EQ(GetDlgItemText(h, CTableSTATXDlg::IDC_RANGE), L"");
    EXPECT_EQ(GetDlgItemText(h, CTableSTATXDlg::IDC_MAX), L"");
    // C: rows 5 to 7 of its 7.
    combo->Combo()->setCurrentIndex(1);
    emit combo->Combo()->activated(1);
    // Zero-based rows 4 to 6 of C hold 5, 8 and 7: max 8, min 5, sum 20, average 20 / 3 = 6.67,
    // each with C's 2 decimals.
    EXPECT_EQ(GetDlgItemText(h, CTableSTATXDlg::IDC_RANGE), L"(from 5 to 7)");
    EXPECT_EQ(GetDlgItemText(h, CTableSTATXDlg::IDC_MAX), L"8.00");
    EXPECT_EQ(GetDlgItemText(h, CTableSTATXDlg::IDC_MIN), L"5.00");
    EXPECT_EQ(GetDlgItemText(h, CTableSTATXDlg::IDC_AVERAGE), L"6.67");
    EXPECT_EQ(GetDlgItemText(h, CTableSTATXDlg::IDC_SUM), L"20.00");
    ClickDlgButton(h, CTableSTATXDlg::IDC_COPY_AVERAGE);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("6.67"));
    // Add Max appends a text-only cell "max: 8.00" as C's row 7 and publishes from that row, so C
    // ends with 8 cells, the last with no value.
    ClickDlgButton(h, CTableSTATXDlg::IDC_ADD_MAX);
    ClickDlgButton(h, IDCANCEL);
  });
  dlg.DoModal();
  ASSERT_EQ(c->GetCellCount(), 8);
  EXPECT_EQ(c->GetCellText(7), L"max: 8.00\n");
  EXPECT_EQ(c->GetValue(7), kNoValue);
  ASSERT_FALSE(window.received.empty());
  EXPECT_EQ(window.received.back().first, 7);
}

TEST_F(TableDialogsTest, TheDialogsRenderInEveryLanguage) {
  // A Vietnamese name with °C units, to check that wide texts fit in every language.
  AddColumn(run, L"Nhiệt độ", {21.5, 22, 23.25}, CVM_DATA, L"°C");
  const ObjectId last = run->VarColumns.back()->ID;
  // A joins the table, so the options list shows a checked column besides the default ones.
  table->AddColumn(a->ID, false);
  RenderDialog("table_options", [&] {
    auto dlg = std::make_unique<CTablePaneXDlg>();
    dlg->SetPane(table->ID);
    return dlg;
  });
  RenderDialog("table_insert", [] { return std::make_unique<CTableInsertXDlg>(); });
  RenderDialog("table_delete", [] { return std::make_unique<CTableDeleteXDlg>(); });
  RenderDialog("table_statistics", [&] {
    auto dlg = std::make_unique<CTableSTATXDlg>();
    // The new column comes first in the combo. Rows 0 to 2 cover the three values that both
    // columns have.
    dlg->columns = {last, a->ID};
    dlg->firstRow = 0;
    dlg->lastRow = 2;
    return dlg;
  });
}

}  // namespace
