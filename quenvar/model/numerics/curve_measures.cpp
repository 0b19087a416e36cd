/*
 * Measures a curve given as parallel x and y arrays. Counts decides which points take part and is
 * shared by PointsInRange and StatisticsInRange. PointsInRange builds the x-ordered point list
 * that AbsoluteArea expects. StatisticsInRange makes one pass over the raw arrays in their given
 * order.
 */
#include "quenvar/model/numerics/curve_measures.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr double kNoValue = 1e308;

bool Counts(double x, double y, double xMin, double xMax) {
  // The range is inclusive at both ends; NaN or infinite coordinates are left out just like gap
  // markers.
  return x >= xMin && x <= xMax && y != kNoValue && x != kNoValue && std::isfinite(x) && std::isfinite(y);
}

}  // namespace

CurvePoints PointsInRange(const double* x, const double* y, int count, double xMin, double xMax) {
  CurvePoints p;
  bool ordered = true;
  for (int i = 0; i < count; ++i) {
    if (!Counts(x[i], y[i], xMin, xMax)) continue;
    if (!p.x.empty() && x[i] < p.x.back()) ordered = false;
    p.x.push_back(x[i]);
    p.y.push_back(y[i]);
  }
  if (!ordered) {
    // Sorting a list of indices keeps each y with its x, and stable_sort keeps points of equal x
    // in input order: x 1,3,2 becomes 1,2,3.
    std::vector<size_t> order(p.x.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return p.x[a] < p.x[b]; });
    CurvePoints sorted;
    for (size_t i : order) {
      sorted.x.push_back(p.x[i]);
      sorted.y.push_back(p.y[i]);
    }
    p = std::move(sorted);
  }
  return p;
}

double AbsoluteArea(const CurvePoints& points) {
  double area = 0;
  for (size_t i = 1; i < points.x.size(); ++i) {
    const double x0 = points.x[i - 1], x1 = points.x[i], y0 = points.y[i - 1], y1 = points.y[i];
    const double dx = x1 - x0;
    // Near-vertical steps are skipped because they enclose no width.
    if (dx > -1e-7 && dx < 1e-7) continue;
    if (y0 == 0 || y1 == 0 || (y0 > 0) == (y1 > 0)) {
      area += dx * std::fabs(y0 + y1) * 0.5;
    } else {
      // Where the sign flips, the zero crossing is interpolated linearly and each side becomes a
      // triangle: (0,2) to (2,-2) crosses at x 1 and adds 1 + 1 = 2, where a plain trapezoid would
      // give 0.
      const double xz = x0 - y0 * dx / (y1 - y0);
      area += std::fabs(y0) * (xz - x0) * 0.5 + std::fabs(y1) * (x1 - xz) * 0.5;
    }
  }
  return area;
}

bool StatisticsInRange(const double* x, const double* y, int count, double xMin, double xMax, CurveStatistics* out) {
  CurveStatistics s;
  for (int i = 0; i < count; ++i) {
    if (!Counts(x[i], y[i], xMin, xMax)) continue;
    // The first counted point seeds every field; after that, the strict comparisons keep the
    // earliest point on ties.
    if (s.count == 0) {
      s.min = s.max = y[i];
      s.xAtMin = s.xAtMax = x[i];
      s.firstX = x[i];
      s.firstY = y[i];
    } else if (y[i] < s.min) {
      s.min = y[i];
      s.xAtMin = x[i];
    } else if (y[i] > s.max) {
      s.max = y[i];
      s.xAtMax = x[i];
    }
    s.lastX = x[i];
    s.lastY = y[i];
    s.sum += y[i];
    ++s.count;
  }
  // out is left untouched when no point counts.
  if (s.count == 0) return false;
  *out = s;
  return true;
}
