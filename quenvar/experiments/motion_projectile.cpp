/*
 * Runs the projectile experiment's data path. Decoded positions, less the origin, go into the
 * trail. While capture is armed, each trail length that is a multiple of ten hands the trail to
 * ProjectileCapture for one of six runs in rotation. Refresh ticks feed gap points through the
 * same path, so gaps count toward that length. A cancel, or a successful set, of the origin
 * empties the trail and so restarts the count. The chart functions only read a run and turn it
 * into curves, axis ranges, titles and margins for the chosen view.
 */
#include "quenvar/experiments/motion_projectile.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/number_format.h"
#include "quenvar/model/text/text_conversion.h"

namespace {

// True for a finite value other than the kNoValue marker, so NaN, infinities and marked points
// stay out of the ranges and the fitted line.
bool IsReal(double v) {
  return std::isfinite(v) && v != kNoValue;
}

// The smallest to the largest real value, from the first real one; `range` stays when none is.
void Span(const std::vector<double>& values, std::size_t count, AxisRange& range) {
  // The first real value seeds both ends, so once any value is real the range's earlier contents
  // are discarded.
  bool first = true;
  for (std::size_t i = 0; i < count; ++i) {
    const double v = values[i];
    if (!IsReal(v)) continue;
    if (first) {
      range = {v, v};
      first = false;
    }
    range.min = std::min(range.min, v);
    range.max = std::max(range.max, v);
  }
}

}  // namespace

ProjectileSession::ProjectileSession(GapRandom random)
    : random_(std::move(random)), trail_(MotionTrail::LimitOf(MotionKind::Projectile)) {}

bool ProjectileSession::OnSensorPacket(const std::uint8_t* bytes, std::size_t count) {
  bool captured = false;
  DecodeMotionRecords(
      MotionKind::Projectile, bytes, count,
      [&](double x, double y, double e) {
        // Positions are dropped while refresh is off; the decoder's third value is stored as the
        // trail's time.
        if (refresh_ && AppendTrailPoint(x - origin_.x0, y - origin_.y0, e)) captured = true;
      },
      counters_);
  return captured;
}

bool ProjectileSession::AppendTrailPoint(double x, double y, double t) {
  trail_.Append(x, y, t);
  // Capture is tried only at trail sizes 10, 20, 30 and so on, with gap points counted.
  if (!armed_ || trail_.Size() % 10 != 0) return false;
  if (runs_[static_cast<std::size_t>(current_)].Empty()) {
    // An empty current run is filled in place, so the first capture after start lands in run 0.
    return ProjectileCapture(trail_, runs_[static_cast<std::size_t>(current_)], random_);
  }
  // With the current run in use, the next one in rotation is overwritten (current 5 moves to run
  // 0); current_ changes only when that capture succeeds.
  const int target = (current_ + 1) % kRuns;
  if (!ProjectileCapture(trail_, runs_[static_cast<std::size_t>(target)], random_)) return false;
  current_ = target;
  return true;
}

bool ProjectileSession::OnRefreshTick() {
  bool captured = false;
  RefreshTick(trail_, [&] {
    // Gap points carry time 0 and can themselves reach a multiple of ten and trigger a capture.
    if (AppendTrailPoint(MotionTrail::kGapValue, MotionTrail::kGapValue, 0)) captured = true;
  });
  return captured;
}

bool ProjectileSession::ToggleOrigin() {
  // armed_ follows whether an origin is set after the toggle, so a failed set leaves capture
  // disarmed.
  armed_ = origin_.Toggle(trail_);
  return armed_;
}

void ProjectileSession::SelectRun(int index) {
  // Out-of-range indexes are ignored and the selection stays as it was.
  if (index >= 0 && index < kRuns) current_ = index;
}

std::optional<MotionTable> ProjectileSession::Table() const {
  const MotionRecord& run = runs_[static_cast<std::size_t>(current_)];
  // Run times are shown as stored, not relative; an empty run falls back to the newest trail
  // points.
  return run.Empty() ? TrailTable(trail_) : RecordTable(run, false);
}

ProjectileChart ProjectileViewChart(const MotionRecord& run, int view, const MotionTrail& trail) {
  // Default ranges of 0 to 1 on both axes, returned unchanged for views outside 1 to 6.
  ProjectileChart chart{{{0, 1}, {0, 1}}, {}, {}};
  if (view == kViewLocation) {
    // The location view uses fixed ranges and skips the clamping and extent rules below.
    chart.ranges = {{-0.1, 1.0}, {-0.1, 1.0}};
    chart.curve1 = RecordCurve(run);
    chart.curve2 = TrailCurve(trail);
    return chart;
  }
  if (view < kViewHorizontalST || view > kViewAcceleration) return chart;

  // View 2 reads x, view 3 reads y, view 4 reads vx, and views 5 and 6 both read vy.
  const std::vector<double>* values = &run.x;
  if (view == kViewVerticalST) values = &run.y;
  if (view == kViewHorizontalVT) values = &run.vx;
  if (view >= kViewVerticalVT) values = &run.vy;
  // vx and vy may be empty, so n is also capped by the chosen column; an n of 0 gives the empty
  // curve with the default ranges.
  const std::size_t n = std::min(run.Size(), values->size());
  if (n == 0) {
    chart.curve1 = EmptyCurve();
  } else {
    for (std::size_t i = 0; i < n; ++i) chart.curve1.push_back({run.t[i], (*values)[i]});
    Span(run.t, n, chart.ranges.x);
    Span(*values, n, chart.ranges.y);
    AxisRange& y = chart.ranges.y;
    // The top is a whole number rounded up: truncated, it would cut off the fastest points.
    if (view == kViewHorizontalVT) {
      // Doubling before rounding up leaves headroom, e.g. a top speed of 1.3 gives a top of 3; a
      // positive bottom drops to 0 so the zero line shows.
      if (y.max > 0) y.max = std::ceil(y.max * 2);
      if (y.min > 0) y.min = 0;
    } else if (view >= kViewVerticalVT) {
      // Here 0.2 is added before rounding up, e.g. 2.85 becomes 4.
      if (y.max > 0) y.max = std::ceil(y.max + 0.2);
      if (y.min > 0) y.min = 0;
    }
    if (view == kViewAcceleration && IsReal(run.g)) {
      const double t0 = chart.ranges.x.min, t1 = chart.ranges.x.max;
      // The line runs across the time range before it is clamped to 0: with g 9.8 over 0.1 to 0.5
      // s, it goes from (0.1, 0.98) to (0.5, 4.9).
      chart.curve2 = {{t0, t0 * run.g}, {t1, t1 * run.g}};
    }
  }
  // The time axis starts at 0 at the latest, even when the run's first time is later.
  if (chart.ranges.x.min > 0) chart.ranges.x.min = 0;
  // A rule can leave an axis without extent (one point, or a run that never moved).
  for (AxisRange* r : {&chart.ranges.x, &chart.ranges.y})
    if (!(r->max > r->min)) r->max = r->min + 1;
  return chart;
}

ProjectileAxisTitles ProjectileViewTitles(int view) {
  switch (view) {
    case kViewLocation:
      return {L"X(m)", L"Y(m)"};
    case kViewHorizontalST:
      return {L"T(s)", L"X(m)"};
    case kViewVerticalST:
      return {L"T(s)", L"Y(m)"};
    // Views 4 to 6, and any other number, are titled as speed against time.
    default:
      return {L"T(s)", L"V(m/s)"};
  }
}

PlotMargins ProjectileViewMargins(int view) {
  // The location view keeps 12 pixels on every side; the time views use 52 on the left and right.
  if (view == kViewLocation) return {12, 12, 12, 12};
  return {12, 52, 12, 52};
}

std::wstring GravityText(double g) {
  if (!IsReal(g)) return L"--";
  const std::string text = platform::FormatNumber(g, platform::NumberNotation::Fixed, 6);
  // Each char of the narrow text is widened one by one, which leaves digits, sign and point
  // unchanged.
  return std::wstring(text.begin(), text.end());
}
