// Conversion routines: the worked values of the sensor catalogue, full scale of the analog front
// ends, the steps of the truncating routines, every reading a collector can deliver, and the log
// of unexpected temperature probes. Which range uses which routine is left to sensor_table_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "quenvar/acquisition/sensor_conversion.h"
#include "quenvar/acquisition/sensor_table.h"

namespace {

// Tolerance for routines whose catalogue values are exact, so only the rounding error of double
// arithmetic is allowed.
constexpr double kExact = 1e-9;

// One worked example from the sensor catalogue: the routine, the four arguments in the order the
// routine takes them, and the value it must give.
struct Worked {
  const char* name;
  SensorConvert convert;
  double raw, lower, upper;
  unsigned char variant;
  double expected;
  double tolerance;  // kExact, or half a unit of the last digit of a value given rounded
};

// Several rows pin the ends of the 12-bit scale (0 and 4095) and the cases around a limit. For
// example, S2V_24_0 gives 0 at both 1000 and 1001, and S2V_29_0 gives 360 at both 3945 and 3946.
// S2V_20_0 at count 2048 gives 6.9975, which is 2799 steps of 0.0025, the step the stepped test
// below requires of that routine. The variant changes the result: S2V_11_1 with variant 1 gives
// -11 where variant 0 gives 11.
const Worked kWorked[] = {
    {"S2V_1_0", S2V_1_0, 0, -3, 3, 0, -3.3, kExact},
    {"S2V_1_0", S2V_1_0, 4095, -3, 3, 0, 3.3, kExact},
    {"S2V_3_0", S2V_3_0, 0, -20, 20, 0, -21, kExact},
    {"S2V_3_0", S2V_3_0, 4095, -20, 20, 0, 21, kExact},
    {"S2V_11_1", S2V_11_1, 4095, -10, 10, 0, 11, kExact},
    {"S2V_11_1", S2V_11_1, 4095, -10, 10, 1, -11, kExact},
    {"S2V_5_0", S2V_5_0, 2048, -80, 200, 10, 16.954, 5e-4},
    {"S2V_5_0", S2V_5_0, 2048, -80, 200, 0, 51.625, 5e-4},
    {"S2V_6_0", S2V_6_0, 0, 0, 1300, 0, -5.4, kExact},
    {"S2V_6_0", S2V_6_0, 1000, 0, 1300, 0, 272.2, kExact},
    {"S2V_6_0", S2V_6_0, 1000, 0, 1300, 3, 244.140625, kExact},
    {"S2V_8_0", S2V_8_0, 327, 0, 700, 0, 0, kExact},
    {"S2V_8_0", S2V_8_0, 1000, 0, 700, 0, 64.25, kExact},
    {"S2V_8_0", S2V_8_0, 0, 0, 700, 0, -31.225, kExact},
    {"S2V_20_0", S2V_20_0, 0, 0, 14, 0, 14, kExact},
    {"S2V_20_0", S2V_20_0, 1, 0, 14, 0, 13.995, kExact},
    {"S2V_20_0", S2V_20_0, 2048, 0, 14, 0, 6.9975, kExact},
    {"S2V_20_0", S2V_20_0, 4095, 0, 14, 0, 0, kExact},
    {"S2V_25_0", S2V_25_0, 1, 0, 100, 0, 0.018, kExact},
    {"S2V_25_0", S2V_25_0, 4095, 0, 100, 0, 99.99, kExact},
    {"S2V_28_0", S2V_28_0, 0, -2000, 2000, 0, -2800, kExact},
    {"S2V_28_0", S2V_28_0, 2048, -2000, 2000, 0, -799.5, kExact},
    {"S2V_28_0", S2V_28_0, 4095, -2000, 2000, 0, 1200, kExact},
    {"S2V_21_2", S2V_21_2, 1000, 0, 100000, 0, 23640, kExact},
    {"S2V_22_2", S2V_22_2, 1000, 0, 50000, 0, 11820, kExact},
    {"S2V_21_0", S2V_21_0, 155, 0, 4000, 0, 196.24, 5e-3},
    {"S2V_24_0", S2V_24_0, 0, 0, 1000, 0, 1000, kExact},
    {"S2V_24_0", S2V_24_0, 1000, 0, 1000, 0, 0, kExact},
    {"S2V_24_0", S2V_24_0, 1001, 0, 1000, 0, 0, kExact},
    {"S2V_29_0", S2V_29_0, 149, 0, 359.9, 0, 0, kExact},
    {"S2V_29_0", S2V_29_0, 3945, 0, 359.9, 0, 360, kExact},
    {"S2V_29_0", S2V_29_0, 3946, 0, 359.9, 0, 360, kExact},
    {"S2V_32_0", S2V_32_0, 1950, 0, 100, 0, 0, kExact},
    {"S2V_30_0", S2V_30_0, 4095, 0, 100, 0, 100, kExact},
    {"S2V_39_0", S2V_39_0, 492, 0, 1, 0, 1, kExact},
    {"S2V_39_0", S2V_39_0, 4095, 0, 1, 0, 0, kExact},
    {"S2V_61_0", S2V_61_0, 4095, 0, 1, 0, 1, kExact},
    {"S2V_17_1", S2V_17_1, 0, 30, 140, 0, 30, kExact},
    {"S2V_17_1", S2V_17_1, 2048, 30, 140, 0, 140, kExact},
    {"S2V_17_1", S2V_17_1, 4095, 30, 140, 0, 249.95, 5e-3},
    {"S2V_Linear", S2V_Linear, 0, 0, 4095, 0, 0, kExact},
    {"S2V_Linear", S2V_Linear, 1234, 0, 4095, 0, 1234, kExact},
    {"S2V_Linear", S2V_Linear, 4095, 0, 4095, 0, 4095, kExact},
};

TEST(SensorConversion, WorkedValuesOfTheCatalogueComeOut) {
  for (const Worked& w : kWorked) {
    // The variant is streamed as an int because an unsigned char would print as a character.
    EXPECT_NEAR(w.convert(w.raw, w.lower, w.upper, w.variant), w.expected, w.tolerance)
        << w.name << " raw " << w.raw << " variant " << int(w.variant);
  }
}

// The bipolar front end reads -full scale at count 0 and +full scale at count 4095.
TEST(SensorConversion, BipolarRoutinesReachTheirFullScaleAtBothEnds) {
  // The 5e-4 tolerance covers full scales that the catalogue gives rounded to three decimals, such
  // as 5.612.
  const struct {
    const char* name;
    SensorConvert convert;
    double fullScale;
    double tolerance;
  } cases[] = {
      {"S2V_1_0", S2V_1_0, 3.3, kExact},   {"S2V_1_1", S2V_1_1, 1.1, kExact},  {"S2V_1_2", S2V_1_2, 330, kExact},
      {"S2V_2_1", S2V_2_1, 110, kExact},   {"S2V_2_2", S2V_2_2, 33, kExact},   {"S2V_3_0", S2V_3_0, 21, kExact},
      {"S2V_3_1", S2V_3_1, 10.5, kExact},  {"S2V_3_2", S2V_3_2, 5.5, kExact},  {"S2V_3_3", S2V_3_3, 1.1, kExact},
      {"S2V_4_0", S2V_4_0, 82.5, kExact},  {"S2V_4_1", S2V_4_1, 27.5, kExact}, {"S2V_4_2", S2V_4_2, 8.25, kExact},
      {"S2V_11_0", S2V_11_0, 55, kExact},  {"S2V_12_0", S2V_12_0, 11, kExact}, {"S2V_13_0", S2V_13_0, 5.612, 5e-4},
      {"S2V_19_0", S2V_19_0, 100, kExact}, {"S2V_19_1", S2V_19_1, 50, kExact}, {"S2V_19_2", S2V_19_2, 20, kExact},
      {"S2V_19_3", S2V_19_3, 1, kExact},   {"S2V_11_1", S2V_11_1, 11, kExact}, {"S2V_12_1", S2V_12_1, 2.2, kExact},
      {"S2V_13_1", S2V_13_1, 1.122, 5e-4},
  };
  for (const auto& c : cases) {
    // Both limits are passed as 0, so these expectations hold only if the full scale comes from
    // the routine itself and not from the range limits.
    EXPECT_NEAR(c.convert(4095, 0, 0, 0), c.fullScale, c.tolerance) << c.name;
    EXPECT_NEAR(c.convert(0, 0, 0, 0), -c.fullScale, c.tolerance) << c.name;
  }
  // For these three routines, variants 1, 2 and 255 must each give the negation of the variant-0
  // value.
  for (SensorConvert signed_ : {S2V_11_1, S2V_12_1, S2V_13_1}) {
    for (unsigned char variant : {1, 2, 255}) EXPECT_EQ(signed_(4095, 0, 0, variant), -signed_(4095, 0, 0, 0));
  }
}

// The truncating routines give only multiples of their step, over the whole 12-bit scale.
TEST(SensorConversion, SteppedRoutinesGiveOnlyMultiplesOfTheirStep) {
  // A value v passes when v times unitsPerValue is an integer that is a multiple of step. For
  // example, S2V_25_0 with 1000 and 18 allows 0, 0.018, 0.036 and so on.
  const struct {
    const char* name;
    SensorConvert convert;
    double lower, upper;
    unsigned char variant;
    double unitsPerValue;  // 10^k
    long step;             // m
  } cases[] = {
      {"S2V_25_0", S2V_25_0, 0, 100, 0, 1000, 18}, {"S2V_28_0", S2V_28_0, -2000, 2000, 0, 100, 25},
      {"S2V_20_0", S2V_20_0, 0, 14, 0, 10000, 25}, {"S2V_8_0", S2V_8_0, 0, 700, 0, 1000, 25},
      {"S2V_6_0", S2V_6_0, 0, 1300, 0, 10, 2},     {"S2V_21_2", S2V_21_2, 0, 100000, 0, 1, 10},
      {"S2V_22_2", S2V_22_2, 0, 50000, 0, 1, 5},
  };
  for (const auto& c : cases) {
    // ASSERT stops at the first bad count, so a broken routine reports one failure instead of
    // thousands.
    for (int raw = 0; raw <= 4095; ++raw) {
      const double units = c.convert(raw, c.lower, c.upper, c.variant) * c.unitsPerValue;
      const long whole = std::lround(units);
      // The 1e-6 slack absorbs the float error left after scaling, for example 0.018 × 1000.
      ASSERT_NEAR(units, static_cast<double>(whole), 1e-6) << c.name << " raw " << raw;
      // The % operator keeps the sign of negative results, but a zero remainder still means a
      // multiple. For example, S2V_28_0 at count 0 gives -2800, which scales to -280000, and
      // -280000 % 25 is 0.
      ASSERT_EQ(whole % c.step, 0) << c.name << " raw " << raw;
    }
  }
}

// Readings decoded from events and blocks reach 65535; no routine may fail on any of them.
TEST(SensorConversion, EveryRangeConvertsEveryPossibleReadingToAFiniteValue) {
  const SensorSet& table = GetSensorSet();
  for (std::size_t id = 0; id < table.size(); ++id) {
    for (const SensorRange& r : table.at(id).Ranges) {
      // Stepping by 7 samples 9363 readings per range and variant, from 0 up to 65534.
      for (int raw = 0; raw <= 65535; raw += 7) {
        // Variant 10 is the temperature variant that S2V_5_0 accepts, and 3 is the variant with
        // its own worked value for S2V_6_0.
        for (unsigned char variant : {0, 3, 10}) {
          const double value = r.Convert(raw, r.Lower, r.Upper, variant);
          ASSERT_TRUE(std::isfinite(value)) << "sensor " << id << " raw " << raw;
          // Every converted value must stay below kNoCalPoint.
          ASSERT_LT(value, kNoCalPoint);
        }
      }
    }
  }
}

// The log lambdas capture nothing, so they reach the recorded texts and the filter answer through
// these globals.
std::vector<std::string> g_records;
bool g_takesInfo = true;

TEST(SensorConversion, UnexpectedTemperatureProbesAreCountedAndOnlyTheFirstSixLogged) {
  g_records.clear();
  // The log is a pair: a predicate saying whether information records are wanted, and a sink that
  // receives each text.
  SetConversionLog({[] { return g_takesInfo; }, [](const char* text) { g_records.emplace_back(text); }});
  // The mismatch counter is never reset and earlier tests in the process also call S2V_5_0, so
  // every count here is taken relative to before.
  const unsigned long before = TemperatureVariantMismatches();

  // Variant 10 is the expected one, so it must neither count nor log.
  for (int i = 0; i < 10; ++i) S2V_5_0(2048, -80, 200, 10);
  EXPECT_EQ(TemperatureVariantMismatches(), before);
  EXPECT_TRUE(g_records.empty());

  for (int i = 0; i < 7; ++i) EXPECT_NEAR(S2V_5_0(2048, -80, 200, 0), 51.625, 5e-4);
  EXPECT_EQ(TemperatureVariantMismatches(), before + 7);
  // Only the first six mismatches of the process are logged. If earlier calls already used some of
  // those six, fewer are left; with before = 1, five records are expected.
  const unsigned long logged = before >= 6 ? 0 : 6 - before;
  ASSERT_EQ(g_records.size(), logged);
  for (const std::string& r : g_records)
    EXPECT_EQ(r, "S2V_5_0 found: CSensor::HID5_GENERAL_TEMPERATURE-bySensorVer != 10");

  // A logger that does not take information records gets nothing, but the count goes on.
  g_records.clear();
  // With the predicate returning false, the sink must not be called, yet the counter still rises.
  g_takesInfo = false;
  // Variant 1 is a mismatch as well, just as 0 is.
  S2V_5_0(2048, -80, 200, 1);
  EXPECT_TRUE(g_records.empty());
  EXPECT_EQ(TemperatureVariantMismatches(), before + 8);
  // The empty log is installed so later tests do not write into g_records, and the filter flag is
  // restored to its default.
  SetConversionLog({});
  g_takesInfo = true;
}

}  // namespace
