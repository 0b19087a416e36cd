// The collector window against simulated collectors on pseudo-terminals and loopback TCP:
// identification and the option frame, acknowledgements and resends, the stream, the Modbus poll
// cycle of the oxygen unit, link loss and unplugging; timings under the test clock. The codec
// alone is tested under protocol/, the discovery in collector_discovery_test.cpp.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "quenvar/acquisition/protocol/crc16.h"
#include "quenvar/acquisition/protocol/modbus_rtu.h"
#include "tests/quenvar/acquisition/collector_fixture.h"

using namespace collector_test;
using platform::HasTimer;
using platform::testclock::Advance;
using testing_support::PumpEvents;
using testing_support::PumpUntil;

namespace {

// Variants default to zero and kind to 1, so each test sets only what it varies.
SimCollectorConfig WithSensors(std::array<int, 4> ids, std::array<std::uint8_t, 4> variants = {}, int kind = 1) {
  SimCollectorConfig config;
  config.sensorIds = ids;
  config.variants = variants;
  config.kind = kind;
  return config;
}

// An acknowledgement as a collector would send it, without the host's stamp.
SimBytes Acknowledgement(std::array<std::uint8_t, 4> modes, std::array<int, 4> ranges, int format, int rate) {
  // Writes the fields the window reads from an acknowledgement: the mode bytes at 4..7, ranges as
  // ASCII digits at 8..11, the format at 12, and the rate as little-endian at 13. It also puts a
  // collector stamp of 123456789 at 16, which the host must replace with its own arrival stamp.
  SimBytes a = SimFrameBytes(CID_OPTION);
  for (int i = 0; i < 4; ++i) {
    a[4 + i] = modes[i];
    a[8 + i] = static_cast<std::uint8_t>('0' + ranges[i]);
  }
  a[12] = static_cast<std::uint8_t>(format);
  PutLeU16(&a[13], static_cast<std::uint16_t>(rate));
  PutLeU64(&a[16], 123456789);
  std::memset(&a[24], 0xEE, 8);
  return a;
}

// A data packet header with one sample word for input 1.
SimBytes OneSamplePacket(std::array<int, 4> ids) {
  // Input ids go at 4..11. p[28] is the block count: one here, against 87 in LongPacketHeader. One
  // 60-byte block follows, whose first word holds the value 1000 shifted left by 4.
  SimBytes p = SimFrameBytes(CID_DATA);
  for (int i = 0; i < 4; ++i) PutLeU16(&p[4 + 2 * i], static_cast<std::uint16_t>(ids[i]));
  p[16] = 1;
  PutLeU16(&p[17], 25);
  p[28] = 1;
  PutLeU16(&p[31], 1);
  SimBytes block(60, 0);
  PutLeU16(&block[0], static_cast<std::uint16_t>(1000 << 4));
  p.insert(p.end(), block.begin(), block.end());
  return p;
}

// A plain fixture for the tests that take no parameters. CollectorTest provides `engine` and the
// simulated devices.
class CollectorWindow : public CollectorTest {};

// --- Identification and the option frame --------------------------------------------------------

struct IdentifyCase {
  const char* name;
  std::array<int, 4> ids;
  std::array<std::uint8_t, 4> variants;
  int kind;
  double rate;
  std::array<int, 4> ranges;  // requested before the port opens
  // How many collector-change notices the engine must get; zero for a collector with no sensor.
  int changeNotices;
  // The expected mode byte of each input in the option frame.
  std::array<std::uint8_t, 4> modes;
  // The expected range bytes, as ASCII digits. Each one, minus '0', must also equal the range the
  // window keeps.
  std::array<std::uint8_t, 4> rangeBytes;
  std::uint8_t format;
  // The expected rate field, read as little-endian at offset 13 of the option frame.
  int rateField;
  int channelCount;
  const wchar_t* displayName;
};

// clang-format off
const IdentifyCase kIdentifyCases[] = {
    {"oneAnalogSensor", {3, 0, 0, 0}, {}, 1, 100, {}, 1, {1, 0, 0, 0}, {'0', '0', '0', '0'}, 1, 25, 4, L"Trannet"},
    {"noSensorResetsRequestedRanges", {0, 0, 0, 0}, {}, 2, 100, {1, 2, 0, 3}, 0, {}, {'0', '0', '0', '0'}, 1, 0, 4, L"Sorvel"},
    {"mixedInputs", {3, 42, 5, 14}, {0, 0, 10, 1}, 1, 1000, {2, 1, 0, 0}, 1, {1, 2, 1, 3}, {'2', '1', '0', '0'}, 1, 200, 4, L"Trannet"},
    {"fourFastInputsAskForFormat2", {3, 3, 3, 3}, {}, 1, 4000, {}, 1, {1, 1, 1, 1}, {'0', '0', '0', '0'}, 2, 1600, 4, L"Trannet"},
    {"uncountedAnalogSensor", {43, 0, 0, 0}, {}, 4, 1000, {}, 1, {1, 0, 0, 0}, {'0', '0', '0', '0'}, 1, 0, 1, L"光学溶解氧"},
    {"idOutsideTheTableIsOff", {200, 0, 0, 0}, {}, 3, 100, {3, 0, 0, 0}, 1, {0, 0, 0, 0}, {'0', '0', '0', '0'}, 1, 0, 0, L"Unknow"},
};
// clang-format on

void PrintTo(const IdentifyCase& c, std::ostream* os) {
  *os << c.name;
}

// Runs one identification test per row of kIdentifyCases, named after the row.
class Identification : public CollectorTest, public ::testing::WithParamInterface<IdentifyCase> {};

TEST_P(Identification, GivesOneChangeNoticeAndTheRightOptionFrame) {
  const IdentifyCase& c = GetParam();
  int port = 0;
  // AddPty starts a simulated collector on a pseudo-terminal and writes the port number it is
  // registered under into `port`.
  PtyCollector& device = AddPty(WithSensors(c.ids, c.variants, c.kind), &port);
  CCollector collector(&engine, 0, &engine);
  // Sampling is set before the port opens, so the first option frame already carries the requested
  // rate and ranges. In the row with no sensor, the ranges must be reset to zero.
  collector.SetSampling(c.rate, c.ranges);
  collector.OpenCollector(port, kPortFrames);
  ASSERT_TRUE(collector.IsLinkUp());
  // Sending the start command (CID_DATA to the device) ends the handshake. PumpEvents then lets
  // queued notices reach the engine before they are counted.
  ASSERT_TRUE(PumpUntil([&] { return CountFrom(device, CID_DATA) == 1; })) << "no start was sent";
  PumpEvents();

  EXPECT_EQ(engine.collectorChanges, c.changeNotices);
  ASSERT_EQ(CountFrom(device, CID_GETDEVINFO), 1u);
  const std::vector<SimFrame> options = FramesFrom(device, CID_OPTION);
  ASSERT_EQ(options.size(), 1u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(options[0][4 + i], c.modes[i]) << "mode of input " << i + 1;
    EXPECT_EQ(options[0][8 + i], c.rangeBytes[i]) << "range of input " << i + 1;
    // The ranges the window keeps must equal the digits it sent.
    EXPECT_EQ(collector.RequestedRanges()[i], c.rangeBytes[i] - '0');
  }
  EXPECT_EQ(options[0][12], c.format);
  EXPECT_EQ(GetLeU16(&options[0][13]), c.rateField);
  EXPECT_TRUE(collector.Streaming());
  EXPECT_EQ(collector.ChannelCount(), c.channelCount);
  EXPECT_EQ(collector.CollectorKindName(), c.displayName);
  // Every row expects firmware 2.3 from the simulated collector's identification.
  EXPECT_EQ(collector.FirmwareMajor(), 2);
  EXPECT_EQ(collector.FirmwareMinor(), 3);
  // Port -1 closes the collector.
  collector.OpenCollector(-1, kPortFrames);
  EXPECT_EQ(collector.CollectorKindName(), L"Unknow") << "a closed port has no name";
}

INSTANTIATE_TEST_SUITE_P(Cases, Identification, ::testing::ValuesIn(kIdentifyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CollectorWindow, AnUnansweredIdentificationClosesThePortAfter250Ms) {
  // The test clock moves only when Advance is called, so the 250 ms limit can be hit to the
  // millisecond.
  TestClockScope clock;
  SimCollectorConfig config = WithSensors({3, 0, 0, 0});
  int port = 0;
  PtyCollector& device = AddPty(config, &port);
  device.With([](CollectorCore& c) { return c.GetFaults().answerIdentification = false; });
  CCollector collector(&engine, 0, &engine);
  collector.OpenCollector(port, kPortFrames);
  ASSERT_TRUE(PumpUntil([&] { return CountFrom(device, CID_GETDEVINFO) == 1; }));
  // At 249 ms, one short of the limit, the port must still be open and no timeout reported.
  Advance(249);
  EXPECT_TRUE(collector.Port().IsOpen());
  EXPECT_EQ(collector.ComPort(), port);
  EXPECT_TRUE(engine.identificationTimeouts.empty());
  Advance(1);
  EXPECT_FALSE(collector.Port().IsOpen());
  EXPECT_EQ(collector.ComPort(), -1);
  EXPECT_FALSE(collector.IsLinkUp());
  EXPECT_EQ(CountFrom(device, CID_OPTION), 0u);
  // The pair's first member matches the 0 passed to the constructor, and the second is the port
  // that was closed.
  EXPECT_EQ(engine.identificationTimeouts, (std::vector<std::pair<int, int>>{{0, port}})) << "the engine is told";
}

TEST_F(CollectorWindow, ADroppedAcknowledgementIsResentAfter520Ms) {
  TestClockScope clock;
  int port = 0;
  PtyCollector& device = AddPty(WithSensors({3, 0, 0, 0}), &port);
  // With dropAcks at 1 only the first acknowledgement is dropped, so the resent options are
  // answered and streaming starts.
  device.With([](CollectorCore& c) { return c.GetFaults().dropAcks = 1; });
  CCollector collector(&engine, 0, &engine);
  collector.OpenCollector(port, kPortFrames);
  ASSERT_TRUE(PumpUntil([&] { return CountFrom(device, CID_OPTION) == 1; }));
  Advance(519);
  PumpEvents();
  EXPECT_EQ(CountFrom(device, CID_OPTION), 1u);
  Advance(1);
  // The start comes only after an acknowledgement, so one CID_DATA here means the resend was
  // answered.
  ASSERT_TRUE(PumpUntil([&] { return CountFrom(device, CID_DATA) == 1; }));
  EXPECT_EQ(CountFrom(device, CID_OPTION), 2u);
  EXPECT_TRUE(collector.Streaming());
}

TEST_F(CollectorWindow, NoDataAfterTheStartResendsTheOptionsAfter520Ms) {
  TestClockScope clock;
  SimCollectorConfig config = WithSensors({3, 0, 0, 0});
  // Keeps the device silent after the start, so only the window's no-data timer can trigger the
  // resend.
  config.packetPeriodMs = 600000;  // the collector never sends a packet
  int port = 0;
  PtyCollector& device = AddPty(config, &port);
  CCollector collector(&engine, 0, &engine);
  collector.OpenCollector(port, kPortFrames);
  ASSERT_TRUE(PumpUntil([&] { return CountFrom(device, CID_DATA) == 1; }));
  Advance(519);
  PumpEvents();
  EXPECT_EQ(CountFrom(device, CID_OPTION), 1u);
  Advance(1);
  // After the resend is acknowledged, the window sends a second start.
  ASSERT_TRUE(PumpUntil([&] { return CountFrom(device, CID_DATA) == 2; }));
  EXPECT_EQ(CountFrom(device, CID_OPTION), 2u);
}

// --- Acknowledgements ----------------------------------------------------------------------------

struct AckCase {
  const char* name;
  std::array<int, 4> ids;
  double rate;
  std::array<int, 4> ranges;
  std::array<std::uint8_t, 4> ackModes;
  std::array<int, 4> ackRanges;
  int ackFormat;
  int ackRate;
  bool resent;  // else started
  // The rate the window must report as in force after this acknowledgement.
  double rateInForce;
};

// clang-format off
const AckCase kAckCases[] = {
    {"slowRequestTakes250", {3, 0, 0, 0}, 100, {}, {1, 0, 0, 0}, {}, 1, 25, false, 250},
    {"otherRangeResends", {3, 0, 0, 0}, 100, {}, {1, 0, 0, 0}, {2, 0, 0, 0}, 1, 25, true, 250},
    {"fastRequestConfirmed", {3, 0, 0, 0}, 1000, {}, {1, 0, 0, 0}, {}, 1, 100, false, 1000},
    {"fastRequestNotMetResends", {3, 0, 0, 0}, 1000, {}, {1, 0, 0, 0}, {}, 1, 50, true, 500},
    {"twoInputsShareTheAggregate", {3, 3, 0, 0}, 2000, {}, {1, 1, 0, 0}, {}, 1, 400, false, 2000},
    // Sensor 43 samples without counting towards the aggregate: it does not share the rate.
    {"uncountedInputDoesNotHalveTheRate", {3, 43, 0, 0}, 1000, {}, {1, 1, 0, 0}, {}, 1, 100, false, 1000},
    // Its "range" is a resistance: whatever the collector answers for it is not compared.
    {"resistorKitRangeIsNotCompared", {99, 0, 0, 0}, 100, {200, 0, 0, 0}, {1, 0, 0, 0}, {}, 1, 0, false, 250},
    {"untimedFormat", {3, 0, 0, 0}, 100, {}, {1, 0, 0, 0}, {}, 2, 25, false, 250},
};
// clang-format on

void PrintTo(const AckCase& c, std::ostream* os) {
  *os << c.name;
}

class Acknowledgements : public CollectorTest, public ::testing::WithParamInterface<AckCase> {};

TEST_P(Acknowledgements, StartTheStreamOrResendTheOptions) {
  const AckCase& c = GetParam();
  int port = 0;
  PtyCollector& device = AddPty(WithSensors(c.ids), &port);
  // The device never acknowledges on its own, so the only acknowledgement is the one the test
  // builds from the row.
  device.With([](CollectorCore& core) { return core.GetFaults().dropAcks = 1000; });
  CCollector collector(&engine, 0, &engine);
  collector.SetSampling(c.rate, c.ranges);
  collector.OpenCollector(port, kPortFrames);
  ASSERT_TRUE(PumpUntil([&] { return CountFrom(device, CID_OPTION) == 1; }));

  // These readings bracket the arrival of the crafted acknowledgement and bound the offset checked
  // below.
  const std::uint64_t before = platform::ClockMs();
  device.SendRaw(Acknowledgement(c.ackModes, c.ackRanges, c.ackFormat, c.ackRate));
  // Either outcome ends the wait: a second option frame means a resend, and a CID_DATA means the
  // stream started.
  ASSERT_TRUE(PumpUntil([&] { return CountFrom(device, CID_OPTION) == 2 || CountFrom(device, CID_DATA) == 1; }));
  const std::uint64_t after = platform::ClockMs();
  EXPECT_EQ(CountFrom(device, CID_OPTION), c.resent ? 2u : 1u);
  EXPECT_EQ(CountFrom(device, CID_DATA), c.resent ? 0u : 1u);
  EXPECT_EQ(collector.Streaming(), !c.resent);
  EXPECT_DOUBLE_EQ(collector.RateInForce(), c.rateInForce);
  // Format 1 means the samples carry timestamps; format 2 means they do not.
  EXPECT_EQ(collector.TimeStamped(), c.ackFormat == 1);
  // The offset comes from the host's own arrival stamp, not the collector's filler.
  EXPECT_GE(collector.ClockOffset(), static_cast<std::int64_t>(HostStamp(before) - 123456789));
  EXPECT_LE(collector.ClockOffset(), static_cast<std::int64_t>(HostStamp(after) - 123456789));
}

INSTANTIATE_TEST_SUITE_P(Cases, Acknowledgements, ::testing::ValuesIn(kAckCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The stream ----------------------------------------------------------------------------------

TEST_F(CollectorWindow, StreamedSamplesReachTheBoundInputOnTheHostClock) {
  int port = 0;
  // Sensors 3 and 5 sit on inputs 1 and 4. The fourth input has variant 10, which its samples must
  // carry.
  PtyCollector& device = AddPty(WithSensors({3, 0, 0, 5}, {0, 0, 0, 10}), &port);
  device.With([](CollectorCore& c) {
    // Input 1's signal starts at 1000. The check below expects each sample to rise by one and wrap
    // at 0xFFF.
    c.SetSignal(0, 1000, 1);
    c.SetSignal(3, 2222);
    c.GetFaults().noiseBytes = 5;
    c.GetFaults().splitBytes = 45;
  });
  InputRecorder first, fourth;
  // The window's index is 3, which the first-sample report must carry.
  CCollector collector(&engine, 3, &engine);
  collector.SetInput(0, &first);
  collector.SetInput(3, &fourth);
  collector.SetSampling(500, {});
  collector.OpenCollector(port, kPortFrames);
  ASSERT_TRUE(PumpUntil([&] { return first.samples.size() >= 300 && fourth.samples.size() >= 300; }));

  const double now = platform::ClockMs() / 1000.0;
  for (std::size_t i = 1; i < first.samples.size(); ++i) {
    // Masking with 0xFFF wraps the expected value, so 4095 is followed by 0.
    EXPECT_EQ(first.samples[i].raw, (first.samples[i - 1].raw + 1) & 0xFFF);
    EXPECT_GT(first.samples[i].time, first.samples[i - 1].time);
  }
  EXPECT_NEAR(first.samples.back().time, now, 0.5);
  EXPECT_EQ(fourth.samples.front().raw, 2222);
  EXPECT_EQ(fourth.samples.front().variant, 10);
  // The noise bytes must have been skipped by the scanner rather than decoded.
  EXPECT_GT(collector.GetScanCounters().bytesSkipped, 0u);
  ASSERT_FALSE(engine.firstSamples.empty()) << "the first data is reported to the engine";
  EXPECT_EQ(engine.firstSamples.front().first, 3);
  EXPECT_NEAR(engine.firstSamples.front().second, now, 1.0);
}

TEST_F(CollectorWindow, ADataPacketWhileNotStreamingAsksForIdentificationAndDecodesNothing) {
  TestClockScope clock;
  int port = 0;
  PtyCollector& device = AddPty(WithSensors({3, 0, 0, 0}), &port);
  // Acknowledgements are dropped, so the window stays short of streaming when the packet arrives.
  device.With([](CollectorCore& c) { return c.GetFaults().dropAcks = 1000; });
  InputRecorder input;
  CCollector collector(&engine, 0, &engine);
  collector.SetInput(0, &input);
  collector.OpenCollector(port, kPortFrames);
  ASSERT_TRUE(PumpUntil([&] { return CountFrom(device, CID_OPTION) == 1; }));
  // Identification is switched off first, so the second request stays unanswered and its timer is
  // still running when checked.
  device.With([](CollectorCore& c) { return c.GetFaults().answerIdentification = false; });
  device.SendRaw(OneSamplePacket({3, 0, 0, 0}));
  ASSERT_TRUE(PumpUntil([&] { return CountFrom(device, CID_GETDEVINFO) == 2; }));
  // The window has armed its identification timer for the repeated request.
  EXPECT_TRUE(HasTimer(collector.GetSafeHwnd(), kTimerIdentify));
  EXPECT_TRUE(input.samples.empty());
}

TEST_F(CollectorWindow, ASensorPluggedInWhileStreamingIsIdentifiedAgain) {
  int port = 0;
  PtyCollector& device = AddPty(WithSensors({3, 0, 0, 0}), &port);
  CCollector collector(&engine, 0, &engine);
  collector.OpenCollector(port, kPortFrames);
  // Waits for several packets so streaming is steady before the sensor changes.
  ASSERT_TRUE(PumpUntil([&] { return device.With([](CollectorCore& c) { return c.PacketsSent(); }) > 3; }));
  EXPECT_EQ(engine.collectorChanges, 1);

  // The running core then reports 42 on input 2, which the window must notice from the packets it
  // receives.
  device.With([](CollectorCore& c) { return c.Config().sensorIds[1] = 42; });
  ASSERT_TRUE(PumpUntil([&] { return CountFrom(device, CID_DATA) == 2; })) << "no new start after the change";
  EXPECT_EQ(collector.SensorId(1), 42);
  EXPECT_EQ(CountFrom(device, CID_GETDEVINFO), 2u);
  EXPECT_EQ(engine.collectorChanges, 2) << "the header's change is told once; the identification agrees";
  // In the new option frame, byte 5 (input 2's mode) must be the events mode.
  EXPECT_EQ(FramesFrom(device, CID_OPTION).back()[5], kModeEvents);
}

// --- The oxygen unit's Modbus cycle --------------------------------------------------------------

class ModbusCycle : public CollectorTest {
 protected:
  // A Modbus unit with a set temperature and value is opened on window index 2 as kPortModbus.
  // Open returns once the unit has logged its first read.
  void Open() {
    SimCollectorConfig config;
    config.modbusUnit = true;
    config.modbusTemperature = 25.0f;
    config.modbusValue = 1.0f;
    unit_ = &AddPty(config, &port_);
    collector_ = std::make_unique<CCollector>(&engine, 2, &engine);
    collector_->SetInput(0, &input_);
    collector_->OpenCollector(port_, kPortModbus);
    ASSERT_TRUE(PumpUntil([&] { return Log().size() == 1; }));
  }
  // The register of each read the unit has received, in order.
  std::vector<unsigned> Log() {
    return unit_->With([](CollectorCore& c) { return c.ModbusLog(); });
  }
  // Whether a timer with this id is armed on the window.
  bool Timer(platform::TimerId id) const { return HasTimer(collector_->GetSafeHwnd(), id); }
  // The unit's answer has been taken: the silence timer gave way to the next read.
  bool Answered() const { return !Timer(kTimerModbusRestart); }
  // After `ms` of virtual time, and not a millisecond earlier, the collector reads `reg`.
  void ExpectReadAfter(unsigned ms, unsigned reg) {
    const std::size_t before = Log().size();
    // Advancing ms - 1 and pumping first makes a read that came too early show up in the log
    // before the last millisecond.
    Advance(ms - 1);
    PumpEvents();
    EXPECT_EQ(Log().size(), before) << "read too early";
    Advance(1);
    ASSERT_TRUE(PumpUntil([&] { return Log().size() == before + 1; })) << "no read after " << ms << " ms";
    EXPECT_EQ(Log().back(), reg);
  }

  TestClockScope clock_;
  int port_ = 0;
  PtyCollector* unit_ = nullptr;
  InputRecorder input_;
  std::unique_ptr<CCollector> collector_;
};

TEST_F(ModbusCycle, TheUnitIsReadEvery1100MsAndRestartedAfterSilence) {
  Open();
  EXPECT_EQ(Log().front(), kModbusStatusRegister);
  EXPECT_EQ(collector_->SensorId(0), kSensorOxygenUnit);
  EXPECT_EQ(collector_->ChannelCount(), 4);
  collector_->SetSampling(100, {1, 0, 0, 0});  // a new range: the next reading is a first sample
  ASSERT_TRUE(PumpUntil([&] { return Answered(); }));
  EXPECT_EQ(engine.collectorChanges, 1);

  // After the status answer, the first measurement read comes 2200 ms later. The reads after it
  // are 1100 ms apart.
  ExpectReadAfter(2200, kModbusMeasurementRegister);
  ASSERT_TRUE(PumpUntil([&] { return input_.blocks.size() == 1; }));
  const std::vector<std::uint8_t> reply = {0x01, 0x03, 0x08, 0x00, 0x00, 0xc8, 0x41,
                                           0x00, 0x00, 0x80, 0x3f, 0x98, 0x40};
  // The whole reply reaches the input unchanged as one block of kind 1.
  EXPECT_EQ(input_.blocks[0].bytes, reply);
  EXPECT_EQ(input_.blocks[0].kind, 1);
  // The block is stamped with the host clock at arrival. The test clock stands still, so the two
  // match exactly.
  EXPECT_NEAR(input_.blocks[0].time, platform::ClockMs() / 1000.0, 1e-9);
  ASSERT_EQ(engine.firstSamples.size(), 1u);
  ExpectReadAfter(1100, kModbusMeasurementRegister);
  ASSERT_TRUE(PumpUntil([&] { return input_.blocks.size() == 2; }));
  EXPECT_EQ(engine.firstSamples.size(), 1u) << "only the first reading is reported";
  collector_->SetSampling(100, {1, 0, 0, 0});  // armed again, nothing changed
  ExpectReadAfter(1100, kModbusMeasurementRegister);
  ASSERT_TRUE(PumpUntil([&] { return input_.blocks.size() == 3; }));
  // Arming again with unchanged settings still gives a new first reading.
  EXPECT_EQ(engine.firstSamples.size(), 2u) << "each arming has its first reading";

  // A measurement with a wrong CRC gives no reading; the next read follows 1.1 s later.
  unit_->With([](CollectorCore& c) { return c.GetFaults().badChecksums = true; });
  ExpectReadAfter(1100, kModbusMeasurementRegister);
  ASSERT_TRUE(PumpUntil([&] { return Answered(); }));
  // The rejected reply counts as a bad checksum and produces no block.
  EXPECT_EQ(collector_->GetModbusCounters().badChecksums, 1u);
  unit_->With([](CollectorCore& c) { return c.GetFaults().badChecksums = false; });
  ExpectReadAfter(1100, kModbusMeasurementRegister);
  ASSERT_TRUE(PumpUntil([&] { return input_.blocks.size() == 4; }));

  // Silence: after 3 s the long read restarts the cycle, until the unit answers again.
  unit_->With([](CollectorCore& c) { return c.GetFaults().silent = true; });
  // The first unanswered read still follows the 1100 ms cycle. After 3000 ms with no answer, the
  // info register read restarts the cycle.
  ExpectReadAfter(1100, kModbusMeasurementRegister);
  ExpectReadAfter(3000, kModbusInfoRegister);
  unit_->With([](CollectorCore& c) { return c.GetFaults().silent = false; });
  // The read at 704 went unanswered, so one more 3000 ms wait passes before the now answering unit
  // is read again.
  ExpectReadAfter(3000, kModbusInfoRegister);
  ASSERT_TRUE(PumpUntil([&] { return Answered(); }));
  // After the restart the cycle runs again from the status read, then the measurement read 2200 ms
  // later.
  ExpectReadAfter(1100, kModbusStatusRegister);
  ASSERT_TRUE(PumpUntil([&] { return Answered(); }));
  ExpectReadAfter(2200, kModbusMeasurementRegister);
  ASSERT_TRUE(PumpUntil([&] { return input_.blocks.size() == 5; }));
  // Five readings in all: three regular ones, one after the bad checksum and one after the
  // restart. The rejected reply is not counted.
  EXPECT_EQ(collector_->GetModbusCounters().readings, 5u);
}

TEST_F(ModbusCycle, AReplyInPiecesIsAssembled) {
  Open();
  // The unit's replies are written one byte at a time with a pause between. All 13 bytes must
  // still form one block, with nothing flushed.
  unit_->SetSplitPause(30);
  unit_->With([](CollectorCore& c) { return c.GetFaults().splitBytes = 1; });
  ASSERT_TRUE(PumpUntil([&] { return Answered(); }));
  ExpectReadAfter(2200, kModbusMeasurementRegister);
  ASSERT_TRUE(PumpUntil([&] { return input_.blocks.size() == 1; }));
  EXPECT_EQ(input_.blocks[0].bytes.size(), 13u);
  EXPECT_EQ(collector_->GetModbusCounters().flushedBytes, 0u);
}

TEST_F(ModbusCycle, AReplyCutShortOrUnknownRestartsTheCycleInsteadOfStalling) {
  Open();
  ASSERT_TRUE(PumpUntil([&] { return Answered(); }));
  unit_->With([](CollectorCore& c) { return c.GetFaults().silent = true; });
  ExpectReadAfter(2200, kModbusMeasurementRegister);
  const std::uint64_t received = collector_->GetModbusCounters().bytesReceived;
  unit_->SendRaw({0x01, 0x03, 0x08, 0x00});  // the rest never comes
  // All four bytes of the cut reply must have been received before the clock moves on.
  ASSERT_TRUE(PumpUntil([&] { return collector_->GetModbusCounters().bytesReceived == received + 4; }));
  // The cut reply is never completed, so after 3000 ms the info read restarts the cycle instead of
  // waiting forever.
  ExpectReadAfter(3000, kModbusInfoRegister);

  unit_->SendRaw({0x01, 0x03, 0x05, 0x00, 0x00});  // no reply the host knows
  ASSERT_TRUE(PumpUntil([&] { return collector_->GetModbusCounters().bytesReceived == received + 9; }));
  // The four cut bytes plus the five unknown ones make the 9 flushed.
  EXPECT_EQ(collector_->GetModbusCounters().flushedBytes, 9u) << "the cut reply, then the unknown one";
  ExpectReadAfter(3000, kModbusInfoRegister);
  // Neither reply may reach the input as a reading.
  EXPECT_TRUE(input_.blocks.empty());
}

TEST_F(ModbusCycle, AFrameCollectorOnTheWindowNeverGetsModbusRequests) {
  Open();
  ASSERT_TRUE(PumpUntil([&] { return Answered(); }));
  int framePort = 0;
  PtyCollector& device = AddPty(WithSensors({3, 0, 0, 0}), &framePort);
  // Opening a frame collector on the same window replaces the Modbus port. None of the Modbus
  // timers may stay armed, and 10 s of virtual time must send no request.
  collector_->OpenCollector(framePort, kPortFrames);
  ASSERT_TRUE(PumpUntil([&] { return CountFrom(device, CID_DATA) == 1; }));
  for (platform::TimerId id : {kTimerModbusStatus, kTimerModbusMeasure, kTimerModbusRestart})
    EXPECT_FALSE(Timer(id)) << "timer " << id;
  const std::size_t sent = collector_->GetModbusCounters().requests;
  Advance(10000);
  PumpEvents();
  EXPECT_EQ(collector_->GetModbusCounters().requests, sent);
}

TEST_F(ModbusCycle, OpeningTheSamePortAgainKeepsTheCycle) {
  Open();
  ASSERT_TRUE(PumpUntil([&] { return Answered(); }));
  // Reopening the same port as the same kind keeps the running cycle: the measurement read still
  // comes 2200 ms after the answer.
  collector_->OpenCollector(port_, kPortModbus);
  EXPECT_EQ(collector_->PortKind(), kPortModbus);
  ExpectReadAfter(2200, kModbusMeasurementRegister);
}

// --- The network link ----------------------------------------------------------------------------

TEST_F(CollectorWindow, ANetworkCollectorStreamsAndIsToldOnceWhenItsLinkIsLost) {
  TcpCollector device(WithSensors({3, 0, 0, 0}));
  ASSERT_TRUE(device.Start());
  device.With([](CollectorCore& c) { return c.SetSignal(0, 777), 0; });
  InputRecorder input;
  CCollector collector(&engine, 5, &engine);
  collector.SetInput(0, &input);
  collector.OpenNetworkLink(htonl(INADDR_LOOPBACK), device.Port());
  EXPECT_FALSE(collector.IsSerial());
  ASSERT_TRUE(PumpUntil([&] { return input.samples.size() >= 100; }));
  EXPECT_TRUE(collector.IsLinkUp());
  // The network collector is expected to report the same "Unknow" that a closed port gives.
  EXPECT_EQ(collector.CollectorKindName(), L"Unknow");
  EXPECT_EQ(input.samples.back().raw, 777);
  EXPECT_NEAR(input.samples.back().time, platform::ClockMs() / 1000.0, 0.5);
  // One link selection so far: the connection.
  EXPECT_EQ(engine.linkSelections, 1);
  EXPECT_EQ(engine.collectorChanges, 1);

  // The simulator hangs up, and the link must report the loss and then connect again by itself.
  device.DropConnection();
  ASSERT_TRUE(PumpUntil([&] { return engine.linkSelections >= 2; }));
  // The link connects again and the collector is identified anew.
  ASSERT_TRUE(PumpUntil([&] { return CountFrom(device, CID_GETDEVINFO) >= 2 && collector.SensorId(0) == 3; }));
  const std::size_t before = input.samples.size();
  ASSERT_TRUE(PumpUntil([&] { return input.samples.size() > before + 50; }));
  EXPECT_EQ(engine.collectorChanges, 3) << "identified, lost once, identified again";
  EXPECT_EQ(engine.linkSelections, 3) << "connected, lost, connected";
}

TEST_F(CollectorWindow, ASilentNetworkCollectorIsLostAfter2SecondsAndReconnected) {
  TestClockScope clock;
  TcpCollector device(WithSensors({3, 0, 0, 0}));
  ASSERT_TRUE(device.Start());
  CCollector collector(&engine, 0, &engine);
  collector.OpenNetworkLink(htonl(INADDR_LOOPBACK), device.Port());
  ASSERT_TRUE(PumpUntil([&] { return device.With([](CollectorCore& c) { return c.PacketsSent(); }) > 2; }));
  EXPECT_EQ(engine.collectorChanges, 1);
  device.With([](CollectorCore& c) { return c.GetFaults().silent = true; });
  // Bytes already under way may still restart the silence; advance until the link gives up.
  for (int i = 0; i < 10 && engine.collectorChanges < 2; ++i) {
    // Each pass moves the test clock by the silence limit, then allows up to 300 ms of real time
    // for the loss to be handled.
    Advance(kLinkSilenceMs);
    PumpUntil([&] { return engine.collectorChanges == 2; }, 300);
  }
  EXPECT_EQ(engine.collectorChanges, 2);
  // Losing the link forgets the sensors.
  EXPECT_EQ(collector.SensorId(0), 0);
  // The link connects again by itself, which the device counts as a second connection.
  ASSERT_TRUE(PumpUntil([&] { return device.Connections() == 2; })) << "no reconnection";
}

TEST_F(CollectorWindow, ANetworkCollectorWhoseBytesComeOneByOneIsHeardWhole) {
  SimCollectorConfig config = WithSensors({3, 0, 0, 0});
  // A slow packet period, because every packet goes out byte by byte.
  config.packetPeriodMs = 200;
  TcpCollector device(config);
  device.SetSplitPause(1);
  device.With([](CollectorCore& c) { return c.GetFaults().splitBytes = 1; });
  ASSERT_TRUE(device.Start());
  InputRecorder input;
  CCollector collector(&engine, 0, &engine);
  collector.SetInput(0, &input);
  collector.OpenNetworkLink(htonl(INADDR_LOOPBACK), device.Port());
  ASSERT_TRUE(PumpUntil([&] { return input.samples.size() >= 10; }));
  EXPECT_EQ(collector.SensorId(0), 3);
  EXPECT_EQ(collector.GetScanCounters().bytesSkipped, 0u) << "a frame lost its start";
  // Only one connection: bytes trickling in one at a time did not cause a reconnection.
  EXPECT_EQ(device.Connections(), 1);
}

// A data packet header that announces the most blocks the receive buffer holds (87), and no block.
SimBytes LongPacketHeader() {
  SimBytes p = SimFrameBytes(CID_DATA);
  // Sensor id 3 on input 1, as the streaming collector has. p[16] is set as in OneSamplePacket.
  PutLeU16(&p[4], 3);
  p[16] = 1;
  p[28] = 87;
  return p;
}

// Waits for `condition` without processing events, as while the GUI thread is busy elsewhere.
bool WaitWithoutEvents(const std::function<bool()>& condition, int timeoutMs = 5000) {
  // Times out by std::chrono::steady_clock rather than platform::ClockMs, so it gives up in real
  // time even under the test clock.
  const auto start = std::chrono::steady_clock::now();
  while (!condition()) {
    if (testing_support::MsSince(start) > timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// True when a chunk of the link's connection `connection` waits in its receive queue, one that
// holds `bytes` when they are given.
bool Queued(TcpLink& link, std::uint32_t connection, const SimBytes& bytes = {}) {
  // The queue is read under receiveLock, the lock that guards it.
  std::lock_guard<std::mutex> lock(link.receiveLock);
  return std::any_of(link.receiveQueue.begin(), link.receiveQueue.end(), [&](const CSerialBlocks* b) {
    // An empty `bytes` is found at the start of any non-empty chunk, so by default only the
    // connection number is checked.
    return b->connection == connection &&
           std::search(b->data, b->data + b->count, bytes.begin(), bytes.end()) != b->data + b->count;
  });
}

// The collector streams, then sends a long packet's header and falls silent, as one whose Wi-Fi
// drops in the middle of a packet. Up to the loss `device` is that collector; then it is gone and
// `next` (a fresh one on the same port) answers the link's next connection.
class LinkLostMidPacket : public CollectorTest {
 protected:
  void Stream() {
    device = std::make_unique<TcpCollector>(WithSensors({3, 0, 0, 0}));
    ASSERT_TRUE(device->Start());
    // The port is kept so the replacement can listen on the same one and the link's reconnection
    // reaches it.
    port = device->Port();
    collector.SetInput(0, &input);
    collector.OpenNetworkLink(htonl(INADDR_LOOPBACK), port);
    ASSERT_TRUE(PumpUntil([&] { return input.samples.size() >= 10; }));
  }
  // The header is on its way: its chunk waits for the GUI thread, which has not taken it in yet.
  void CutAPacketShort() {
    device->With([](CollectorCore& c) { return c.GetFaults().silent = true; });
    device->SendRaw(LongPacketHeader());
    // Pumping events here would let the window read the header, so the test only watches
    // connection 1's queue until the chunk is there.
    ASSERT_TRUE(WaitWithoutEvents([&] { return Queued(collector.Link(), 1, LongPacketHeader()); }));
  }
  void ReplaceTheCollector() {
    // The old collector is destroyed first, which frees its port for the next one.
    device.reset();
    next = std::make_unique<TcpCollector>(WithSensors({3, 0, 0, 0}));
    ASSERT_TRUE(next->Start(port));
  }

  InputRecorder input;
  CCollector collector{&engine, 0, &engine};
  std::unique_ptr<TcpCollector> device;
  std::unique_ptr<TcpCollector> next;
  int port = 0;
};

// The link is lost to silence (2 s on the test clock) or to the collector hanging up.
class LinkLostMidPacketBy : public LinkLostMidPacket, public ::testing::WithParamInterface<bool> {};

TEST_P(LinkLostMidPacketBy, TheNextConnectionIsHeard) {
  const bool silence = GetParam();
  TestClockScope clock;
  ASSERT_NO_FATAL_FAILURE(Stream());
  ASSERT_NO_FATAL_FAILURE(CutAPacketShort());
  // Destroying the device closes its side of the connection, which is the hang-up.
  if (!silence) device.reset();
  // Whatever was under way is read before the link can find silence.
  for (int i = 0; i < 10 && collector.SensorId(0) != 0; ++i) {
    if (silence) Advance(kLinkSilenceMs);
    PumpUntil([&] { return collector.SensorId(0) == 0; }, 300);
  }
  // A sensor id of 0 shows that the window dropped the link and forgot the sensors.
  ASSERT_EQ(collector.SensorId(0), 0) << "the link was not dropped";
  ASSERT_NO_FATAL_FAILURE(ReplaceTheCollector());
  // The clock stands still: a reply lost in the old packet's wait would never be asked again.
  ASSERT_TRUE(PumpUntil([&] { return collector.SensorId(0) == 3; })) << "the next connection was not heard";
  // The new collector must be asked to identify once, not once for each leftover of the cut
  // packet.
  EXPECT_EQ(CountFrom(*next, CID_GETDEVINFO), 1u);
  const std::size_t before = input.samples.size();
  EXPECT_TRUE(PumpUntil([&] { return input.samples.size() > before + 10; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkLostMidPacketBy, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "silence" : "hangUp"); });

// The GUI thread is busy while the link drops and connects again: the new connection's packets
// are drained together with the cut packet, before either change is handled.
TEST_F(LinkLostMidPacket, TheNextConnectionsBytesDrainedWithTheCutPacketAreHeard) {
  ASSERT_NO_FATAL_FAILURE(Stream());
  ASSERT_NO_FATAL_FAILURE(CutAPacketShort());
  device->DropConnection();
  // Still no events are pumped, so the cut header of connection 1 stays queued while connection 2
  // comes up.
  ASSERT_TRUE(WaitWithoutEvents([&] { return !device->Connected(); }));
  device->With([](CollectorCore& c) {
    c.SetSignal(0, 999);
    c.GetFaults().silent = false;
  });
  // The new connection's chunk waits in the queue beside the cut header, and PumpEvents then
  // handles both in one go.
  ASSERT_TRUE(WaitWithoutEvents([&] { return Queued(collector.Link(), 2); }));
  ASSERT_TRUE(Queued(collector.Link(), 1)) << "the cut packet was taken in already";
  PumpEvents();
  EXPECT_TRUE(std::any_of(input.samples.begin(), input.samples.end(), [](const auto& s) { return s.raw == 999; }))
      << "the stream of the new connection went into the old packet";
}

// The GUI thread is held up over two reconnections. When it catches up, the first chunk message
// takes in the last connection's bytes; the middle connection is reported after them and must not
// empty what the scanner holds of the newer one.
TEST_F(LinkLostMidPacket, AConnectionReportedAfterANewerOnesBytesLeavesThemAlone) {
  TestClockScope clock;  // no loss to silence: only the hang-ups below
  ASSERT_NO_FATAL_FAILURE(Stream());
  ASSERT_NO_FATAL_FAILURE(CutAPacketShort());
  ASSERT_TRUE(Queued(collector.Link(), 1));
  // Two hang-ups in a row. The device's third connection is live before any event is pumped.
  for (int connection : {2, 3}) {
    device->DropConnection();
    ASSERT_TRUE(WaitWithoutEvents([&] { return device->Connections() == connection && device->Connected(); }));
  }
  const SimBytes packet = OneSamplePacket({3, 0, 0, 0});
  // The cut falls 30 bytes past the header frame, so the scanner holds part of connection 3's
  // packet when the later notices arrive.
  const std::size_t cut = kCollectorFrameSize + 30;
  device->SendRaw(SimBytes(packet.begin(), packet.begin() + cut));
  ASSERT_TRUE(WaitWithoutEvents([&] { return Queued(collector.Link(), 3); }));
  PumpEvents();
  const std::uint64_t packets = collector.GetScanCounters().packetsFound;
  device->SendRaw(SimBytes(packet.begin() + cut, packet.end()));
  // The second half must complete the packet begun before the notice about connection 2 was
  // handled.
  EXPECT_TRUE(PumpUntil([&] { return collector.GetScanCounters().packetsFound == packets + 1; }))
      << "the start of the packet was thrown away";
}

// The GUI thread is held up while a network collector streams, so its link's queue takes every
// block of the pool; then the window is taken off the network (the network switched off) and
// another window is put on it.
TEST_F(CollectorWindow, AWindowTakenOffTheNetworkLeavesNoBlockOfThePoolQueued) {
  SimCollectorConfig config = WithSensors({3, 0, 0, 0});
  // A 1 ms packet period fills the link's queue quickly while no events are pumped.
  config.packetPeriodMs = 1;
  TcpCollector device(config);
  ASSERT_TRUE(device.Start());
  CCollector first(&engine, 0, &engine);
  first.OpenNetworkLink(htonl(INADDR_LOOPBACK), device.Port());
  ASSERT_TRUE(PumpUntil([&] { return first.Streaming(); }));
  // poolWaits above zero shows the link had to wait for a free block.
  ASSERT_TRUE(WaitWithoutEvents([&] { return first.Link().poolWaits > 0; }));
  // Closing the window must give back every block it had queued, so none stays in use.
  first.OpenCollector(-1, kPortFrames);
  EXPECT_EQ(CSerialBlocks::InUse(), 0u);

  CCollector second(&engine, 1, &engine);
  second.OpenNetworkLink(htonl(INADDR_LOOPBACK), device.Port());
  // The second window can only identify the collector if its link gets blocks from the same pool.
  EXPECT_TRUE(PumpUntil([&] { return second.SensorId(0) == 3; })) << "the other window's link has no block";
}

// --- Unplugging ----------------------------------------------------------------------------------

TEST_F(CollectorWindow, UnpluggingWhileStreamingClosesThePortAndKeepsWhatArrived) {
  int port = 0;
  PtyCollector& device = AddPty(WithSensors({3, 0, 0, 0}), &port);
  InputRecorder input;
  CCollector collector(&engine, 0, &engine);
  collector.SetInput(0, &input);
  collector.OpenCollector(port, kPortFrames);
  ASSERT_TRUE(PumpUntil([&] { return input.samples.size() >= 100; }));
  EXPECT_EQ(engine.collectorChanges, 1);

  device.Unplug();
  ASSERT_TRUE(PumpUntil([&] { return !collector.Port().IsOpen(); })) << "the port stayed open";
  // The count is taken once the port is closed. No sample may be added after that, and none may be
  // lost.
  const std::size_t kept = input.samples.size();
  // Waits up to 1 s for the change notice, which may come after the close.
  PumpUntil([&] { return engine.collectorChanges == 2; }, 1000);
  EXPECT_EQ(engine.collectorChanges, 2) << "the engine hears that the sensors are gone";
  EXPECT_EQ(collector.ComPort(), -1);
  EXPECT_EQ(collector.SensorId(0), 0);
  EXPECT_FALSE(collector.IsLinkUp());
  EXPECT_EQ(input.samples.size(), kept);
  EXPECT_GE(kept, 100u);
}

}  // namespace
