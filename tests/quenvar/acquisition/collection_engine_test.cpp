// The collection engine with simulated collectors on pseudo-terminals and loopback TCP, over a
// real experiment: sensors detected into columns, sensors no column uses, the USB and network
// switches, and whole collections in each record mode, started, stopped by themselves, cut short
// by an unplugged collector and started again. The pulls' arithmetic on filled grids is in
// sampling_test.cpp, the document's own operations in collection_doc_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/timers.h"
#include "quenvar/acquisition/event_timing.h"
#include "quenvar/acquisition/sensor_table.h"
#include "tests/quenvar/acquisition/engine_fixture.h"
#include "tests/quenvar/model/object/object_fixture.h"

using engine_test::EngineTest;
using model_test::Received;
using model_test::Spy;
using testing_support::PumpEvents;
using testing_support::PumpUntil;

namespace {

constexpr int kReady = 8000;  // ms: discovery starts 500 ms after the engine, then identification

// Each of the four entries is one input's sensor id; 0 leaves an input empty, which is why
// AutoDetect counts only non-zero ids as sensors.
SimCollectorConfig Sensors(std::array<int, 4> ids) {
  SimCollectorConfig config;
  config.sensorIds = ids;
  return config;
}

// The value a reading takes through the range's routine and bounds (smoothing keeps a constant).
double Converted(int sensorId, int raw, int scale = 0) {
  // Mirrors the engine's conversion so a test can predict a stored value: the raw reading goes
  // through the range's routine with its bounds, then is clamped into Lower..Upper, so no expected
  // value can lie outside the range.
  const SensorRange& r = *FindSensorType(sensorId)->FindRange(scale);
  return std::min(std::max(r.Convert(raw, r.Lower, r.Upper, 0), r.Lower), r.Upper);
}

class CollectionEngineTest : public EngineTest {
 protected:
  // Sensor columns with these sensor ids (in any order: collectors answer in their own time), each
  // bound to a channel.
  bool BoundColumns(std::vector<int> ids) {
    // Both lists are sorted so the order in which collectors answered does not matter; duplicates
    // still count, so two columns of one id need two sensors of it.
    std::vector<int> present = SensorIds();
    std::sort(present.begin(), present.end());
    std::sort(ids.begin(), ids.end());
    if (present != ids) return false;
    // A column still at channel -1 is not bound yet, so the wait keeps going.
    for (const TVarColumn* column : SensorColumns())
      if (column->ColumnSensorChannelNumber < 0) return false;
    return true;
  }
  bool WaitForColumns(const std::vector<int>& ids) {
    if (!PumpUntil([&] { return BoundColumns(ids); }, kReady)) return false;
    // Every collector posts its own change notice, and the first one handled binds the columns of
    // all of them: the others may still be queued, and would stop a collection started now.
    PumpEvents();
    // Checked again after draining the queue, since a notice handled late may have changed the
    // columns.
    return BoundColumns(ids);
  }
  int LinkedChannels() {
    // Counts engine channels with a collector attached; each live non-zero input takes one, so
    // AutoDetect compares this with the number of non-zero ids plugged.
    int n = 0;
    for (int i = 0; i < kEngineChannels; ++i) n += engine->GetChannel(i)->Collector != nullptr;
    return n;
  }
  // Under the test clock: the engine's discovery then starts when the test advances the clock by
  // kStartDiscoveryMs, not at a moment of the real clock.
  void CreateEngineAgain() { engine->Create(&frame, std::make_unique<collector_test::QuietNotifier>()); }
  // The window serving a simulated USB collector's port, or null.
  CCollector* WindowOf(const PtyCollector& device) {
    // Only a serial window with its link up whose port resolves to the pseudo-terminal's slave
    // path counts; a port given up after an unanswered identification yields null.
    for (int i = 0; i < kEngineCollectors; ++i) {
      CCollector* c = engine->GetCollector(i);
      if (c->IsSerial() && c->IsLinkUp() &&
          platform::PortRegistry::Instance().DevicePath(c->ComPort()) == device.SlavePath())
        return c;
    }
    return nullptr;
  }
  // Counts identification requests the simulated device has received, one for each time its port
  // is offered.
  static std::size_t Identifications(PtyCollector& device) { return collector_test::CountFrom(device, CID_GETDEVINFO); }
  TVarColumn& Time() { return *FindVarColumn(kTimeColumnId); }
  // Time recording with a sample at zero takes duration / period + 1 rows: 1 s at 0.1 s gives 11
  // rows, 1 s at 0.05 s gives 21.
  bool RecordByTime(double period, double duration) {
    TCollectionOption o = Options();
    o.RecordMode = RM_TIME;
    o.DeltaT = period;
    o.MaxDuration = duration;
    o.SampleAtZero = true;
    return doc->SetCollectionOption(o);
  }
  // Records at 0.05 s by a condition on `column`, the readings unsmoothed.
  bool RecordOnCondition(const TVarColumn* column, int judge, int action, double value, double duration) {
    TCollectionOption o = Options();
    o.RecordMode = RM_CONDITION;
    o.DeltaT = 0.05;
    o.MaxDuration = duration;
    o.ConditionSensorColumnID = static_cast<int>(column->ID);
    o.ConditionJudge = judge;
    o.ConditionAction = action;
    o.ConditionValue = value;
    o.Smoothing = false;
    return doc->SetCollectionOption(o);
  }
  // Starts a collection and waits until every collector in use has sent data.
  void Collect() {
    ASSERT_EQ(doc->StartCollection(), L"");
    // Started() turns true only once every collector in use has sent data; until then the engine
    // is merely armed, as the two-collector test shows.
    ASSERT_TRUE(PumpUntil([&] { return engine->Started(); }));
  }
  bool WaitUntilIdle(int ms = 8000) {
    // 8000 ms by default, the same allowance as detection; the unplug test passes a shorter one.
    return PumpUntil([&] { return doc->CollectState == CollectState::Idle; }, ms);
  }
  void ExpectTimesOnTheGrid(double period) {
    const std::vector<double>& times = Time().Values;
    for (std::size_t i = 0; i < times.size(); ++i) {
      // Each time must sit on a whole slot of the period within 1e-6: 0.35 at 0.05 gives 7.0,
      // while 0.36 would give 7.2 and fail.
      const double slots = times[i] / period;
      EXPECT_NEAR(slots, std::round(slots), 1e-6) << "row " << i;
    }
  }
  // The collector's device time `seconds` from now, in its 2 MHz ticks.
  template <class Device>
  static std::uint64_t DeviceTimeIn(Device& device, double seconds) {
    // The device clock counts 2 MHz ticks, so `seconds` of 0.1 adds 200000 ticks to its present
    // time.
    return device.With([](CollectorCore& c) { return c.DeviceTime(SimNowUs()); }) +
           static_cast<std::uint64_t>(seconds * 2e6);
  }
};

// --- Sensors into columns -----------------------------------------------------------------------

struct DetectCase {
  // The name PrintTo prints, so a failing case shows which collectors it plugged.
  const char* name;
  // One array per plugged collector, each holding its four inputs' sensor ids.
  std::vector<std::array<int, 4>> collectors;
  // Sensor ids that must end up with bound columns, in any order.
  std::vector<int> columns;
  friend void PrintTo(const DetectCase& c, std::ostream* out) { *out << c.name; }
};

class AutoDetect : public CollectionEngineTest, public ::testing::WithParamInterface<DetectCase> {};

TEST_P(AutoDetect, MakesOneColumnPerLiveSensorAndNoneForTheEnvironmentUnitOrResistorKit) {
  const DetectCase& c = GetParam();
  int sensors = 0;
  for (const auto& ids : c.collectors) {
    Plug(Sensors(ids));
    // Every non-zero input takes a channel, including ids 100 and 99 that get no column, so
    // `sensors` counts them all.
    for (int id : ids) sensors += id != 0;
  }
  ASSERT_TRUE(WaitForColumns(c.columns)) << c.name;
  ASSERT_TRUE(PumpUntil([&] { return LinkedChannels() == sensors; }));
  EXPECT_EQ(engine->ListUnusedSensors(), L"") << "sensors without a column of their own are not listed";
  // One connected collector per device plugged in this case.
  EXPECT_EQ(engine->ConnectedCollectorCount(), static_cast<int>(c.collectors.size()));
  EXPECT_EQ(doc->StartCollection(), L"");
}

INSTANTIATE_TEST_SUITE_P(Sensors, AutoDetect,
                         ::testing::Values(DetectCase{"one voltage sensor", {{3, 0, 0, 0}}, {3}},
                                           DetectCase{"environment unit beside two sensors", {{3, 100, 5, 0}}, {3, 5}},
                                           DetectCase{"resistor kit", {{99, 5, 0, 0}}, {5}},
                                           DetectCase{"two collectors", {{3, 0, 0, 0}, {0, 42, 0, 0}}, {3, 42}}),
                         [](const ::testing::TestParamInfo<DetectCase>& info) {
                           // Indexed names, since gtest test names cannot hold the spaces in the
                           // case names.
                           return "Case" + std::to_string(info.index);
                         });

TEST_F(CollectionEngineTest, WithoutAutoDetectALiveSensorWithoutAColumnRefusesTheStart) {
  // With automatic detection off, detected sensors get no columns of their own.
  doc->m_bAutoDetect = false;
  Plug(Sensors({3, 100, 0, 0}));
  ASSERT_TRUE(PumpUntil([&] { return LinkedChannels() == 2; }, kReady));
  EXPECT_TRUE(SensorColumns().empty());
  // The unused list names each live sensor without a column, with its collector's name and input;
  // the same text refuses the start, and id 100 is not listed.
  const std::wstring unused = L"\tNo Need of Voltage Sensor(Trannet-CH1)\n";
  EXPECT_EQ(engine->ListUnusedSensors(), unused);
  EXPECT_EQ(doc->StartCollection(), unused);
  EXPECT_EQ(doc->CollectState, CollectState::Idle);

  // The user adds the sensor: the column binds to the live channel, and the start goes ahead.
  ObjectId id = 0;
  ASSERT_EQ(doc->AddSensorVar(3, id, -1), L"");
  const int channel = FindVarColumn(id)->ColumnSensorChannelNumber;
  std::wstring name;
  int input = -1;
  // ChannelInput maps an engine channel back to its collector's name and input index; an index
  // past the last channel is rejected.
  ASSERT_TRUE(engine->ChannelInput(channel, &name, &input));
  EXPECT_EQ(name, L"Trannet");
  EXPECT_EQ(input, 0);
  EXPECT_FALSE(engine->ChannelInput(kEngineChannels, &name, &input));
  EXPECT_EQ(engine->ListUnusedSensors(), L"");
  Collect();
  doc->StopCollection();
}

TEST_F(CollectionEngineTest, TheUsbSwitchOffReleasesEverySerialCollector) {
  PtyCollector& device = Plug(Sensors({3, 0, 0, 0}));
  ASSERT_TRUE(WaitForColumns({3}));
  const std::uint32_t address = engine->NetworkAddress();
  const int port = engine->NetworkPort();

  // A first argument of 0 switches the USB side off; the release happens inside the call, so the
  // counts drop without pumping events.
  engine->SetNetworkTarget(0, 0, address, port);
  EXPECT_EQ(engine->ConnectedCollectorCount(), 0);
  EXPECT_EQ(LinkedChannels(), 0);
  EXPECT_TRUE(SensorColumns().empty()) << "automatic detection drops the columns of sensors gone";
  // What the device has received of one frame kind is counted so that repeating the same settings
  // can be shown to send nothing more.
  const std::size_t framesBefore = collector_test::CountFrom(device, '0');

  engine->SetNetworkTarget(0, 0, address, port);  // the same settings: nothing happens
  PumpEvents();
  EXPECT_EQ(collector_test::CountFrom(device, '0'), framesBefore);

  engine->SetNetworkTarget(1, 0, address, port);
  EXPECT_TRUE(WaitForColumns({3})) << "switched on again, the collector is served again";
}

TEST_F(CollectionEngineTest, ACollectorSlowToAnswerIsOfferedAgainASecondLaterThreeTimesUntilTheNextDeviceChange) {
  using platform::testclock::Advance;
  // Under the test clock each timeout fires only when Advance reaches it, so the engine is made
  // again for discovery to follow that clock.
  collector_test::TestClockScope clock;
  CreateEngineAgain();
  PtyCollector& slow = Plug(Sensors({3, 0, 0, 0}));
  // The device ignores its first four identification requests.
  slow.With([](CollectorCore& c) { return c.GetFaults().dropIdentifications = 4; });
  Advance(kStartDiscoveryMs);
  PumpEvents();  // the discovery's first notice
  // For each offer the identify wait ends unanswered and the port is dropped; it is offered again
  // exactly kOfferPortAgainMs later, not a millisecond sooner, until the fourth drop, which is
  // final.
  for (std::size_t offer = 1; offer <= 4; ++offer) {
    SCOPED_TRACE(offer);
    ASSERT_TRUE(PumpUntil([&] { return Identifications(slow) == offer; }));
    EXPECT_NE(WindowOf(slow), nullptr);
    Advance(kIdentifyWaitMs);
    EXPECT_EQ(WindowOf(slow), nullptr) << "unanswered: the port is given up";
    Advance(kOfferPortAgainMs - 1);
    EXPECT_EQ(WindowOf(slow), nullptr);
    Advance(1);
    EXPECT_EQ(WindowOf(slow) != nullptr, offer < 4) << "offered again a second later, three times";
  }
  // Ten more intervals bring no fifth offer without a device change.
  Advance(10 * kOfferPortAgainMs);
  PumpEvents();
  EXPECT_EQ(WindowOf(slow), nullptr);
  EXPECT_EQ(Identifications(slow), 4u);

  // A collector plugged in is a device change: the slow one, answering now, is served again; the
  // newcomer, silent once, on its second offer.
  PtyCollector& newcomer = Plug(Sensors({0, 42, 0, 0}));
  newcomer.With([](CollectorCore& c) { return c.GetFaults().dropIdentifications = 1; });
  // A device change and its debounce delay start discovery again, which offers the slow port anew:
  // it answers this time and streams, its fifth identification.
  DeviceChange();
  Advance(kDiscoveryDebounceMs);
  ASSERT_TRUE(PumpUntil([&] {
    const CCollector* c = WindowOf(slow);
    return c && c->Streaming() && Identifications(newcomer) == 1;
  }));
  EXPECT_EQ(Identifications(slow), 5u);
  Advance(kIdentifyWaitMs);
  EXPECT_EQ(WindowOf(newcomer), nullptr);
  Advance(kOfferPortAgainMs);
  EXPECT_TRUE(WaitForColumns({3, 42}));
  EXPECT_EQ(Identifications(newcomer), 2u);
}

TEST_F(CollectionEngineTest, APortOfferedAgainWaitsForTheRunningCollectionToEnd) {
  using platform::testclock::Advance;
  collector_test::TestClockScope clock;
  CreateEngineAgain();
  Plug(Sensors({3, 0, 0, 0}));
  // The second collector misses its first identification, so its port waits to be offered again.
  PtyCollector& slow = Plug(Sensors({5, 0, 0, 0}));
  slow.With([](CollectorCore& c) { return c.GetFaults().dropIdentifications = 1; });
  Advance(kStartDiscoveryMs);
  PumpEvents();  // the discovery's first notice
  ASSERT_TRUE(PumpUntil([&] { return BoundColumns({3}) && Identifications(slow) == 1; }, kReady));
  PumpEvents();
  Advance(kIdentifyWaitMs);
  ASSERT_EQ(WindowOf(slow), nullptr);

  // A newcomer's sensors would stop the collection.
  ASSERT_EQ(doc->StartCollection(), L"");
  // While collecting, three offer intervals pass without the port being offered; after the stop,
  // one interval brings it back.
  Advance(3 * kOfferPortAgainMs);
  EXPECT_EQ(WindowOf(slow), nullptr);
  EXPECT_EQ(doc->CollectState, CollectState::Collecting);
  doc->StopCollection();
  Advance(kOfferPortAgainMs);
  EXPECT_NE(WindowOf(slow), nullptr);
  EXPECT_TRUE(PumpUntil([&] { return LinkedChannels() == 2; })) << "served as usual";
}

TEST_F(CollectionEngineTest, TheNetworkCollectorIsFollowedOnAndOffAndToANewAddress) {
  TcpCollector first(Sensors({5, 0, 0, 0}));
  TcpCollector second(Sensors({0, 3, 0, 0}));
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(second.Start());
  // The loopback address in network byte order, as the network target takes it.
  const std::uint32_t loopback = htonl(INADDR_LOOPBACK);
  // The network target is set only once discovery exists, as in the TCP timed collection too.
  ASSERT_TRUE(PumpUntil([&] { return engine->Discovery() != nullptr; }));

  engine->SetNetworkTarget(1, 1, loopback, first.Port());
  ASSERT_TRUE(WaitForColumns({5}));
  EXPECT_EQ(engine->ConnectedCollectorCount(), 1);
  int onLink = 0;
  // Exactly one window has left serial mode for the network link.
  for (int i = 0; i < kEngineCollectors; ++i) onLink += !engine->GetCollector(i)->IsSerial();
  EXPECT_EQ(onLink, 1);

  // Another address: the same window leaves the first module for the second at once.
  engine->SetNetworkTarget(1, 1, loopback, second.Port());
  ASSERT_TRUE(WaitForColumns({3}));
  EXPECT_TRUE(PumpUntil([&] { return !first.Connected(); }));
  onLink = 0;
  for (int i = 0; i < kEngineCollectors; ++i) onLink += !engine->GetCollector(i)->IsSerial();
  EXPECT_EQ(onLink, 1);

  // Switched off: the link ends rather than reconnecting, and the sensor goes.
  engine->SetNetworkTarget(1, 0, loopback, second.Port());
  EXPECT_EQ(LinkedChannels(), 0);
  EXPECT_TRUE(PumpUntil([&] { return !second.Connected(); }));
  // The connection count is sampled, then 300 ms of pumping must add none, showing the engine does
  // not try to reconnect.
  const int connections = second.Connections();
  for (int i = 0; i < kEngineCollectors; ++i) {
    EXPECT_TRUE(engine->GetCollector(i)->IsSerial());
    EXPECT_EQ(engine->GetCollector(i)->SensorId(1), 0) << "a window off the network forgets its device";
  }
  // A condition that never holds just pumps events for the whole 300 ms.
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(second.Connections(), connections);
  EXPECT_TRUE(SensorColumns().empty());
}

TEST_F(CollectionEngineTest, ASensorSwappedOnAnInputGetsAColumnOfItsOwn) {
  PtyCollector& device = Plug(Sensors({3, 0, 0, 0}));
  ASSERT_TRUE(WaitForColumns({3}));
  // The comma expression makes the change and hands With a 0 to return.
  device.With([](CollectorCore& c) { return c.Config().sensorIds = {5, 0, 0, 0}, 0; });
  EXPECT_TRUE(WaitForColumns({5})) << "the voltage column must not take temperature readings";
  EXPECT_EQ(LinkedChannels(), 1);
}

// --- Collections --------------------------------------------------------------------------------

enum class Transport { kPty, kTcp };

class TimedCollection : public CollectionEngineTest, public ::testing::WithParamInterface<Transport> {};

TEST_P(TimedCollection, RecordsTheRowsOfItsDurationOnTheGridAndStopsByItself) {
  SimCollectorConfig config = Sensors({3, 0, 0, 0});
  PtyCollector* pty = nullptr;
  std::unique_ptr<TcpCollector> module;
  if (GetParam() == Transport::kPty) {
    pty = &Plug(config);
    // Input 0 reads a constant raw 3000, so every stored value must equal Converted(3, 3000).
    pty->With([](CollectorCore& c) { return c.SetSignal(0, 3000), 0; });
  } else {
    module = std::make_unique<TcpCollector>(config);
    ASSERT_TRUE(module->Start());
    module->With([](CollectorCore& c) { return c.SetSignal(0, 3000), 0; });
    ASSERT_TRUE(PumpUntil([&] { return engine->Discovery() != nullptr; }));
    engine->SetNetworkTarget(1, 1, htonl(INADDR_LOOPBACK), module->Port());
  }
  ASSERT_TRUE(WaitForColumns({3}));
  TVarColumn* volts = SensorColumns().front();
  // 1 s at 0.1 s: 11 rows with times 0, 0.1, … 1.0.
  ASSERT_TRUE(RecordByTime(0.1, 1));
  Spy* spy = NewObject<Spy>(0, OT_PANEVIEW, false);
  Subscribe(kDocumentId, spy->ID);

  // The second run shows the engine starts again after stopping by itself, into the same columns.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "run again");
    spy->Take();
    Collect();
    ASSERT_TRUE(WaitUntilIdle()) << "stops by itself";
    EXPECT_EQ(volts->GetCellCount(), 11);
    ASSERT_EQ(Time().GetCellCount(), 11);
    for (int i = 0; i < 11; ++i) EXPECT_NEAR(Time().Values[i], i * 0.1, 1e-9);
    for (double v : volts->Values) EXPECT_NEAR(v, Converted(3, 3000), 1e-9);
    const std::vector<Received> seen = spy->Take();
    int stops = 0;
    // Exactly one state broadcast with first 1 and count 0 is expected per run.
    for (const Received& r : seen) stops += r.code == BC_COLLECT_STATE && r.first == 1 && r.count == 0;
    EXPECT_EQ(stops, 1);
    // The start time is reset to -1 once the collection stops.
    EXPECT_EQ(engine->StartTime(), -1);
  }
}

INSTANTIATE_TEST_SUITE_P(Transports, TimedCollection, ::testing::Values(Transport::kPty, Transport::kTcp),
                         [](const ::testing::TestParamInfo<Transport>& info) {
                           return info.param == Transport::kPty ? std::string("Pty") : std::string("Tcp");
                         });

TEST_F(CollectionEngineTest, TwoCollectorsStartTogetherOnceBothHaveSentData) {
  Plug(Sensors({3, 0, 0, 0}));
  PtyCollector& late = Plug(Sensors({5, 0, 0, 0}));
  ASSERT_TRUE(WaitForColumns({3, 5}));
  ASSERT_TRUE(RecordByTime(0.05, 1));

  // A silent collector keeps the engine armed but not started; the start time must then fall no
  // earlier than its resumption, less one 0.05 s period.
  late.With([](CollectorCore& c) { return c.GetFaults().silent = true; });
  ASSERT_EQ(doc->StartCollection(), L"");
  PumpUntil([] { return false; }, 300);
  EXPECT_TRUE(engine->Armed());
  EXPECT_FALSE(engine->Started()) << "one collector has not sent yet";
  const double resumed = static_cast<double>(platform::ClockMs()) / 1000;
  late.With([](CollectorCore& c) { return c.GetFaults().silent = false; });
  ASSERT_TRUE(PumpUntil([&] { return engine->Started(); }));
  EXPECT_GE(engine->StartTime(), resumed - 0.05);
  ASSERT_TRUE(WaitUntilIdle());
  // 1 s at 0.05 s gives 21 rows in each collector's column.
  EXPECT_EQ(SensorColumns()[0]->GetCellCount(), 21);
  EXPECT_EQ(SensorColumns()[1]->GetCellCount(), 21);
  ExpectTimesOnTheGrid(0.05);
}

TEST_F(CollectionEngineTest, UnpluggingMidRunStopsAndKeepsEveryRowAlreadyRecorded) {
  PtyCollector& device = Plug(Sensors({3, 0, 0, 0}));
  ASSERT_TRUE(WaitForColumns({3}));
  TVarColumn* volts = SensorColumns().front();
  // A 60 s duration makes sure the unplug, not the duration, ends the run.
  ASSERT_TRUE(RecordByTime(0.02, 60));
  Collect();
  ASSERT_TRUE(PumpUntil([&] { return volts->GetCellCount() >= 10; }));
  const int before = volts->GetCellCount();

  Unplug(device);
  ASSERT_TRUE(WaitUntilIdle(3000));
  // 200 ms more pumping lets any late data arrive before the row counts are compared.
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(FindVarColumn(volts->ID), volts) << "the column stays with its rows";
  EXPECT_GE(volts->GetCellCount(), before);
  EXPECT_EQ(Time().GetCellCount(), volts->GetCellCount());
  // The column keeps its rows but is unbound, back at channel -1.
  EXPECT_EQ(volts->ColumnSensorChannelNumber, -1);
  ExpectTimesOnTheGrid(0.02);
}

TEST_F(CollectionEngineTest, AStartConditionRecordsFromTheRowThatMeetsIt) {
  PtyCollector& device = Plug(Sensors({3, 0, 0, 0}));
  ASSERT_TRUE(WaitForColumns({3}));
  TVarColumn* volts = SensorColumns().front();
  // The threshold is the converted value of raw 2600; the signal starts below it at 2000 and then
  // goes to 2700.
  const double threshold = Converted(3, 2600);
  ASSERT_TRUE(RecordOnCondition(volts, 1, 1, threshold, 0.5));  // 11 rows
  device.With([](CollectorCore& c) { return c.SetSignal(0, 2000), 0; });
  Collect();
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(volts->GetCellCount(), 0) << "below the condition nothing is recorded";
  device.With([](CollectorCore& c) { return c.SetSignal(0, 2700, 1), 0; });
  ASSERT_TRUE(WaitUntilIdle());
  ASSERT_EQ(volts->GetCellCount(), 11);
  EXPECT_GE(volts->Values.front(), threshold);
  // Time counts from the row that met the condition, so the first row is at 0 and the 11th at 0.5.
  EXPECT_NEAR(Time().Values.front(), 0, 1e-12);
  EXPECT_NEAR(Time().Values.back(), 0.5, 1e-9);
}

TEST_F(CollectionEngineTest, AStopConditionEndsWithTheRowThatMeetsIt) {
  PtyCollector& device = Plug(Sensors({3, 0, 0, 0}));
  ASSERT_TRUE(WaitForColumns({3}));
  TVarColumn* volts = SensorColumns().front();
  const double threshold = Converted(3, 1500);
  // A 30 s duration leaves the condition as the only thing that stops the run.
  ASSERT_TRUE(RecordOnCondition(volts, 2, 2, threshold, 30));
  device.With([](CollectorCore& c) { return c.SetSignal(0, 3000), 0; });
  Collect();
  ASSERT_TRUE(PumpUntil([&] { return volts->GetCellCount() >= 4; }));
  device.With([](CollectorCore& c) { return c.SetSignal(0, 1000), 0; });
  ASSERT_TRUE(WaitUntilIdle());
  ASSERT_GE(volts->GetCellCount(), 5);
  EXPECT_LE(volts->Values.back(), threshold);
  // Every row before the last is above the threshold: the row that meets the condition is
  // recorded, and the run ends there.
  for (std::size_t i = 0; i + 1 < volts->Values.size(); ++i) EXPECT_GT(volts->Values[i], threshold) << "row " << i;
  EXPECT_EQ(Time().GetCellCount(), volts->GetCellCount());
}

TEST_F(CollectionEngineTest, ACollectorPulledOutAndStraightBackInIsOpenedAgain) {
  PtyCollector& first = Plug(Sensors({3, 0, 0, 0}));
  ASSERT_TRUE(WaitForColumns({3}));
  // Out, and back in on a new terminal before the discovery has looked: one look, the same list.
  usb.Unplug(first);
  ASSERT_TRUE(PumpUntil([&] { return engine->ConnectedCollectorCount() == 0; }));
  // The device comes back on a new terminal reporting sensor 5, so a column for 5 proves the port
  // was opened anew.
  usb.PlugAgain(first, Sensors({5, 0, 0, 0}));
  DeviceChange();
  ASSERT_TRUE(WaitForColumns({5}));
  EXPECT_EQ(engine->ConnectedCollectorCount(), 1);
}

TEST_F(CollectionEngineTest, ManualRecordingTakesARowEachTime) {
  Plug(Sensors({3, 0, 0, 0}));
  ASSERT_TRUE(WaitForColumns({3}));
  TVarColumn* volts = SensorColumns().front();
  TCollectionOption o = Options();
  o.RecordMode = RM_MANUAL;
  ASSERT_TRUE(doc->SetCollectionOption(o));
  const SensorChannel* channel = nullptr;
  // The channel bound to the voltage column is found so its latest reading time can be watched.
  for (int i = 0; i < kEngineChannels; ++i)
    if (engine->GetChannel(i)->Column == volts) channel = engine->GetChannel(i);
  ASSERT_NE(channel, nullptr);
  Collect();
  // Each keep after a reading newer than the last: a row takes the time of the latest reading.
  double last = channel->ValueTime;
  for (int i = 0; i < 3; ++i) {
    // Waiting for a newer reading before each keep makes every row's time differ from the one
    // before.
    ASSERT_TRUE(PumpUntil([&] { return channel->ValueTime > last; }));
    last = channel->ValueTime;
    engine->KeepSample();
  }
  doc->StopCollection();
  EXPECT_EQ(volts->GetCellCount(), 3);
  ASSERT_EQ(Time().GetCellCount(), 3);
  EXPECT_LT(Time().Values[0], Time().Values[1]);
  EXPECT_LT(Time().Values[1], Time().Values[2]);
  EXPECT_EQ(doc->RefreshRow, 0);
}

TEST_F(CollectionEngineTest, APhotogateRecordsEachBlockingAtTheRecordedRow) {
  PtyCollector& device = Plug(Sensors({42, 0, 0, 0}));
  ASSERT_TRUE(WaitForColumns({42}));
  TVarColumn* gate = SensorColumns().front();
  ASSERT_EQ(Options().RecordMode, RM_EVENT);
  ASSERT_EQ(doc->SetGateScale(0), L"");
  Collect();
  PumpUntil([] { return false; }, 100);
  device.With([&](CollectorCore& c) {
    const std::uint64_t now = c.DeviceTime(SimNowUs());
    c.QueueEvent({0, 1, now + 200000});           // blocked 0.1 s from now
    c.QueueEvent({0, 2, now + 200000 + 500000});  // for 0.25 s
    return 0;
  });
  ASSERT_TRUE(PumpUntil([&] { return gate->GetCellCount() == 1; }));
  // The recorded value is the blocked time: 500000 ticks / 2e6 = 0.25 s.
  EXPECT_NEAR(gate->Values[0], 0.25, 1e-6);
  ASSERT_EQ(Time().GetCellCount(), 1);
  ExpectTimesOnTheGrid(Options().DeltaT);
  doc->StopCollection();
  // The stop adds no row of its own.
  EXPECT_EQ(gate->GetCellCount(), 1);
}

TEST_F(CollectionEngineTest, MomentumStopsAfterBothCartsPassed) {
  PtyCollector& device = Plug(Sensors({42, 0, 0, 0}));
  ASSERT_TRUE(WaitForColumns({42}));
  TVarColumn* gate = SensorColumns().front();
  ASSERT_EQ(doc->SetGateScale(kMomentum), L"");
  Collect();
  PumpUntil([] { return false; }, 100);
  device.With([&](CollectorCore& c) {
    const std::uint64_t now = c.DeviceTime(SimNowUs());
    for (int cart = 0; cart < 2; ++cart) {
      // The carts are 600000 ticks (0.3 s) apart, each event pair 100000 ticks (0.05 s) long; the
      // run must end by itself after both.
      const std::uint64_t at = now + 200000 + cart * 600000;
      c.QueueEvent({0, 1, at});
      c.QueueEvent({0, 2, at + 100000});
    }
    return 0;
  });
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_GE(gate->GetCellCount(), 2);
  EXPECT_EQ(Time().GetCellCount(), gate->GetCellCount());
  ExpectTimesOnTheGrid(Options().DeltaT);
}

}  // namespace
