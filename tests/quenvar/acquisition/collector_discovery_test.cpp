// Collector discovery: which serial ports are collectors', the debounced rescan and its notice,
// the matching of ports to collector windows, and a collector followed through plug, unplug and
// plug again with simulated collectors on pseudo-terminals. The collector window's own protocol
// is tested in collector_window_test.cpp.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <fstream>

#include "quenvar/acquisition/collector_discovery.h"
#include "tests/quenvar/acquisition/collector_fixture.h"

using namespace collector_test;
using platform::SerialPortInfo;
using platform::testclock::Advance;
using testing_support::PumpEvents;
using testing_support::PumpUntil;

namespace {

// Before each test, a FakeEnumerator over `ports` is installed, so every scan the discovery makes
// returns just what the test has presented and counts itself in `ports.scans`.
class CollectorDiscovery : public CollectorTest {
 protected:
  void SetUp() override { platform::SetSerialPortEnumerator(std::make_unique<FakeEnumerator>(ports)); }
  void TearDown() override {
    // The enumerator holds a reference to this fixture's `ports`. Clearing it here leaves no
    // enumerator pointing into the fixture once the fixture is gone.
    platform::SetSerialPortEnumerator(nullptr);
    CollectorTest::TearDown();
  }
  void Present(std::vector<SerialPortInfo> now) { ports.Set(std::move(now)); }
  std::unique_ptr<CCollectorsDiscover> MakeDiscovery() {
    // QuietNotifier starts without listening for anything, so after the scan at construction a
    // rescan comes only from the test's own DeviceChange calls.
    return std::make_unique<CCollectorsDiscover>(&engine, std::make_unique<QuietNotifier>());
  }
  static void DeviceChange(CCollectorsDiscover& discovery) {
    // This delivers the same message a hot-plug would. The test below shows that the scan follows
    // 120 ms after the last such message rather than at once.
    platform::SendMessage(discovery.GetSafeHwnd(), platform::WM_DEVICECHANGE, platform::DBT_DEVICEARRIVAL);
  }
  // The device paths behind the discovered port numbers.
  static std::vector<std::string> Devices(const CCollectorsDiscover& discovery) {
    std::vector<std::string> devices;
    // The discovery reports port numbers. The registry maps each one back to its device path so
    // tests can compare against the devnodes they presented.
    for (int n : discovery.Ports()) devices.push_back(platform::PortRegistry::Instance().DevicePath(n));
    return devices;
  }

  FakePorts ports;
};

// Each vendor:product pair is checked on its own, with -1 meaning not a collector port. Two ids
// per bridge count, a neighbouring id does not, an unrelated device does not, and one bridge's
// product id under the other bridge's vendor id does not.
TEST(CollectorPortKind, TellsTheTwoBridgesApartByTheirUsbIds) {
  struct Case {
    std::uint16_t vendor, product;
    int kind;
  } const cases[] = {
      {0x0483, 0x5740, kPortFrames}, {0x0483, 0x574F, kPortFrames}, {0x0483, 0x5750, -1}, {0x10C4, 0xEA60, kPortModbus},
      {0x10C4, 0xEA6A, kPortModbus}, {0x10C4, 0xEA70, -1},          {0x0403, 0x6001, -1}, {0x0483, 0xEA60, -1},
  };
  // On failure, the pair is printed in hex.
  for (const Case& c : cases)
    EXPECT_EQ(CollectorPortKind(Usb("/dev/x", c.vendor, c.product)), c.kind)
        << std::hex << c.vendor << ":" << c.product;
}

TEST_F(CollectorDiscovery, ListsTheCollectorsPortsInTheEnumerationsOrderAndSaysSoOnce) {
  Present({Usb("/dev/dc-a", 0x10C4, 0xEA60), Usb("/dev/dc-other", 0x0403, 0x6001), Usb("/dev/dc-b", 0x0483, 0x5740)});
  auto discovery = MakeDiscovery();
  // The device in the middle is dropped, and the order of the rest follows the enumeration.
  // Kinds() runs parallel to Ports().
  EXPECT_EQ(Devices(*discovery), (std::vector<std::string>{"/dev/dc-a", "/dev/dc-b"}));
  EXPECT_EQ(discovery->Kinds(), (std::vector<int>{kPortModbus, kPortFrames}));
  ASSERT_TRUE(PumpUntil([&] { return engine.portChanges == 1; }));
  // The extra pump would deliver a second WM_PORTS_CHANGED if one had been posted. The count
  // staying at 1 shows the notice comes once.
  PumpEvents();
  EXPECT_EQ(engine.portChanges, 1);
}

// Starting with no collector port changes nothing, so no notice is posted.
TEST_F(CollectorDiscovery, NoPortAtTheStartIsNoNotice) {
  Present({Usb("/dev/dc-other", 0x0403, 0x6001)});
  auto discovery = MakeDiscovery();
  PumpEvents();
  EXPECT_TRUE(discovery->Ports().empty());
  EXPECT_EQ(engine.portChanges, 0);
}

// Each of the five messages restarts the wait. 100 ms after the last one there is no scan, at 119
// ms there is still none, and at 120 ms exactly one scan runs.
TEST_F(CollectorDiscovery, ABurstOfDeviceChangesGivesOneScan120MsAfterTheLast) {
  TestClockScope clock;
  auto discovery = MakeDiscovery();
  // Construction has already scanned once, so scans are counted from here.
  const int scansAtStart = ports.scans;
  Present({Usb("/dev/dc-c", 0x0483, 0x5740)});
  for (int i = 0; i < 5; ++i) {
    DeviceChange(*discovery);
    Advance(100);
  }
  EXPECT_EQ(ports.scans, scansAtStart);
  Advance(19);
  EXPECT_EQ(ports.scans, scansAtStart);
  Advance(1);
  EXPECT_EQ(ports.scans, scansAtStart + 1);
  ASSERT_TRUE(PumpUntil([&] { return engine.portChanges == 1; }));
  EXPECT_EQ(Devices(*discovery), std::vector<std::string>{"/dev/dc-c"});

  // Another device comes and goes: the lists stay as they were, and nobody is told.
  Present({Usb("/dev/dc-c", 0x0483, 0x5740), Usb("/dev/dc-other", 0x0403, 0x6001)});
  DeviceChange(*discovery);
  Advance(120);
  PumpEvents();
  // Two scans ran after construction, yet the unchanged list leaves portChanges at 1.
  EXPECT_EQ(ports.scans, scansAtStart + 2);
  EXPECT_EQ(engine.portChanges, 1);

  // Unplugging the only collector empties the lists, with a notice.
  Present({});
  DeviceChange(*discovery);
  Advance(120);
  ASSERT_TRUE(PumpUntil([&] { return engine.portChanges == 2; }));
  EXPECT_TRUE(discovery->Ports().empty());
  EXPECT_TRUE(discovery->Kinds().empty());
}

// --- Ports matched to collector windows ---------------------------------------------------------

TEST_F(CollectorDiscovery, PortsGoToTheFirstFreeWindowsAndVanishedOnesAreReleased) {
  // AddPty fills these with the port numbers under which the three simulated collectors are
  // registered.
  int a = 0, b = 0, c = 0;
  AddPty(SimCollectorConfig(), &a);
  AddPty(SimCollectorConfig(), &b);
  AddPty(SimCollectorConfig(), &c);
  TcpCollector module;
  ASSERT_TRUE(module.Start());
  CCollector w0(&engine, 0), w1(&engine, 1), w2(&engine, 2);
  const std::vector<CCollector*> windows = {&w0, &w1, &w2};
  std::vector<int> released;
  const auto release = [&](CCollector& w) { released.push_back(w.Index()); };
  const auto served = [&] { return std::vector<int>{w0.ComPort(), w1.ComPort(), w2.ComPort()}; };

  // The ports go to windows in order: a to w0, b to w1, and w2 stays free. The call returns true
  // because an assignment changed, while the identical call that follows changes nothing and
  // returns false.
  EXPECT_TRUE(AssignCollectorPorts(windows, {a, b}, {kPortFrames, kPortFrames}, 10, release));
  EXPECT_EQ(served(), (std::vector<int>{a, b, -1}));
  EXPECT_FALSE(AssignCollectorPorts(windows, {a, b}, {kPortFrames, kPortFrames}, 10, release)) << "nothing new";

  // Port a is gone: its window lets go of its channels and is free again.
  EXPECT_TRUE(AssignCollectorPorts(windows, {b}, {kPortFrames}, 10, release));
  EXPECT_EQ(released, std::vector<int>{0});
  EXPECT_EQ(served(), (std::vector<int>{-1, b, -1}));
  // Releasing the window also closes its serial port.
  EXPECT_FALSE(w0.Port().IsOpen());

  // One window is on the network: of two new ports, the first takes the free window, the other waits.
  w2.OpenNetworkLink(htonl(INADDR_LOOPBACK), module.Port());
  // b stays on w1 and c takes w0, the first free window. w2 is on the network link, so a finds no
  // window and waits.
  EXPECT_TRUE(AssignCollectorPorts(windows, {c, b, a}, {kPortFrames, kPortFrames, kPortFrames}, 10, release));
  EXPECT_EQ(served(), (std::vector<int>{c, b, -1}));
  EXPECT_FALSE(w2.IsSerial());
  // The rate passed to AssignCollectorPorts is given to the window that took a port.
  EXPECT_DOUBLE_EQ(w0.RequestedRate(), 10);
}

// The engine's part in small: ports to windows on WM_PORTS_CHANGED, sensors to inputs on
// WM_COLLECTOR_CHANGED.
TEST_F(CollectorDiscovery, ACollectorIsFollowedThroughPlugUnplugAndPlugAgain) {
  SimCollectorConfig config;
  // Only channel 0 has a nonzero sensor id, so `link` connects only input 0.
  config.sensorIds = {3, 0, 0, 0};
  int unused = 0;
  PtyCollector* device = &AddPty(config, &unused);
  Present({Usb(device->SlavePath(), 0x0483, 0x5740)});

  InputRecorder input;
  CCollector collector(&engine, 0, &engine);
  // The recorder goes into each channel slot below ChannelCount whose sensor id is nonzero. Every
  // other slot of the four is cleared.
  auto link = [&] {
    for (int i = 0; i < 4; ++i)
      collector.SetInput(i, i < collector.ChannelCount() && collector.SensorId(i) ? &input : nullptr);
  };
  std::unique_ptr<CCollectorsDiscover> discovery;
  // `discovery` is read here but assigned only at MakeDiscovery below. The notice that triggers
  // this lambda arrives through the message pump after that.
  engine.onPortsChanged = [&] {
    AssignCollectorPorts({&collector}, discovery->Ports(), discovery->Kinds(), 100, [](CCollector& w) {
      for (int i = 0; i < 4; ++i) w.SetInput(i, nullptr);
    });
  };
  engine.onCollectorChanged = link;
  discovery = MakeDiscovery();
  // The scan at construction finds the pty and posts a notice. The window takes the port,
  // identifies the collector, and posts WM_COLLECTOR_CHANGED; `link` then connects input 0, and
  // samples flow.
  ASSERT_TRUE(PumpUntil([&] { return input.samples.size() >= 50; })) << "plugged in at the start";

  device->Unplug();
  Present({});
  DeviceChange(*discovery);
  // The second notice finds no port for the window, so the release clears input 0.
  ASSERT_TRUE(PumpUntil([&] { return engine.portChanges == 2 && collector.GetInput(0) == nullptr; }));
  const std::size_t kept = input.samples.size();
  EXPECT_FALSE(collector.IsLinkUp());
  EXPECT_EQ(collector.ComPort(), -1);

  // The new pty has a new path and a new port number.
  device = &AddPty(config, &unused);
  // Channel 0 now reads 3000, so samples from after the replug can be told from earlier ones. The
  // comma makes the callback return 0 for With.
  device->With([](CollectorCore& c) { return c.SetSignal(0, 3000), 0; });
  Present({Usb(device->SlavePath(), 0x0483, 0x5740)});
  DeviceChange(*discovery);
  ASSERT_TRUE(PumpUntil([&] { return input.samples.size() >= kept + 50; })) << "plugged in again";
  EXPECT_EQ(input.samples.back().raw, 3000);
  EXPECT_GE(kept, 50u) << "what arrived before the unplug is kept";
}

// --- Rights to the devices ---------------------------------------------------------------------

TEST(CollectorDriverCheck, ADeviceNobodyMayOpenIsReported) {
  const std::string folder = testing_support::MakeTempFolder("devices");
  const std::string present = folder + "/ttyACM0";
  // This creates an empty file that can be opened.
  std::ofstream(present) << "";
  EXPECT_TRUE(MayOpenCollectorDevices({present}));
  // A path that does not exist makes the whole check fail.
  EXPECT_FALSE(MayOpenCollectorDevices({present, folder + "/ttyACM1"}));
}

TEST(CollectorDriverCheck, TheThreadPostsToTheViewOnlyWhenTheDevicesAreOutOfReach) {
  struct View : platform::MessageWindow {
    int missing = 0;
    platform::LResult WindowProc(unsigned m, platform::WParam w, platform::LParam l) override {
      if (m == WM_COLLECTOR_DRIVER_MISSING) ++missing;
      return MessageWindow::WindowProc(m, w, l);
    }
  } view;
  // The expectation comes from the same check the thread runs on this machine's devices, so the
  // test holds whether or not they can be opened.
  const bool expectMissing = !MayOpenCollectorDevices(UsbSerialDevices());
  {
    CheckCollectorDriverThread check;
    ASSERT_TRUE(check.Start(view.GetSafeHwnd()));
  }  // joined
  // This delivers whatever the joined thread posted.
  PumpEvents();
  EXPECT_EQ(view.missing, expectMissing ? 1 : 0);
}

}  // namespace
