// The pieces behind a channel's events and blocks, alone: the moving window, the gate and echo
// timers in every mode, the pair timing of two gates, the flat parabolic sensor's guard, the
// waveform meters, the dissolved-oxygen formula and the environment block. How a channel uses
// them is tested in sensor_channel_test.cpp, the sensors' blocks in protocol/sensor_block_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/timers.h"
#include "quenvar/acquisition/event_timing.h"

namespace {

// The value that the window, timers and meters under test return when they have nothing to give;
// the checks compare against it exactly.
constexpr double kNone = 1e308;

// --- Moving window -------------------------------------------------------------------------------

TEST(MovingWindow, KeepsItsCapacityAndAveragesWhatItHolds) {
  MovingWindow w;
  EXPECT_EQ(w.Mean(), kNone);
  EXPECT_EQ(w.Max(), kNone);
  // With room for three, pushing 1, 2, 3 and 10 drops the oldest, so the window holds 2, 3 and 10:
  // mean 15 / 3 = 5, max 10, min 2.
  w.Reset(3);
  for (double x : {1.0, 2.0, 3.0, 10.0}) w.Push(x);
  EXPECT_EQ(w.Size(), 3u);
  EXPECT_DOUBLE_EQ(w.Mean(), 5.0);
  EXPECT_DOUBLE_EQ(w.Max(), 10.0);
  EXPECT_DOUBLE_EQ(w.Min(), 2.0);

  w.Reset(10);
  w.SetMode(MovingWindow::kTrimmedMean);
  for (double x : {1.0, 5.0, 100.0}) w.Push(x);
  EXPECT_EQ(w.Mean(), kNone) << "three values are too few to trim";
  // The fourth value makes 1, 5, 100 and 6; dropping the smallest and largest leaves 5 and 6, so
  // the trimmed mean is 5.5.
  w.Push(6.0);
  EXPECT_DOUBLE_EQ(w.Mean(), 5.5);
  // A mode the window does not know gives no mean.
  w.SetMode(7);
  EXPECT_EQ(w.Mean(), kNone);

  w.Reset(0);  // never pops from an empty window
  // With a capacity of zero the window still keeps the latest value: after 4 and 8 it holds only
  // 8.
  w.Push(4);
  w.Push(8);
  EXPECT_EQ(w.Size(), 1u);
  EXPECT_DOUBLE_EQ(w.Mean(), 8);
}

// --- Timers ------------------------------------------------------------------------------------

struct Edge {
  // One of the edge kinds below, with its time in seconds.
  int type;
  double time;
};
struct Expect {
  // Whether the timer reports a result at this edge, the value it reports (kNone for none) and the
  // row kind it tags it with.
  bool has;
  double value;
  int kind;
};
struct TimerCase {
  const char* name;
  // EventTimer::kGate or EventTimer::kEcho; the mode then picks the timing rule within that kind.
  int kind;
  int mode;
  std::vector<Edge> edges;
  std::vector<Expect> results;  // one per edge
};

// Short names so that each case in the table fits on a line.
constexpr int L = kEventLeadingEdge, T = kEventTrailingEdge, K = kEventPacketTick;

// clang-format off
const TimerCase kTimerCases[] = {
    {"gateBlocking", EventTimer::kGate, kGateTiming, {{L, 1.0}, {T, 1.25}, {T, 1.5}},
     {{false, kNone, L}, {true, 0.25, kRowTrailing}, {false, kNone, T}}},
    {"gateTickGivesNothing", EventTimer::kGate, kGatePair, {{L, 1.0}, {K, 1.1}, {T, 1.3}},
     {{false, kNone, L}, {false, kNone, K}, {true, 0.3, kRowTrailing}}},
    {"gateTrailingBeforeLeadingIsNoValue", EventTimer::kGate, kMomentum, {{L, 2.0}, {T, 1.0}},
     {{false, kNone, L}, {true, kNone, kRowTrailing}}},
    {"motionPairwise", EventTimer::kGate, kMotionTiming, {{L, 1}, {L, 2}, {T, 2.5}, {L, 3}, {L, 4}},
     {{false, kNone, L}, {true, 1.0, kRowLeading}, {false, kNone, T}, {false, kNone, L}, {true, 1.0, kRowLeading}}},
    {"pendulumFirstToThird", EventTimer::kGate, kPendulum, {{L, 0}, {L, 1}, {L, 2}, {L, 3}, {L, 4}},
     {{false, kNone, L}, {false, kNone, L}, {true, 2.0, L}, {false, kNone, L}, {true, 2.0, L}}},
    {"pendulumGoingBackRestarts", EventTimer::kGate, kPendulum, {{L, 5}, {L, 6}, {L, 1}, {L, 2}, {L, 3}},
     {{false, kNone, L}, {false, kNone, L}, {false, kNone, L}, {false, kNone, L}, {true, 2.0, L}}},
    {"dropCounterIgnoresBounces", EventTimer::kGate, kDropCounter, {{T, 1.00}, {T, 1.05}, {L, 1.2}, {T, 1.30}},
     {{true, 1, T}, {false, kNone, T}, {false, kNone, L}, {true, 2, T}}},
    {"unknownModeGivesNothing", EventTimer::kGate, 9, {{L, 1}, {T, 2}},
     {{false, kNone, L}, {false, kNone, T}}},
    {"echoThereAndBack", EventTimer::kEcho, 0, {{L, 0}, {T, 0.01}},
     {{false, kNone, L}, {true, 1.71, kRowSample}}},
    {"echoTooFar", EventTimer::kEcho, 0, {{L, 0}, {T, 0.06}},
     {{false, kNone, L}, {false, kNone, kRowSample}}},
    {"echoSplitSensor", EventTimer::kEcho, 1, {{L, 0}, {T, 0.01}},
     {{false, kNone, L}, {true, 3.42, kRowSample}}},
    {"echoBeforeItsSendIsIgnored", EventTimer::kEcho, 0, {{L, 1}, {T, 0.5}, {T, 1.002}},
     {{false, kNone, L}, {false, kNone, T}, {true, 0.342, kRowSample}}},
};
// clang-format on

class Timers : public ::testing::TestWithParam<TimerCase> {};

// Worked cases from the table: a gate blocked from 1.0 to 1.25 gives 0.25, and a second trailing
// edge with no leading edge gives nothing; the pendulum reports every second leading edge after
// the first, here 0 to 2 and then 2 to 4, and an edge earlier than the last one starts the count
// again; the echo gives 171 per second of delay, so 0.01 s gives 1.71, twice that for mode 1, and
// 0.06 s gives no value.
TEST_P(Timers, GiveTheirResultsAtTheRightEdges) {
  const TimerCase& c = GetParam();
  EventTimer timer;
  timer.Reset(c.kind, c.mode);
  ASSERT_EQ(c.edges.size(), c.results.size());
  for (std::size_t i = 0; i < c.edges.size(); ++i) {
    const TimingResult r = timer.Process(c.edges[i].type, c.edges[i].time);
    EXPECT_EQ(r.has, c.results[i].has) << "edge " << i;
    // kNone is mapped to 0 so that the tolerance only compares real values; the next check tests
    // separately that both sides agree on having no value.
    EXPECT_NEAR(r.value == kNone ? 0 : r.value, c.results[i].value == kNone ? 0 : c.results[i].value, 1e-9)
        << "edge " << i;
    EXPECT_EQ(r.value == kNone, c.results[i].value == kNone) << "edge " << i;
    EXPECT_EQ(r.kind, c.results[i].kind) << "edge " << i;
  }
}

// Each instance is named after its case, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(Cases, Timers, ::testing::ValuesIn(kTimerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Timers, ClearingEmptiesTheQueuesAndTheCount) {
  EventTimer timer;
  timer.Reset(EventTimer::kGate, kDropCounter);
  timer.Process(T, 1);
  timer.Process(T, 2);
  EXPECT_EQ(timer.Counter, 2);
  timer.Clear();
  EXPECT_EQ(timer.Counter, 0);
  EXPECT_TRUE(timer.EdgeTimes.empty());
  // Without the clear, a trailing edge 0.05 s after the one at 2 would be dropped as a bounce;
  // here it counts as the first drop.
  EXPECT_DOUBLE_EQ(timer.Process(T, 2.05).value, 1) << "no bounce against a cleared edge";
}

// --- Pair timing --------------------------------------------------------------------------------

TEST(PairTiming, ConsecutiveBlockingsGiveTheTimeBetweenTheirMiddles) {
  // In mode 0 each blocking is reduced to its middle: 1.0 to 1.2 gives 1.1, and 2.0 to 2.4 gives
  // 2.2, so the result is 2.2 − 1.1 = 1.1. A1 and A2 keep the latest blocking.
  GateTimingRecord r;
  r.Reset(0);
  EXPECT_FALSE(r.Update(L, 1.0).has);
  EXPECT_FALSE(r.Update(T, 1.2).has) << "no previous blocking yet";
  EXPECT_FALSE(r.Update(L, 2.0).has);
  const TimingResult v = r.Update(T, 2.4);
  ASSERT_TRUE(v.has);
  EXPECT_NEAR(v.value, 1.1, 1e-12);
  EXPECT_EQ(v.kind, kRowTrailing);
  EXPECT_DOUBLE_EQ(r.A1, 2.0);
  EXPECT_DOUBLE_EQ(r.A2, 2.4);
  EXPECT_EQ(r.B1, kNone);
  // An overlapping blocking (starting before the previous ended) gives nothing but moves on.
  EXPECT_FALSE(r.Update(L, 2.3).has);
  EXPECT_FALSE(r.Update(T, 3.0).has);
  EXPECT_DOUBLE_EQ(r.A1, 2.3);
}

TEST(PairTiming, TheDifferenceRunsFromTheOtherGatesLeadingEdge) {
  GateTimingRecord r;
  // In mode 1 the result is the leading edge read through DifferenceUpdate minus the leading edge
  // read through Update: 1.75 − 1.0 = 0.75.
  r.Reset(1);
  EXPECT_FALSE(r.Update(L, 1.0).has);  // the other gate
  EXPECT_FALSE(r.Update(T, 1.1).has);
  EXPECT_FALSE(r.DifferenceUpdate(L, 1.75).has);
  const TimingResult v = r.DifferenceUpdate(T, 1.8);
  ASSERT_TRUE(v.has);
  EXPECT_NEAR(v.value, 0.75, 1e-12);
  EXPECT_EQ(r.A1, kNone) << "every time is cleared";
  // With every time cleared, a further trailing edge still reports a result, but with no value.
  const TimingResult none = r.DifferenceUpdate(T, 2.0);
  EXPECT_TRUE(none.has);
  EXPECT_EQ(none.value, kNone);
  r.Reset(0);
  EXPECT_FALSE(r.DifferenceUpdate(T, 3.0).has) << "only for the difference kind";
}

// --- The flat parabolic sensor's guard -----------------------------------------------------------

TEST(FlatParabolaGuard, SwapsEdgesAndDropsBouncesWithinASecond) {
  // The test clock counts in milliseconds and stays put until advanced, so the one-second windows
  // below fall exactly where the test puts them.
  platform::testclock::Enable(true);
  FlatParabolaGuard g;
  EXPECT_EQ(g.Filter(K), K) << "ticks pass, and the first event takes the tick count";
  EXPECT_EQ(g.Filter(L), 0) << "a leading edge needs a trailing edge first";
  platform::testclock::Advance(999);
  EXPECT_EQ(g.Filter(T), 0) << "within a second of the first event";
  platform::testclock::Advance(1);
  // Once 1000 ms have passed since the first event, a trailing edge is accepted and comes out as a
  // leading edge; the next leading edge comes out as a trailing edge, and a second one in a row is
  // dropped.
  EXPECT_EQ(g.Filter(T), L);
  EXPECT_EQ(g.Filter(L), T);
  EXPECT_EQ(g.Filter(L), 0);
  platform::testclock::Advance(400);
  EXPECT_EQ(g.Filter(T), 0) << "400 ms after the accepted one";
  EXPECT_EQ(g.Filter(L), 0) << "and the leading edge after it";
  // 400 + 600 ms makes a full second after the accepted edge, so the next trailing edge passes
  // again.
  platform::testclock::Advance(600);
  EXPECT_EQ(g.Filter(T), L);
  platform::testclock::Enable(false);
}

// --- Waveform meters ---------------------------------------------------------------------------

TEST(WaveformMeter, TheSoundLevelComesOnceTheWindowIsFull) {
  WaveformMeter m;
  m.Reset(WaveformMeter::kSoundLevel, 250);
  // With a window of 250, the first 249 samples give nothing and the 250th gives the level, here
  // 20·log10(5) ≈ 13.98 for a constant 2000.
  for (int i = 0; i < 249; ++i) EXPECT_EQ(m.Feed(2000, i * 0.005), kNone);
  EXPECT_NEAR(m.Feed(2000, 1.245), 20 * std::log10(5.0), 1e-12) << "13.98 for a flat signal";
  // A loud signal: above 64.9 the level is stretched.
  m.Reset(WaveformMeter::kSoundLevel, 4);
  for (int raw : {0, 4095, 0}) m.Feed(static_cast<std::uint16_t>(raw), 0);
  // This comes to about 80.2, above 65, so the expected level adds (v − 65)·45/21 on top of it.
  const double v = 20 * std::log10((4095 - 4095.0 * 2 / 4 + 1) * 5);
  EXPECT_NEAR(m.Feed(4095, 0), v + (v - 65) * 45 / 21, 1e-9);
}

// A square wave of `period` samples between `low` and `high`.
std::vector<std::uint16_t> Square(int samples, int period, int low, int high) {
  // The first half of each period is high and the rest low; for example, a period of 100 gives 50
  // samples at `high` and 50 at `low`.
  std::vector<std::uint16_t> wave;
  for (int i = 0; i < samples; ++i) wave.push_back(static_cast<std::uint16_t>((i % period) < period / 2 ? high : low));
  return wave;
}

struct RateCase {
  const char* name;
  int kind;
  int capacity;
  // One sample is 5 ms, so 100 samples make 0.5 s per beat, which is 120 per minute.
  int period;   // samples of 5 ms per beat
  double rate;  // expected, 1e308 for none
};

// 167 samples is 0.835 s, about 71.9 beats a minute; a heart period of 420 samples (2.1 s, about
// 28.6 a minute) and a breathing period of 100 samples (120 a minute) give no rate; a breathing
// period of 800 samples is 4 s, which gives 15.
const RateCase kRateCases[] = {
    {"heart72", WaveformMeter::kHeartRate, 850, 167, 60.0 / (167 * 0.005)},
    {"heart120", WaveformMeter::kHeartRate, 850, 100, 120},
    {"heartTooSlow", WaveformMeter::kHeartRate, 850, 420, kNone},
    {"breathing15", WaveformMeter::kBreathing, 1400, 800, 15},
    {"breathingTooFast", WaveformMeter::kBreathing, 1400, 100, kNone},
};

class Rates : public ::testing::TestWithParam<RateCase> {};

TEST_P(Rates, ComeFromTheThresholdCrossingsAtMostOnceASecond) {
  const RateCase& c = GetParam();
  WaveformMeter m;
  m.Reset(c.kind, c.capacity);
  const std::vector<std::uint16_t> wave = Square(c.capacity, c.period, 1000, 3000);
  double last = kNone;
  // Every sample but the last is fed at time 0.5, and the last at 7.0, so more than a second has
  // passed and the rate comes out once, at the last sample; the tolerance is 2 %.
  for (std::size_t i = 0; i + 1 < wave.size(); ++i) m.Feed(wave[i], 0.5);
  last = m.Feed(wave.back(), 7.0);
  if (c.rate == kNone)
    EXPECT_EQ(last, kNone);
  else
    EXPECT_NEAR(last, c.rate, c.rate * 0.02);
  EXPECT_EQ(m.Feed(wave.front(), 7.5), kNone) << "not again within the second";
  EXPECT_EQ(m.Feed(wave.front(), 3.0), kNone) << "time going back restarts the second";
  // The meter now keeps 3.0 as the start of its second.
  EXPECT_DOUBLE_EQ(m.Last, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Rates, ::testing::ValuesIn(kRateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Block formulas ---------------------------------------------------------------------------

TEST(BlockFormulas, DissolvedOxygenFollowsTheSolubilityEquation) {
  // At 25 °C and a reading of 1.0 the result is 8.2381, at 20 °C it is 9.0697, and it scales in
  // proportion to the first argument.
  EXPECT_NEAR(DissolvedOxygen(1.0, 25.0f), 8.2381, 1e-4);
  EXPECT_NEAR(DissolvedOxygen(1.0, 20.0f), 9.0697, 1e-4);
  EXPECT_NEAR(DissolvedOxygen(0.5, 25.0f), 8.2381 / 2, 1e-4);
}

TEST(BlockFormulas, TheEnvironmentBlockFillsTheReading) {
  // Temperature -12.34, humidity reading 7224, pressure reading 2000, accelerations 1, 0 and -1 g,
  // a 3-D fix at 21.03456 N, 105.85432 E.
  const std::vector<std::uint8_t> block = {0x2e, 0xfb, 0x38, 0x1c, 0xd0, 0x07, 0xb8, 0x0b, 0x66, 0x08, 0x89, 0x02, 3, 0,
                                           0,    0,    'N',  'E',  0xa0, 0x18, 0x20, 0x00, 0x58, 0x85, 0xa1, 0x00};
  EnvironmentReading& r = GetEnvironmentReading();
  // The reading is shared, so it is cleared first to keep results from earlier tests out of the
  // checks.
  r = EnvironmentReading();
  // A block one byte short is refused and leaves the reading untouched.
  EXPECT_FALSE(DecodeEnvironmentBlock(block.data(), block.size() - 1));
  EXPECT_EQ(r.Received, 0);
  ASSERT_TRUE(DecodeEnvironmentBlock(block.data(), block.size()));
  EXPECT_FLOAT_EQ(r.Temperature, -12.34f);
  EXPECT_NEAR(r.Humidity, 10, 1e-5);
  EXPECT_NEAR(r.Pressure, (2000 * 3.3 / 2.5 - 327) * 360 / 3770, 1e-3);
  EXPECT_FLOAT_EQ(r.AccelerationX, 1.0f);
  EXPECT_FLOAT_EQ(r.AccelerationY, 0.0f);
  EXPECT_FLOAT_EQ(r.AccelerationZ, -1.0f);
  EXPECT_EQ(r.SatelliteFix, 3);
  EXPECT_EQ(r.NorthSouth, 'N');
  EXPECT_EQ(r.EastWest, 'E');
  EXPECT_DOUBLE_EQ(r.Latitude, 21.03456);
  EXPECT_DOUBLE_EQ(r.Longitude, 105.85432);
  EXPECT_EQ(r.Received, 1);
  EXPECT_EQ(r.Fresh, 1);
  // Fresh is set only by the first decoded block; once it is cleared, a later block does not set
  // it again.
  r.Fresh = 0;
  DecodeEnvironmentBlock(block.data(), block.size());
  EXPECT_EQ(r.Fresh, 0) << "only the first block is fresh";
}

}  // namespace
