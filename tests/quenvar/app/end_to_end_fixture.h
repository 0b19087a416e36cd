#pragma once
// What the end-to-end tests share: the whole program started offscreen with its real main frame
// and collection engine, simulated collectors plugged in and out through the device-change road
// (the pseudo-terminal registered as a port, the enumeration listing it as a USB collector,
// WM_DEVICECHANGE posted to the discovery), the network collector on loopback, and the panes of
// the page on show.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QComboBox>

#include <gtest/gtest.h>

#include "platform/core/dialog_hook.h"
#include "platform/core/profile.h"
#include "platform/core/window.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_window.h"
#include "quenvar/acquisition/sampling_capability.h"
#include "quenvar/acquisition/sensor_data_source.h"
#include "quenvar/acquisition/tcp_link.h"
#include "quenvar/acquisition/ui/collect_option_dlg.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/panes/dial_pane_window.h"
#include "quenvar/panes/graph_pane_window.h"
#include "quenvar/panes/page_window.h"
#include "quenvar/panes/table_pane_window.h"
#include "quenvar/shell/ruva_option_dlg.h"
#include "quenvar/shell/var_option_dlg.h"
#include "quenvar/shell/var_tree_option_dlg.h"
#include "tests/quenvar/acquisition/collector_fixture.h"
#include "tests/quenvar/acquisition/engine_fixture.h"
#include "tests/quenvar/shell/shell_fixture.h"
#include "tests/support/test_support.h"

namespace end_to_end {

// Discovery starts 500 ms after the main window, then each collector identifies itself.
constexpr int kReadyMs = 10000;

inline SimCollectorConfig Sensors(std::array<int, 4> ids) {
  SimCollectorConfig config;
  config.sensorIds = ids;
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == 5) config.variants[i] = 10;  // the temperature sensor's thermistor
  return config;
}

// The two roads to a collector: a USB cable (a pseudo-terminal) and the Wi-Fi module (loopback TCP).
enum class Transport { Pty, Tcp };
inline void PrintTo(Transport t, std::ostream* out) {
  *out << (t == Transport::Pty ? "pseudo-terminal" : "loopback TCP");
}
inline std::string TransportName(const ::testing::TestParamInfo<Transport>& info) {
  return info.param == Transport::Pty ? "PseudoTerminal" : "LoopbackTcp";
}

class EndToEndTest : public shell_testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    platform::WriteProfileInt(L"Collector", L"connect_usb", 1);
    platform::WriteProfileInt(L"Collector", L"connect_wifi", 0);
    platform::WriteProfileInt(L"Collector", L"ipaddr", static_cast<int>(htonl(INADDR_LOOPBACK)));
    // The engine outlives each program a test starts: it starts as these settings say, not as
    // the test before left it.
    Engine().SetNetworkTarget(1, 0, htonl(INADDR_LOOPBACK), kDefaultLinkPort);
    folder = testing_support::MakeTempFolder("e2e");
  }

  // Starts the program with these command-line arguments.
  void StartWith(const std::vector<std::string>& arguments) {
    instance = platform::StartProgram(QuenvarProgram(), arguments);
    ASSERT_NE(instance, nullptr);
    frame = theApp->GetMainFrame();
    doc = theApp->GetDocument();
    view = frame->GetView();
  }
  // Ends the program as its window's close does, then its exit work.
  void Finish() {
    platform::FinishProgram(std::move(instance), {});
    frame = nullptr;
    doc = nullptr;
    view = nullptr;
  }

  // A command as a person gives it from the menu or the tool bar: only while it is enabled.
  void Run(unsigned id) {
    ASSERT_TRUE(frame->QueryState(id).enabled) << "command " << id << " is disabled";
    frame->Execute(id);
  }

  // A simulated USB collector plugged in: its terminal registered as a port, listed by the
  // enumeration, and the device change told.
  PtyCollector& Plug(const SimCollectorConfig& config) {
    PtyCollector& device = usb.Plug(config);
    DeviceChange();
    return device;
  }
  // Pulls a plugged collector out and tells the device change.
  void Unplug(PtyCollector& device) {
    usb.Unplug(device);
    DeviceChange();
  }
  // As the udev notifier posts it; before the discovery has started its first scan finds the ports.
  void DeviceChange() {
    if (CCollectorsDiscover* discovery = Engine().Discovery())
      platform::PostMessage(discovery->GetSafeHwnd(), platform::WM_DEVICECHANGE, platform::DBT_DEVICEARRIVAL);
  }
  // The program started with a collector on `transport`: plugged in, or its Wi-Fi module listening
  // on loopback and the program aimed at it as the connection dialog hands its settings over.
  void Connect(Transport transport, const SimCollectorConfig& config) {
    if (transport == Transport::Pty) {
      Start();
      pty = &Plug(config);
      return;
    }
    network = std::make_unique<TcpCollector>(config);
    ASSERT_TRUE(network->Start());
    Start();
    ASSERT_TRUE(WaitForDiscovery());
    Engine().SetNetworkTarget(0, 1, htonl(INADDR_LOOPBACK), network->Port());
  }
  // `f` on the connected collector's core, under its lock.
  int WithCollector(const std::function<int(CollectorCore&)>& f) { return pty ? pty->With(f) : network->With(f); }
  void SetSignal(int input, int raw, int step = 0) {
    WithCollector([&](CollectorCore& c) { return c.SetSignal(input, raw, step), 0; });
  }
  // The connected collector gone: its cable pulled out, or its Wi-Fi connection dropped.
  void LoseCollector() {
    if (pty)
      Unplug(*pty);
    else
      network->DropConnection();
  }

  // The engine starts its discovery and selects the network link once the program has started.
  bool WaitForDiscovery() {
    return testing_support::PumpUntil([] { return Engine().Discovery() != nullptr; });
  }
  static CSensorDataSource& Engine() { return CSensorDataSource::GetInstance(); }

  TVarSet& Defaults() { return *doc->DefaultVarSet(); }
  std::vector<TVarColumn*> SensorColumns() { return engine_test::SensorColumnsOf(Defaults()); }
  // Waits until the default data set holds a bound column for each of these sensors.
  bool WaitForSensorColumns(std::vector<int> ids) {
    std::sort(ids.begin(), ids.end());
    return testing_support::PumpUntil(
        [&] {
          std::vector<int> bound;
          for (const TVarColumn* column : SensorColumns())
            if (column->ColumnSensorChannelNumber >= 0) bound.push_back(column->ColumnSensorHWID);
          std::sort(bound.begin(), bound.end());
          return bound == ids;
        },
        kReadyMs);
  }
  TVarColumn* Time() { return FindVarColumn(kTimeColumnId); }
  TCollectionOption& Options() { return doc->Document.CollectionOption; }
  bool WaitUntilIdle(int ms = 15000) {
    return testing_support::PumpUntil([&] { return doc->CollectState == CollectState::Idle; }, ms);
  }

  // A formula column added to the default data set as a person adds it: Data Browser, New Data
  // Column, the kind "formula", the name and the expression typed, Save, Close.
  TVarColumn* AddFormulaColumn(const std::wstring& name, const std::wstring& expression) {
    const std::size_t before = Defaults().VarColumns.size();
    platform::dialoghook::OnNextModal([&](platform::Handle h) {
      auto* options = dynamic_cast<CRuvaOptionXDlg*>(platform::FromHandle(h));
      ASSERT_NE(options, nullptr);
      CVarTreeOptionXDlg* page = options->VarTreePage();
      ASSERT_NE(page, nullptr);
      ASSERT_TRUE(platform::ClickDlgButton(page->GetSafeHwnd(), CVarTreeOptionXDlg::IDC_NEW_COLUMN));
      CVarOptionXDlg* panel = page->ColumnPanel();
      ASSERT_NE(panel, nullptr);
      QComboBox* kind = panel->Item<platform::ComboBoxControl>(CVarOptionXDlg::IDC_KIND)->Combo();
      kind->setCurrentIndex(1);
      emit kind->activated(1);
      platform::SetDlgItemText(panel->GetSafeHwnd(), CVarOptionXDlg::IDC_NAME, name);
      platform::SetDlgItemText(panel->GetSafeHwnd(), CVarOptionXDlg::IDC_EXPRESSION, expression);
      ASSERT_TRUE(platform::ClickDlgButton(panel->GetSafeHwnd(), CVarOptionXDlg::IDC_SAVE));
      platform::ClickDlgButton(h, platform::IDCLOSE);
    });
    Run(ID_DATA_BROWSER);
    if (Defaults().VarColumns.size() != before + 1) return nullptr;
    return Defaults().VarColumns.back();
  }

  // The collection options as a person sets them: Data Collection, the page's controls (`edit`),
  // Save, Close.
  void OnCollectionPage(const std::function<void(CCollectOptionXDlg&)>& edit) {
    platform::dialoghook::OnNextModal([&](platform::Handle h) {
      auto* options = dynamic_cast<CRuvaOptionXDlg*>(platform::FromHandle(h));
      ASSERT_NE(options, nullptr);
      ASSERT_EQ(options->CurrentPage(), kCollectPage);
      auto& page = dynamic_cast<CCollectOptionXDlg&>(options->Page(kCollectPage)->Window());
      edit(page);
      ASSERT_TRUE(platform::ClickDlgButton(page.GetSafeHwnd(), CCollectOptionXDlg::IDC_SAVE));
      platform::ClickDlgButton(h, platform::IDCLOSE);
    });
    Run(ID_DATA_COLLECTION);
  }
  // A person's pick of an item in one of a page's combo boxes: the one at `index`, or the one
  // holding `data`.
  static void ChooseAt(platform::Dialog& page, int id, int index) {
    QComboBox* combo = page.Item<platform::ComboBoxControl>(id)->Combo();
    ASSERT_LT(index, combo->count()) << "combo " << id;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  static void Choose(platform::Dialog& page, int id, std::intptr_t data) {
    platform::ComboBoxControl* combo = page.Item<platform::ComboBoxControl>(id);
    int index = 0;
    while (index < combo->GetCount() && static_cast<std::intptr_t>(combo->GetItemData(index)) != data) ++index;
    ChooseAt(page, id, index);
  }
  // Rate and duration (-1: not limited) of the page and its oversampling (the first item on,
  // the second off).
  static void ChooseTiming(CCollectOptionXDlg& page, double rate, double seconds, bool oversampling = true) {
    Choose(page, CCollectOptionXDlg::IDC_RATE, RateIndex(rate));
    Choose(page, CCollectOptionXDlg::IDC_DURATION, seconds > 0 ? DurationIndex(seconds) : -1);
    ChooseAt(page, CCollectOptionXDlg::IDC_OVERSAMPLING, oversampling ? 0 : 1);
  }
  // Recording by time, set on the page.
  void RecordByTimeOnThePage(double rate, double seconds, bool oversampling = true) {
    OnCollectionPage([&](CCollectOptionXDlg& page) {
      Choose(page, CCollectOptionXDlg::IDC_MODE, RM_TIME);
      ChooseTiming(page, rate, seconds, oversampling);
    });
    EXPECT_EQ(Options().RecordMode, RM_TIME);
    EXPECT_DOUBLE_EQ(Options().DeltaT, 1 / rate);
    EXPECT_DOUBLE_EQ(Options().MaxDuration, seconds);
    EXPECT_EQ(Options().Smoothing, oversampling);
  }

  // The panes of the page on show.
  CPaneView* Page() const { return view->GetCurrentPageWindow(); }
  CGraphPane* Graph() const { return dynamic_cast<CGraphPane*>(Page()->GetActiveGraphPane()); }
  CTablePane* Table() const { return dynamic_cast<CTablePane*>(Page()->GetActiveTablePane()); }
  CDialPane* Meter() const { return dynamic_cast<CDialPane*>(Page()->GetActiveDialPane()); }

  collector_test::UsbCollectors usb;
  PtyCollector* pty = nullptr;            // Connect's on a pseudo-terminal
  std::unique_ptr<TcpCollector> network;  // Connect's on loopback TCP
  std::string folder;
};

}  // namespace end_to_end
