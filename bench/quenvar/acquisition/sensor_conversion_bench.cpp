// Conversion cost per reading: a channel converts every reading of its input at the collector's
// full rate, so this is the budget the sensor table sets for the GUI thread.
#include <benchmark/benchmark.h>

#include "quenvar/acquisition/sensor_table.h"

namespace {

void BM_ConvertFullScaleThroughEveryRange(benchmark::State& state) {
  const SensorSet& table = GetSensorSet();
  int64_t readings = 0;
  for (auto _ : state) {
    double sum = 0;
    for (std::size_t id = 0; id < table.size(); ++id) {
      for (const SensorRange& r : table.at(id).Ranges) {
        for (int raw = 0; raw < 4096; raw += 16) sum += r.Convert(raw, r.Lower, r.Upper, 10);
        readings += 256;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(readings);
}
BENCHMARK(BM_ConvertFullScaleThroughEveryRange);

}  // namespace

BENCHMARK_MAIN();
