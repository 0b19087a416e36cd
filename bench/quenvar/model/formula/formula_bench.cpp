// Formula evaluation as a formula column runs it: compiled once, then one run of the program per
// row with the column variables set; and the three-row least-squares slope behind DF.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "quenvar/model/formula/formula_functions.h"
#include "quenvar/model/formula/formula_parser.h"
#include "quenvar/model/numerics/least_squares.h"

namespace {

constexpr int kRows = 25000;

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
BENCHMARK_MAIN();
