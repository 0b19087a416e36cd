// A graph pane showing twelve sensor columns of 25000 rows against a time column, shown at
// 1200 x 800 on the offscreen platform: a whole redraw of the chart, against one collection pull
// through the model (ten new rows in each column, each column announcing them, the time column
// last, then the document's samples notice) painted as the event loop paints it. The run ends
// with the ratio of the two, what a live recording costs next to a redraw, for four graphs, all
// with the axes the graph takes from its columns (the time column's range for X, the sensors'
// range for Y): /0 and /1 show the 8 s a time column spans by default and follow the samples as
// a recording does (a pull that moves the axis draws the chart whole, and counts), /2 and /3
// the whole recording; in /0 and /2 the curves lie stacked in a part of the height, in /1 and /3
// every curve rises and falls across the whole height, so that a pull's new points span it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/support/widget_main.h"
#include "platform/core/paths.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/document.h"
#include "quenvar/model/page/graph_pane.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/panes/graph_pane_window.h"

namespace {

constexpr int kCurves = 12;
constexpr int kRows = 25000;
constexpr int kPull = 10;
constexpr int kGrowth = 2000;  // rows appended before the columns go back to 25000

struct LiveGraph {
  CRuvaDocModel doc;
  TGraphPane* model = nullptr;
  TVarColumn* time = nullptr;
  std::vector<TVarColumn*> sensors;
  std::unique_ptr<CGraphPane> pane;
  bool fullHeight = false;

  explicit LiveGraph(int mode) : fullHeight(mode % 2 != 0) {
    doc.Document.NewDocument();
    TVarSet* set = doc.Document.FirstVarSet();
    // The columns' ranges give the graph its axes: the time column's, the sensors' range.
    time = NewVarColumn(0, false);
    time->ColumnVarMode = CVM_TIME;
    time->ColumnMin = 0;
    time->columnMax = mode < 2 ? 8 : (kRows + kGrowth) / 100.0;
    set->VarColumns.push_back(time);
    for (int c = 0; c < kCurves; ++c) {
      TVarColumn* column = NewVarColumn(0, false);
      column->ColumnVarMode = CVM_SENSOR;
      column->ColumnMin = fullHeight ? -1 : -10;
      column->columnMax = fullHeight ? 1 : 10;
      set->VarColumns.push_back(column);
      sensors.push_back(column);
    }
    for (int r = 0; r < kRows; ++r) Append(r);
    model = doc.Document.GetSelectedPaneView()->GraphPanes.at(0);
    TGraphPaneX edited;
    edited.Assign(*model, true);
    edited.PlotXColumnID = time->ID;
    edited.PlotYColumnIDs.clear();
    for (TVarColumn* c : sensors) edited.PlotYColumnIDs.push_back(c->ID);
    model->ApplyEdit(edited);
    pane = std::make_unique<CGraphPane>(nullptr);
    pane->CreatePane();
    pane->Widget()->resize(1200, 800);
    pane->SetPane(model, true);
    pane->ShowWindow(platform::SW_SHOW);
    QApplication::processEvents();
    doc.CollectState = CollectState::Collecting;
    // The axis follows the samples to the last row, as during the recording.
    doc.RefreshPanes(kRows - 1, kRefreshFromDocument, 3);
    QApplication::processEvents();
  }
  ~LiveGraph() {
    doc.CollectState = CollectState::Idle;
    pane.reset();
  }
  void Append(int r) {
    const double t = r / 100.0;
    time->Values.push_back(t);
    for (int c = 0; c < kCurves; ++c) {
      const double wave = std::sin(t * (0.5 + c * 0.1));
      sensors[static_cast<size_t>(c)]->Values.push_back(fullHeight ? wave * 0.98 : c - kCurves / 2.0 + wave * 0.8);
    }
  }
  void Pull() {
    const int first = static_cast<int>(time->Values.size());
    for (int r = first; r < first + kPull; ++r) Append(r);
    for (TVarColumn* c : sensors) PublishChange(c, BC_CELLS_REMOVED | BC_CELLS_CHANGED, first, kPull);
    PublishChange(time, BC_CELLS_REMOVED | BC_CELLS_CHANGED, first, kPull);
    doc.RefreshPanes(first + kPull - 1, kRefreshFromDocument, 3);
    QApplication::processEvents();
  }
  void Shrink() {
    for (TVarColumn* c : sensors) c->Values.resize(kRows);
    time->Values.resize(kRows);
    PublishChange(time, BC_CELLS_REMOVED, kRows, 0);
    doc.RefreshPanes(kRows - 1, kRefreshFromDocument, 3);
    QApplication::processEvents();
  }
};

void BM_FullRedraw(benchmark::State& state) {
  platform::SetProgramFolder(QUENVAR_SOURCE_DIR);
  LiveGraph graph(static_cast<int>(state.range(0)));
  platform::ChartControl& chart = *graph.pane->Chart();
  for (auto _ : state) {
    chart.SetBackground(chart.Background());  // anything that changes the chart draws it anew
    QApplication::processEvents();
  }
  state.counters["whole"] = chart.FullPaints();
}
BENCHMARK(BM_FullRedraw)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_AppendedPull(benchmark::State& state) {
  platform::SetProgramFolder(QUENVAR_SOURCE_DIR);
  LiveGraph graph(static_cast<int>(state.range(0)));
  int rows = kRows;
  for (auto _ : state) {
    if (rows + kPull > kRows + kGrowth) {
      state.PauseTiming();
      graph.Shrink();
      rows = kRows;
      state.ResumeTiming();
    }
    graph.Pull();
    rows += kPull;
  }
  state.counters["appended"] = graph.pane->Chart()->AppendPaints();
  state.counters["whole"] = graph.pane->Chart()->FullPaints();
}
BENCHMARK(BM_AppendedPull)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_support::RunWithWidgets(argc, argv,
                                       {{"BM_AppendedPull/0", "BM_FullRedraw/0"},
                                        {"BM_AppendedPull/1", "BM_FullRedraw/1"},
                                        {"BM_AppendedPull/2", "BM_FullRedraw/2"},
                                        {"BM_AppendedPull/3", "BM_FullRedraw/3"}});
}
