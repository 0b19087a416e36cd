// Polynomial least squares: fits checked against certified reference data (Norris, Pontius, and
// the exact Wampler polynomials), the fixed zero constant, and every way a fit can have no unique
// answer. The three-row slope of data columns is left to formula_column_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quenvar/model/numerics/least_squares.h"

namespace {

// The failure test expects every coefficient slot of a failed fit to hold this value.
constexpr double kNoValue = 1e308;

// Each builder below pushes x and y together, so both vectors always have the same length.
struct Points {
  std::vector<double> x, y;
};

// NIST StRD linear regression "Norris": calibration of ozone monitors, degree 1.
Points Norris() {
  // Rows list y first and x second; the loop swaps them into the y and x fields.
  const double yx[][2] = {
      {0.1, 0.2},     {338.8, 337.4}, {118.1, 118.2}, {888.0, 884.6}, {9.2, 10.1},    {228.1, 226.5},
      {668.5, 666.3}, {998.5, 996.3}, {449.1, 448.6}, {778.9, 777.0}, {559.2, 558.2}, {0.3, 0.4},
      {0.1, 0.6},     {778.1, 775.5}, {668.8, 666.9}, {339.3, 338.0}, {448.9, 447.5}, {10.8, 11.6},
      {557.7, 556.0}, {228.3, 228.1}, {998.0, 995.8}, {888.8, 887.6}, {119.6, 120.2}, {0.3, 0.3},
      {0.6, 0.3},     {557.6, 556.8}, {339.3, 339.1}, {888.0, 887.2}, {998.5, 999.0}, {778.9, 779.0},
      {10.2, 11.1},   {117.6, 118.3}, {228.9, 229.2}, {668.4, 669.1}, {449.2, 448.9}, {0.2, 0.5}};
  Points p;
  for (const auto& r : yx) {
    p.y.push_back(r[0]);
    p.x.push_back(r[1]);
  }
  return p;
}

// NIST StRD linear regression "Pontius": deflection against load of a load cell, degree 2.
Points Pontius() {
  // Forty readings in two runs of twenty at the same loads: x = 150000 * (i % 20 + 1), so i = 0
  // and i = 20 both give 150000, and i = 21 gives 300000.
  const double y[] = {.11019,  .21956,  .32949,  .43899,  .54803,  .65694,  .76562,  .87487,  .98292,  1.09146,
                      1.20001, 1.30822, 1.41599, 1.52399, 1.63194, 1.73947, 1.84646, 1.95392, 2.06128, 2.16844,
                      .11052,  .22018,  .32939,  .43886,  .54798,  .65739,  .76596,  .87474,  .98300,  1.09150,
                      1.20004, 1.30818, 1.41613, 1.52408, 1.63159, 1.73965, 1.84696, 1.95445, 2.06177, 2.16829};
  Points p;
  for (int i = 0; i < 40; ++i) {
    p.x.push_back(150000.0 * (i % 20 + 1));
    p.y.push_back(y[i]);
  }
  return p;
}

// NIST StRD "Wampler1" and "Wampler2": exact quintics at x = 0..20.
Points Wampler(const std::vector<double>& coefficients) {
  Points p;
  for (int i = 0; i <= 20; ++i) {
    double value = 0;
    // Horner's rule from the highest coefficient down, with coefficients listed constant first;
    // for {1, 1, 1, 1, 1, 1} at i = 2 the value is 1 + 2 + 4 + 8 + 16 + 32 = 63.
    for (auto c = coefficients.rbegin(); c != coefficients.rend(); ++c) value = value * i + *c;
    p.x.push_back(i);
    p.y.push_back(value);
  }
  return p;
}

// Every slot starts at -1 so a test can tell which ones the fit wrote; m is the coefficient count
// and status is filled only when asked for.
std::vector<double> Fit(const Points& p, int m, bool zeroConstant = false, int* status = nullptr) {
  std::vector<double> out(m, -1);
  const int result =
      PolyFitLeastSquares(static_cast<int>(p.x.size()), p.y.data(), m, p.x.data(), out.data(), zeroConstant);
  if (status) *status = result;
  return out;
}

// Certified values carry 15 digits; a sound double fit agrees to about 10 of them.
void ExpectCertified(const std::vector<double>& certified, const std::vector<double>& fitted, double digits) {
  for (std::size_t j = 0; j < certified.size(); ++j) {
    SCOPED_TRACE(j);
    // Relative tolerance, e.g. 1.00211681802045 at 10 digits allows about 1e-10; the 1e-300 floor
    // keeps a zero certified value from demanding an exact match.
    const double tolerance = std::max(std::fabs(certified[j]), 1e-300) * std::pow(10.0, -digits);
    EXPECT_NEAR(certified[j], fitted[j], tolerance);
  }
}

TEST(PolyFitLeastSquares, MatchesCertifiedReferenceFits) {
  int status = -1;
  // A degree-1 fit takes m = 2 coefficients, constant first; status 0 is the success result.
  ExpectCertified({-0.262323073774029, 1.00211681802045}, Fit(Norris(), 2, false, &status), 10);
  EXPECT_EQ(0, status);
  // The loads reach 3e6, so the square term is near -3e-15; the tolerance drops to 9 digits here
  // and to 8 for the quintics.
  ExpectCertified({0.673565789473684E-03, 0.732059160401003E-06, -0.316081871345029E-14}, Fit(Pontius(), 3), 9);
  ExpectCertified({1, 1, 1, 1, 1, 1}, Fit(Wampler({1, 1, 1, 1, 1, 1}), 6), 8);
  const std::vector<double> wampler2 = {1, 0.1, 0.01, 0.001, 1e-4, 1e-5};
  ExpectCertified(wampler2, Fit(Wampler(wampler2), 6), 8);
}

TEST(PolyFitLeastSquares, FixedZeroConstantFitsOneCoefficientFewer) {
  const Points p{{0, 1, 2}, {1, 3, 5}};
  // The three points lie exactly on y = 1 + 2x.
  const std::vector<double> line = Fit(p, 2);
  EXPECT_NEAR(1, line[0], 1e-12);
  EXPECT_NEAR(2, line[1], 1e-12);

  std::vector<double> out = {-1, -1};
  // With the constant fixed at zero only the slope is fitted: sum(xy) / sum(x^2) = (0 + 3 + 10) /
  // (0 + 1 + 4) = 13/5.
  EXPECT_EQ(0, PolyFitLeastSquares(3, p.y.data(), 2, p.x.data(), out.data(), true));
  EXPECT_NEAR(13.0 / 5.0, out[0], 1e-12);
  EXPECT_EQ(-1, out[1]) << "only m - 1 coefficients are written";

  // y = 3x - x^2 through the origin.
  const Points q{{1, 2, 3, 4}, {2, 2, 0, -4}};
  // m = 3 with the constant fixed gives two coefficients, linear then quadratic; the data are
  // exact (3 - 1 = 2, 6 - 4 = 2, 9 - 9 = 0, 12 - 16 = -4).
  const std::vector<double> through = Fit(q, 3, true);
  EXPECT_NEAR(3, through[0], 1e-12);
  EXPECT_NEAR(-1, through[1], 1e-12);
}

TEST(PolyFitLeastSquares, ReportsFailureWhenNoUniqueFitExists) {
  // Non-finite values go in as data, so the fit must refuse them rather than return a number.
  const double inf = INFINITY, nan = NAN;
  const struct {
    const char* what;
    Points points;
    int m;
    bool zeroConstant;
  } cases[] = {
      {"fewer points than coefficients", {{0, 1}, {1, 2}}, 3, false},
      {"no point at all", {{}, {}}, 1, false},
      {"no coefficient", {{0, 1}, {1, 2}}, 0, false},
      {"only the fixed constant", {{0, 1}, {1, 2}}, 1, true},
      {"all x equal", {{2, 2, 2}, {1, 2, 3}}, 2, false},
      {"two distinct x for a parabola", {{1, 1, 2, 2}, {1, 2, 3, 4}}, 3, false},
      {"x zero with the constant fixed", {{0, 0}, {1, 2}}, 2, true},
      {"an infinite y", {{0, 1, 2}, {1, inf, 3}}, 2, false},
      {"a NaN x", {{0, nan, 2}, {1, 2, 3}}, 2, false},
      {"powers that overflow", {{1e200, 2e200, 3e200}, {1, 2, 3}}, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The call should fill n coefficients: m, or m - 1 with the constant fixed; "only the fixed
    // constant" gives n = 0.
    const int n = c.zeroConstant ? c.m - 1 : c.m;
    // One extra slot past the coefficients must still read -1 afterwards; max keeps the buffer at
    // least one long when n is 0.
    std::vector<double> out(std::max(n, 0) + 1, -1);
    EXPECT_EQ(-1, PolyFitLeastSquares(static_cast<int>(c.points.x.size()), c.points.y.data(), c.m, c.points.x.data(),
                                      out.data(), c.zeroConstant));
    for (int j = 0; j < n; ++j) EXPECT_EQ(kNoValue, out[j]);
    EXPECT_EQ(-1, out[std::max(n, 0)]) << "nothing written past the coefficients";
  }
}

TEST(PolyFitLeastSquares, TwoPointsGiveTheLineThroughThem) {
  // Through (1, 2) and (3, 8) the slope is 6 / 2 = 3 and the intercept is 2 - 3 = -1.
  const Points p{{1, 3}, {2, 8}};
  const std::vector<double> line = Fit(p, 2);
  EXPECT_NEAR(-1, line[0], 1e-12);
  EXPECT_NEAR(3, line[1], 1e-12);
}

}  // namespace
