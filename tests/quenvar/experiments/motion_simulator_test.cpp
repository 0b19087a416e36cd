// The motion experiments end to end against the collector simulator's position sensor: its data
// packets cut from the byte stream and decoded as the host does, the records fed to each
// experiment's session, and the simulated path, radius, g and pendulum length recovered. The
// rules of each step are left to the decoder, capture and session tests.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "quenvar/acquisition/protocol/data_packet.h"
#include "quenvar/acquisition/protocol/receive_scan.h"
#include "quenvar/experiments/motion_decoder.h"
#include "quenvar/experiments/motion_pendulum.h"
#include "quenvar/experiments/motion_projectile.h"
#include "quenvar/experiments/motion_recording.h"
#include "tools/collector_sim/collector_core.h"
#include "tools/collector_sim/motion_sensor.h"

namespace {

using BlockSink = std::function<void(const std::uint8_t* bytes, std::size_t count)>;

// A collector with sensor 51 on input 1, started as the host starts it, run on simulated time;
// the blocks the host would hand to the special experiment go to the sink.
class SimulatedMotion : private FrameHandler, private PacketSink {
 public:
  // Only the first sensor slot is filled, and OnFrame decodes with the same slots. The decoder's
  // input 0 is therefore where sensor 51 sits.
  explicit SimulatedMotion(const SimMotionConfig& motion, int packetPeriodMs = 20)
      : core_(Config(packetPeriodMs)), sensor_(std::make_shared<SimMotionSensor>(motion)) {
    core_.SetEventSource(sensor_);
    SimBytes option = SimFrameBytes('1');
    option[4] = 2;  // timed events on input 1
    for (int i = 8; i < 12; ++i) option[static_cast<std::size_t>(i)] = '0';
    option[12] = 1;
    // The replies to both frames at time 0 go through the scanner. Only frames with '2' as their
    // third byte reach the data decoder. Because sink_ is still null, blocks that arrive here are
    // dropped.
    Receive(core_.Feed(option.data(), option.size(), 0));
    const SimBytes start = SimFrameBytes('2');
    Receive(core_.Feed(start.data(), start.size(), 0));
  }

  // Runs `seconds` of device time; `tick` is called every 160 ms as the dialog's timer would.
  void Run(double seconds, const BlockSink& sink, const std::function<void(double)>& tick = nullptr) {
    sink_ = &sink;
    // Run continues from nowUs_, so successive calls extend one continuous stream of device time.
    const auto end = nowUs_ + static_cast<std::uint64_t>(seconds * 1e6);
    for (; nowUs_ < end; nowUs_ += 20000) {
      Receive(core_.Tick(nowUs_));
      // The tick fires when the next 20 ms step crosses a multiple of 160 ms. For example, the
      // step at 140000 µs moves from 0 to 1 when divided by 160000, so the tick fires once every
      // eight steps.
      if (tick && nowUs_ / 160000 != (nowUs_ + 20000) / 160000) tick(Seconds());
    }
    sink_ = nullptr;
  }

  // Seconds since the motion began.
  double Seconds() const { return static_cast<double>(nowUs_) / 1e6; }
  // The motion's seconds at an emission time as decoded.
  double MotionSeconds(double emission) const {
    // The emission time is converted to a count at 2e6 per second, the sensor's Start() in the
    // same count is subtracted, and the result is converted back. Rounding before subtracting
    // keeps the difference an exact integer.
    return static_cast<double>(std::llround(emission * 2e6) - static_cast<std::int64_t>(sensor_->Start())) / 2e6;
  }
  std::uint64_t Damaged() const { return sensor_->DamagedGroups(); }
  const DecodeCounters& PacketCounters() const { return packetCounters_; }

 private:
  static SimCollectorConfig Config(int packetPeriodMs) {
    SimCollectorConfig c;
    c.sensorIds = {51, 0, 0, 0};
    c.packetPeriodMs = packetPeriodMs;
    return c;
  }

  void Receive(const std::vector<SimBytes>& writes) {
    // Each write reaches the scanner with the current device time in milliseconds.
    for (const SimBytes& w : writes) scanner_.Feed(w.data(), w.size(), nowUs_ / 1000, *this);
  }

  void OnFrame(std::uint8_t* frame, std::size_t length) override {
    if (frame[2] != '2') return;
    PacketContext context;
    context.sensorIds = {51, 0, 0, 0};
    DecodeDataPacket(frame, length, context, *this, packetCounters_);
  }
  bool IsBound(int input) const override { return input == 0; }
  void OnSample(int, int, std::uint8_t, double) override {}
  void OnEvent(int, int, double) override {}
  // Blocks come only from input 0 with kind 0. They reach the test only while Run holds a sink.
  void OnBlock(int input, const std::uint8_t* data, std::size_t length, std::uint8_t kind, double) override {
    ASSERT_EQ(0, input);
    ASSERT_EQ(0, kind);
    if (sink_) (*sink_)(data, length);
  }

  CollectorCore core_;
  std::shared_ptr<SimMotionSensor> sensor_;
  ReceiveScanner scanner_;
  DecodeCounters packetCounters_;
  // Points at Run's sink argument only while Run executes, then is reset to null.
  const BlockSink* sink_ = nullptr;
  std::uint64_t nowUs_ = 0;
};

class MotionSimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMotionReferences(); }
  void TearDown() override { ResetMotionReferences(); }
};

// With jitter and damaged groups both off, every decoded point must lie within 2 mm of the
// position SimMotionPosition gives for the same motion time.
TEST_F(MotionSimulatorTest, EveryMotionDecodesBackToTheSimulatedPath) {
  const struct {
    SimMotionKind motion;
    MotionKind kind;
  } cases[] = {{SimMotionKind::Circle, MotionKind::Centrifugal},
               {SimMotionKind::Composition, MotionKind::Composition},
               {SimMotionKind::Pendulum, MotionKind::Pendulum},
               {SimMotionKind::Throw, MotionKind::Projectile}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    ResetMotionReferences();
    SimMotionConfig config;
    config.kind = c.motion;
    config.jitterTicks = 0;
    config.damagedOneIn = 0;
    SimulatedMotion sim(config);
    MotionDecodeCounters counters;
    std::size_t points = 0;
    double worst = 0;
    sim.Run(6.5, [&](const std::uint8_t* bytes, std::size_t count) {
      DecodeMotionRecords(
          c.kind, bytes, count,
          [&](double x, double y, double e) {
            double sx = 0, sy = 0;
            ASSERT_TRUE(SimMotionPosition(config, sim.MotionSeconds(e), sx, sy));
            worst = std::max(worst, std::hypot(x - sx, y - sy));
            ++points;
          },
          counters);
    });
    // 6.5 s of motion must yield more than 150 points.
    EXPECT_GT(points, 150u);
    EXPECT_LT(worst, 0.002) << "the simulator inverts the decoder's geometry";
    EXPECT_EQ(0u, counters.trailingBytes) << "packets carry whole groups";
    EXPECT_EQ(0u, counters.wrongRecords + counters.negativeDelays + counters.outOfRange + counters.garbledTimes);
  }
}

// With 500 ms packets, each block is a whole multiple of 30 bytes and at most 240 bytes.
TEST_F(MotionSimulatorTest, SlowPacketsLoseOlderGroupsButNeverSplitOne) {
  SimMotionConfig config;
  config.damagedOneIn = 0;
  SimulatedMotion sim(config, 500);
  MotionDecodeCounters counters;
  std::size_t blocks = 0;
  sim.Run(5, [&](const std::uint8_t* bytes, std::size_t count) {
    ++blocks;
    EXPECT_EQ(0u, count % 30);
    EXPECT_LE(count, 24u * 10u);
    DecodeMotionRecords(
        MotionKind::Centrifugal, bytes, count, [](double, double, double) {}, counters);
  });
  EXPECT_GE(blocks, 9u);
  // Every packet begins with one jump. Since accepted equals 7 × (blocks − 1), each later packet
  // carries 8 groups: 1 jump and 7 accepted.
  EXPECT_EQ(blocks, counters.jumps) << "each packet starts after a pause the filter does not bridge";
  EXPECT_EQ(counters.groups, counters.jumps + counters.accepted);
  EXPECT_EQ(7 * (blocks - 1), counters.accepted) << "the first packet holds the first emission alone";
  EXPECT_EQ(0u, counters.trailingBytes + counters.wrongRecords);
}

// The damaged-group setting is left at its default, so the decoder's skip counting is checked
// alongside the radius.
TEST_F(MotionSimulatorTest, TheCentrifugalTrackRecordsTheSimulatedRadius) {
  for (double radius : {0.08, 0.2}) {
    SCOPED_TRACE(radius);
    ResetMotionReferences();
    SimMotionConfig config;
    config.radius = radius;
    SimulatedMotion sim(config);
    MotionRecordingSession session(MotionKind::Centrifugal);
    const BlockSink feed = [&](const std::uint8_t* b, std::size_t n) { session.OnSensorPacket(b, n); };
    // One second in debug mode shows the live trail before recording starts.
    sim.Run(1, feed, [&](double) { session.OnRefreshTick(); });
    EXPECT_GT(session.Trail().Size(), 40u) << "debug mode shows the live trail";
    session.StartRecording();
    // 12 s is longer than 500 points need, so the record must have stopped itself.
    sim.Run(12, feed, [&](double) { session.OnRefreshTick(); });
    ASSERT_EQ(MotionRecordingMode::Stopped, session.Mode()) << "the record stopped itself";
    const MotionRecord& r = session.Record();
    ASSERT_EQ(500u, r.Size());
    double cx = 0, cy = 0;
    // The radius is the mean distance from the centroid of the 500 points. It must be within 3% of
    // the configured radius.
    for (std::size_t i = 0; i < r.Size(); ++i) cx += r.x[i], cy += r.y[i];
    cx /= 500;
    cy /= 500;
    double mean = 0;
    for (std::size_t i = 0; i < r.Size(); ++i) mean += std::hypot(r.x[i] - cx, r.y[i] - cy);
    mean /= 500;
    EXPECT_NEAR(radius, mean, radius * 0.03);
    EXPECT_GT(sim.Damaged(), 0u);
    const MotionDecodeCounters& c = session.Counters();
    // Each damaged group must be counted either as a wrong record or as a negative delay, with
    // none lost.
    EXPECT_EQ(sim.Damaged(), c.wrongRecords + c.negativeDelays) << "every damaged group is counted and skipped";
    EXPECT_EQ(0u, sim.PacketCounters().damagedHeaders);
  }
}

TEST_F(MotionSimulatorTest, TheProjectileCapturesTheSimulatedThrowsWithTheirG) {
  SimMotionConfig config;
  config.kind = SimMotionKind::Throw;
  SimulatedMotion sim(config);
  ProjectileSession session;
  int captures = 0;
  std::vector<double> gs;
  // A capture can be reported by a packet or by a refresh tick, so both paths record the current
  // run's g.
  const BlockSink feed = [&](const std::uint8_t* b, std::size_t n) {
    if (session.OnSensorPacket(b, n)) gs.push_back(session.Run(session.CurrentRun()).g);
  };
  auto tick = [&](double) {
    if (session.OnRefreshTick()) gs.push_back(session.Run(session.CurrentRun()).g);
  };
  sim.Run(1.0, feed, tick);  // at rest on the start
  ASSERT_TRUE(session.ToggleOrigin());
  // The origin's x0 must be within 0.005 of 0.1, the rest position on the start.
  EXPECT_NEAR(0, session.Origin().x0 - 0.1, 0.005);
  sim.Run(11.0, feed, tick);  // four throws
  captures = static_cast<int>(gs.size());
  EXPECT_GE(captures, 3);
  // Three to four captures are accepted for four throws, but never more than one capture per
  // throw.
  EXPECT_LE(captures, 4) << "each throw is captured once";
  for (double g : gs) EXPECT_NEAR(9.8, g, 9.8 * 0.02);
}

TEST_F(MotionSimulatorTest, ThePendulumAnalysisGivesTheSimulatedLength) {
  for (double length : {0.3, 0.8}) {
    SCOPED_TRACE(length);
    ResetMotionReferences();
    SimMotionConfig config;
    config.kind = SimMotionKind::Pendulum;
    config.length = length;
    SimulatedMotion sim(config);
    PendulumSession session;
    // Nine seconds of swing fill the analysis's eight-second window.
    sim.Run(
        9, [&](const std::uint8_t* b, std::size_t n) { session.OnSensorPacket(b, n); },
        [&](double) { session.OnRefreshTick(); });
    const PendulumResult r = session.Analyse();
    ASSERT_TRUE(r.ok) << r.messageId;
    // The length must be within 2% of the configured length for both a short and a long pendulum.
    EXPECT_NEAR(length, r.length, length * 0.02);
  }
}

TEST(SimMotion, ParsesItsCommandLineChoice) {
  SimMotionConfig c;
  EXPECT_TRUE(ParseSimMotion("circle:0.2", &c));
  EXPECT_EQ(SimMotionKind::Circle, c.kind);
  EXPECT_EQ(0.2, c.radius);
  EXPECT_TRUE(ParseSimMotion("pendulum:0.75", &c));
  EXPECT_EQ(SimMotionKind::Pendulum, c.kind);
  EXPECT_EQ(0.75, c.length);
  EXPECT_TRUE(ParseSimMotion("throw", &c));
  EXPECT_EQ(SimMotionKind::Throw, c.kind);
  EXPECT_TRUE(ParseSimMotion("composition", &c));
  // Each refusal leaves the config untouched: the kind stays at its default, Circle.
  for (const char* bad : {"circle:", "circle:9", "pendulum:x", "throw:2", "spiral", ""}) {
    SimMotionConfig before;
    EXPECT_FALSE(ParseSimMotion(bad, &before)) << bad;
    EXPECT_EQ(SimMotionKind::Circle, before.kind);
  }
}

}  // namespace
