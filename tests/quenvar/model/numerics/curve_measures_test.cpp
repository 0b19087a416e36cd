// Measures of a plotted curve: the points in a range (gaps out, x order restored), the area
// between the curve and the axis, and the statistics of the graph's tools. The texts the graph
// makes of them are the graph pane's tests'.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quenvar/model/numerics/curve_measures.h"

namespace {

constexpr double kNoValue = 1e308;

CurvePoints Points(std::vector<double> x, std::vector<double> y) {
  return CurvePoints{std::move(x), std::move(y)};
}

}  // namespace

TEST(CurveMeasures, PointsInRangeLeaveOutGapsAndComeBackInXOrder) {
  const std::vector<double> x = {0, 1, 2, kNoValue, 4, 3, 5, 6};
  const std::vector<double> y = {10, 11, kNoValue, 13, 14, 13, 15, 16};
  CurvePoints p = PointsInRange(x.data(), y.data(), 8, 1, 5);  // ends included
  EXPECT_EQ(p.x, (std::vector<double>{1, 3, 4, 5}));
  EXPECT_EQ(p.y, (std::vector<double>{11, 13, 14, 15}));
  p = PointsInRange(x.data(), y.data(), 8, 10, 20);
  EXPECT_TRUE(p.x.empty());
  // Equal x keep their order.
  const std::vector<double> x2 = {2, 1, 1}, y2 = {5, 6, 7};
  p = PointsInRange(x2.data(), y2.data(), 3, 0, 3);
  EXPECT_EQ(p.y, (std::vector<double>{6, 7, 5}));
}

TEST(CurveMeasures, TheAreaCountsBothSidesOfTheAxisAndSplitsAtZero) {
  struct Case {
    const char* what;
    CurvePoints points;
    double area;
  } const cases[] = {
      {"a line from 1 to -1: two triangles, not nothing", Points({0, 1}, {1, -1}), 0.5},
      {"a trapezoid", Points({0, 2}, {1, 3}), 4},
      {"below the axis counts positive", Points({0, 2}, {-1, -3}), 4},
      {"a point on the axis", Points({0, 1, 2}, {0, 2, 0}), 2},
      {"a crossing off the middle", Points({0, 4}, {3, -1}), 0.5 * 3 * 3 + 0.5 * 1 * 1},
      {"two points at one x add nothing", Points({1, 1 + 5e-8, 2}, {1, 5, 5}), 5 * (1 - 5e-8)},
      {"one point", Points({1}, {5}), 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(AbsoluteArea(c.points), c.area, 1e-12) << c.what;
  // |sin| over two periods, finely sampled: 8 to within the trapezoid rule's error.
  CurvePoints sine;
  for (int i = 0; i <= 4000; ++i) {
    sine.x.push_back(i * 4 * M_PI / 4000);
    sine.y.push_back(std::sin(sine.x.back()));
  }
  EXPECT_NEAR(AbsoluteArea(sine), 8, 1e-5);
}

TEST(CurveMeasures, StatisticsTakeTheFirstExtremesInThePointsOrder) {
  const std::vector<double> x = {0, 1, 2, 3, 4, 5};
  const std::vector<double> y = {9, 5, 3, 7, kNoValue, 3};
  CurveStatistics s;
  ASSERT_TRUE(StatisticsInRange(x.data(), y.data(), 6, 1, 5, &s));
  EXPECT_EQ(s.count, 4);
  EXPECT_EQ(s.min, 3);
  EXPECT_EQ(s.xAtMin, 2);  // the later 3 at x 5 does not move it
  EXPECT_EQ(s.max, 7);
  EXPECT_EQ(s.xAtMax, 3);
  EXPECT_EQ(s.sum, 18);
  EXPECT_EQ(s.firstX, 1);
  EXPECT_EQ(s.firstY, 5);
  EXPECT_EQ(s.lastX, 5);
  EXPECT_EQ(s.lastY, 3);
  EXPECT_FALSE(StatisticsInRange(x.data(), y.data(), 6, 4, 4, &s));
}
