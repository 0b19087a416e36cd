// The curve-fitting engine: every equation on exact data gives its coefficients and expression;
// noisy data gives what GSL's linear least squares gives for the same transformed problem;
// the fits that cannot be made fail cleanly, whatever the points. The sine's own estimator is
// left to sine_fit_test.cpp, the box texts and drawn curves to fit_box_text_test.cpp.
#include <gsl/gsl_multifit.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/string_table.h"
#include "quenvar/model/fit/curve_fit.h"
#include "quenvar/model/fit/fitted_curve.h"

namespace {

// The gap marker these tests expect: GslFit skips points holding it, and a failed fit must leave
// every coefficient equal to it.
constexpr double kNoValue = 1e308;
using Model = std::function<double(double)>;

// Paired samples: x[i] and y[i] form one point, so both vectors must keep the same length.
struct Points {
  std::vector<double> x, y;
};

// Gives n points evenly spaced from `from` to `to`, both ends included, each with y = f(x).
// Example: from -3 to 9 with n = 13 steps by 12/12 = 1, so index 7 is x = 4. n must be at least 2,
// because n = 1 divides 0 by 0 and gives x = NaN.
Points Sample(const Model& f, double from, double to, int n) {
  Points p;
  for (int i = 0; i < n; ++i) {
    const double x = from + (to - from) * i / (n - 1);
    p.x.push_back(x);
    p.y.push_back(f(x));
  }
  return p;
}

// The tables are loaded once per process through the static, and 3 is the count the load must
// report. An ASSERT inside a void helper only leaves the helper: the calling test records the
// failure but goes on running.
void UseEnglish() {
  static const bool loaded = platform::LoadStringTables(":/quenvar/strings") == 3;
  ASSERT_TRUE(loaded);
  platform::SetLanguage(platform::Language::English);
}

// Each case is sampled at 40 points over a range chosen so the equation is defined everywhere on
// it. For this reason the power, inverse and logarithm cases start at x = 0.5.
TEST(FitCurve, ExactDataGivesEveryEquationItsCoefficientsAndExpression) {
  const struct {
    int type;
    Model f;
    double from, to;
    // The expected coefficients, in the order FitCurve writes them. Equations through the origin
    // still carry a second entry of 0, as in {2.5, 0} for the proportion.
    std::vector<double> coefficients;
    // The exact text FitCurve must produce. A negative term joins with its own sign, as in
    // "0.5*X-3" and "4*X^-0.5", and is never written as "+-".
    const char* expression;
  } cases[] = {
      {kFitProportional, [](double x) { return 2.5 * x; }, -3, 7, {2.5, 0}, "2.5*X"},
      {kFitLinear, [](double x) { return 2 * x + 1; }, -3, 7, {2, 1}, "2*X+1"},
      {kFitLinear, [](double x) { return 0.5 * x - 3; }, -3, 7, {0.5, -3}, "0.5*X-3"},
      {kFitQuadratic, [](double x) { return 1 + 2 * x - 3 * x * x; }, -3, 7, {1, 2, -3}, "1+2*X-3*X^2"},
      {kFitPower, [](double x) { return 2 * std::pow(x, 1.5); }, 0.5, 5, {2, 1.5}, "2*X^1.5"},
      {kFitPower, [](double x) { return 4 / std::sqrt(x); }, 0.5, 5, {4, -0.5}, "4*X^-0.5"},
      {kFitSine,
       [](double x) { return 1.5 * std::sin(2 * x - 0.3) + 4; },
       0,
       10,
       {1.5, 2, -0.3, 4},
       "1.5*SIN(2*X-0.3)+4"},
      {kFitCubic,
       [](double x) { return 1 - 2 * x + 0.5 * x * x + 0.25 * x * x * x; },
       -3,
       7,
       {1, -2, 0.5, 0.25},
       "1-2*X+0.5*X^2+0.25*X^3"},
      {kFitSquare, [](double x) { return 4.9 * x * x; }, -3, 7, {4.9, 0}, "4.9*X^2"},
      {kFitCube, [](double x) { return -0.2 * x * x * x; }, -3, 7, {-0.2, 0}, "-0.2*X^3"},
      {kFitInverse, [](double x) { return 6 / x; }, 0.5, 5, {6, 0}, "6/X"},
      {kFitInverseSquare, [](double x) { return 3 / (x * x); }, 0.5, 5, {3, 0}, "3/X^2"},
      {kFitInverse1Offset, [](double x) { return 2 / x + 3; }, 0.5, 5, {2, 3}, "2/X^1+3"},
      {kFitInverse2Offset, [](double x) { return -2 / (x * x) + 1; }, 0.5, 5, {-2, 1}, "-2/X^2+1"},
      {kFitInverse3Offset, [](double x) { return 5 / (x * x * x) - 0.5; }, 0.5, 5, {5, -0.5}, "5/X^3-0.5"},
      {kFitLog10, [](double x) { return 2 * std::log10(3 * x); }, 0.5, 5, {2, 3}, "2*LOG10(3*X)"},
      {kFitLn, [](double x) { return -1.5 * std::log(0.5 * x); }, 0.5, 5, {-1.5, 0.5}, "-1.5*LN(0.5*X)"},
      {kFitExp10, [](double x) { return 3 * std::pow(10.0, 0.2 * x); }, -3, 7, {3, 0.2}, "3*10^(0.2*X)"},
      {kFitExp10, [](double x) { return 0.02 * std::pow(10.0, -1.25 * x); }, -3, 2, {0.02, -1.25}, "0.02*10^(-1.25*X)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    const Points p = Sample(c.f, c.from, c.to, 40);
    std::vector<double> coefficients;
    std::string expression;
    // ASSERT stops the whole test at the first case that fails, not just this iteration.
    ASSERT_TRUE(FitCurve(p.y, c.type, p.x, coefficients, expression));
    ASSERT_EQ(c.coefficients.size(), coefficients.size());
    for (std::size_t j = 0; j < coefficients.size(); ++j) {
      // The tolerance is relative for coefficients larger than 1 and an absolute 1e-9 below that.
      EXPECT_NEAR(c.coefficients[j], coefficients[j], 1e-9 * std::max(1.0, std::fabs(c.coefficients[j]))) << j;
    }
    EXPECT_EQ(c.expression, expression);

    // The text is one the program's parser draws as the fitted curve.
    FittedCurve curve;
    ASSERT_TRUE(curve.SetExpression(expression));
    // Steps of 7 check indices 0, 7, ..., 35, which is six points spread over the range.
    for (std::size_t i = 0; i < p.x.size(); i += 7) {
      EXPECT_NEAR(p.y[i], curve.ValueAt(p.x[i]), 1e-9 * std::max(1.0, std::fabs(p.y[i]))) << p.x[i];
    }
  }
}

// The transformed problem of each equation as the test sees it: X' and Y' from the raw point,
// whether the constant is fitted, how many powers of X', and how the equation's coefficients
// follow from the fitted c.
struct Transformed {
  int type;
  Model f;
  // Maps a raw x to the X' the linear fit uses. For example, 1/x for the inverse makes 6/x a
  // straight line in X'.
  double (*tx)(double);
  double (*ty)(double);
  // When true, the design matrix gets a leading column of ones, so an intercept is fitted.
  bool constant;
  // The number of power columns, X'^1 up to X'^powers.
  int powers;
  // Turns GSL's order (constant first, then rising powers) into the order and meaning FitCurve
  // reports.
  std::vector<double> (*coefficients)(const std::vector<double>& c);
};

double Same(double v) {
  return v;
}

// Least squares by GSL directly, over the points whose raw and transformed values are finite.
std::vector<double> GslFit(const Points& p, const Transformed& t) {
  std::vector<double> xs, ys;
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    // Raw gaps are dropped before the transform: non-finite values and the marker in either x or
    // y.
    if (!std::isfinite(p.x[i]) || !std::isfinite(p.y[i]) || p.x[i] == kNoValue || p.y[i] == kNoValue) continue;
    const double x = t.tx(p.x[i]), y = t.ty(p.y[i]);
    // A transform can still fail where the raw point is fine. log of a negative is NaN, log(0) is
    // -inf and 1/0 is inf, so those points are left out here just as the fit under test must leave
    // them out.
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    xs.push_back(x);
    ys.push_back(y);
  }
  // The column count. For the quadratic it is 2 powers + 1 constant = 3.
  const std::size_t n = xs.size(), m = static_cast<std::size_t>(t.powers + (t.constant ? 1 : 0));
  gsl_matrix* design = gsl_matrix_alloc(n, m);
  gsl_vector* y = gsl_vector_alloc(n);
  gsl_vector* c = gsl_vector_alloc(m);
  gsl_matrix* covariance = gsl_matrix_alloc(m, m);
  gsl_multifit_linear_workspace* work = gsl_multifit_linear_alloc(n, m);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < m; ++j) {
      // With a constant, column j holds X'^j, so column 0 is all ones. Without one it holds
      // X'^(j+1). Example: the cubic at x = 2 gives the row 1, 2, 4, 8.
      gsl_matrix_set(design, i, j, std::pow(xs[i], static_cast<double>(t.constant ? j : j + 1)));
    }
    gsl_vector_set(y, i, ys[i]);
  }
  double chiSquare = 0;
  // The status and chi-square are not checked: the cases are built so the system has a solution.
  gsl_multifit_linear(design, y, c, covariance, &chiSquare, work);
  std::vector<double> out(m);
  for (std::size_t j = 0; j < m; ++j) out[j] = gsl_vector_get(c, j);
  gsl_multifit_linear_free(work);
  gsl_matrix_free(covariance);
  gsl_vector_free(c);
  gsl_vector_free(y);
  gsl_matrix_free(design);
  return t.coefficients(out);
}

TEST(FitCurve, NoisyDataGivesTheLeastSquaresOfTheTransformedProblem) {
  const auto asIs = [](const std::vector<double>& c) { return c; };
  // For equations with no intercept, the single fitted coefficient is padded with a 0 to match
  // FitCurve's two-entry vector.
  const auto throughOrigin = [](const std::vector<double>& c) { return std::vector<double>{c[0], 0}; };
  // FitCurve puts the slope before the intercept. For 2x+1, GSL gives {1, 2} and this reports {2,
  // 1}.
  const auto swapped = [](const std::vector<double>& c) { return std::vector<double>{c[1], c[0]}; };
  const Transformed cases[] = {
      {kFitProportional, [](double x) { return 2.5 * x; }, Same, Same, false, 1, throughOrigin},
      {kFitLinear, [](double x) { return 2 * x + 1; }, Same, Same, true, 1, swapped},
      {kFitQuadratic, [](double x) { return 1 + 2 * x - 3 * x * x; }, Same, Same, true, 2, asIs},
      {kFitCubic, [](double x) { return 1 - 2 * x + 0.5 * x * x * x; }, Same, Same, true, 3, asIs},
      {kFitPower, [](double x) { return 2 * std::pow(std::fabs(x), 1.5); }, [](double x) { return std::log(x); },
       [](double y) { return std::log(y); }, true, 1,
       [](const std::vector<double>& c) {
         // ln y = ln A + B ln x, so A = exp(c0) and B = c1.
         return std::vector<double>{std::exp(c[0]), c[1]};
       }},
      {kFitSquare, [](double x) { return 4.9 * x * x; }, [](double x) { return x * x; }, Same, false, 1, throughOrigin},
      {kFitCube, [](double x) { return -0.2 * x * x * x; }, [](double x) { return x * x * x; }, Same, false, 1,
       throughOrigin},
      {kFitInverse, [](double x) { return 6 / x; }, [](double x) { return 1 / x; }, Same, false, 1, throughOrigin},
      {kFitInverseSquare, [](double x) { return 3 / (x * x); }, [](double x) { return 1 / (x * x); }, Same, false, 1,
       throughOrigin},
      {kFitInverse1Offset, [](double x) { return 2 / x + 3; }, [](double x) { return 1 / x; }, Same, true, 1, swapped},
      {kFitInverse2Offset, [](double x) { return -2 / (x * x) + 1; }, [](double x) { return 1 / (x * x); }, Same, true,
       1, swapped},
      {kFitInverse3Offset, [](double x) { return 5 / (x * x * x) - 0.5; }, [](double x) { return 1 / (x * x * x); },
       Same, true, 1, swapped},
      {kFitLog10, [](double x) { return 2 * std::log10(3 * std::fabs(x)); }, [](double x) { return std::log10(x); },
       Same, true, 1,
       [](const std::vector<double>& c) {
         // A·log10(Bx) = A·log10 B + A·log10 x, so A is the slope c1 and B = 10^(c0/c1). For
         // 2·log10(3x), c0/c1 = log10 3, which gives B = 3.
         return std::vector<double>{c[1], std::pow(10.0, c[0] / c[1])};
       }},
      {kFitLn, [](double x) { return -1.5 * std::log(0.5 * std::fabs(x)); }, [](double x) { return std::log(x); }, Same,
       true, 1,
       [](const std::vector<double>& c) {
         // The same rearrangement with natural logarithms gives B = exp(c0/c1).
         return std::vector<double>{c[1], std::exp(c[0] / c[1])};
       }},
      {kFitExp10, [](double x) { return 3 * std::pow(10.0, 0.2 * x); }, Same, [](double y) { return std::log10(y); },
       true, 1,
       [](const std::vector<double>& c) {
         // log10 y = log10 A + Bx, so A = 10^c0.
         return std::vector<double>{std::pow(10.0, c[0]), c[1]};
       }},
  };
  // Fixed seeds make the noise, and so the compared results, the same on every run.
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 0.05);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Points on both sides of 0 with 0 itself, so every equation has points its transform must
    // leave out, and two gaps.
    Points p = Sample(c.f, -4, 9, 53);
    // The noise is absolute (sd 0.05) where |y| ≤ 1 and relative beyond, so large values are
    // perturbed in proportion.
    for (double& y : p.y) y += noise(random) * std::max(1.0, std::fabs(y));
    // Two more points each carry the marker, one in x and one in y, and both fits must skip them.
    p.x.push_back(kNoValue);
    p.y.push_back(1);
    p.x.push_back(2);
    p.y.push_back(kNoValue);
    // Index 3 is x = -3.25. Negating its y makes log y NaN, which drops the point for the
    // exponent. The power loses this point to its negative x anyway.
    if (c.type == kFitPower || c.type == kFitExp10) p.y[3] = -p.y[3];  // a y its logarithm must skip

    std::vector<double> coefficients;
    std::string expression;
    ASSERT_TRUE(FitCurve(p.y, c.type, p.x, coefficients, expression));
    // The expected values come from the same points, gaps included, so both fits must select
    // identical points.
    const std::vector<double> expected = GslFit(p, c);
    ASSERT_EQ(expected.size(), coefficients.size());
    for (std::size_t j = 0; j < expected.size(); ++j) {
      EXPECT_NEAR(expected[j], coefficients[j], 1e-9 * std::max(1.0, std::fabs(expected[j]))) << j;
    }
  }
}

TEST(FitCurve, FitsThatCannotBeMadeFailWithoutValues) {
  const double nan = NAN, inf = INFINITY;
  const struct {
    const char* what;
    int type;
    // Some cases solve the linear problem but fail in the back-transform. In the overflowing
    // power, ln x = 10, 11 and ln y = 700, 600 give slope -100 and intercept 1700, and exp(1700)
    // is not finite. A slope of 0 makes B = 10^(c0/0) undefined.
    Points p;
  } cases[] = {
      {"the common heading", kFitCommonHeading, {{1, 2, 3}, {1, 2, 3}}},
      {"the advanced heading", kFitAdvancedHeading, {{1, 2, 3}, {1, 2, 3}}},
      {"below the list", -1, {{1, 2, 3}, {1, 2, 3}}},
      {"beyond the list", kFitEquationCount, {{1, 2, 3}, {1, 2, 3}}},
      {"x and y of different lengths", kFitLinear, {{1, 2, 3}, {1, 2}}},
      {"no point", kFitLinear, {{}, {}}},
      {"a proportion through one point", kFitProportional, {{2}, {4}}},
      {"a line through one point", kFitLinear, {{2}, {4}}},
      {"a parabola through two points", kFitQuadratic, {{1, 2}, {1, 4}}},
      {"a cubic through three points", kFitCubic, {{1, 2, 3}, {1, 8, 27}}},
      {"a sine of three points", kFitSine, {{0, 1, 2}, {0, 1, -1}}},
      {"a line with all x equal", kFitLinear, {{2, 2, 2}, {1, 2, 3}}},
      {"a parabola over two distinct x", kFitQuadratic, {{1, 1, 2, 2}, {1, 2, 3, 4}}},
      {"an inverse with all x equal", kFitInverse1Offset, {{2, 2, 2}, {1, 2, 3}}},
      {"an exponent with all x equal", kFitExp10, {{2, 2, 2}, {1, 2, 3}}},
      {"a proportion with every x 0", kFitProportional, {{0, 0, 0}, {1, 2, 3}}},
      {"an inverse with every x 0", kFitInverse, {{0, 0, 0}, {1, 2, 3}}},
      {"a power of non-positive x", kFitPower, {{-1, 0, -2, -3}, {1, 2, 3, 4}}},
      {"a power of non-positive y", kFitPower, {{1, 2, 3, 4}, {-1, 0, -2, -3}}},
      {"a power with one admissible point", kFitPower, {{1, -2, -3}, {1, 2, 3}}},
      {"a logarithm of non-positive x", kFitLog10, {{0, -1, -2}, {1, 2, 3}}},
      {"a natural logarithm of non-positive x", kFitLn, {{0, -1, -2}, {1, 2, 3}}},
      {"an exponent of non-positive y", kFitExp10, {{1, 2, 3}, {0, -1, -2}}},
      {"a logarithm with slope 0 but for rounding", kFitLog10, {{1, 10, 100}, {5, 5, 5}}},
      {"a natural logarithm with slope 0", kFitLn, {{1, 2, 4}, {5, 5, 5}}},
      {"a power whose A overflows", kFitPower, {{std::exp(10.0), std::exp(11.0)}, {std::exp(700.0), std::exp(600.0)}}},
      {"a sine of a constant", kFitSine, {{0, 1, 2, 3, 4, 5}, {2, 2, 2, 2, 2, 2}}},
      {"a sine of a line", kFitSine, {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}}},
      {"a line through gaps only", kFitLinear, {{1e308, 2, nan, inf}, {1, 1e308, 3, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Stale contents show that a failure overwrites both outputs: the vector is resized to
    // FitCoefficientCount(type) and filled with the marker, and the text is emptied.
    std::vector<double> coefficients = {-1};
    std::string expression = "old";
    EXPECT_FALSE(FitCurve(c.p.y, c.type, c.p.x, coefficients, expression));
    EXPECT_EQ("", expression);
    EXPECT_EQ(static_cast<std::size_t>(FitCoefficientCount(c.type)), coefficients.size());
    for (const double v : coefficients) EXPECT_EQ(kNoValue, v);
  }
}

TEST(FitCurve, NeverGivesAValueThatIsNotFiniteWhateverThePoints) {
  // Zero and 2 appear twice to make repeated x values likelier. 1e308 is the gap marker, and the
  // rest reach both over- and underflow.
  const double pool[] = {0, 0, 1, -1, 2, 2, 3.5, -0.25, 1e-300, 1e300, -1e300, 1e308, NAN, INFINITY, -INFINITY};
  std::mt19937 random(11);
  // Sizes 0 to 7 cover the empty input and counts below and above every equation's minimum.
  std::uniform_int_distribution<int> pick(0, sizeof pool / sizeof pool[0] - 1), size(0, 7);
  for (int round = 0; round < 800; ++round) {
    Points p;
    for (int i = size(random); i > 0; --i) {
      p.x.push_back(pool[pick(random)]);
      p.y.push_back(pool[pick(random)]);
    }
    // Every index is tried, the headings included, since any index must either fit or fail
    // cleanly.
    for (int type = 0; type < kFitEquationCount; ++type) {
      std::vector<double> coefficients;
      std::string expression;
      const bool fitted = FitCurve(p.y, type, p.x, coefficients, expression);
      for (const double v : coefficients) {
        // A success must give only finite values below the marker, and a failure must give the
        // marker in every entry.
        ASSERT_TRUE(fitted ? std::isfinite(v) && std::fabs(v) < kNoValue : v == kNoValue) << type << " " << v;
      }
      // The text is non-empty exactly when the fit succeeds.
      ASSERT_EQ(fitted, !expression.empty());
      if (fitted) {
        ASSERT_TRUE(IsFitExpression(expression)) << expression;
      }
    }
  }
}

TEST(TransformColumns, FitsThroughTheOriginWithOneTermFewerThanTheVectorHolds) {
  // Fall distance against time: y = 4.9 t^2, the gravity fit of the projectile analysis.
  const Points p = Sample([](double t) { return 4.9 * t * t; }, 0, 1, 11);
  // With a vector of two, only one term (c0·X^2) is fitted through the origin, and the last entry
  // is left alone.
  std::vector<double> c = {-1, -1};
  ASSERT_TRUE(TransformColumns(p.x, p.y, "X^2", "Y", c));
  EXPECT_NEAR(4.9, c[0], 1e-12);
  EXPECT_EQ(-1, c[1]) << "the last entry is not written";

  // Y = c0·X + c1·X^2 with a vector of three.
  const Points q = Sample([](double x) { return 3 * x - x * x; }, -2, 5, 8);
  // Three entries fit two terms, c0·X + c1·X^2, still without a constant. On exact data 3x − x²
  // this gives 3 and -1.
  std::vector<double> two = {0, 0, -1};
  ASSERT_TRUE(TransformColumns(q.x, q.y, "X", "Y", two));
  EXPECT_NEAR(3, two[0], 1e-12);
  EXPECT_NEAR(-1, two[1], 1e-12);
  EXPECT_EQ(-1, two[2]);

  // Expressions that do not parse leave nothing to fit.
  std::vector<double> bad = {-1, -1};
  // A text that does not parse fails and writes the marker into the first entry.
  EXPECT_FALSE(TransformColumns(p.x, p.y, "X^", "Y", bad));
  EXPECT_EQ(kNoValue, bad[0]);
  // An expression naming something other than X or Y fails the same way.
  EXPECT_FALSE(TransformColumns(p.x, p.y, "X", "Z", bad));
  std::vector<double> none = {-1};
  EXPECT_FALSE(TransformColumns(p.x, p.y, "X", "Y", none)) << "a vector of one has no term to fit";
}

TEST(TransformColumns, TheIfFormChoosesRawPointsByItsTestAndFitsAConstant) {
  // y = 1 + 2·sqrt(x) where x >= 0; the negative x would break the square root anyway, the
  // point at x = 4 is refused by the test alone.
  Points p = Sample([](double x) { return 1 + 2 * std::sqrt(std::fabs(x)); }, -3, 9, 13);
  // Index 7 is x = 4, as the sample steps by 1 from -3. This outlier would spoil the fit if the
  // test let it in.
  p.y[7] = 100;  // x = 4
  std::vector<double> c = {0, 0};
  // In the If form, c[0] is the constant and c[1] the coefficient of SQRT(X). The x < 0 points
  // give NaN and are dropped without the test.
  ASSERT_TRUE(TransformColumnsIf(
      p.x, p.y, [](double x, double) { return x != 4; }, "SQRT(X)", "Y", c));
  EXPECT_NEAR(1, c[0], 1e-12);
  EXPECT_NEAR(2, c[1], 1e-12);

  std::vector<double> few = {0, 0};
  // Only x = 1 passes, and one point cannot fix both a constant and a slope.
  EXPECT_FALSE(TransformColumnsIf(
      p.x, p.y, [](double x, double) { return x == 1; }, "X", "Y", few));
}

TEST(FitEquationName, NamesTheEighteenEntriesAndRefusesOthers) {
  UseEnglish();
  // Index 0 is a heading, not an equation, yet it still has a name.
  EXPECT_EQ(L"===Common===", FitEquationName(0));
  EXPECT_EQ(L"Y=AX+B    (Linear)", FitEquationName(kFitLinear));
  EXPECT_EQ(L"A*LN(BX)    (Natural Logrithm)", FitEquationName(kFitLn));
  // Index 17 is the base-10 exponent, the last entry checked here.
  EXPECT_EQ(L"Y=A*10^(BX)    (Base-10 Exponent)", FitEquationName(17));
  // Out-of-range indices on either side throw instead of returning a text.
  EXPECT_THROW(FitEquationName(-1), std::invalid_argument);
  EXPECT_THROW(FitEquationName(kFitEquationCount), std::invalid_argument);

  EXPECT_EQ(L"Linear", FitShortName(kFitLinear));
  EXPECT_EQ(L"1th Inverse", FitShortName(kFitInverse1Offset));
  EXPECT_EQ(L"Base-10 logarithm", FitShortName(kFitLog10));
  // In the other languages every entry needs a short name. An entry is fittable exactly when its
  // long name holds a parenthesis, which the headings lack.
  for (const auto language : {platform::Language::Vietnamese, platform::Language::Chinese}) {
    platform::SetLanguage(language);
    for (int type = 0; type < kFitEquationCount; ++type) {
      EXPECT_FALSE(FitShortName(type).empty()) << type;
      EXPECT_EQ(IsFittableEquation(type), FitEquationName(type).find(L'(') != std::wstring::npos) << type;
    }
  }
  // The language is set back so the tests that follow get English texts.
  platform::SetLanguage(platform::Language::English);
}

}  // namespace
