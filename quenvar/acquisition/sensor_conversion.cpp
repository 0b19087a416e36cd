#include "quenvar/acquisition/sensor_conversion.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

// The formulas keep their evaluation order exactly: the stepped ones truncate, so an
// algebraically equal reordering can land on a neighbouring step and change recorded values.
namespace {

// The voltage of the bipolar analog front end: -1.25 at count 0, +1.25 at count 4095.
double Bipolar(double raw) {
  return raw * 2.5 / 4095 - 1.25;
}

// Truncation toward zero to a 32-bit integer. Readings stay far inside the range; anything
// outside (only reachable with absurd limits) saturates instead of being undefined.
int32_t Trunc32(double y) {
  if (std::isnan(y)) return 0;
  if (y >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (y <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(y);
}

// y truncated toward zero to a multiple of m / 10^k.
double Step(double y, int k, int32_t m) {
  static const double kPow10[] = {1, 10, 100, 1000, 10000};
  const double scale = kPow10[k];
  return static_cast<double>(Trunc32(y * scale) / m * m) / scale;
}

// t^n through the general power function, not repeated products: the last bits depend on it.
double Pow(double t, double n) {
  return std::pow(t, n);
}

ConversionLog g_log;
std::atomic<unsigned long> g_temperatureMismatches{0};
constexpr unsigned long kLoggedMismatches = 6;

}  // namespace

void SetConversionLog(const ConversionLog& log) {
  g_log = log;
}
unsigned long TemperatureVariantMismatches() {
  return g_temperatureMismatches.load(std::memory_order_relaxed);
}

double S2V_Linear(double raw, double lower, double upper, unsigned char) {
  return lower + (upper - lower) * raw / 4095;
}
double S2V_Identity(double raw, double, double, unsigned char) {
  return raw;
}

double S2V_1_0(double raw, double, double, unsigned char) {
  return Bipolar(raw) * 3.3 / 1.25;
}
double S2V_1_1(double raw, double, double, unsigned char) {
  return Bipolar(raw) * 1.1 / 1.25;
}
double S2V_1_2(double raw, double, double, unsigned char) {
  return Bipolar(raw) * 330 / 1.25;
}
double S2V_2_1(double raw, double, double, unsigned char) {
  return Bipolar(raw) * 110 / 1.25;
}
double S2V_2_2(double raw, double, double, unsigned char) {
  return Bipolar(raw) * 33 / 1.25;
}
double S2V_3_0(double raw, double, double, unsigned char) {
  return Bipolar(raw) * 84 / 5;
}
double S2V_3_1(double raw, double, double, unsigned char) {
  return Bipolar(raw) * 210 / 25;
}
double S2V_3_2(double raw, double, double, unsigned char) {
  return Bipolar(raw) * 110 / 25;
}
double S2V_3_3(double raw, double, double, unsigned char) {
  return Bipolar(raw) * 22 / 25;
}
double S2V_4_0(double raw, double, double, unsigned char) {
  return Bipolar(raw) * 82.5 / 1.25;
}
double S2V_4_1(double raw, double, double, unsigned char) {
  return Bipolar(raw) * 27.5 / 1.25;
}
double S2V_4_2(double raw, double, double, unsigned char) {
  return Bipolar(raw) * 8.25 / 1.25;
}
double S2V_11_0(double raw, double, double, unsigned char) {
  return Bipolar(raw) * 55 / 1.25;
}
double S2V_12_0(double raw, double, double, unsigned char) {
  return Bipolar(raw) * 11 / 1.25;
}
double S2V_13_0(double raw, double, double, unsigned char) {
  return Bipolar(raw) * 55 / 1.25 / 9.8;
}
double S2V_19_0(double raw, double, double, unsigned char) {
  return Bipolar(raw) * 1 / 0.0125;
}
double S2V_19_1(double raw, double, double, unsigned char) {
  return Bipolar(raw) * 1 / 0.025;
}
double S2V_19_2(double raw, double, double, unsigned char) {
  return Bipolar(raw) * 16 / 1;
}
double S2V_19_3(double raw, double, double, unsigned char) {
  return Bipolar(raw) * 1 / 1.25;
}

// The variant byte sets the sign: 0 reads as wired, every other variant reversed.
double S2V_11_1(double raw, double, double, unsigned char variant) {
  return Bipolar(raw) * (variant == 0 ? 55.0 : -55.0) / 6.25;
}
double S2V_12_1(double raw, double, double, unsigned char variant) {
  return Bipolar(raw) * (variant == 0 ? 11.0 : -11.0) / 6.25;
}
double S2V_13_1(double raw, double, double, unsigned char variant) {
  return Bipolar(raw) * (variant == 0 ? 55.0 : -55.0) / 6.25 / 9.8;
}

// Sound level: the amplitude's full scale is 2048 counts, so larger readings extrapolate.
double S2V_17_1(double raw, double lower, double upper, unsigned char) {
  return lower + (upper - lower) * raw * 0.00048828125;
}
// pH falls as the electrode voltage rises; the limit below is not used.
double S2V_20_0(double raw, double, double upper, unsigned char) {
  return Step(upper - raw * upper / 4095, 4, 25);
}
double S2V_25_0(double raw, double lower, double upper, unsigned char) {
  return Step(lower + (upper - lower) * raw / 4095, 3, 18);
}
double S2V_28_0(double raw, double lower, double upper, unsigned char) {
  return Step(lower + (upper - lower) * raw / 4095 - 800, 2, 25);
}

double S2V_14_0(double raw, double, double, unsigned char) {
  return raw / 1000;
}
double S2V_15_0(double raw, double, double, unsigned char) {
  return raw / 1000 - 0.025;
}
double S2V_16_0(double raw, double, double, unsigned char) {
  return raw * 16.18 / 4095 - 8;
}
double S2V_16_1(double raw, double, double, unsigned char) {
  return raw * 4.17 / 4095 - 2.0625;
}
double S2V_18_0(double raw, double, double, unsigned char) {
  return raw * 2.5 * 100000 / 4095 / 4.8;
}
double S2V_18_1(double raw, double, double, unsigned char) {
  return raw * 2.5 * 100000 / 4095 / 4.8 / 5;
}
double S2V_18_2(double raw, double, double, unsigned char) {
  return raw * 2.5 * 100000 / 4095 / 4.8 / 50;
}
double S2V_31_0(double raw, double, double, unsigned char) {
  return raw * 50 / 3686;
}
double S2V_33_0(double raw, double, double, unsigned char) {
  return raw * 500 / 4095;
}
double S2V_62_0(double raw, double, double, unsigned char) {
  return raw * 5000 / 4095 - 2500;
}
double S2V_74_0(double raw, double, double, unsigned char) {
  return raw * 2.5 * 2000 / 4095 / 4.8;
}
double S2V_90_0(double raw, double, double, unsigned char) {
  return (raw - 2048) * 330 * 25 / 4504.5;
}

double S2V_9_0(double raw, double, double, unsigned char) {
  return raw < 492 ? 0 : (raw - 492) * 10 / 3072;
}
double S2V_24_0(double raw, double, double, unsigned char) {
  return raw > 1000 ? 0 : 1000 - raw;
}
double S2V_29_0(double raw, double, double, unsigned char) {
  if (raw < 150) return 0;
  if (raw > 3945) return 360;
  return (raw - 150) * 360 / 3795;
}
double S2V_30_0(double raw, double, double, unsigned char) {
  return raw > 1640 ? 100 : raw * 100 / 1640;
}
double S2V_32_0(double raw, double, double, unsigned char) {
  return raw <= 1950 ? 0 : (raw - 1950) / 2145 * 100;
}
double S2V_38_0(double raw, double, double, unsigned char) {
  return raw < 410 ? 0 : (raw - 410) * 5000 * 2.5 / 3686 / 3580;
}
double S2V_61_0(double raw, double, double, unsigned char) {
  const double a = raw * 1147 / 4095 / 1000;
  return a > 1 ? 1 : a;
}

// Electrode voltages are logarithmic in the ion concentration; below the electrode's detection
// limit the reading is noise and shows as 0.
double S2V_39_0(double raw, double, double, unsigned char) {
  const double a = std::pow(10.0, (492 - raw) / 934);
  return a < 0.0002 ? 0 : a;
}
double S2V_40_0(double raw, double, double, unsigned char) {
  return std::pow(10.0, (raw + 25 - 3541) / 664);
}
double S2V_41_0(double raw, double, double, unsigned char) {
  const double a = std::pow(10.0, (raw - 3711) / 934);
  return a < 0.00012 ? 0 : a;
}

// Conductivity curves are fitted in two pieces that do not meet at the break; that is how the
// probes were characterised, so the jump is kept.
double S2V_21_0(double raw, double, double, unsigned char) {
  if (raw < 155) return raw * 25.1509 - 3672.03;
  return 0.000132471 * raw * raw + (0.728313 * raw + 80.2285) - 1.55e-08 * raw * raw * raw;
}
double S2V_21_1(double raw, double, double, unsigned char) {
  if (raw < 34) return raw * 8.38364 - 75.4527;
  return 0.000705995 * raw * raw + (3.47898 * raw + 38.5171) - 7.734e-08 * raw * raw * raw;
}
double S2V_21_2(double raw, double, double, unsigned char) {
  const double c = raw < 507 ? 0.00843311 * raw * raw + (15.4655 * raw + 15.0503)
                             : 0.000547171 * raw * raw + (26.6113 * raw - 3513.67);
  return static_cast<double>(Trunc32(c) / 10 * 10);
}
double S2V_22_0(double raw, double lower, double upper, unsigned char variant) {
  return 0.5 * S2V_21_0(raw, lower, upper, variant);
}
double S2V_22_1(double raw, double lower, double upper, unsigned char variant) {
  return 0.5 * S2V_21_1(raw, lower, upper, variant);
}
double S2V_22_2(double raw, double lower, double upper, unsigned char variant) {
  return 0.5 * S2V_21_2(raw, lower, upper, variant);
}

// Variant 10 is the thermistor probe; every other variant is read with the older probe's curve,
// and the first few such readings are logged so a wrongly identified probe can be traced.
double S2V_5_0(double raw, double, double, unsigned char variant) {
  if (variant == 10) {
    const double a = (raw * 2.5 * 0.000244140625 + 1.3906) / 3;
    const double r = a * 4990 / (5 - a);
    return (r - 1000) / 3.9;
  }
  if (g_temperatureMismatches.fetch_add(1, std::memory_order_relaxed) < kLoggedMismatches && g_log.takesInfo &&
      g_log.writeInfo && g_log.takesInfo()) {
    g_log.writeInfo("S2V_5_0 found: CSensor::HID5_GENERAL_TEMPERATURE-bySensorVer != 10");
  }
  const double b = raw * 2.5 / 4095 + 2.0456381260096927;
  const double c = b * 4990;
  return (c / (17 - b) - 1000) / (4.0572 - c * 0.0001503353813671251 / (17 - b));
}

double S2V_6_0(double raw, double, double, unsigned char variant) {
  if (variant < 3) return Step((raw - 20) / 3.6, 1, 2);
  return raw / 4.096;
}

double S2V_7_0(double raw, double, double, unsigned char) {
  const double t = raw * 5 * 0.000244140625;
  return ((((51.71967 * Pow(t, 5) - 2.81556 * Pow(t, 6)) - 386.8241 * Pow(t, 4)) + 1510.241 * Pow(t, 3)) -
          3267.076 * Pow(t, 2) + 3820.25 * t - 1792.6) *
         100 / 85;
}

double S2V_8_0(double raw, double, double, unsigned char) {
  return Step((raw - 327) * 360 / 3770, 3, 25);
}
