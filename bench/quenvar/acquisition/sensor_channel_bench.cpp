// Readings through a sensor channel: converted, smoothed, calibrated and placed on the time grid,
// with the rows pulled into the column as the engine's timer does. Items are readings; the budget
// is the most a collector can send, 65535 x 10 = 655,350 readings a second over all its inputs.
#include <benchmark/benchmark.h>

#include "quenvar/acquisition/sensor_channel.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/document.h"

namespace {

// One voltage sensor on input 1 of a collector that sends time-stamped packets, its channel bound
// to a column and started, at the document's sampling period.
struct Rig {
  explicit Rig(double deltaT) {
    doc.Document.CollectionOption.DeltaT = deltaT;
    set = NewVarSet(0, false);
    doc.Document.VarSets.push_back(set);
    column = NewVarColumn(0, false);
    column->ColumnVarMode = CVM_SENSOR;
    column->ColumnSensorHWID = 3;
    set->VarColumns.push_back(column);
    CCommand info = CCommand::Make(CID_GETDEVINFO);
    info.GetBuffer()[kInfoSensorIdsAt] = 3;
    info.GetBuffer()[kInfoKindAt] = kKindTrannet;
    collector.DispatchFrame(info.GetBuffer(), kCollectorFrameSize);
    COptionCommand ack;
    ack.GetBuffer()[kOptionFormatAt] = 1;
    for (std::size_t i = 0; i < kCollectorInputs; ++i) ack.GetBuffer()[kOptionRangesAt + i] = '0';
    collector.DispatchFrame(ack.GetBuffer(), kCollectorFrameSize);
    channel.Bind(0, &collector);
    channel.Gain = 1.01;
    channel.Start(0);
  }
  ~Rig() { channel.Detach(nullptr, false); }

  // Readings at `spacing` seconds from `time` on, pulled every `pull` readings; returns the time
  // after the last.
  double Run(benchmark::State& state, double spacing, int pull) {
    double time = 0;
    std::uint16_t raw = 0;
    for (auto _ : state) {
      for (int i = 0; i < pull; ++i) {
        channel.ConvertSample(raw, 0, time);
        raw = static_cast<std::uint16_t>((raw + 7) & 0xFFF);
        time += spacing;
      }
      const unsigned rows = static_cast<unsigned>(channel.GridValues.size());
      channel.WriteRows(true, {0, 0, rows}, static_cast<int>(column->Values.size()), static_cast<int>(rows));
      if (column->Values.size() > 25000) column->Values.clear();  // a collection's most
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * pull);
    return time;
  }

  CRuvaDocModel doc;
  TVarSet* set = nullptr;
  TVarColumn* column = nullptr;
  CCollector collector{nullptr, 0};
  SensorChannel channel{0};
};

// 10 rows a second with a window of 25: the collector samples at 250 Hz, every reading is smoothed
// and converted, one in 25 lands on a new row.
void BM_SmoothedReadingsAt10Hz(benchmark::State& state) {
  Rig rig(0.1);
  if (!rig.channel.Smoothing) state.SkipWithError("no smoothing window");
  rig.Run(state, 1.0 / 250, 250 / 10);
}
BENCHMARK(BM_SmoothedReadingsAt10Hz);

// 100,000 rows a second: no smoothing at that rate, every reading converted onto a row of its own,
// pulled in batches of 100 ms.
void BM_ReadingsOnTheirOwnRowsAt100kHz(benchmark::State& state) {
  Rig rig(1e-5);
  rig.Run(state, 1e-5, 10000);
}
BENCHMARK(BM_ReadingsOnTheirOwnRowsAt100kHz);

}  // namespace

BENCHMARK_MAIN();
