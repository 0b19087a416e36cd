// The collector simulator's special sensors as the host's codec and the experiments' decoders read
// them: blocks only on an input in data-block mode while streaming, at each sensor's pace, with
// readings that come back as configured or drift within plausible bounds. The whole road through
// the program is tests/quenvar/app's.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "quenvar/acquisition/protocol/data_packet.h"
#include "quenvar/experiments/light_distribution.h"
#include "quenvar/experiments/oximeter.h"
#include "quenvar/experiments/radiation_counter.h"
#include "quenvar/experiments/station_packets.h"
#include "tests/quenvar/experiments/light_stripes.h"
#include "tools/collector_sim/collector_core.h"

namespace {

// The blocks of every input the host's codec finds in what the collector sends.
class BlockSink : public PacketSink {
 public:
  // Every input counts as bound, so the codec delivers all blocks. Samples and events are ignored,
  // and each block is copied with its kind under its input, in arrival order.
  bool IsBound(int) const override { return true; }
  void OnSample(int, int, std::uint8_t, double) override {}
  void OnEvent(int, int, double) override {}
  void OnBlock(int input, const std::uint8_t* data, std::size_t length, std::uint8_t kind, double) override {
    blocks[input].emplace_back(data, data + length);
    kinds[input].push_back(kind);
  }
  std::map<int, std::vector<SimBytes>> blocks;
  std::map<int, std::vector<std::uint8_t>> kinds;
};

// Bytes 4 to 7 of the '1' frame carry each input's mode, and mode 3 is the data-block mode these
// tests ask for. Bytes 8 to 11 are set to '0', and bytes 12 and 13 give the rate noted.
SimBytes OptionFrame(std::array<std::uint8_t, 4> modes) {
  SimBytes f = SimFrameBytes('1');
  for (int i = 0; i < 4; ++i) {
    f[4 + i] = modes[i];
    f[8 + i] = '0';
  }
  f[12] = 1;
  f[13] = 100;  // 1000 Hz
  return f;
}

// Runs a collector for `seconds` with these modes, and reads its packets back.
BlockSink RunCollector(const SimCollectorConfig& config, std::array<std::uint8_t, 4> modes, double seconds,
                       bool stream = true) {
  // The option frame and the start frame both go in at time zero. Time is in microseconds, with a
  // tick every 20 ms up to and including the end, so 5.5 s ticks from 0 to 5,500,000.
  CollectorCore core(config, 0);
  std::uint64_t now = 0;
  const SimBytes option = OptionFrame(modes);
  core.Feed(option.data(), option.size(), now);
  if (stream) {
    const SimBytes start = SimFrameBytes('2');
    core.Feed(start.data(), start.size(), now);
  }
  PacketContext context;
  context.sensorIds = config.sensorIds;
  DecodeCounters counters;
  BlockSink sink;
  for (; now <= static_cast<std::uint64_t>(seconds * 1e6); now += 20000)
    for (const SimBytes& packet : core.Tick(now))
      DecodeDataPacket(packet.data(), packet.size(), context, sink, counters);
  return sink;
}

// Blocks come at 0 s and then each second, so 5.5 s gives six. Input 3 also carries sensor 78, but
// in mode 0 it gets none.
TEST(SimulatedSpecialSensors, EachSendsOneBlockASecondOnlyOnAnInputInDataBlockMode) {
  SimCollectorConfig config;
  config.sensorIds = {78, 79, 47, 78};
  config.special.steady = true;
  const BlockSink sink = RunCollector(config, {3, 3, 3, 0}, 5.5);
  for (int input = 0; input < 3; ++input) {
    ASSERT_EQ(sink.blocks.count(input), 1u) << input;
    EXPECT_EQ(sink.blocks.at(input).size(), 6u) << input;  // at 0 s, then each second
  }
  EXPECT_EQ(sink.blocks.count(3), 0u) << "the host did not ask for blocks there";
  EXPECT_TRUE(RunCollector(config, {3, 3, 3, 3}, 3, false).blocks.empty()) << "nothing before the stream starts";
}

// Inputs 0, 1 and 2 are the weather station, the environment station and the counter, and each
// station's latest block is decoded. The counter's first total, at 0 s, is only its reference, so
// the totals at 1, 2 and 3 s make 30.
TEST(SimulatedSpecialSensors, SteadyReadingsComeBackAsConfigured) {
  SimCollectorConfig config;
  config.sensorIds = {78, 79, 47, 0};
  config.special = SimSpecialConfig{-7.25, 83, 96.4, 1234, 82, 600, true, 2024, {}, {}};
  const BlockSink sink = RunCollector(config, {3, 3, 3, 0}, 3.5);
  StationInput weather(StationKind::Weather), environment(StationKind::Environment);
  ASSERT_TRUE(weather.Feed(sink.blocks.at(0).back().data(), sink.blocks.at(0).back().size()));
  ASSERT_TRUE(environment.Feed(sink.blocks.at(1).back().data(), sink.blocks.at(1).back().size()));
  EXPECT_NEAR(weather.Value(kStationTemperature), -7.25, 0.01);
  EXPECT_NEAR(weather.Value(kStationHumidity), 83, 0.01);
  EXPECT_NEAR(weather.Value(kStationPressure), 96.4, 1e-9);
  EXPECT_NEAR(environment.Value(kStationIlluminance), 1234, 1e-9);
  EXPECT_NEAR(environment.Value(kStationNoise), 82, 0.09);  // a raw step is 0.17 dB up there
  RadiationCounter counter;
  counter.Start(0);
  for (const SimBytes& block : sink.blocks.at(2)) counter.Feed(block.data(), block.size());
  EXPECT_EQ(counter.Buckets().back(), 30) << "ten pulses a second after the first total";
}

// Without steady the readings drift. Humidity and noise must stay near 55 and 60 in every block.
// The temperature's whole spread over five minutes must lie between 0.2 and 1.7.
TEST(SimulatedSpecialSensors, DriftingReadingsStayPlausibleAndPulsesKeepTheirMeanRate) {
  SimCollectorConfig config;
  config.sensorIds = {79, 47, 0, 0};
  config.special.countsPerMinute = 120;
  const BlockSink sink = RunCollector(config, {3, 3, 0, 0}, 300);
  StationInput environment(StationKind::Environment);
  double low = 1e9, high = -1e9;
  for (const SimBytes& block : sink.blocks.at(0)) {
    ASSERT_TRUE(environment.Feed(block.data(), block.size()));
    const double t = environment.Value(kStationTemperature);
    low = std::min(low, t);
    high = std::max(high, t);
    EXPECT_NEAR(environment.Value(kStationHumidity), 55, 3.1);
    EXPECT_NEAR(environment.Value(kStationNoise), 60, 8);
  }
  EXPECT_GT(high - low, 0.2) << "the temperature moves";
  EXPECT_LT(high - low, 1.7) << "but slowly";
  const std::vector<SimBytes>& totals = sink.blocks.at(1);
  // Totals are little-endian 16-bit counts; the pulse count is the last total minus the first.
  const int pulses = (totals.back()[0] | totals.back()[1] << 8) - (totals.front()[0] | totals.front()[1] << 8);
  EXPECT_NEAR(pulses, 600, 100);  // two a second for five minutes
}

// An option with a value uses two arguments, while --steady uses one even when a next argument
// follows. Wrong value counts, a non-number and a negative rate are refused, as is a bare
// argument. A refused option leaves the config alone, so -3.5 and 45 survive the later refusals.
TEST(SimulatedSpecialSensors, TheCommandLineSetsTheReadingsAndTheHelpNamesEveryOption) {
  struct Case {
    const char* arg;
    const char* next;
    int used;  // 0: refused
  };
  const Case cases[] = {
      {"--weather", "-3.5,40,99.8", 2}, {"--weather", "1,2", 0},
      {"--weather", "1,x,3", 0},        {"--environment", "800,72.5", 2},
      {"--counts-per-minute", "45", 2}, {"--counts-per-minute", "-1", 0},
      {"--steady", "pty:78", 1},        {"pty:78", "", 0},
  };
  SimSpecialConfig config;
  for (const Case& c : cases) {
    int used = 0;
    EXPECT_EQ(ParseSpecialOption(c.arg, c.next, &config, &used), c.used > 0) << c.arg << " " << c.next;
    if (c.used > 0) {
      EXPECT_EQ(used, c.used) << c.arg;
      EXPECT_NE(std::string(kSpecialUsage).find(c.arg), std::string::npos) << c.arg;
    }
  }
  EXPECT_EQ(config.temperature, -3.5);
  EXPECT_EQ(config.pressure, 99.8);
  EXPECT_EQ(config.noise, 72.5);
  EXPECT_EQ(config.countsPerMinute, 45);
  EXPECT_TRUE(config.steady);
}

// Sensor 46 sends a 64-byte block every 100 ms, with kinds numbering the parts 0 to 7. Blocks at 0
// to 2.0 s make 21, and eight blocks fill one profile. The stripe nearest 0 must sit in the
// middle, and middle pixel 256 must be brighter than edge pixel 0.
TEST(SimulatedSpecialSensors, TheLightSensorSendsItsProfileInEightNumberedBlocksWithStripesOfItsWavelength) {
  SimCollectorConfig config;
  config.sensorIds = {46, 0, 0, 0};
  config.special.light.wavelength = 532;
  const BlockSink sink = RunCollector(config, {3, 0, 0, 0}, 2.05);
  const std::vector<SimBytes>& blocks = sink.blocks.at(0);
  ASSERT_EQ(blocks.size(), 21u);  // one every 100 ms from the start
  LightProfile profile;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_EQ(blocks[i].size(), 64u);
    EXPECT_EQ(sink.kinds.at(0)[i], i % 8) << i;
    profile.Feed(sink.kinds.at(0)[i], blocks[i].data(), blocks[i].size());
  }
  // 532 nm x 400 mm / 0.02 mm: stripes 10.64 mm apart, dimming away from the middle.
  const std::vector<double> peaks = light_test::BrightStripes(profile.Pixels().data());
  ASSERT_GE(peaks.size(), 5u);
  for (std::size_t i = 1; i < peaks.size(); ++i) EXPECT_NEAR(peaks[i - 1] - peaks[i], 10.64, 0.1) << i;
  const auto middle =
      std::min_element(peaks.begin(), peaks.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
  EXPECT_NEAR(*middle, 0, 0.1);
  EXPECT_GT(profile.Pixels()[256], profile.Pixels()[0]);

  // At 0.75 s the blocks come at 0 to 0.7 s: eight blocks, one of each kind. The steady profile is
  // therefore exactly one pass and must match SimLightProfile byte for byte.
  config.special.steady = true;
  const BlockSink steady = RunCollector(config, {3, 0, 0, 0}, 0.75);
  LightProfile exact;
  for (std::size_t i = 0; i < steady.blocks.at(0).size(); ++i)
    exact.Feed(steady.kinds.at(0)[i], steady.blocks.at(0)[i].data(), steady.blocks.at(0)[i].size());
  const SimBytes want = SimLightProfile(config.special.light);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), exact.Pixels().begin()));
}

// The oximeter is out for 1 s in every 4. Counting blocks whose length is not a whole number of
// frames shows that frames really must be joined across blocks, and no byte may be dropped.
TEST(SimulatedSpecialSensors, TheOximetersFramesComeWholeFromBlocksCutAnywhereWithBeatsAndAFingerOut) {
  SimCollectorConfig config;
  config.sensorIds = {50, 0, 0, 0};
  config.special.steady = true;
  config.special.oximeter.fingerOutEvery = 4;
  config.special.oximeter.fingerOutFor = 1;
  const BlockSink sink = RunCollector(config, {3, 0, 0, 0}, 10);
  OximeterStream stream;
  std::vector<OximeterStream::Frame> frames;
  std::size_t cut = 0;
  for (const SimBytes& block : sink.blocks.at(0)) {
    stream.Feed(block.data(), block.size(), frames);
    cut += block.size() % OximeterFrame::kBytes != 0;
  }
  EXPECT_GT(cut, sink.blocks.at(0).size() / 2) << "most blocks end inside a frame";
  EXPECT_EQ(stream.DroppedBytes(), 0u);
  EXPECT_NEAR(static_cast<double>(frames.size()), 600, 3);  // 60 a second

  int beats = 0, fingerOut = 0, searching = 0, readings = 0;
  // Frames are sorted finger out first, then searching. Anything else must be a clean reading:
  // pulse 72, SpO2 98 and status 0. A beat is bit 7 of the wave.
  for (const OximeterStream::Frame& f : frames) {
    const OximeterFrame& v = f.values;
    beats += (v.wave & 0x80) != 0;
    EXPECT_EQ(v.temperature, 365);
    if (v.status & kOximeterFingerOut) {
      ++fingerOut;
      EXPECT_EQ(v.pulse, kNoPulse);
      EXPECT_EQ(v.spo2, kNoSpO2);
    } else if (v.status & kOximeterSearching) {
      ++searching;
      EXPECT_EQ(v.pulse, kNoPulse);
    } else {
      ++readings;
      EXPECT_EQ(v.pulse, 72);
      EXPECT_EQ(v.spo2, 98);
      EXPECT_LE(v.wave & 0x7F, 100);
      EXPECT_EQ(v.status, 0u);
    }
  }
  // Out at 3-4 s and 7-8 s, searching at 4-6 s and 8-10 s: 4 s of readings, 72 beats a minute.
  EXPECT_NEAR(fingerOut, 120, 3);
  EXPECT_NEAR(searching, 240, 3);
  EXPECT_NEAR(readings, 240, 3);
  EXPECT_NEAR(beats, 5, 1);
}

// --light takes one or three values. --oximeter needs three and refuses a pulse of 300.
// --finger-out refuses being out longer than its interval. Later accepted values win, so 633
// replaces 589, and refused ones change nothing.
TEST(SimulatedSpecialSensors, TheLightSensorsAndTheOximetersOptionsAreReadAndNamedInTheHelp) {
  struct Case {
    const char* arg;
    const char* next;
    bool taken;
  };
  const Case cases[] = {
      {"--light", "589", true},           {"--light", "633,0.1,1500", true}, {"--light", "633,0.1", false},
      {"--light", "-5", false},           {"--light", "1,2,3,4", false},     {"--oximeter", "65,96,37.2", true},
      {"--oximeter", "300,96,37", false}, {"--oximeter", "65,96", false},    {"--finger-out", "20,2", true},
      {"--finger-out", "2,5", false},     {"--finger-out", "x,1", false},    {"--steady", "", false},
  };
  SimSpecialConfig config;
  for (const Case& c : cases) {
    EXPECT_EQ(ParseLightOximeterOption(c.arg, c.next, &config), c.taken) << c.arg << " " << c.next;
    // Two bools compared as unequal act as exclusive or: each name must appear in the usage
    // exactly when it is not --steady.
    EXPECT_NE(std::string(kLightOximeterUsage).find(c.arg) != std::string::npos, c.arg == std::string("--steady"));
  }
  EXPECT_EQ(config.light.wavelength, 633);
  EXPECT_EQ(config.light.slits, 0.1);
  EXPECT_EQ(config.light.screen, 1500);
  EXPECT_EQ(config.oximeter.pulse, 65);
  EXPECT_EQ(config.oximeter.temperature, 37.2);
  EXPECT_EQ(config.oximeter.fingerOutEvery, 20);
  EXPECT_EQ(config.oximeter.fingerOutFor, 2);
}

}  // namespace
