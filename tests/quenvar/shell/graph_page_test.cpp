// The graph and the table of the running program's first page, through the main view: rows
// selected in the table mark the graph and a cleared selection clears it, rows marked on the
// graph select the table's rows, and the graph's context menu deletes the graph it was opened on.
// The graph's and the table's own handling is in tests/quenvar/panes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QTest>

#include "quenvar/model/data/var_set.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/model/page/table_pane.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/panes/graph_pane_window.h"
#include "quenvar/panes/page_window.h"
#include "quenvar/panes/table_pane_window.h"
#include "quenvar/panes/table_spread.h"
#include "tests/quenvar/shell/shell_fixture.h"
#include "tests/support/test_support.h"

using namespace platform;

namespace {

class GraphPageTest : public shell_testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Start();
    CPaneView* page = view->GetCurrentPageWindow();
    ASSERT_NE(page, nullptr);
    graph = dynamic_cast<CGraphPane*>(page->GetActiveGraphPane());
    table = dynamic_cast<CTablePane*>(page->GetActiveTablePane());
    ASSERT_TRUE(graph && table);
    // Ten rows in the default columns X and Y, which the page's graph and table show.
    TVarSet* set = doc->Document.VarSets.front();
    for (TVarColumn* column : set->VarColumns) {
      column->Values.clear();
      for (int r = 0; r < 10; ++r) column->Values.push_back(column == set->VarColumns.front() ? 0.5 * r : r * r);
      PublishChange(column, BC_CELLS_REMOVED | BC_CELLS_CHANGED, 0, 10);
    }
    testing_support::PumpEvents();
    ASSERT_EQ(graph->Chart()->Layer(1)->NumPoints(1), 10);
  }
  std::pair<double, double> Marked() {
    double x0, x1, y0, y1;
    graph->Overlay().GetMarkedRange(&x0, &x1, &y0, &y1);
    return {x0, x1};
  }

  CGraphPane* graph = nullptr;
  CTablePane* table = nullptr;
};

}  // namespace

TEST_F(GraphPageTest, RowsSelectedInTheTableMarkTheGraphAndAClearedSelectionClearsIt) {
  table->Spread()->SetSelectBlock(1, 3, 2, 6);  // rows 2 to 5
  testing_support::PumpEvents();
  ASSERT_TRUE(graph->Overlay().MarkedRangeValid());
  EXPECT_EQ(Marked(), std::make_pair(1.0, 2.5));
  table->Spread()->ClearSelection();
  testing_support::PumpEvents();
  EXPECT_FALSE(graph->Overlay().MarkedRangeValid());
}

TEST_F(GraphPageTest, RowsMarkedOnTheGraphSelectTheTablesRowsUnlessCollecting) {
  PostMessage(graph->GetSafeHwnd(), WM_CHART_RANGE_SELECTED, 3, 7);  // as the overlay posts a marking
  testing_support::PumpEvents();
  int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  ASSERT_TRUE(table->Spread()->GetSelectionRange(&c1, &r1, &c2, &r2));
  EXPECT_EQ(std::make_pair(r1, r2), std::make_pair(4, 8));
  // The table's echo of the rows does not come back to the graph as a table selection.
  EXPECT_FALSE(graph->Overlay().MarkedRangeValid());

  doc->CollectState = CollectState::Collecting;
  PostMessage(graph->GetSafeHwnd(), WM_CHART_RANGE_SELECTED, 1, 2);
  testing_support::PumpEvents();
  doc->CollectState = CollectState::Idle;
  ASSERT_TRUE(table->Spread()->GetSelectionRange(&c1, &r1, &c2, &r2));
  EXPECT_EQ(std::make_pair(r1, r2), std::make_pair(4, 8));
}

TEST_F(GraphPageTest, TheGraphsContextMenuDeletesTheGraphItWasOpenedOn) {
  TPaneView* page = doc->Document.GetSelectedPaneView();
  const ObjectId graphId = graph->GetPane()->ID;
  page->SetFocusPane(table->GetPane()->ID, true);
  QWidget* chart = graph->Chart();
  const QPoint at(chart->width() / 2, chart->height() / 2);
  QTest::mouseClick(chart, Qt::RightButton, {}, at);
  dialoghook::Answer(ID_DELETE_PANE);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, chart->mapToGlobal(at));
  QApplication::sendEvent(chart, &menu);
  testing_support::PumpEvents();
  EXPECT_EQ(FindObject(graphId), nullptr);
  EXPECT_EQ(page->GraphPanes.size(), 0u);
  EXPECT_EQ(page->TablePanes.size(), 1u);
}
