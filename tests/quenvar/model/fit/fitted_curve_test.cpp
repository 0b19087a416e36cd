// A fitted expression as the graph draws it: which texts are drawable, gaps where the
// expression has no value, and the samples split into the fitted range and its extrapolation.
#include <gtest/gtest.h>

#include <string>

#include "quenvar/model/fit/fitted_curve.h"

namespace {

constexpr double kNoValue = 1e308;

TEST(FittedCurve, TakesExpressionsInXOnly) {
  const struct {
    const char* expression;
    bool drawable;
  } cases[] = {
      {"2*X+1", true},    {"1.5*SIN(2*X-0.3)+4", true},
      {"2*X^-0.5", true}, {"LOG(X-1)", true},
      {"Y=2*X+1", false}, {"2*X+", false},
      {"", false},        {"2*Y", false},
      {"sin(X)", false},  {"LOG(X,10)", false},
      {"2*X)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(c.drawable, IsFitExpression(c.expression));
    FittedCurve curve;
    EXPECT_EQ(c.drawable, curve.SetExpression(c.expression));
    if (!c.drawable) {
      EXPECT_EQ(kNoValue, curve.ValueAt(2));
    }
  }
}

TEST(FittedCurve, HasAGapWhereTheExpressionHasNoValue) {
  FittedCurve curve;
  ASSERT_TRUE(curve.SetExpression("LN(X)+1/(X-2)"));
  EXPECT_DOUBLE_EQ(-1, curve.ValueAt(1));
  EXPECT_EQ(kNoValue, curve.ValueAt(-1)) << "NaN";
  EXPECT_EQ(kNoValue, curve.ValueAt(0)) << "minus infinity";
  EXPECT_EQ(kNoValue, curve.ValueAt(2)) << "infinity";

  // A new expression replaces the old one; a bad one leaves only gaps.
  ASSERT_TRUE(curve.SetExpression("3*X"));
  EXPECT_DOUBLE_EQ(6, curve.ValueAt(2));
  ASSERT_FALSE(curve.SetExpression("3*"));
  EXPECT_EQ(kNoValue, curve.ValueAt(2));
}

TEST(SampleFittedCurve, DrawsTheFittedRangeApartFromItsExtrapolation) {
  FittedCurve curve;
  ASSERT_TRUE(curve.SetExpression("2*X"));
  // The fitted range given last x first, as a curve drawn backwards would give it.
  const FittedCurveSamples s = SampleFittedCurve(curve, 0, 10, 11, 6, 2);
  ASSERT_EQ(11u, s.x.size());
  for (int i = 0; i <= 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(i, s.x[i]);
    const bool fitted = i >= 2 && i <= 6;
    EXPECT_EQ(fitted ? 2.0 * i : kNoValue, s.inside[i]);
    EXPECT_EQ(fitted ? kNoValue : 2.0 * i, s.outside[i]);
  }
  const FittedCurveSamples one = SampleFittedCurve(curve, 3, 10, 1, 0, 10);
  ASSERT_EQ(1u, one.x.size());
  EXPECT_EQ(3, one.x[0]);
  EXPECT_EQ(6, one.inside[0]);
  EXPECT_TRUE(SampleFittedCurve(curve, 0, 10, 0, 0, 10).x.empty());
}

}  // namespace
