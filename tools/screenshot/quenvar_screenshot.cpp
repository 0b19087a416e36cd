// quenvar_screenshot: Quenvar's whole window as a teacher sees it during a collection, saved as a
// PNG. It runs the program itself on the display it is given (an X server: Xvfb for the pictures
// in docs/screenshots/), with a simulated collector on a pseudo-terminal listed as a USB
// collector: a voltage sensor following a slow sine and a temperature sensor at room
// temperature, recording by time, and grabs the window from the screen once the page has drawn
// a few seconds of it.
//
//   Xvfb :87 -screen 0 1600x900x24 &
//   DISPLAY=:87 build/quenvar/quenvar_screenshot --language vi --out window_vi.png
//
// Options: --language en|vi|zh (Chinese is shown although Quenvar offers it in no menu of its
// own, so its texts can be looked at), --tablet (the tablet layout), --size WIDTHxHEIGHT
// (1366x768), --seconds N (how long it records before the grab, 6), --special ID (instead, the
// collector carries the special sensor ID, 46, 47, 50, 78 or 79, and the grab shows its
// experiment after the seconds), --mark FROM,TO (with 46: a left drag across the chart from FROM
// to TO mm just before the grab, as a student marks a stripe). Its settings live in a temporary
// folder; nothing of the user's is read or written, and the network collector stays off.
#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "platform/devices/serial_ports.h"
#include "platform/ui/application.h"
#include "platform/ui/display.h"
#include "quenvar/acquisition/sensor_data_source.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/experiments/ui/fixed_view.h"
#include "quenvar/experiments/ui/light_dlg.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/shell/main_frame.h"
#include "quenvar/shell/ruva_app.h"
#include "quenvar/shell/ruva_doc.h"
#include "tools/collector_sim/simulated_collector.h"
#include "tools/collector_sim/simulated_usb_ports.h"

namespace {

struct Options {
  std::string language = "en";
  bool tablet = false;
  int width = 1366, height = 768;
  double seconds = 6;
  int special = 0;                  // a special sensor's id
  double markFrom = 0, markTo = 0;  // mm on the light sensor; equal: no marking
  std::string out = "quenvar.png";
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--language" && more) {
      o.language = argv[++i];
    } else if (a == "--tablet") {
      o.tablet = true;
    } else if (a == "--size" && more) {
      if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2) return false;
    } else if (a == "--seconds" && more) {
      o.seconds = std::atof(argv[++i]);
    } else if (a == "--special" && more) {
      o.special = std::atoi(argv[++i]);
    } else if (a == "--mark" && more) {
      if (std::sscanf(argv[++i], "%lf,%lf", &o.markFrom, &o.markTo) != 2) return false;
    } else if (a == "--out" && more) {
      o.out = argv[++i];
    } else {
      return false;
    }
  }
  return o.language == "en" || o.language == "vi" || o.language == "zh";
}

// Quenvar in the language asked for; Chinese is the one it would not choose itself.
class App : public CRuvaApp {
 public:
  explicit App(platform::Language language) : language_(language) {}
  void SelectUiLanguage() override { platform::SetLanguage(language_); }

 private:
  platform::Language language_;
};

class Instance : public platform::ProgramInstance {
 public:
  explicit Instance(platform::Language language) : app(language) {}
  ~Instance() override { app.ExitInstance(); }
  QWidget* MainWidget() const override { return app.GetMainFrame() ? app.GetMainFrame()->Widget() : nullptr; }
  App app;
};

void RunFor(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

template <class Done>
bool RunUntil(Done done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// The raw reading, with this variant byte, that a sensor's first range turns into `value`.
int RawFor(int sensorId, unsigned char variant, double value) {
  const SensorRange& r = *FindSensorType(sensorId)->FindRange(0);
  const auto off = [&](int raw) { return std::fabs(r.Convert(raw, r.Lower, r.Upper, variant) - value); };
  int best = 0;
  for (int raw = 1; raw < 4096; ++raw)
    if (off(raw) < off(best)) best = raw;
  return best;
}

// A left drag across the light experiment's chart from x `from` to `to`, as a person makes it.
void MarkStripe(CMainFrame* frame, double from, double to) {
  auto* light = dynamic_cast<CLightDistributionXDlg*>(frame->GetHost()->GetDialog());
  if (!light || !light->Chart()) return;
  QWidget* chart = light->Chart();
  int x0, y0, x1, y1;
  const platform::ChartLayer& layer = *light->Chart()->Layer(1);
  if (!layer.DataToPixel(from, 230, &x0, &y0) || !layer.DataToPixel(to, 30, &x1, &y1)) return;
  const auto send = [chart](QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
    const QPointF local(x, y);
    QMouseEvent event(type, local, chart->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &event);
  };
  send(QEvent::MouseButtonPress, x0, y0, Qt::LeftButton);
  send(QEvent::MouseMove, (x0 + x1) / 2, (y0 + y1) / 2, Qt::LeftButton);
  send(QEvent::MouseMove, x1, y1, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, x1, y1, Qt::NoButton);
  RunFor(0.3);
}

// The window as the screen shows it, saved; then the program ends.
int Grab(CMainFrame* frame, const Options& options, std::unique_ptr<platform::ProgramInstance> instance) {
  QWidget* window = frame->MainWindow();
  QScreen* screen = window->screen();
  const QPixmap shot = screen ? screen->grabWindow(window->winId()) : window->grab();
  const bool saved = shot.save(QString::fromStdString(options.out), "PNG");
  if (theApp->GetDocument()->CollectState == CollectState::Collecting) theApp->GetDocument()->StopCollection();
  platform::FinishProgram(std::move(instance), {});
  platform::SetSerialPortEnumerator(nullptr);
  if (!saved) {
    std::fprintf(stderr, "quenvar_screenshot: %s could not be written\n", options.out.c_str());
    return 1;
  }
  std::printf("%s\n", options.out.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fprintf(
        stderr,
        "usage: quenvar_screenshot [--language en|vi|zh] [--tablet] [--size WxH] [--seconds N] [--special ID]\n"
        "                          [--mark FROM,TO] [--out file.png]\n");
    return 2;
  }
  QTemporaryDir root;
  qputenv("XDG_CONFIG_HOME", root.path().toLocal8Bit() + "/config");
  qputenv("XDG_DATA_HOME", root.path().toLocal8Bit() + "/data");
  qputenv("HOME", root.path().toLocal8Bit());
  QApplication application(argc, argv);

  const platform::Language language = options.language == "vi"   ? platform::Language::Vietnamese
                                      : options.language == "zh" ? platform::Language::Chinese
                                                                 : platform::Language::English;
  platform::SetProgramName("Quenvar");
  platform::WriteProfileInt(L"Collector", L"connect_wifi", 0);
  platform::WriteProfileInt(L"UI", L"ConnectDlgAutoShow", 0);
  platform::SetTabletLayout(options.tablet);

  SimCollectorConfig config;
  config.sensorIds = {3, 5, 0, 0};
  config.variants = {0, 10, 0, 0};
  if (options.special != 0) {
    config.sensorIds = {options.special, 0, 0, 0};
    config.variants = {};
    config.special.countsPerMinute = 70;  // bars that reach into each band
  }
  PtyCollector collector(config);
  if (!collector.Start()) {
    std::fprintf(stderr, "quenvar_screenshot: no pseudo-terminal for the simulated collector\n");
    return 1;
  }
  platform::SetSerialPortEnumerator(
      std::make_unique<SimulatedUsbPorts>(std::vector<std::string>{collector.SlavePath()}));

  const platform::ProgramInfo info{"Quenvar", "quenvar", nullptr, [language](const std::vector<std::string>&) {
                                     auto instance = std::make_unique<Instance>(language);
                                     if (!instance->app.InitInstance({})) instance.reset();
                                     return std::unique_ptr<platform::ProgramInstance>(std::move(instance));
                                   }};
  std::unique_ptr<platform::ProgramInstance> instance = platform::StartProgram(info);
  if (!instance) return 1;
  CMainFrame* frame = theApp->GetMainFrame();
  CRuvaDoc* doc = theApp->GetDocument();
  frame->MainWindow()->resize(options.width, options.height);

  if (options.special != 0 && !RunUntil([&] { return frame->GetHost() && frame->GetHost()->GetDialog(); }, 15)) {
    std::fprintf(stderr, "quenvar_screenshot: the special experiment %d did not open\n", options.special);
    return 1;
  }
  const bool detected =
      options.special != 0 || RunUntil(
                                  [&] {
                                    int bound = 0;
                                    for (const TVarColumn* c : doc->DefaultVarSet()->VarColumns)
                                      bound += c->ColumnVarMode == CVM_SENSOR && c->ColumnSensorChannelNumber >= 0;
                                    return bound == 2;
                                  },
                                  15);
  if (!detected) {
    std::fprintf(stderr, "quenvar_screenshot: the simulated collector was not detected\n");
    return 1;
  }
  if (options.special != 0) {
    RunFor(options.seconds);
    if (options.markFrom != options.markTo) MarkStripe(frame, options.markFrom, options.markTo);
    return Grab(frame, options, std::move(instance));
  }
  const int roomTemperature = RawFor(5, config.variants[1], 23.4);
  // A slow sine on the voltage, three seconds a period, set as the collector would read it.
  QTimer signal;
  const auto start = std::chrono::steady_clock::now();
  QObject::connect(&signal, &QTimer::timeout, [&] {
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int raw = 2048 + static_cast<int>(1200 * std::sin(2 * M_PI * t / 3));
    collector.With([&](CollectorCore& c) {
      c.SetSignal(0, raw);
      c.SetSignal(1, roomTemperature);
      return 0;
    });
  });
  signal.start(20);
  TCollectionOption o = doc->GetCollectionOption();
  o.RecordMode = RM_TIME;
  o.DeltaT = 0.05;
  o.MaxDuration = 30;
  doc->SetCollectionOption(o);
  RunFor(0.5);
  frame->Execute(ID_START_COLLECTION);
  RunFor(options.seconds);
  return Grab(frame, options, std::move(instance));
}
