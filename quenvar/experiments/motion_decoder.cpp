/*
 * Decodes the position sensor's groups for the four motion experiments. DecodeMotionRecords takes
 * each whole group through one check after another: shape, echo window, tick overflow, negative
 * delay, range, validity, jump filter and zero distance. Each rejection is counted under its own
 * name. Only then do the corner or baseline formula turn the distances into a position for the
 * sink. The reference of each kind sits in one static array that every call and every dialog of
 * that kind shares.
 */
#include "quenvar/experiments/motion_decoder.h"

#include <array>
#include <cmath>
#include <limits>

#include "quenvar/model/text/text_conversion.h"

namespace {

constexpr std::size_t kRecordSize = 10;
constexpr std::size_t kGroupSize = 3 * kRecordSize;
constexpr double kBaselineSquared = kMotionBaseline * kMotionBaseline;  // 0.004900000000000001

struct DecoderParameters {
  double longestStep;  // s
  double speedLimit;   // m/s
  bool dropsZeroDistance;
  bool cornerFormula;
  bool testsValidity;
};

// Emission trains repeat every 0.02 s; the projectile and pendulum allow a fall of 1 m
// (sqrt(2 g)), the tracks far more.
DecoderParameters ParametersOf(MotionKind kind) {
  switch (kind) {
    case MotionKind::Projectile:
      // The projectile uses the corner formula and the pendulum the baseline one; neither tests
      // validity, both drop zero distances.
      return {0.081, 4.427188724235731, true, true, false};
    case MotionKind::Pendulum:
      return {0.081, 4.427188724235731, true, false, false};
    case MotionKind::Centrifugal:
    case MotionKind::Composition:
      break;
  }
  return {0.243, 53.12628000000001, false, true, true};
}

std::array<MotionReference, kMotionKindCount>& References() {
  // Created zeroed on first use and kept until the program ends.
  static std::array<MotionReference, kMotionKindCount> references{};
  return references;
}

std::int64_t TimeStamp(const std::uint8_t* record) {
  std::uint64_t v = 0;
  // Bytes 2 to 9 are read with byte 9 most significant: 10 00 00 00 00 00 00 00 gives 16 ticks.
  for (int i = 7; i >= 0; --i) v = (v << 8) | record[2 + i];
  return static_cast<std::int64_t>(v);
}

bool IsGroup(const std::uint8_t* group) {
  // Only the first record's type byte is checked; the other two must merely not be on channel 1.
  return group[0] == 0 && group[1] == 1 && group[kRecordSize + 1] != 1 && group[2 * kRecordSize + 1] != 1;
}

// The angle opposite side `far` in the triangle of the baseline and the sides `near` and `far`.
double AngleAt(double near, double far) {
  if (near == 0) return std::numeric_limits<double>::quiet_NaN();
  // Law of cosines over the baseline; a side too short for the other, say near 0.01 m and far 0.5
  // m, gives an argument below −1 and not-a-number.
  return std::acos(((near * near + kBaselineSquared - far * far) * 0.5 / near) / kMotionBaseline);
}

}  // namespace

bool IsValidPoint(double a, double b) {
  // A NaN differs from 1e308, so the NaN tests are needed as well as the marker tests.
  return !std::isnan(a) && !std::isnan(b) && a != kNoValue && b != kNoValue;
}

MotionReference& GetMotionReference(MotionKind kind) {
  return References()[static_cast<std::size_t>(kind)];
}

void ResetMotionReferences() {
  References().fill(MotionReference{});
}

void CornerPosition(double a, double b, double& x, double& y) {
  const double p = AngleAt(b, a);  // at receiver 2
  const double q = AngleAt(a, b);  // at receiver 1
  // Each distance is projected onto an axis turned by the axis angle from the baseline.
  x = b * std::cos(p - kMotionAxisAngle);
  y = a * std::cos(q - kMotionAxisAngle);
}

void BaselinePosition(double a, double b, double& x, double& y) {
  const double q = AngleAt(a, b);
  const double p = AngleAt(b, a);
  // Each receiver's distance is projected onto the baseline; half their difference is the offset
  // from the middle.
  x = (a * std::cos(q) - b * std::cos(p)) * 0.5;
  y = a * std::sin(q);
}

void DecodeMotionRecords(MotionKind kind, const std::uint8_t* bytes, std::size_t count, const MotionSink& sink,
                         MotionDecodeCounters& counters) {
  const DecoderParameters param = ParametersOf(kind);
  MotionReference& ref = GetMotionReference(kind);
  // No bytes are carried over, so a group split across two calls is lost.
  counters.trailingBytes += count % kGroupSize;
  for (std::size_t at = 0; at + kGroupSize <= count; at += kGroupSize) {
    const std::uint8_t* group = bytes + at;
    ++counters.groups;
    if (!IsGroup(group)) {
      ++counters.wrongRecords;
      continue;
    }
    const std::int64_t emitted = TimeStamp(group);
    const double e = static_cast<double>(emitted) / kMotionTicksPerSecond;
    // The reference emission is 1.0000 s and this one is 1.0207 s, which gives 0.0207 s and falls
    // in the echo window.
    const double sinceReference = e - ref.emission;
    // The sensor's own echo of the previous train; it would read as a second position.
    if (sinceReference > 0.0205 && sinceReference < 0.0209) {
      ++counters.echoWindow;
      continue;
    }
    std::int64_t ticks1 = 0, ticks2 = 0;
    // The compiler builtin reports a subtraction whose result does not fit 64 bits.
    if (__builtin_sub_overflow(TimeStamp(group + kRecordSize), emitted, &ticks1) ||
        __builtin_sub_overflow(TimeStamp(group + 2 * kRecordSize), emitted, &ticks2)) {
      ++counters.garbledTimes;
      continue;
    }
    // 4000 ticks are 0.002 s; less the 0.001449 s delay that leaves 0.000551 s, or 0.1906 m at 346
    // m/s.
    const double d1 = static_cast<double>(ticks1) / kMotionTicksPerSecond - kMotionSensorDelay;
    const double d2 = static_cast<double>(ticks2) / kMotionTicksPerSecond - kMotionSensorDelay;
    if (d1 < 0 || d2 < 0) {
      ++counters.negativeDelays;
      continue;
    }
    const double a = d1 * kSpeedOfSound;
    const double b = d2 * kSpeedOfSound;
    if (a > kMotionMaxDistance || b > kMotionMaxDistance) {
      ++counters.outOfRange;
      continue;
    }
    if (param.testsValidity && !IsValidPoint(a, b)) {
      ++counters.invalidDistances;
      continue;
    }
    const double dt = e - ref.emission;
    // With 0.02 s since the reference and a 4.427 m/s limit, each distance may move 0.0885 m; a
    // later group older than the reference is always a jump.
    const bool jump = dt > param.longestStep || ref.emission > e || std::fabs(a - ref.a) > dt * param.speedLimit ||
                      std::fabs(b - ref.b) > dt * param.speedLimit;
    // The reference is replaced before the jump and zero tests, so a rejected group still becomes
    // the one the next group is judged against.
    ref = MotionReference{e, a, b};
    if (jump) {
      ++counters.jumps;
      continue;
    }
    if (param.dropsZeroDistance && (a == 0 || b == 0)) {
      ++counters.zeroDistances;
      continue;
    }
    double x = 0, y = 0;
    if (param.cornerFormula)
      CornerPosition(a, b, x, y);
    else
      BaselinePosition(a, b, x, y);
    // The kinds that skip the validity test still pass this NaN position to the sink.
    if (std::isnan(x) || std::isnan(y)) ++counters.unresolvedPositions;
    if (param.testsValidity && !IsValidPoint(x, y)) continue;
    ++counters.accepted;
    sink(x, y, e);
  }
}
