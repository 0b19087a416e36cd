#pragma once
// Measures of a plotted curve for the graph's analysis tools: the points within an x range, the
// area between the curve and the x axis, and the extremes, sum and count. Points hold the
// no-value marker 1e308 for gaps.
#include <vector>

struct CurvePoints {
  std::vector<double> x, y;
};

// The points whose x lies in [xMin, xMax] and whose y is not a gap, in their order, then sorted
// by x (ascending, stable) when they were not in that order. Curves drawn left to right stay as
// they are; a curve whose points came back along x is fitted and integrated in x order.
CurvePoints PointsInRange(const double* x, const double* y, int count, double xMin, double xMax);

// The area between the polyline and the x axis, counted positive on both sides: trapezoids, split
// where a segment crosses zero, segments narrower than 1e-7 in x left out. Points in x order.
double AbsoluteArea(const CurvePoints& points);

// Extremes, sum and count of the points whose x lies in [xMin, xMax] and whose y is not a gap,
// in the points' order: the first extreme wins ties. First and last are the first and last such
// points.
struct CurveStatistics {
  int count = 0;
  double min = 0, xAtMin = 0, max = 0, xAtMax = 0, sum = 0;
  double firstX = 0, firstY = 0, lastX = 0, lastY = 0;
};
// False when no point counts.
bool StatisticsInRange(const double* x, const double* y, int count, double xMin, double xMax, CurveStatistics* out);
