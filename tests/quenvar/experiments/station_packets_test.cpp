// The stations' blocks decoded against the worked numbers, what a station keeps of them, and the
// texts and chart places of its readings. The dialogs that show them are station_dlg_test's.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quenvar/experiments/station_history.h"
#include "quenvar/experiments/station_packets.h"

namespace {

// Temperature and humidity take the second byte as the high one. For example, 0x3BBC >> 2 = 3823,
// and 3823 x 165 / 16383 - 40 = -1.497. Humidity keeps 14 bits, so 0xFFFF reads as 16383, which is
// 100 percent. Raw noise 87 gives 20 x log10(1745) = 64.84, under the 65 where the lift starts.
TEST(StationDecoding, EachQuantityComesOutAsTheSensorsWorkedNumbersSay) {
  struct Case {
    const char* what;
    double got, want, within;
  };
  const std::uint8_t pressure[] = {0x40, 0xD2, 0x62};  // v = 0x62D24 = 404772: 101193 Pa
  const Case cases[] = {
      // 0x6666 >> 2 = 6553: 6553 x 16500 / 16383 = 6599.80 hundredths above -40 degrees.
      {"temperature 0x6666", StationTemperature(0x66, 0x66), 25.998, 0.001},
      {"temperature below zero", StationTemperature(0xBC, 0x3B), -1.497, 0.001},
      {"temperature at the bottom", StationTemperature(0, 0), -40.0, 1e-12},
      {"humidity, top bits ignored", StationHumidity(0xFF, 0xFF), 100.0, 1e-12},
      {"humidity half", StationHumidity(0x00, 0x20), 8192 * 100 / 16383.0, 1e-12},
      {"pressure with quarter pascals", StationPressure(pressure), 101.193, 1e-9},
      {"noise of raw 0", StationNoise(0), 20 * std::log10(5.0), 1e-12},
      // 20 x log10(20 x 158 + 5) = 70.007, lifted by (70.007 - 65) x 45 / 21.
      {"noise above 64.9 dB", StationNoise(158), 80.737, 0.001},
      {"noise just below the lift", StationNoise(87), 64.83, 0.01},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, c.within) << c.what;
}

// A weather block is 7 bytes and an environment block 12. Any other length, an empty one included,
// is refused, counted in WrongLength, and leaves the values untouched. A quantity the station
// lacks reads kNoStationValue. In the environment block, bytes 8 and 9 give raw noise 158, and
// bytes 10 and 11 give 0x2710, which is 10000 lux. Taken counts only the accepted block.
TEST(StationDecoding, AStationTakesOnlyBlocksOfItsOwnLength) {
  const std::vector<std::uint8_t> weather = {0x66, 0x66, 0x00, 0x20, 0x40, 0xD2, 0x62};
  const std::vector<std::uint8_t> environment = {0x66, 0x66, 0x00, 0x20, 9, 9, 9, 9, 158, 0, 0x10, 0x27};

  StationInput station(StationKind::Weather);
  EXPECT_EQ(station.Values(), NoStationValues());
  EXPECT_FALSE(station.Feed(environment.data(), environment.size()));
  EXPECT_FALSE(station.Feed(weather.data(), 6));
  EXPECT_FALSE(station.Feed(nullptr, 0));
  EXPECT_EQ(station.WrongLength(), 3u);
  EXPECT_EQ(station.Values(), NoStationValues());
  ASSERT_TRUE(station.Feed(weather.data(), weather.size()));
  EXPECT_NEAR(station.Value(kStationTemperature), 25.998, 0.001);
  EXPECT_NEAR(station.Value(kStationPressure), 101.193, 1e-9);
  EXPECT_EQ(station.Value(kStationNoise), kNoStationValue);

  StationInput environmentStation(StationKind::Environment);
  EXPECT_FALSE(environmentStation.Feed(weather.data(), weather.size()));
  ASSERT_TRUE(environmentStation.Feed(environment.data(), environment.size()));
  EXPECT_NEAR(environmentStation.Value(kStationHumidity), 50.003, 0.001);
  EXPECT_NEAR(environmentStation.Value(kStationNoise), 80.737, 0.001);
  EXPECT_EQ(environmentStation.Value(kStationIlluminance), 10000);
  EXPECT_EQ(environmentStation.Value(kStationPressure), kNoStationValue);
  EXPECT_EQ(environmentStation.Taken(), 1u);
}

// Values round to one decimal, so 25.998 shows as 26.0. Lux is whole: for 349.98 the panel shows
// 349 while the table rounds to 350, and 349.995 shows 350 in both.
TEST(StationTexts, PanelsShowOneDecimalWholeLuxAndDashesOnlyForNoReading) {
  struct Case {
    StationQuantity q;
    double value;
    const wchar_t* panel;
    const wchar_t* table;
  };
  const Case cases[] = {
      {kStationTemperature, 25.998, L"26.0", L"26.0"},  // not the whole degrees of integer arithmetic
      {kStationTemperature, -1.497, L"-1.5", L"-1.5"},     {kStationTemperature, kNoStationValue, L"--", L"--"},
      {kStationTemperature, -99.95, L"-100.0", L"-100.0"},  // a reading, however near the marker
      {kStationHumidity, 10.25, L"10.3", L"10.3"},         {kStationIlluminance, 349.995, L"350", L"350"},
      {kStationIlluminance, 349.98, L"349", L"350"},       {kStationNoise, 80.737, L"80.7", L"80.7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StationValueText(c.q, c.value), c.panel) << c.value;
    EXPECT_EQ(StationTableText(c.q, c.value), c.table) << c.value;
  }
}

// Temperature maps -30 to 60 linearly onto 0 to 100, so 15 gives 50. No reading gives 1e308, far
// above any chart range, which leaves a gap.
TEST(StationTexts, TheChartShowsReadingsAsPercentagesOfTheirRangeAndNoReadingAsAGap) {
  struct Case {
    StationQuantity q;
    double value, percent;
  };
  const Case cases[] = {
      {kStationTemperature, 15, 50}, {kStationTemperature, -30, 0},   {kStationTemperature, 60, 100},
      {kStationHumidity, 55, 55},    {kStationPressure, 101.3, 51.3}, {kStationIlluminance, 2500, 25},
      {kStationNoise, 75, 50},
  };
  for (const Case& c : cases) EXPECT_NEAR(StationPercent(c.q, c.value), c.percent, 1e-9) << c.q << " " << c.value;
  EXPECT_EQ(StationPercent(kStationNoise, kNoStationValue), 1e308);
}

// The start is 700 ms into a second, so the first tick, at 1.2 s, is recorded as whole second 1.
// Records then come every 2 s for 60 steps and every 120 s after that: 61 + 3479 / 120 = 61 + 28 =
// 89 in the hour.
TEST(StationHistoryCadence, RecordsAtOnceThenEveryTwoSecondsThenEveryTwoMinutes) {
  using std::chrono::milliseconds;
  const StationClock::time_point start = StationClock::time_point(std::chrono::seconds(1700000000)) + milliseconds(700);
  StationHistory history;
  StationValues values = NoStationValues();
  // A clock that ticks every 500 ms for an hour.
  for (int tick = 1; tick <= 7200; ++tick) {
    const StationClock::time_point now = start + milliseconds(500 * tick);
    if (history.Due(now)) history.Append(now, values);
  }
  const std::vector<StationRecord>& records = history.Records();
  ASSERT_GE(records.size(), 62u);
  EXPECT_EQ(records.front().Time, std::chrono::floor<std::chrono::seconds>(start + milliseconds(500)));
  for (std::size_t i = 1; i < records.size(); ++i)
    EXPECT_EQ(records[i].Time - records[i - 1].Time, std::chrono::seconds(i <= 60 ? 2 : 120)) << i;
  // 61 records in the first two minutes, then one every two minutes.
  EXPECT_EQ(records.size(), 61u + (3600 - 121) / 120);
}

// An empty history is due at once and has no newest record to be older. An append at 900 ms
// records the whole second. NewestOlderThan is strict: exactly 2 s is not older, but 2.001 s is.
TEST(StationHistoryCadence, TheNewestRecordsAgeDecidesAndAnEmptyHistoryHasNone) {
  const StationClock::time_point t = StationClock::time_point(std::chrono::seconds(1700000000));
  StationHistory history;
  EXPECT_TRUE(history.Due(t));
  EXPECT_FALSE(history.NewestOlderThan(t, std::chrono::seconds(2)));
  history.Append(t + std::chrono::milliseconds(900), NoStationValues());
  EXPECT_EQ(history.Records().back().Time, t);  // whole seconds
  EXPECT_FALSE(history.NewestOlderThan(t + std::chrono::seconds(2), std::chrono::seconds(2)));
  EXPECT_TRUE(history.NewestOlderThan(t + std::chrono::milliseconds(2001), std::chrono::seconds(2)));
  history.Clear();
  EXPECT_TRUE(history.Empty());
}

}  // namespace
