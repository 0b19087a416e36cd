/*
 * Measures a pendulum's period and length from the position sensor. AnalysePendulum takes x of the
 * valid points within 8 s of the newest, newest first and by age. It wants more than two sign
 * changes, fits a sine, and accepts a period from about 0.635 to 2.007 s. PendulumSession passes
 * decoded positions into its trail only while refreshing, keeps the last good analysis and draws
 * the strip and time curves from the trail.
 */
#include "quenvar/experiments/motion_pendulum.h"

#include <cmath>

#include "quenvar/model/fit/sine_fit.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/string_ids.h"

namespace {

constexpr double kWindow = 8.0;  // s of the newest data that the analysis fits
// The periods of a 0.1 m and a 1 m pendulum; the radicands are 0.1 / 9.8 and 1 / 9.8.
const double kShortestPeriod = std::sqrt(0.01020408163265306) * 6.2831852;
const double kLongestPeriod = std::sqrt(0.1020408163265306) * 6.2831852;

// How often x changes sign, newest first; the first non-zero x counts, a zero never does.
int SignChanges(const std::vector<double>& values) {
  int count = 0;
  // Each flag blocks counting its own sign again until the other sign appears: 0.1, 0.2, −0.1, 0,
  // 0.3 gives 3.
  bool negativeAllowed = true, positiveAllowed = true;
  for (double x : values) {
    if (x < 0 && negativeAllowed) {
      ++count;
      negativeAllowed = false;
      positiveAllowed = true;
    } else if (x > 0 && positiveAllowed) {
      ++count;
      positiveAllowed = false;
      negativeAllowed = true;
    }
  }
  return count;
}

}  // namespace

double PendulumLength(double period) {
  // A period of 2 s gives r = 0.3183 and a length of 9.8 × 0.1013 = 0.993 m.
  const double r = period * 0.5 / 3.1415926;
  return 9.8 * (r * r);
}

PendulumResult AnalysePendulum(const MotionTrail& trail) {
  PendulumResult result;
  std::vector<double> ages, values;
  const std::size_t n = trail.Size();
  if (n > 0) {
    const double reference = trail.t[n - 1];
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t i = n - 1 - k;
      if (!IsValidPoint(trail.x[i], trail.y[i])) continue;
      const double age = reference - trail.t[i];
      // The negated test also drops an age that is not a number.
      if (!(age <= kWindow)) continue;
      ages.push_back(age);
      values.push_back(trail.x[i]);
    }
  }
  // Three changes mean x has crossed zero at least twice.
  if (SignChanges(values) <= 2) {
    result.messageId = kStringNeedWholeWave;
    return result;
  }
  double a = 0, b = 0, c = 0, d = 0, error = 0;
  const bool fitted = FitSine(a, b, c, d, ages.data(), values.data(), static_cast<int>(ages.size()), error);
  // b is the angular frequency over the ages: b = 3.1416 gives a period of 2 s.
  const double period = fitted ? 6.2832 / b : 0;
  if (!fitted || !(period >= kShortestPeriod && period <= kLongestPeriod)) {
    result.messageId = kStringUnreasonableData;
    return result;
  }
  result.ok = true;
  result.period = period;
  result.length = PendulumLength(period);
  return result;
}

PendulumSession::PendulumSession() : trail_(MotionTrail::LimitOf(MotionKind::Pendulum)) {}

void PendulumSession::OnSensorPacket(const std::uint8_t* bytes, std::size_t count) {
  DecodeMotionRecords(
      MotionKind::Pendulum, bytes, count, [this](double x, double y, double e) { OnPosition(x, y, e); }, counters_);
}

void PendulumSession::OnPosition(double x, double y, double e) {
  // While refresh_ is off, positions are dropped; the decoder has still moved the reference and
  // the counters.
  if (refresh_) trail_.Append(x, y, e);
}

void PendulumSession::OnRefreshTick() {
  RefreshTick(trail_, [this] { trail_.AppendGap(); });
}

void PendulumSession::ClearData() {
  trail_.Clear();
  trail_.newPoint = true;
}

PendulumResult PendulumSession::Analyse() {
  PendulumResult analysis = AnalysePendulum(trail_);
  // A failed analysis leaves the previous good result in place.
  if (analysis.ok) result_ = analysis;
  return analysis;
}

std::vector<CurvePoint> PendulumSession::StripCurve() const {
  if (trail_.Empty()) return EmptyCurve();
  const std::size_t i = trail_.Size() - 1;
  if (!IsValidPoint(trail_.x[i], trail_.y[i])) return EmptyCurve();
  // Only the newest point, at height zero.
  return {{trail_.x[i], 0}};
}

std::vector<CurvePoint> PendulumSession::TimeCurve() const {
  if (trail_.Empty()) return EmptyCurve();
  const std::size_t n = trail_.Size();
  const double reference = trail_.t[n - 1];
  std::vector<CurvePoint> curve;
  curve.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = n - 1 - k;
    // An invalid point is placed at k + 1 instead of its age, with y the no-value marker.
    if (IsValidPoint(trail_.x[i], trail_.y[i]))
      curve.push_back({reference - trail_.t[i], trail_.x[i]});
    else
      curve.push_back({static_cast<double>(k + 1), kNoValue});
  }
  return curve;
}
