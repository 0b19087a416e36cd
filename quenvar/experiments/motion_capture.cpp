/*
 * Finds a horizontal throw in the trail and makes a run of it. ProjectileCapture walks the trail
 * into a working record, wants six points falling at 8 to 11 m/s², then removes horizontal and
 * vertical outliers, shifts the times until the fall fits g, fills gaps and copies the result into
 * the caller's record. FillGaps reseeds GapRandom each time, so the same seed gives the same
 * filled points.
 */
#include "quenvar/experiments/motion_capture.h"

#include <chrono>
#include <cmath>

#include "platform/core/timers.h"
#include "quenvar/model/fit/curve_fit.h"
#include "quenvar/model/numerics/least_squares.h"
#include "quenvar/model/text/text_conversion.h"

namespace {

constexpr std::size_t kMinTrail = 26;
constexpr std::size_t kMaxThrowPoints = 27;
constexpr std::size_t kMinThrowPoints = 6;
constexpr double kStartBand = 0.05;   // m from the origin's height
constexpr double kRiseLimit = 0.02;   // m upwards that ends a fall
constexpr double kLowestPoint = 1.2;  // m below the origin

// Least squares over `count` points from `first`; false when no unique fit exists.
bool Fit(const MotionRecord& r, const std::vector<double>& values, std::size_t first, std::size_t count, int m,
         double* out) {
  // The caller keeps first + count inside both vectors; nothing here checks it.
  return PolyFitLeastSquares(static_cast<int>(count), values.data() + first, m, r.t.data() + first, out, false) == 0;
}

// All three vectors lose the same index so that x, y and t stay in step.
void ErasePoint(MotionRecord& r, std::size_t i) {
  const auto at = static_cast<std::ptrdiff_t>(i);
  r.x.erase(r.x.begin() + at);
  r.y.erase(r.y.begin() + at);
  r.t.erase(r.t.begin() + at);
}

// Removes the point with the largest residual (the latest among equals) while it exceeds
// `limit`; `residual` (coefficients, index) is that of the fitted polynomial of m terms.
template <typename Residual>
void RemoveOutliers(MotionRecord& r, const std::vector<double>& values, int m, double limit, bool needsRise,
                    Residual residual) {
  // Each round refits the points that remain, so one removal changes the next round's residuals.
  while (r.Size() >= kMinThrowPoints) {
    double c[3];
    if (!Fit(r, values, 0, r.Size(), m, c)) return;
    // A slope of zero or less means x does not grow with t, so there is no throw away from the
    // start.
    if (needsRise && c[1] <= 0) {
      r.Clear();
      return;
    }
    // Starting at -1 lets even a zero residual pick a point.
    double worst = -1;
    std::size_t at = 0;
    for (std::size_t i = r.Size(); i-- > 0;) {
      const double d = residual(c, i);
      if (d > worst) {
        worst = d;
        at = i;
      }
    }
    // The negated test also stops on a residual that is not a number.
    if (!(worst > limit)) return;
    ErasePoint(r, at);
  }
}

// y = A·t² through the origin.
bool FitFall(const MotionRecord& r, double& a) {
  std::vector<double> coefficients(2);
  if (!TransformColumns(r.t, r.y, "X^2", "Y", coefficients)) return false;
  a = coefficients[0];
  return true;
}

}  // namespace

GapRandom::GapRandom(std::function<std::uint32_t()> seedSource) : seedSource_(std::move(seedSource)) {}

std::uint32_t GapRandom::ClockSeconds() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(platform::WallClock().time_since_epoch()).count());
}

void GapRandom::Reseed() {
  engine_.seed(seedSource_());
}

int GapRandom::Below(int bound) {
  // A bound of 1 or less draws nothing, so the engine does not advance.
  return bound <= 1 ? 0 : static_cast<int>(engine_() % static_cast<std::uint32_t>(bound));
}

void RemoveHorizontalOutliers(MotionRecord& record) {
  // Two terms give the line x = c0 + c1·t, with a 0.01 m limit.
  RemoveOutliers(record, record.x, 2, 0.01, true, [&record](const double* c, std::size_t i) {
    return std::fabs(c[1] * record.t[i] + c[0] - record.x[i]);
  });
}

void RemoveVerticalOutliers(MotionRecord& record) {
  RemoveOutliers(record, record.y, 3, 0.018, false, [&record](const double* c, std::size_t i) {
    const double t = record.t[i];
    return std::fabs(c[0] + c[1] * t + c[2] * t * t - record.y[i]);
  });
}

bool FitGravity(MotionRecord& record) {
  for (int shifts = 0;; ++shifts) {
    double a = 0;
    if (!FitFall(record, a)) return false;
    // This window for A is g from 9.65 to 9.80001 m/s².
    if (a >= 4.825 && a <= 4.900005) {
      record.g = 2 * a;
      return true;
    }
    // Fifty shifts of at most 0.008 s move the times by 0.4 s at most.
    if (shifts == 50) return false;
    // The fall began before or after the start time: move the time origin towards it.
    const double shift = a > 5.5 ? 0.008 : a > 4.900005 ? 0.002 : a >= 4.0 ? -0.002 : -0.008;
    for (double& t : record.t) t += shift;
  }
}

bool FillGaps(MotionRecord& record, GapRandom& random) {
  double line[2];
  // The inserted x values lie on this line through the whole record.
  if (!Fit(record, record.x, 0, record.Size(), 2, line)) return false;
  random.Reseed();
  // The new time is 0.019, 0.020 or 0.021 s before point m, and its y is half of 9.75 or 9.76
  // times t².
  auto insertBefore = [&](std::size_t m) {
    if (record.Size() >= kMaxCapturePoints) return false;
    const int r3 = random.Below(3);
    const int r2 = random.Below(2);
    const double t = record.t[m] - (0.019 + 0.001 * r3);
    const auto at = static_cast<std::ptrdiff_t>(m);
    record.t.insert(record.t.begin() + at, t);
    record.x.insert(record.x.begin() + at, line[0] + line[1] * t);
    record.y.insert(record.y.begin() + at, t * ((9.75 + 0.01 * r2) * 0.5 * t));
    return true;
  };
  // After an insertion m is kept, so the new point's gap to its predecessor is checked again:
  // times 0.10 and 0.15 get 0.131, then 0.111 (with r3 = 0, then 1).
  for (std::size_t m = record.Size() - 1; m > 0;) {
    if (record.t[m] - record.t[m - 1] > 0.024) {
      if (!insertBefore(m)) return false;
    } else {
      --m;
    }
  }
  // Points are prepended until the first time is below 0.021 s, closing the gap to the fall's
  // start.
  while (record.t[0] >= 0.021)
    if (!insertBefore(0)) return false;
  return true;
}

std::vector<double> LocalSlope(const std::vector<double>& values, const std::vector<double>& times) {
  const std::size_t n = times.size();
  std::vector<double> slopes(n, kNoValue);
  // With fewer than two times, or fewer values than times, every slope stays 1e308.
  if (n < 2 || values.size() < n) return slopes;
  // For ten points: 0 uses 0–1, 1 uses 0–2, 2 to 7 use i−2 to i+2, 8 uses 7–9, and 9 uses 8–9.
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t lo = 0, hi = 1;
    if (i == n - 1) {
      lo = n - 2;
      hi = n - 1;
    } else if (i >= 2 && i + 3 <= n) {
      lo = i - 2;
      hi = i + 2;
    } else if (i > 0) {
      lo = i - 1;
      hi = i + 1;
    }
    double line[2];
    if (PolyFitLeastSquares(static_cast<int>(hi - lo + 1), values.data() + lo, 2, times.data() + lo, line, false) == 0)
      slopes[i] = line[1];
  }
  return slopes;
}

void ComputeVelocities(MotionRecord& record) {
  record.vx = LocalSlope(record.x, record.t);
  record.vy = LocalSlope(record.y, record.t);
  double a = 0;
  record.g = FitFall(record, a) ? 2 * a : kNoValue;
}

bool ProjectileCapture(MotionTrail& trail, MotionRecord& out, GapRandom& random) {
  // With fewer than 26 points the trail is left as it is.
  if (trail.Size() < kMinTrail) return false;
  double px = trail.x[0], py = trail.y[0], pt = trail.t[0];
  MotionRecord work;
  bool started = false, skippedOne = false;
  double start = 0;
  while (trail.Size() > 1) {
    // Each step consumes the front point; px, py and pt hold the one before it.
    trail.RemoveOldest();
    const double cx = trail.x[0], cy = trail.y[0], ct = trail.t[0];
    if (!started) {
      // A gap point cannot start a throw: it would put the marker into the fits.
      if (px <= 0 && cx >= 0 && (std::fabs(py) <= kStartBand || std::fabs(cy) <= kStartBand) && IsValidPoint(cx, cy)) {
        started = true;
        start = pt;
        work.AppendPoint(cx, cy, ct - start);
      } else if (trail.Size() - 1 < kMinTrail) {
        return false;
      }
    } else {
      // A single bad point is stepped over without becoming the previous point; a second one
      // anywhere ends the throw.
      if (!IsValidPoint(cx, cy) || cx <= 0 || cy > kLowestPoint) {
        if (skippedOne) break;
        skippedOne = true;
        continue;
      }
      // A rise of 0.02 m over the previous point, or a time of zero or less, ends the throw.
      if (cy <= py - kRiseLimit || ct <= 0) break;
      work.AppendPoint(cx, cy, ct - start);
      if (work.Size() >= kMaxThrowPoints) break;
    }
    px = cx;
    py = cy;
    pt = ct;
  }
  if (work.Size() < kMinThrowPoints) return false;

  // Free fall: some six consecutive points with a vertical acceleration of 8 to 11 m/s².
  bool falls = false;
  // c[2] is half the vertical acceleration, hence 4 to 5.5.
  for (std::size_t s = 0; s + 7 <= work.Size() && !falls; ++s) {
    double c[3];
    falls = Fit(work, work.y, s, 6, 3, c) && c[2] >= 4 && c[2] <= 5.5;
  }
  if (!falls) return false;

  RemoveHorizontalOutliers(work);
  RemoveVerticalOutliers(work);
  // The count is taken before gaps are filled, so inserted points cannot replace removed ones.
  const bool enough = work.Size() >= kMinThrowPoints;
  if (!FitGravity(work) || !FillGaps(work, random) || !enough) return false;

  // Only x, y and t are copied; ComputeVelocities then sets vx, vy and g.
  out.x = work.x;
  out.y = work.y;
  out.t = work.t;
  ComputeVelocities(out);
  return true;
}
