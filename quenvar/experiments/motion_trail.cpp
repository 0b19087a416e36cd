/*
 * Keeps the motion experiments' points and turns them into sheet rows and curve points.
 * MotionTrail is a bounded window of recent positions, trimmed from the front. MotionOrigin takes
 * a median origin from the trail's six newest points and then empties it. MotionRecord is a run of
 * x, y and t with no cap of its own. The table and curve functions only read these, and they skip
 * invalid points or break at them; gap points carry time 0, which the time references step over.
 */
#include "quenvar/experiments/motion_trail.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "quenvar/model/text/text_conversion.h"
#include "quenvar/string_ids.h"

namespace {

// The trail's sheet and comet look at no more than this many of the newest points.
constexpr std::size_t kTrailRows = 5;

bool IsRealValue(double v) {
  return std::isfinite(v) && v != kNoValue;
}

// The mean of the third and fourth of six values with invalid ones sorted last; false when
// either of the two is invalid, which also keeps not-a-number out of the comparison.
bool MiddlePair(std::array<double, 6> values, double& middle) {
  // Real values sort ascending ahead of all invalid ones; two invalid values compare equal, which
  // keeps the ordering strict weak.
  std::sort(values.begin(), values.end(), [](double l, double r) {
    const bool lr = IsRealValue(l), rr = IsRealValue(r);
    if (lr != rr) return lr;
    return lr && l < r;
  });
  // At least four real values are needed, since with three the fourth sorted is invalid; 0.29,
  // 0.30, 0.31, 0.32, 0.33 and one invalid give (0.31 + 0.32) / 2 = 0.315.
  if (!IsRealValue(values[2]) || !IsRealValue(values[3])) return false;
  middle = (values[2] + values[3]) / 2;
  return true;
}

}  // namespace

std::size_t MotionTrail::LimitOf(MotionKind kind) {
  switch (kind) {
    case MotionKind::Projectile:
      return 52;
    case MotionKind::Pendulum:
      return 500;
    case MotionKind::Centrifugal:
    case MotionKind::Composition:
      break;
  }
  // The two tracks share the default of 75.
  return 75;
}

void MotionTrail::Append(double px, double py, double pt) {
  // The check runs before the push, so the trail holds up to limit + 1 points: with a limit of 52
  // it grows to 53 and stays there.
  if (t.size() > limit_) RemoveOldest();
  x.push_back(px);
  y.push_back(py);
  t.push_back(pt);
  // RefreshTick reads this to skip adding gap points on the next tick.
  newPoint = true;
}

void MotionTrail::Clear() {
  x.clear();
  y.clear();
  t.clear();
}

void MotionTrail::RemoveOldest() {
  if (t.empty()) return;
  x.erase(x.begin());
  y.erase(y.begin());
  t.erase(t.begin());
}

bool MotionTrail::ComputeZeroPoint(double& x0, double& y0) const {
  const std::size_t n = t.size();
  if (n < 6) return false;
  // x0 and y0 are written only when both medians exist, so on failure they keep the values passed
  // in.
  std::array<double, 6> xs, ys;
  std::copy(x.end() - 6, x.end(), xs.begin());
  std::copy(y.end() - 6, y.end(), ys.begin());
  double mx = 0, my = 0;
  if (!MiddlePair(xs, mx) || !MiddlePair(ys, my)) return false;
  x0 = mx;
  y0 = my;
  return true;
}

void MotionRecord::AppendPoint(double px, double py, double pt) {
  x.push_back(px);
  y.push_back(py);
  t.push_back(pt);
}

void MotionRecord::Clear() {
  x.clear();
  y.clear();
  t.clear();
}

bool MotionOrigin::Toggle(MotionTrail& trail) {
  if (IsSet()) {
    // Cancelling always empties the trail, even one too short to set an origin from.
    x0 = y0 = 0;
    trail.Clear();
  } else if (trail.ComputeZeroPoint(x0, y0)) {
    trail.Clear();
  }
  return IsSet();
}

unsigned MotionOrigin::ButtonStringId() const {
  return IsSet() ? kStringCancelOriginPoint : kStringSetOriginPoint;
}

std::optional<MotionTable> TrailTable(const MotionTrail& trail) {
  if (trail.Empty()) return std::nullopt;
  MotionTable table;
  const std::size_t n = trail.Size();
  double reference = trail.t[n - 1];
  // Gap points have time 0, so a zero newest time defers the reference to the first valid point
  // met; times 3.20, 3.36 and then a gap give rows 0 and -0.16.
  bool referenceSet = reference != 0;
  for (std::size_t k = 0; k < std::min(n, kTrailRows); ++k) {
    const std::size_t i = n - 1 - k;
    if (!IsValidPoint(trail.x[i], trail.y[i])) continue;
    if (!referenceSet) {
      reference = trail.t[i];
      referenceSet = true;
    }
    table.rows.push_back({trail.t[i] - reference, trail.x[i], trail.y[i]});
  }
  // rowCount counts only the written rows, so a trail of gaps gives a table with no rows rather
  // than nothing.
  table.rowCount = table.rows.size();
  return table;
}

std::optional<MotionTable> RecordTable(const MotionRecord& record, bool relative) {
  if (record.Empty()) return std::nullopt;
  MotionTable table;
  // rowCount includes invalid points, so the sheet has one row per recorded point and the
  // unwritten rows stay blank.
  table.rowCount = record.Size();
  double t0 = 0;
  // Without `relative`, the reference is fixed at 0 and times stay as stored.
  bool t0Set = !relative || record.t[0] != 0;
  if (relative) t0 = record.t[0];
  for (std::size_t i = 0; i < record.Size(); ++i) {
    if (!IsValidPoint(record.x[i], record.y[i])) continue;
    if (!t0Set) {
      t0 = record.t[i];
      t0Set = true;
    }
    table.rows.push_back({record.t[i] - t0, record.x[i], record.y[i]});
  }
  return table;
}

std::vector<CurvePoint> EmptyCurve() {
  return {{1, kNoValue}};
}

std::vector<CurvePoint> TrailCurve(const MotionTrail& trail) {
  if (trail.Empty()) return EmptyCurve();
  std::vector<CurvePoint> curve;
  const std::size_t n = trail.Size();
  for (std::size_t k = 0; k < std::min(n, kTrailRows); ++k) {
    const std::size_t i = n - 1 - k;
    // A break's x is the point's place counted from the newest, 1 to 5.
    if (IsValidPoint(trail.x[i], trail.y[i]))
      curve.push_back({trail.x[i], trail.y[i]});
    else
      curve.push_back({static_cast<double>(k + 1), kNoValue});
  }
  return curve;
}

std::vector<CurvePoint> RecordCurve(const MotionRecord& record) {
  if (record.Empty()) return EmptyCurve();
  std::vector<CurvePoint> curve;
  curve.reserve(record.Size());
  for (std::size_t i = 0; i < record.Size(); ++i) {
    if (IsValidPoint(record.x[i], record.y[i]))
      curve.push_back({record.x[i], record.y[i]});
    else
      curve.push_back({static_cast<double>(i + 1), kNoValue});
  }
  return curve;
}
