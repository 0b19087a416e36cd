// Quenvar as a teacher runs it, offscreen: the whole program with its main window and the default
// page (graph, table, meter) on show while simulated collectors on pseudo-terminals feed
// collections by time, one after the other, each to its row limit (or to the end of the run).
//
// Measured, over the time that rows are being recorded:
// - busy: the GUI thread's CPU time over the wall time (it drains the ports, decodes, converts,
//   pulls, and draws the page);
// - delay: for every point of the graph, from the arrival of its readings (the moment every
//   channel has received and placed its row: the program holds it) to the paint that first
//   shows it; mean, 95th percentile and worst, in milliseconds. The arrival is sampled each time
//   the event loop goes idle, so a delay is at most that much short.
// - late: the same from the reading's own time on the host clock (its collector's clock offset
//   places it), which adds the transport: the collector's packets and the serial port's reads.
// The arguments are the sensors (two collectors of four analog sensors for 8) and the rate per
// sensor. 1 x 200000 is the highest aggregate rate the options offer (a single analog sensor);
// with three or more analog sensors the options stop at 2500 per sensor.
//
// BM_Recording25000Rows: the heap while 8 sensors record 25000 rows at 2500 a second: its peak,
// and its growth over the collection against the bytes of the values recorded (the 8 sensor
// columns and the time column, 8 bytes a value).
// BM_IdleWithCollectors: the busy fraction while the collectors stream their idle readings to the
// meter and nothing records.
//
// QUENVAR_BENCH_SECONDS sets how long each run records (default 20).
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/heap_count.h"
#include "bench/support/live_collection.h"
#include "platform/controls/chart_control.h"
#include "platform/core/dialog_hook.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/timers.h"
#include "platform/devices/serial_ports.h"
#include "platform/ui/application.h"
#include "quenvar/acquisition/sampling_capability.h"
#include "quenvar/acquisition/sensor_data_source.h"
#include "quenvar/app/quenvar_program.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/panes/graph_pane_window.h"
#include "quenvar/panes/page_window.h"
#include "quenvar/shell/main_frame.h"
#include "quenvar/shell/ruva_app.h"
#include "quenvar/shell/ruva_doc.h"
#include "quenvar/shell/ruva_view.h"
#include "tools/collector_sim/simulated_collector.h"
#include "tools/collector_sim/simulated_usb_ports.h"

namespace {

using bench_support::RunUntil;
using bench_support::ThreadCpuSeconds;
using bench_support::WallSeconds;

double RunSeconds() {
  const char* seconds = std::getenv("QUENVAR_BENCH_SECONDS");
  return seconds ? std::atof(seconds) : 20.0;
}

double NowSeconds() {
  return static_cast<double>(platform::ClockMs()) / 1000;
}

// Follows a collection on the platform's clock: the rows every bound channel holds (received and
// placed), sampled whenever the event loop goes idle, and the points on the graph at every paint
// of its chart.
class Follow : public QObject {
 public:
  struct Sample {
    double time;
    int rows;
  };
  std::vector<Sample> arrived, painted;
  platform::ChartControl* chart = nullptr;

  explicit Follow(platform::ChartControl* c) : chart(c) {
    chart->installEventFilter(this);
    idle_ =
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [this] { Arrived(); });
  }
  ~Follow() override {
    disconnect(idle_);
    chart->removeEventFilter(this);
  }
  void Clear() {
    arrived.clear();
    painted.clear();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == chart && event->type() == QEvent::Paint) {
      Arrived();
      painted.push_back({NowSeconds(), chart->Layer(1)->NumPoints(1)});
    }
    return false;
  }
  // The time of the first sample that counts more than `row` rows, or -1.
  static double FirstAbove(const std::vector<Sample>& samples, int row) {
    for (const Sample& s : samples)
      if (s.rows > row) return s.time;
    return -1;
  }

 private:
  void Arrived() {
    CSensorDataSource& engine = CSensorDataSource::GetInstance();
    if (!engine.Started()) return;
    std::uint64_t rows = UINT64_MAX;
    for (int i = 0; i < kEngineChannels; ++i) {
      const SensorChannel* channel = engine.GetChannel(i);
      if (channel && channel->Column) rows = std::min<std::uint64_t>(rows, channel->Base + channel->GridValues.size());
    }
    if (rows != UINT64_MAX && (arrived.empty() || static_cast<int>(rows) > arrived.back().rows))
      arrived.push_back({NowSeconds(), static_cast<int>(rows)});
  }
  QMetaObject::Connection idle_;
};

// The program started with `sensors` analog sensors on simulated collectors, their columns made.
class RunningProgram {
 public:
  RunningProgram(int sensors, int packetPeriodMs) {
    platform::WriteProfileInt(L"Collector", L"connect_wifi", 0);
    platform::WriteProfileInt(L"UI", L"ConnectDlgAutoShow", 0);
    platform::WriteProfileString(L"UI", L"Language", L"EN");
    const std::vector<std::array<int, 4>> layout = sensors == 1
                                                       ? std::vector<std::array<int, 4>>{{3, 0, 0, 0}}
                                                       : std::vector<std::array<int, 4>>{{1, 2, 3, 4}, {6, 7, 8, 9}};
    std::vector<std::string> devices;
    for (const auto& ids : layout) {
      SimCollectorConfig config;
      config.sensorIds = ids;
      config.packetPeriodMs = packetPeriodMs;
      collectors_.push_back(std::make_unique<PtyCollector>(config));
      if (!collectors_.back()->Start()) return;
      devices.push_back(collectors_.back()->SlavePath());
    }
    platform::SetSerialPortEnumerator(std::make_unique<SimulatedUsbPorts>(devices));
    instance_ = platform::StartProgram(QuenvarProgram());
    if (!instance_) return;
    doc_ = theApp->GetDocument();
    auto bound = [&] {
      int n = 0;
      for (const TVarColumn* c : doc_->DefaultVarSet()->VarColumns)
        n += c->ColumnVarMode == CVM_SENSOR && c->ColumnSensorChannelNumber >= 0;
      return n;
    };
    ready_ = RunUntil([&] { return bound() == sensors; }, 15);
    // A school laptop's screen, once the frame has been placed on the offscreen one (800 x 600,
    // smaller than the window's least size), which a first paint fits the frame into.
    QWidget* window = theApp->GetMainFrame()->MainWindow();
    window->setMinimumSize(0, 0);
    window->resize(1366, 740);
    ready_ = ready_ && RunUntil([&] { return window->width() == 1366; }, 5);
  }
  ~RunningProgram() {
    if (instance_) platform::FinishProgram(std::move(instance_), {});
    collectors_.clear();
    platform::SetSerialPortEnumerator(nullptr);
  }
  bool Ready() const { return ready_; }
  CRuvaDoc& Doc() { return *doc_; }
  CGraphPane* Graph() const {
    return dynamic_cast<CGraphPane*>(theApp->GetMainFrame()->GetView()->GetCurrentPageWindow()->GetActiveGraphPane());
  }
  // Records by time at `rate` up to the row limit; false when the options refuse it.
  bool RecordAt(double rate) {
    TCollectionOption options = doc_->GetCollectionOption();
    options.RecordMode = RM_TIME;
    options.DeltaT = 1 / rate;
    options.MaxDuration = -1;
    return doc_->SetCollectionOption(options);
  }
  double HighestRate() {
    SamplingCapability cap;
    GetSamplingCapability(cap, false, doc_->DefaultVarSet());
    return cap.HighestRate;
  }

 private:
  std::vector<std::unique_ptr<PtyCollector>> collectors_;
  std::unique_ptr<platform::ProgramInstance> instance_;
  CRuvaDoc* doc_ = nullptr;
  bool ready_ = false;
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

void BM_LivePage(benchmark::State& state) {
  const int sensors = static_cast<int>(state.range(0));
  const double rate = static_cast<double>(state.range(1));
  // Packets small enough for the fastest rate, as often as the collector sends them at most.
  RunningProgram program(sensors, rate > 10000 ? 4 : 20);
  if (!program.Ready()) {
    state.SkipWithError("the collectors were not detected");
    return;
  }
  if (rate > program.HighestRate() || !program.RecordAt(rate)) {
    state.SkipWithError("the options refuse this rate");
    return;
  }
  CRuvaDoc& doc = program.Doc();
  CSensorDataSource& engine = CSensorDataSource::GetInstance();
  Follow follow(program.Graph()->Chart());

  const double seconds = RunSeconds();
  double recordingCpu = 0, recordingWall = 0, rows = 0;
  int collections = 0;
  std::vector<double> delays, late;
  for (auto _ : state) {
    const double wall0 = WallSeconds();
    while (WallSeconds() - wall0 < seconds) {
      if (!doc.StartCollection().empty() ||
          !RunUntil([&] { return engine.Started() || doc.CollectState == CollectState::Idle; }, 10))
        break;
      const double start = engine.StartTime();
      follow.Clear();
      const double cpu0 = ThreadCpuSeconds(), recordingWall0 = WallSeconds();
      RunUntil([&] { return doc.CollectState == CollectState::Idle; }, seconds - (recordingWall0 - wall0));
      if (doc.CollectState == CollectState::Collecting) doc.StopCollection();
      recordingCpu += ThreadCpuSeconds() - cpu0;
      recordingWall += WallSeconds() - recordingWall0;
      RunUntil([] { return false; }, 0.2);  // the last pull's paint
      const platform::ChartLayer* layer = follow.chart->Layer(1);
      const int points = layer->NumPoints(1);
      for (int k = 0; k < points; ++k) {
        const double x = layer->X(1, k + 1), drawn = Follow::FirstAbove(follow.painted, k);
        if (x >= 1e307 || drawn < 0) continue;
        late.push_back((drawn - (start + x)) * 1000);
        const double arrived = Follow::FirstAbove(follow.arrived, k);
        // The rows a stop pulls are no longer counted by the channels: the pull is their arrival.
        delays.push_back(arrived < 0 || arrived > drawn ? 0 : (drawn - arrived) * 1000);
      }
      rows += points;
      if (std::getenv("QUENVAR_BENCH_TRACE")) {
        for (const Follow::Sample& paint : follow.painted)
          std::printf("paint %.3f points %d\n", paint.time - start, paint.rows);
        std::printf("paints: %d whole, %d appended\n", follow.chart->FullPaints(), follow.chart->AppendPaints());
      }
      ++collections;
    }
  }
  auto mean = [](const std::vector<double>& v) {
    double sum = 0;
    for (double d : v) sum += d;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
  };
  state.counters["collections"] = collections;
  state.counters["rows_per_s"] = recordingWall > 0 ? rows / recordingWall : 0;
  state.counters["readings_per_s"] = recordingWall > 0 ? rows * sensors / recordingWall : 0;
  state.counters["busy"] = recordingWall > 0 ? recordingCpu / recordingWall : 0;
  state.counters["delay_mean_ms"] = mean(delays);
  state.counters["delay_p95_ms"] = Percentile(delays, 0.95);
  state.counters["delay_max_ms"] = Percentile(delays, 1.0);
  state.counters["late_mean_ms"] = mean(late);
  state.counters["late_max_ms"] = Percentile(late, 1.0);
}
BENCHMARK(BM_LivePage)->Args({1, 200000})->Args({8, 2500})->Args({8, 100})->Iterations(1)->Unit(benchmark::kSecond);

void BM_Recording25000Rows(benchmark::State& state) {
  RunningProgram program(8, 20);
  if (!program.Ready() || !program.RecordAt(2500)) {
    state.SkipWithError("no collection at 2500 per second on 8 sensors");
    return;
  }
  CRuvaDoc& doc = program.Doc();
  // A short collection first, so the pictures and caches every page keeps whatever the rows are
  // already in the figure it starts from; its rows go when the next collection starts.
  TCollectionOption options = doc.GetCollectionOption();
  const double duration = options.MaxDuration;
  options.MaxDuration = 1;
  doc.SetCollectionOption(options);
  if (!doc.StartCollection().empty() || !RunUntil([&] { return doc.CollectState == CollectState::Idle; }, 30)) {
    state.SkipWithError("the first collection did not run");
    return;
  }
  RunUntil([] { return false; }, 0.5);
  options.MaxDuration = duration;
  doc.SetCollectionOption(options);
  std::int64_t before = 0, peak = 0, after = 0;
  int rows = 0;
  for (auto _ : state) {
    before = bench_support::HeapInUse();
    bench_support::ResetHeapPeak();
    if (!doc.StartCollection().empty()) break;
    RunUntil([&] { return doc.CollectState == CollectState::Idle; }, 60);
    RunUntil([] { return false; }, 0.5);
    peak = bench_support::HeapPeak();
    after = bench_support::HeapInUse();
    rows = FindVarColumn(kTimeColumnId)->GetCellCount();
  }
  const double values = static_cast<double>(rows) * 9 * sizeof(double);
  state.counters["rows"] = rows;
  state.counters["values_MB"] = values / 1e6;
  state.counters["heap_peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["peak_growth_MB"] = static_cast<double>(peak - before) / 1e6;
  state.counters["kept_growth_MB"] = static_cast<double>(after - before) / 1e6;
  state.counters["peak_over_values"] = values > 0 ? static_cast<double>(peak - before) / values : 0;
}
BENCHMARK(BM_Recording25000Rows)->Iterations(1)->Unit(benchmark::kSecond);

void BM_IdleWithCollectors(benchmark::State& state) {
  RunningProgram program(8, 20);
  if (!program.Ready()) {
    state.SkipWithError("the collectors were not detected");
    return;
  }
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpu0 = ThreadCpuSeconds(), wall0 = WallSeconds();
    RunUntil([] { return false; }, RunSeconds() / 2);
    cpu += ThreadCpuSeconds() - cpu0;
    wall += WallSeconds() - wall0;
  }
  state.counters["busy"] = wall > 0 ? cpu / wall : 0;
}
BENCHMARK(BM_IdleWithCollectors)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  // The program reads and writes settings: keep them away from the user's.
  QTemporaryDir root;
  qputenv("XDG_CONFIG_HOME", root.path().toLocal8Bit() + "/config");
  qputenv("XDG_DATA_HOME", root.path().toLocal8Bit() + "/data");
  qputenv("HOME", root.path().toLocal8Bit());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Its chart templates and report templates, as a build finds them beside the program.
  platform::SetProgramFolder(QUENVAR_SOURCE_DIR);
  // Nothing modal waits for a person.
  platform::dialoghook::Enable(true);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
