// Writing and reading a column's worth of doubles in the file's number form.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "quenvar/model/text/text_conversion.h"

namespace {

// Each value is 0.01*i plus 1/(i+3), so i=0 gives 1/3 and i=10 gives 0.1+1/13, and the 25000
// values are rarely round numbers.
std::vector<double> Column() {
  std::vector<double> values;
  for (int i = 0; i < 25000; ++i) values.push_back(0.01 * i + 1.0 / (i + 3));
  return values;
}

void WriteColumn(benchmark::State& state) {
  const auto values = Column();
  for (auto _ : state) {
    // DoNotOptimize keeps each returned text alive, so the conversion cannot be dropped as unused.
    for (double v : values) benchmark::DoNotOptimize(DoubleToStr(v));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(WriteColumn);

void ReadColumn(benchmark::State& state) {
  std::vector<std::string> texts;
  // The texts are made before the timed loop, so only StrToDouble is measured.
  for (double v : Column()) texts.push_back(DoubleToStr(v));
  for (auto _ : state) {
    for (const auto& t : texts) benchmark::DoNotOptimize(StrToDouble(t));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(ReadColumn);

void FormatForDisplay(benchmark::State& state) {
  const auto values = Column();
  // One string is made outside the loop and handed to every FormatDouble call.
  std::wstring out;
  for (auto _ : state) {
    for (double v : values) FormatDouble(v, 3, out);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(FormatForDisplay);

}  // namespace

BENCHMARK_MAIN();
