// Formula evaluation as a formula column runs it: compiled once, then one run of the program per
// row with the column variables set; a formula column "X"*2+"Y" of 25000 rows recomputed after
// a change of X, and read row by row from its kept rows as the table and the graph read it, each
// beside the same arithmetic in a plain loop (the run ends with the ratios); and the three-row
// least-squares slope behind DF.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/ratio_main.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/formula/formula_column.h"
#include "quenvar/model/formula/formula_functions.h"
#include "quenvar/model/formula/formula_parser.h"
#include "quenvar/model/numerics/least_squares.h"

namespace {

constexpr int kRows = 25000;
constexpr double kNoValue = 1e308;

std::vector<double> Readings(double phase) {
  std::vector<double> values(kRows);
  for (int row = 0; row < kRows; ++row) values[static_cast<std::size_t>(row)] = 20 + 5 * std::sin(row * 0.01 + phase);
  return values;
}

// Columns X (4) and Y (5) and the formula column "X"*2+"Y".
const TVarColumn& FormulaColumn() {
  static const TVarColumn* column = [] {
    NewVarColumn(4, false)->Values = Readings(0);
    NewVarColumn(5, false)->Values = Readings(1);
    TVarColumn* made = NewVarColumn(6, false);
    made->ColumnVarMode = CVM_FORMULA;
    NewFormulaColumnSource(0, false)->SetFormula(made->ID, L"_4_*2+_5_", true);
    return made;
  }();
  return *column;
}

// Every row computed anew: X announces that all its rows changed, then the column is read whole.
void BM_FormulaColumn(benchmark::State& state) {
  const TVarColumn& column = FormulaColumn();
  TVarColumn* x = FindVarColumn(4);
  std::vector<double> out(kRows);
  for (auto _ : state) {
    PublishChange(x, BC_CELLS_CHANGED, 0, kRows);
    column.GetValues(0, kRows, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FormulaColumn);

// The same rows through GetValue once they are computed, as a reader of single cells takes them.
void BM_FormulaColumnRowByRow(benchmark::State& state) {
  const TVarColumn& column = FormulaColumn();
  (void)column.GetCellCount();
  for (auto _ : state) {
    double sum = 0;
    for (int row = 0; row < kRows; ++row) sum += column.GetValue(row);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FormulaColumnRowByRow);

// The same arithmetic in plain code, a missing value in either input giving none.
void BM_PlainLoop(benchmark::State& state) {
  const std::vector<double> x = Readings(0), y = Readings(1);
  std::vector<double> out(kRows);
  for (auto _ : state) {
    for (std::size_t row = 0; row < x.size(); ++row) {
      out[row] = x[row] == kNoValue || y[row] == kNoValue ? kNoValue : x[row] * 2 + y[row];
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainLoop);

void BM_EvaluateFormulaRows(benchmark::State& state) {
  FormulaParser parser;
  AddFormulaFunctions(parser);
  double a = 0, b = 0;
  parser.DefineVar("_4_", &a);
  parser.DefineVar("_5_", &b);
  parser.SetExpr("_4_*2+SIN(_5_)/POWER(_4_+1, 2)");
  parser.Eval();
  for (auto _ : state) {
    double sum = 0;
    for (int row = 0; row < kRows; ++row) {
      a = row * 0.01;
      b = row * 0.02;
      sum += parser.Eval();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_EvaluateFormulaRows);

void BM_SlopeThroughNeighbours(benchmark::State& state) {
  std::vector<double> x(kRows), y(kRows);
  for (int i = 0; i < kRows; ++i) {
    x[i] = i * 0.05;
    y[i] = std::sin(x[i]);
  }
  auto xs = [&](int r) { return r < kRows ? x[r] : 1e308; };
  auto ys = [&](int r) { return r < kRows ? y[r] : 1e308; };
  for (auto _ : state) {
    double sum = 0;
    for (int row = 0; row < kRows; ++row) sum += SlopeThroughNeighbours(xs, ys, row);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SlopeThroughNeighbours);

}  // namespace

int main(int argc, char** argv) {
  return bench_support::RunWithRatios(argc, argv,
                                      {{"BM_FormulaColumn", "BM_PlainLoop"},
                                       {"BM_FormulaColumnRowByRow", "BM_PlainLoop"},
                                       {"BM_EvaluateFormulaRows", "BM_PlainLoop"}});
}
