// Finding and keeping the supply over real pseudo-terminals, with simulated supplies and the test
// clock: the probe and the settings after its echo, measurements and the power text, a silent
// candidate passed over, silence and unplugging, replies split and merged by the line, and
// looking for devices where no notices come, and a candidate this user may not open. The frames themselves are
// power_supply_protocol_test.cpp's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dravik/power_supply_connection.h"
#include "dravik/ramp_stepper.h"
#include "platform/core/string_table.h"
#include "platform/core/timers.h"
#include "tests/dravik/ordinary_user.h"
#include "tests/support/test_support.h"
#include "tools/supply_sim/simulated_supply.h"

using testing_support::PumpUntil;

namespace {

// Returns whatever the fixture's present vector holds at the time of each scan, so plugging or
// clearing it changes what the next enumeration finds.
struct FakeEnumerator : platform::SerialPortEnumerator {
  std::vector<platform::SerialPortInfo>* present;
  explicit FakeEnumerator(std::vector<platform::SerialPortInfo>* p) : present(p) {}
  std::vector<platform::SerialPortInfo> Enumerate() override { return *present; }
};

// works decides what Start reports; false makes the connection look for device changes itself, as
// WithoutDeviceNoticesAChangeIsFoundByLooking checks.
struct FakeNotifier : platform::DeviceChangeNotifier {
  bool works = true;
  bool Start(platform::Handle) override { return works; }
  void Stop() override {}
};

// A port listed with the supply's vendor and product ids unless others are given; its identity is
// built from the device path.
platform::SerialPortInfo UsbPort(const std::string& devnode, std::uint16_t vid = kSupplyVendorId,
                                 std::uint16_t pid = kSupplyProductId) {
  platform::SerialPortInfo info;
  info.devnode = devnode;
  info.identity = "usb-" + devnode;
  info.vendorId = vid;
  info.productId = pid;
  return info;
}

// What Dravik's window does with the connection, in small: sends 12.5 V and 500 mA after the
// echo (constant voltage, static output) and notes everything it is told.
struct Host : SupplyConnectionHost {
  // Set by the fixture's SetUp; OnSupplyEcho needs it to send the settings.
  CSupplyConnection* connection = nullptr;
  int echoes = 0;
  int closes = 0;
  int changes = 0;
  std::vector<std::wstring> powerTexts;
  int voltageRedraws = 0;
  int currentRedraws = 0;
  void OnSupplyEcho() override {
    ++echoes;
    connection->SendSetVoltage(12.5);
    connection->SendSetCurrent(500);
  }
  // The two flags say which meter must be redrawn and add to the redraw counts; every call's power
  // text is kept in order.
  void OnSupplyValues(bool voltage, bool current, const std::wstring& text) override {
    voltageRedraws += voltage;
    currentRedraws += current;
    powerTexts.push_back(text);
  }
  void OnSupplyPortClosed() override { ++closes; }
  void OnSupplyConnectionChanged() override { ++changes; }
};

class SupplyConnectionTest : public ::testing::Test {
 protected:
  // String tables and English come first so power texts compare as English words, the fake
  // enumerator is in place before any Start, and the test clock makes timers fire only on Advance.
  void SetUp() override {
    platform::LoadStringTables(":/dravik/strings");
    platform::SetLanguage(platform::Language::English);
    platform::SetSerialPortEnumerator(std::make_unique<FakeEnumerator>(&present));
    platform::testclock::Enable(true);
    host.connection = &connection;
  }
  // The connection stops while the test clock and the fake enumerator are still in place.
  void TearDown() override {
    connection.Stop();
    platform::testclock::Enable(false);
    platform::SetSerialPortEnumerator(nullptr);
  }
  // A supply on a fresh pseudo-terminal, listed among the present ports.
  PtySupply& Plug(std::uint16_t vid = kSupplyVendorId) {
    // Each PtySupply is held by unique_ptr, so references returned by earlier Plug calls stay
    // valid when later ones grow the vector.
    supplies.push_back(std::make_unique<PtySupply>());
    EXPECT_TRUE(supplies.back()->Start());
    present.push_back(UsbPort(supplies.back()->SlavePath(), vid));
    return *supplies.back();
  }
  // notices false makes the notifier's Start fail, so the connection has to look for device
  // changes by itself.
  void Start(bool notices = true) {
    auto notifier = std::make_unique<FakeNotifier>();
    notifier->works = notices;
    connection.Start(std::move(notifier));
  }
  // Both helpers read the simulated supply's core through With, which hands the lambda that core.
  static int Probes(PtySupply& s) {
    return s.With([](SupplyCore& c) { return c.Probes(); });
  }
  static std::vector<std::string> Received(PtySupply& s) {
    return s.With([](SupplyCore& c) { return c.Received(); });
  }
  std::string OpenDevice() const { return connection.PortDevice(); }

  std::vector<platform::SerialPortInfo> present;
  std::vector<std::unique_ptr<PtySupply>> supplies;
  Host host;
  // Members are built in declaration order, so host exists before connection is constructed with
  // it.
  CSupplyConnection connection{host};
};

}  // namespace

TEST_F(SupplyConnectionTest, TheEchoBringsTheSettingsAndPollsBringMeasurements) {
  PtySupply& supply = Plug();
  // A port with another vendor id is listed but never becomes a candidate.
  Plug(0x10C4);  // another maker's serial port is never opened
  Start();
  ASSERT_EQ(connection.Candidates().size(), 1u);
  EXPECT_EQ(OpenDevice(), supply.SlavePath());
  ASSERT_TRUE(PumpUntil([&] { return host.echoes == 1; }));
  // The probe, then 12.5 V and 500 mA from Host::OnSupplyEcho; these are the frames
  // power_supply_protocol_test expects from the settings.
  ASSERT_TRUE(PumpUntil([&] { return Received(supply).size() == 3; }));
  EXPECT_EQ(Received(supply), (std::vector<std::string>{"EU0000000000eu", "EU0815510000eu", "EU0908680000eu"}));

  // Three queued measurements answer the next three polls, one each second.
  supply.With([](SupplyCore& c) {
    c.QueueMeasurement(1241, 1737);
    c.QueueMeasurement(1241, 1737);  // unchanged: no redraw
    c.QueueMeasurement(1241, 0);
  });
  // Each Advance of 1000 ms brings one poll and waits until its measurement has been counted.
  for (int second = 1; second <= 3; ++second) {
    platform::testclock::Advance(1000);
    ASSERT_TRUE(PumpUntil([&] { return connection.Counters().measurements == static_cast<unsigned>(second); }));
  }
  // Code 1241 gives 10.0007 V and 1737 gives 999.84 mA, so 10.0007 × 0.99984 = 9.9991 W shows as
  // "Power 9.999W"; the repeat adds no text and 0 mA gives "Power 0.000W".
  EXPECT_NEAR(connection.Voltage(), 10.0007, 1e-4);
  EXPECT_EQ(host.powerTexts, (std::vector<std::wstring>{L"Power 9.999W", L"Power 0.000W"}));
  // The voltage changed once (0 to 10.0007) and the current twice (0 to 999.84, then back to 0).
  EXPECT_EQ(host.voltageRedraws, 1);
  EXPECT_EQ(host.currentRedraws, 2);
  // Sending returns true while the port is open, and the 20 V frame reaches the supply.
  EXPECT_TRUE(connection.SendSetVoltage(20));
  ASSERT_TRUE(PumpUntil([&] { return Received(supply).back() == "EU0824810000eu"; }));
}

TEST_F(SupplyConnectionTest, ASilentFirstCandidateGivesWayToTheSecondAfterTheProbeTime) {
  PtySupply& mute = Plug();
  mute.With([](SupplyCore& c) { c.GetFaults().silent = true; });
  PtySupply& supply = Plug();
  Start();
  EXPECT_EQ(OpenDevice(), mute.SlavePath());
  ASSERT_TRUE(PumpUntil([&] { return Probes(mute) == 1; }));
  // One millisecond short: the silent port is still open and the second supply has had no probe.
  platform::testclock::Advance(2099);
  // A condition that never holds just pumps the waiting messages for the given limit, so an early
  // switch would show here.
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(OpenDevice(), mute.SlavePath());
  EXPECT_EQ(Probes(supply), 0);

  // The last millisecond closes the silent port (closes goes to 1) and opens the next candidate
  // without any pumping.
  platform::testclock::Advance(1);
  EXPECT_EQ(OpenDevice(), supply.SlavePath());
  EXPECT_EQ(host.closes, 1);
  ASSERT_TRUE(PumpUntil([&] { return host.echoes == 1; }));
  // Ten answered polls in a row keep the port open.
  for (unsigned second = 1; second <= 10; ++second) {  // answered polls keep it
    platform::testclock::Advance(1000);
    ASSERT_TRUE(PumpUntil([&] { return connection.Counters().measurements == second; }));
  }
  EXPECT_EQ(OpenDevice(), supply.SlavePath());
}

TEST_F(SupplyConnectionTest, SilenceDropsThePortAndWhenAllFailNothingIsTriedUntilADeviceChange) {
  PtySupply& supply = Plug();
  Start();
  ASSERT_TRUE(PumpUntil([&] { return host.echoes == 1; }));
  supply.With([](SupplyCore& c) { c.GetFaults().silent = true; });
  // Four silent seconds leave the port open; the next 100 ms crosses the silence limit and closes
  // it.
  for (int second = 0; second < 4; ++second) platform::testclock::Advance(1000);
  EXPECT_TRUE(connection.IsOpen());
  platform::testclock::Advance(100);
  EXPECT_FALSE(connection.IsOpen());
  EXPECT_EQ(host.closes, 1);

  // No port: the meters go to zero once, with "No Output".
  platform::testclock::Advance(3000);
  // With no port left, 3000 ms bring only one "No Output" text and no new probe, since every
  // candidate has failed.
  EXPECT_EQ(host.powerTexts, (std::vector<std::wstring>{L"No Output"}));
  EXPECT_EQ(connection.Voltage(), 0);
  EXPECT_EQ(Probes(supply), 1);

  // A device change rescans half a second later and starts from the first candidate again.
  supply.With([](SupplyCore& c) { c.GetFaults().silent = false; });
  // The silent fault is lifted first, so the candidate tried after the notice answers.
  platform::PostMessage(connection.GetSafeHwnd(), platform::WM_DEVICECHANGE, platform::DBT_DEVICEARRIVAL);
  // The notice only starts the rescan timer, so the wait is for that timer before the clock is
  // moved.
  PumpUntil([&] { return platform::HasTimer(connection.GetSafeHwnd(), CSupplyConnection::kRescanTimer); });
  // 499 ms leaves the rescan pending; the 500th millisecond runs it and opens the first candidate
  // again.
  platform::testclock::Advance(499);
  EXPECT_FALSE(connection.IsOpen());
  platform::testclock::Advance(1);
  EXPECT_TRUE(connection.IsOpen());
  ASSERT_TRUE(PumpUntil([&] { return host.echoes == 2; }));
}

TEST_F(SupplyConnectionTest, UnpluggingTheSupplyClosesThePortAfterTheRescanDelay) {
  PtySupply& supply = Plug();
  Start();
  ASSERT_TRUE(PumpUntil([&] { return host.echoes == 1; }));
  // The device goes and the enumerator stops listing it, as when the supply is unplugged.
  supply.Unplug();
  present.clear();
  platform::PostMessage(connection.GetSafeHwnd(), platform::WM_DEVICECHANGE, platform::DBT_DEVICEREMOVECOMPLETE);
  PumpUntil([&] { return platform::HasTimer(connection.GetSafeHwnd(), CSupplyConnection::kRescanTimer); });
  // The removal notice alone keeps the port open; the rescan 500 ms later finds no candidate and
  // closes it.
  EXPECT_TRUE(connection.IsOpen());
  platform::testclock::Advance(500);
  EXPECT_FALSE(connection.IsOpen());
  EXPECT_EQ(host.closes, 1);  // the window stops a running ramp here
  EXPECT_TRUE(connection.Candidates().empty());
  // With no open port a setting cannot be sent and SendSetVoltage returns false.
  EXPECT_FALSE(connection.SendSetVoltage(5));
}

TEST_F(SupplyConnectionTest, RepliesSplitOrMergedByTheLineAreAllHandled) {
  PtySupply& supply = Plug();
  // The supply writes its replies in 5-byte pieces with pauses, after 3 noise bytes.
  supply.SetSplitPause(5);
  supply.With([](SupplyCore& c) {
    c.GetFaults().splitBytes = 5;
    c.GetFaults().noiseBytes = 3;
  });
  Start();
  ASSERT_TRUE(PumpUntil([&] { return host.echoes == 1; }));

  // Only the 3 noise bytes are skipped, so the split echo was put together whole.
  EXPECT_EQ(connection.Counters().bytesSkipped, 3u);  // the noise before the echo

  // Two measurements in one write: both are handled, the later one stays.
  const std::string two =
      "EU0301000200eu"
      "EU0303000400eu";
  // Both frames arrive in one write; the two measurements differ, so each one adds a power text.
  supply.SendRaw(SimBytes(two.begin(), two.end()));
  ASSERT_TRUE(PumpUntil([&] { return connection.Counters().measurements == 2; }));
  // The current shown is the later frame's.
  EXPECT_EQ(connection.Current(), CodeToCurrent(400));
  EXPECT_EQ(host.powerTexts.size(), 2u);
}

TEST_F(SupplyConnectionTest, WithoutDeviceNoticesAChangeIsFoundByLooking) {
  Start(/*notices=*/false);
  EXPECT_FALSE(connection.WatchesByNotices());
  EXPECT_FALSE(connection.IsOpen());
  PtySupply& supply = Plug();
  // After kDeviceWatchMs the look sees the new port, but the rescan waits a further kRescanMs as
  // after a notice.
  platform::testclock::Advance(CSupplyConnection::kDeviceWatchMs);
  EXPECT_FALSE(connection.IsOpen());
  platform::testclock::Advance(CSupplyConnection::kRescanMs);
  EXPECT_EQ(OpenDevice(), supply.SlavePath());
  ASSERT_TRUE(PumpUntil([&] { return host.echoes == 1; }));
}

TEST_F(SupplyConnectionTest, APortNamedByHandIsTriedAfterTheUsbCandidates) {
  PtySupply& usb = Plug();
  // The USB supply never answers the probe, so after the probe time the connection moves on.
  usb.With([](SupplyCore& c) { c.GetFaults().answerProbe = false; });
  PtySupply named;
  ASSERT_TRUE(named.Start());
  // The port named by hand is added after the one USB candidate, making two.
  connection.SetExtraPorts({named.SlavePath()});
  Start();
  ASSERT_EQ(connection.Candidates().size(), 2u);
  EXPECT_EQ(OpenDevice(), usb.SlavePath());
  platform::testclock::Advance(CSupplyConnection::kProbeMs);
  EXPECT_EQ(OpenDevice(), named.SlavePath());
  ASSERT_TRUE(PumpUntil([&] { return host.echoes == 1; }));
}

namespace {

// The window's ramp on its timer 4, in small.
struct RampWindow : platform::MessageWindow {
  // The connection the ramp's steps are sent through.
  CSupplyConnection* connection = nullptr;
  RampStepper ramp;
  platform::LResult WindowProc(unsigned m, platform::WParam w, platform::LParam l) override {
    // Only timer 4 ticks the ramp, and only while it runs; every message, timer 4's included,
    // still goes on to the base window.
    if (m == platform::WM_TIMER && w == 4 && ramp.Running()) {
      const RampStepper::Step step = ramp.Tick(0, 10);
      if (step.send) connection->SendSetVoltage(step.value);
    }
    return MessageWindow::WindowProc(m, w, l);
  }
};

}  // namespace

TEST_F(SupplyConnectionTest, ARampSendsItsStepsAsFramesUnderTheTestClock) {
  PtySupply& supply = Plug();
  Start();
  ASSERT_TRUE(PumpUntil([&] { return host.echoes == 1; }));
  RampWindow window;
  window.connection = &connection;
  // 5 steps, 2 seconds each, and timer 4 fires every 1000 ms.
  ASSERT_TRUE(window.ramp.Start(5, 2));
  platform::SetTimer(window.GetSafeHwnd(), 4, 1000);
  // 13 seconds give 13 ramp ticks, each also with a poll answered.
  for (unsigned second = 1; second <= 13; ++second) {
    platform::testclock::Advance(1000);
    ASSERT_TRUE(PumpUntil([&] { return connection.Counters().measurements == second; }));
  }
  std::vector<std::string> voltages;
  // Only set-voltage frames (command 08) are kept, by their four digits.
  for (const std::string& frame : Received(supply))
    if (frame.compare(0, 4, "EU08") == 0) voltages.push_back(frame.substr(4, 4));
  // 1551 is the 12.5 V sent after the echo; then the ramp sends at ticks 1, 2, 4, 6, 8, 10 and 12,
  // for 0, 2, 4, 6, 8, 10 and again 0 V.
  EXPECT_EQ(voltages, (std::vector<std::string>{"1551", "0000", "0248", "0496", "0744", "0992", "1240", "0000"}));
}

TEST_F(SupplyConnectionTest, ACandidateThisUserMayNotOpenIsNamed) {
  // A path in a fresh temporary folder, which AsOrdinaryUser creates as a file and restricts.
  const std::string path = testing_support::MakeTempFolder("denied") + "/ttyACM9";
  connection.SetExtraPorts({path});
  // The rescan runs as the ordinary user, who cannot open the file.
  AsOrdinaryUser(path, [&] {
    connection.Rescan();
    return 0;
  });
  EXPECT_FALSE(connection.IsOpen());
  // The refused path is reported by name and the port stays closed.
  EXPECT_EQ(connection.DeniedPorts(), std::vector<std::string>{path});
}
