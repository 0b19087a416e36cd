// A graph pane showing twelve sensor columns of 25000 rows against a time column, shown at
// 1200 x 800 on the offscreen platform: a whole redraw of the chart, against one collection pull
// through the model (ten new rows in each column, each column announcing them, the time column
// last, then the document's samples notice) painted as the event loop paints it. The ratio of the
// two is what a live recording costs next to a redraw.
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

  LiveGraph() {
    doc.Document.NewDocument();
    TVarSet* set = doc.Document.FirstVarSet();
    time = NewVarColumn(0, false);
    time->ColumnVarMode = CVM_SENSOR;
    set->VarColumns.push_back(time);
    for (int c = 0; c < kCurves; ++c) {
      TVarColumn* column = NewVarColumn(0, false);
      column->ColumnVarMode = CVM_SENSOR;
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
    model->PlotXScaleType = 2;  // the axis stays, so every pull is drawn where it lands
    model->PlotXMin = 0;
    model->PlotXMax = (kRows + kGrowth) / 100.0;
    model->PlotYMin = -kCurves;
    model->PlotYMax = kCurves;
    pane = std::make_unique<CGraphPane>(nullptr);
    pane->CreatePane();
    pane->Widget()->resize(1200, 800);
    pane->SetPane(model, true);
    pane->ShowWindow(platform::SW_SHOW);
    QApplication::processEvents();
    doc.CollectState = CollectState::Collecting;
  }
  ~LiveGraph() {
    doc.CollectState = CollectState::Idle;
    pane.reset();
  }
  void Append(int r) {
    const double t = r / 100.0;
    time->Values.push_back(t);
    for (int c = 0; c < kCurves; ++c)
      sensors[static_cast<size_t>(c)]->Values.push_back(c - kCurves / 2.0 + std::sin(t * (0.5 + c * 0.1)) * 0.8);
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
  LiveGraph graph;
  platform::ChartControl& chart = *graph.pane->Chart();
  for (auto _ : state) {
    chart.SetBackground(chart.Background());  // anything that changes the chart draws it anew
    QApplication::processEvents();
  }
  state.counters["whole"] = chart.FullPaints();
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

void BM_AppendedPull(benchmark::State& state) {
  platform::SetProgramFolder(QUENVAR_SOURCE_DIR);
  LiveGraph graph;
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
}
BENCHMARK(BM_AppendedPull)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_support::RunWithWidgets(argc, argv);
}
