// How fast a full column (25000 rows, the collection's row limit) takes rows, inserts and deletes
// a row near its top, sorts its data set and sums itself up.
#include <benchmark/benchmark.h>

#include <random>

#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/object/object_registry.h"

namespace {

constexpr int kRows = 25000;

std::vector<double> RandomRows(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(-100, 100);
  std::vector<double> rows(static_cast<std::size_t>(n));
  for (double& v : rows) v = value(random);
  for (std::size_t i = 0; i < rows.size(); i += 97) rows[i] = kNoValue;  // some gaps
  return rows;
}

// The collection engine appends every sample with a message.
void BM_AppendRowsWithMessages(benchmark::State& state) {
  for (auto _ : state) {
    TVarColumn* column = NewVarColumn(0, false);
    for (int row = 0; row < kRows; ++row) column->SetValue(true, row * 0.05, row);
    benchmark::DoNotOptimize(column->Values.data());
    DestroyObject(column);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_AppendRowsWithMessages)->Unit(benchmark::kMillisecond);

void BM_InsertAndDeleteNearTheTop(benchmark::State& state) {
  TVarColumn* column = NewVarColumn(0, false);
  column->Values = RandomRows(kRows, 1);
  column->Texts.resize(10);
  for (auto _ : state) {
    column->InsertCells(3, 1);
    column->DeleteCells(3, 1);
  }
  DestroyObject(column);
}
BENCHMARK(BM_InsertAndDeleteNearTheTop)->Unit(benchmark::kMicrosecond);

// Sorting a data set of five full columns by one of them.
void BM_SortDataSet(benchmark::State& state) {
  TVarSet* set = NewVarSet(0, false);
  for (unsigned i = 0; i < 5; ++i) {
    TVarColumn* column = NewVarColumn(0, false);
    set->VarColumns.push_back(column);
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (unsigned i = 0; i < 5; ++i) set->VarColumns[i]->Values = RandomRows(kRows, i + 7);
    state.ResumeTiming();
    set->VarColumns[0]->SortVarSet(set, state.range(0) != 0);
  }
  DestroyObject(set);
}
BENCHMARK(BM_SortDataSet)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_Statistics(benchmark::State& state) {
  TVarColumn* column = NewVarColumn(0, false);
  column->Values = RandomRows(kRows, 3);
  for (auto _ : state) {
    ColumnStatistics stats;
    int last = kRows;
    benchmark::DoNotOptimize(column->GetStatistics(stats, 0, last));
    benchmark::DoNotOptimize(stats.Mean);
  }
  DestroyObject(column);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Statistics)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
