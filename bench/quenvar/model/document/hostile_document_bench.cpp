// Hostile documents in Release: a file of 3000 chained formula columns loaded beside the same
// columns stored as plain data (the run ends with the ratio), the chain's last column computed
// anew after its first column announced a change of all its rows, and 100000 columns cleared
// away.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/ratio_main.h"
#include "quenvar/model/data/column_palette.h"
#include "tests/quenvar/model/document/chain_document.h"

namespace {

constexpr int kChain = 3000;
constexpr int kRows = 100;

CRuvaDocModel& App() {
  static auto* app = new CRuvaDocModel();
  return *app;
}

std::string ChainFile(bool formulas) {
  return model_test::ChainDocumentFile(App().Document, kChain, kRows, formulas);
}

void Load(benchmark::State& state, const std::string& bytes) {
  TDocument& doc = App().Document;
  for (auto _ : state) {
    if (!doc.LoadExperimentBytes(bytes)) state.SkipWithError("load failed");
    state.PauseTiming();
    doc.Clear();
    state.ResumeTiming();
  }
}

void BM_LoadFormulaChain(benchmark::State& state) {
  static const std::string bytes = ChainFile(true);
  Load(state, bytes);
}
BENCHMARK(BM_LoadFormulaChain)->Unit(benchmark::kMillisecond);

void BM_LoadStoredChain(benchmark::State& state) {
  static const std::string bytes = ChainFile(false);
  Load(state, bytes);
}
BENCHMARK(BM_LoadStoredChain)->Unit(benchmark::kMillisecond);

void BM_ComputeChainEnd(benchmark::State& state) {
  static const std::string bytes = ChainFile(true);
  TDocument& doc = App().Document;
  if (!doc.LoadExperimentBytes(bytes)) state.SkipWithError("load failed");
  TVarColumn* first = doc.FirstVarSet()->VarColumns.front();
  const TVarColumn* last = doc.FirstVarSet()->VarColumns.back();
  for (auto _ : state) {
    PublishChange(first, BC_CELLS_CHANGED, 0, kRows);
    benchmark::DoNotOptimize(last->GetValues());
  }
  state.SetItemsProcessed(state.iterations() * kChain * kRows);
}
BENCHMARK(BM_ComputeChainEnd)->Unit(benchmark::kMillisecond);

void BM_ClearManyColumns(benchmark::State& state) {
  TDocument& doc = App().Document;
  for (auto _ : state) {
    state.PauseTiming();
    ResetColumnPools();
    doc.NewDocument();
    TVarSet* set = doc.FirstVarSet();
    for (int i = 0; i < 100000; ++i) set->VarColumns.push_back(NewVarColumn(0, false));
    state.ResumeTiming();
    doc.Clear();
  }
}
BENCHMARK(BM_ClearManyColumns)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_support::RunWithRatios(argc, argv, {{"BM_LoadFormulaChain", "BM_LoadStoredChain"}});
}
