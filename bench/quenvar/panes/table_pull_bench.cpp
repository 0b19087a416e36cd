// One live pull into a table pane's sheet, with 100 and with 25000 rows already present: four
// columns each take ten new rows and announce them, the collection's notice follows the newest
// row, and the sheet is painted. Rows out of view are never written, so both should cost alike.
// Runs on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <memory>
#include <vector>

#include "bench/support/widget_main.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/document.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/model/page/table_pane.h"
#include "quenvar/panes/table_spread.h"

namespace {

constexpr int kColumns = 4;
constexpr int kPull = 10;  // rows per 100 ms at 100 samples per second

void BM_LivePull(benchmark::State& state) {
  const int present = static_cast<int>(state.range(0));
  CRuvaDocModel doc;
  doc.Document.NewDocument();
  TVarSet* set = doc.Document.FirstVarSet();
  TTablePane* table = doc.Document.GetSelectedPaneView()->TablePanes.at(0);
  std::vector<TVarColumn*> columns;
  for (int c = 0; c < kColumns; ++c) {
    TVarColumn* column = c < 2 ? set->VarColumns[static_cast<std::size_t>(c)] : NewVarColumn(0, false);
    if (c >= 2) {
      set->VarColumns.push_back(column);
      table->AddColumn(column->ID, false);
    }
    column->ColumnVarMode = CVM_SENSOR;
    column->VarObjectPrecisionDecimal = 2;
    for (int r = 0; r < present; ++r) column->Values.push_back(r * 0.01 + c);
    columns.push_back(column);
  }
  QWidget host;
  host.resize(640, 480);
  auto* sheet = new CTableSpread(&host, nullptr, 0);
  sheet->setGeometry(0, 0, 640, 480);
  host.show();
  sheet->SetPane(table, true);
  doc.CollectState = CollectState::Collecting;
  QImage image(sheet->size(), QImage::Format_ARGB32_Premultiplied);

  for (auto _ : state) {
    const int first = static_cast<int>(columns[0]->Values.size());
    for (TVarColumn* column : columns) {
      for (int k = 0; k < kPull; ++k) column->Values.push_back((first + k) * 0.01);
      PublishChange(column, BC_CELLS_CHANGED | BC_CELLS_REMOVED, first, kPull);
    }
    doc.RefreshRow = first + kPull - 1;
    PublishChange(table, BC_SAMPLES, 3, 0);
    QPainter painter(&image);
    sheet->render(&painter);
    painter.end();

    state.PauseTiming();
    for (TVarColumn* column : columns) column->Values.resize(static_cast<std::size_t>(present));
    sheet->SetMaxRows(std::max(present, static_cast<int>(CTableSpread::kMinRows)));
    state.ResumeTiming();
  }
  doc.CollectState = CollectState::Idle;
}
BENCHMARK(BM_LivePull)->Arg(100)->Arg(25000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_support::RunWithWidgets(argc, argv);
}
