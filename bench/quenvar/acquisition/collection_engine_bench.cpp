// Whole collections through the engine: two simulated USB collectors on pseudo-terminals, two
// analog sensors each, recording by time into a real experiment, collection after collection
// (each stops at its 25000-row limit and the next starts at once) for a minute of simulated
// time. Measured on the GUI thread, which drains the ports, decodes, converts, places and pulls:
// rows recorded per second of its CPU time while recording, and its busy fraction (CPU time over
// wall time) while recording and over the whole minute.
// No pane draws. The argument is the rate per sensor: 200000 is the fastest the rate list
// offers (800,000 readings a second in all, sent untimed), 2000 the fastest sent with times.
// QUENVAR_BENCH_SECONDS shortens the minute.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/live_collection.h"
#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "platform/devices/serial_ports.h"
#include "quenvar/acquisition/collection_doc.h"
#include "quenvar/acquisition/sensor_data_source.h"
#include "quenvar/model/data/var_set.h"
#include "tools/collector_sim/simulated_collector.h"
#include "tools/collector_sim/simulated_usb_ports.h"

namespace {

using bench_support::RunUntil;
using bench_support::ThreadCpuSeconds;
using bench_support::WallSeconds;

class NoNotices : public platform::DeviceChangeNotifier {
 public:
  bool Start(platform::Handle) override { return true; }
  void Stop() override {}
};

void BM_CollectWithTwoCollectors(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0));
  const char* limit = std::getenv("QUENVAR_BENCH_SECONDS");
  const double seconds = limit ? std::atof(limit) : 60.0;

  platform::LoadStringTables(":/quenvar/strings");
  platform::WriteProfileInt(L"Collector", L"connect_wifi", 0);
  SimCollectorConfig config;
  config.sensorIds = {3, 2, 0, 0};
  config.packetPeriodMs = 4;  // room for 1600 words a packet at 200 kHz on two inputs
  PtyCollector first(config), second(config);
  if (!first.Start() || !second.Start()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  platform::SetSerialPortEnumerator(
      std::make_unique<SimulatedUsbPorts>(std::vector<std::string>{first.SlavePath(), second.SlavePath()}));

  CCollectionDoc doc;
  doc.Document.NewDocument();
  platform::MessageWindow frame;
  CSensorDataSource engine;
  engine.Create(&frame, std::make_unique<NoNotices>());
  auto sensorColumns = [&] {
    int bound = 0;
    for (const TVarColumn* c : doc.DefaultVarSet()->VarColumns)
      bound += c->ColumnVarMode == CVM_SENSOR && c->ColumnSensorChannelNumber >= 0;
    return bound;
  };
  if (!RunUntil([&] { return sensorColumns() == 4; }, 10)) {
    state.SkipWithError("the collectors were not detected");
    return;
  }
  TCollectionOption options = doc.GetCollectionOption();
  options.RecordMode = RM_TIME;
  options.DeltaT = 1 / rate;
  options.MaxDuration = -1;  // the row limit, 25000
  options.Smoothing = false;
  doc.SetCollectionOption(options);
  TVarColumn* time = FindVarColumn(kTimeColumnId);

  // Recording runs from the start (every collector has sent) to the stop at the row limit; the
  // gaps between collections (options sent and acknowledged) count only in the overall figure.
  double rows = 0, cpu = 0, wall = 0, recordingCpu = 0, recordingWall = 0;
  int collections = 0;
  for (auto _ : state) {
    const double cpu0 = ThreadCpuSeconds(), wall0 = WallSeconds();
    while (WallSeconds() - wall0 < seconds) {
      if (!doc.StartCollection().empty() ||
          !RunUntil([&] { return engine.Started() || doc.CollectState == CollectState::Idle; }, 10))
        break;
      const double recordingCpu0 = ThreadCpuSeconds(), recordingWall0 = WallSeconds();
      if (!RunUntil([&] { return doc.CollectState == CollectState::Idle; }, seconds + 30)) break;
      recordingCpu += ThreadCpuSeconds() - recordingCpu0;
      recordingWall += WallSeconds() - recordingWall0;
      rows += time->GetCellCount();
      ++collections;
    }
    cpu += ThreadCpuSeconds() - cpu0;
    wall += WallSeconds() - wall0;
  }
  state.counters["collections"] = collections;
  state.counters["rows"] = rows;
  state.counters["rows_per_gui_cpu_s"] = recordingCpu > 0 ? rows / recordingCpu : 0;
  state.counters["busy_recording"] = recordingWall > 0 ? recordingCpu / recordingWall : 0;
  state.counters["busy_overall"] = wall > 0 ? cpu / wall : 0;
  state.counters["readings_per_s"] = recordingWall > 0 ? rows * 4 / recordingWall : 0;
  engine.Destroy();
  platform::SetSerialPortEnumerator(nullptr);
}
BENCHMARK(BM_CollectWithTwoCollectors)->Arg(200000)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  // The engine reads and writes settings: keep them away from the user's.
  QTemporaryDir root;
  qputenv("XDG_CONFIG_HOME", root.path().toLocal8Bit() + "/config");
  qputenv("XDG_DATA_HOME", root.path().toLocal8Bit() + "/data");
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
