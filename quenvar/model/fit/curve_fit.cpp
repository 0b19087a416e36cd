/*
 * Fits points to the equations of the fixed list, turning most of them into least-squares
 * problems. FitCurve sizes the coefficients for the type, and FitByType picks the method: a direct
 * polynomial fit, the separate sine fit, or a through-origin or straight-line fit after
 * FitTransformed transforms X and Y with parser expressions. The fitted numbers are then mapped
 * back to the equation's own coefficients. Any coefficient not strictly inside ±kNoValue turns the
 * result into a failure; successful ones are written as parser text by Expression.
 */
#include "quenvar/model/fit/curve_fit.h"

#include <cmath>
#include <stdexcept>

#include "platform/core/string_table.h"
#include "quenvar/model/fit/sine_fit.h"
#include "quenvar/model/formula/formula_parser.h"
#include "quenvar/model/numerics/least_squares.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/string_ids.h"

namespace {

// The bounds are strict, so kNoValue and the infinities fall outside; NaN fails both comparisons
// and falls outside as well.
bool Inside(double v) {
  return v > -kNoValue && v < kNoValue;
}
bool Positive(double v) {
  return v > 0 && v < kNoValue;
}

// A parser expression in one variable, compiled once and evaluated point by point.
class Transform {
 public:
  // False when the expression does not even set up; evaluation errors come per point.
  bool Set(const char* variable, const std::string& expression) {
    // DefineVar binds the parser variable to value_, so At only stores the point and evaluates.
    try {
      parser_.DefineVar(variable, &value_);
      parser_.SetExpr(expression);
      return true;
    } catch (const mu::ParserError&) {
      return false;
    }
  }
  // False when the expression fails or leaves the range of finite values.
  bool At(double v, double& out) {
    value_ = v;
    try {
      out = parser_.Eval();
    } catch (const mu::ParserError&) {
      return false;
    }
    // A NaN or infinite result counts as a failed evaluation, and the caller drops that point.
    return Inside(out);
  }

 private:
  FormulaParser parser_;
  double value_ = 0;
};

bool FitTransformed(const std::vector<double>& xs, const std::vector<double>& ys,
                    const std::function<bool(double, double)>& valid, const std::string& xExpression,
                    const std::string& yExpression, std::vector<double>& coefficients, bool constantTerm) {
  // fitted counts the entries actually solved; without a constant term the last entry is never
  // written, so fail resets only the solved ones.
  const int m = static_cast<int>(coefficients.size());
  const int fitted = constantTerm ? m : m - 1;
  auto fail = [&] {
    for (int j = 0; j < fitted; ++j) coefficients[j] = kNoValue;
    return false;
  };
  // fitted < 1 rejects an empty vector and, without a constant term, a vector of one entry.
  if (xs.size() != ys.size() || fitted < 1) return fail();
  Transform tx, ty;
  if (!tx.Set("X", xExpression) || !ty.Set("Y", yExpression)) return fail();

  std::vector<double> tX, tY;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    // A point is dropped when the filter rejects it or either transform fails there, so kept can
    // be far below the input size.
    if (!valid(xs[i], ys[i])) continue;
    double x = 0, y = 0;
    if (!tx.At(xs[i], x) || !ty.At(ys[i], y)) continue;
    tX.push_back(x);
    tY.push_back(y);
  }
  const int kept = static_cast<int>(tX.size());
  // At least as many kept points as coefficients are needed: m = 2 needs two points.
  if (kept < m) return fail();
  // Success only when PolyFitLeastSquares returns 0; !constantTerm selects the fit without a
  // constant term.
  return PolyFitLeastSquares(kept, tY.data(), m, tX.data(), coefficients.data(), !constantTerm) == 0;
}

std::string Number(double v) {
  return ShortestNumberText(v);
}
// A coefficient that follows another term: "+" before one of 0 or more, its own sign otherwise.
std::string Signed(double v) {
  return v >= 0 ? "+" + Number(v) : Number(v);
}

// Coefficients are read in the order FitByType leaves them: linear with c = {2, -1} gives "2*X-1",
// and a positive second value gets "+", as in "2*X+1".
std::string Expression(int type, const std::vector<double>& c) {
  switch (type) {
    case kFitProportional:
      return Number(c[0]) + "*X";
    case kFitLinear:
      return Number(c[0]) + "*X" + Signed(c[1]);
    case kFitQuadratic:
      return Number(c[0]) + Signed(c[1]) + "*X" + Signed(c[2]) + "*X^2";
    case kFitPower:
      return Number(c[0]) + "*X^" + Number(c[1]);
    case kFitSine:
      return Number(c[0]) + "*SIN(" + Number(c[1]) + "*X" + Signed(c[2]) + ")" + Signed(c[3]);
    case kFitCubic:
      return Number(c[0]) + Signed(c[1]) + "*X" + Signed(c[2]) + "*X^2" + Signed(c[3]) + "*X^3";
    case kFitSquare:
      return Number(c[0]) + "*X^2";
    case kFitCube:
      return Number(c[0]) + "*X^3";
    case kFitInverse:
      return Number(c[0]) + "/X";
    case kFitInverseSquare:
      return Number(c[0]) + "/X^2";
    case kFitInverse1Offset:
      return Number(c[0]) + "/X^1" + Signed(c[1]);
    case kFitInverse2Offset:
      return Number(c[0]) + "/X^2" + Signed(c[1]);
    case kFitInverse3Offset:
      return Number(c[0]) + "/X^3" + Signed(c[1]);
    case kFitLog10:
      return Number(c[0]) + "*LOG10(" + Number(c[1]) + "*X)";
    case kFitLn:
      return Number(c[0]) + "*LN(" + Number(c[1]) + "*X)";
    case kFitExp10:
      return Number(c[0]) + "*10^(" + Number(c[1]) + "*X)";
    default:
      return std::string();
  }
}

// The polynomial equations and the sine: fitted on the usable points as they stand.
void UsablePoints(const std::vector<double>& xs, const std::vector<double>& ys, std::vector<double>& x,
                  std::vector<double>& y) {
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (!Inside(xs[i]) || !Inside(ys[i])) continue;
    x.push_back(xs[i]);
    y.push_back(ys[i]);
  }
}

// The polynomial fit puts the constant term first; for terms = 2 it gives {intercept, slope},
// which is why the linear case swaps them.
bool FitPolynomial(const std::vector<double>& xs, const std::vector<double>& ys, int terms, std::vector<double>& c) {
  std::vector<double> x, y;
  UsablePoints(xs, ys, x, y);
  return PolyFitLeastSquares(static_cast<int>(x.size()), y.data(), terms, x.data(), c.data(), false) == 0;
}

bool FitSinePoints(const std::vector<double>& xs, const std::vector<double>& ys, std::vector<double>& c) {
  std::vector<double> x, y;
  UsablePoints(xs, ys, x, y);
  double error = 0;
  // FitSine writes four entries, so c must already hold four, as FitCurve sizes it for the sine.
  return FitSine(c[0], c[1], c[2], c[3], x.data(), y.data(), static_cast<int>(x.size()), error);
}

// Y' = c0·X' through the origin.
bool FitThroughOrigin(const std::vector<double>& xs, const std::vector<double>& ys, const char* xExpression,
                      std::vector<double>& c) {
  // Two entries make FitTransformed fit a single term through the origin; c becomes {A, 0} so the
  // unused second coefficient reads 0.
  std::vector<double> fit(2, 0.0);
  if (!TransformColumns(xs, ys, xExpression, "Y", fit)) return false;
  c = {fit[0], 0.0};
  return true;
}

// Y' = c0 + c1·X' over the points that pass `valid`.
bool FitLine(const std::vector<double>& xs, const std::vector<double>& ys, bool (*valid)(double, double),
             const char* xExpression, const char* yExpression, double& c0, double& c1) {
  // With a constant term and two entries, fit[0] is the intercept and fit[1] the slope, both in
  // the transformed variables.
  std::vector<double> fit(2, 0.0);
  if (!TransformColumnsIf(xs, ys, valid, xExpression, yExpression, fit)) return false;
  c0 = fit[0];
  c1 = fit[1];
  return true;
}

// Point filters for the transformed fits: logarithm fits need a positive argument; the reciprocal
// fits only need both values present, and Transform drops any point whose transform is not finite.
bool BothPositive(double x, double y) {
  return Positive(x) && Positive(y);
}
bool NeitherMissing(double x, double y) {
  return x != kNoValue && y != kNoValue;
}
bool PositiveX(double x, double y) {
  return Positive(x) && Inside(y);
}
bool PositiveY(double x, double y) {
  return Inside(x) && Positive(y);
}

bool FitByType(const std::vector<double>& xs, const std::vector<double>& ys, int type, std::vector<double>& c) {
  double c0 = 0, c1 = 0;
  switch (type) {
    case kFitProportional:
      return FitThroughOrigin(xs, ys, "X^1", c);
    case kFitSquare:
      return FitThroughOrigin(xs, ys, "X^2", c);
    case kFitCube:
      return FitThroughOrigin(xs, ys, "X^3", c);
    case kFitInverse:
      return FitThroughOrigin(xs, ys, "1.0/(X^1)", c);
    case kFitInverseSquare:
      return FitThroughOrigin(xs, ys, "1.0/(X^2)", c);
    case kFitLinear:
      if (!FitPolynomial(xs, ys, 2, c)) return false;
      std::swap(c[0], c[1]);  // slope first
      return true;
    case kFitQuadratic:
      return FitPolynomial(xs, ys, 3, c);
    case kFitCubic:
      return FitPolynomial(xs, ys, 4, c);
    case kFitSine:
      return FitSinePoints(xs, ys, c);
    case kFitPower:
      // Power: log Y = c0 + c1·log X, so A = exp(c0) and B = c1; points (1, 3) and (2, 12) give A
      // = 3, B = 2.
      if (!FitLine(xs, ys, BothPositive, "LOG(X)", "LOG(Y)", c0, c1)) return false;
      c = {std::exp(c0), c1};
      return Positive(c[0]);
    case kFitInverse1Offset:
    case kFitInverse2Offset:
    case kFitInverse3Offset: {
      // The offset types give powers 1, 2 and 3; the line's slope is A and its intercept is B,
      // which is why the result is {c1, c0}.
      const std::string power = std::to_string(type - kFitInverse1Offset + 1);
      if (!FitLine(xs, ys, NeitherMissing, ("1.0/(X^" + power + ")").c_str(), "Y", c0, c1)) return false;
      c = {c1, c0};
      return true;
    }
    // A slope that is 0 but for rounding puts B at 0 or past the doubles: no logarithm either.
    case kFitLog10:
      // Y = c0 + c1·log10 X = A·log10(B·X) with A = c1 and log10 B = c0 / c1; c0 = 2, c1 = 1 gives
      // A = 1, B = 100.
      if (!FitLine(xs, ys, PositiveX, "LOG10(X)", "Y", c0, c1) || c1 == 0) return false;
      c = {c1, std::pow(10.0, c0 / c1)};
      return Positive(c[1]);
    case kFitLn:
      // The same as above with the natural logarithm: B = exp(c0 / c1).
      if (!FitLine(xs, ys, PositiveX, "LOG(X)", "Y", c0, c1) || c1 == 0) return false;
      c = {c1, std::exp(c0 / c1)};
      return Positive(c[1]);
    case kFitExp10:
      // log10 Y = c0 + c1·X, so A = 10^c0 and B = c1; c0 = 1 gives A = 10.
      if (!FitLine(xs, ys, PositiveY, "X", "LOG10(Y)", c0, c1)) return false;
      c = {std::pow(10.0, c0), c1};
      return Positive(c[0]);
    default:
      return false;
  }
}

}  // namespace

// Names are looked up as consecutive string ids counted from kStringFitEquations.
std::wstring FitEquationName(int index) {
  if (index < 0 || index >= kFitEquationCount) throw std::invalid_argument("fit equation index out of range");
  return platform::LoadString(kStringFitEquations + static_cast<unsigned>(index));
}

// Keeps what follows the last "(" and then drops the last ")": "Y=AX+B (Linear)" becomes "Linear".
// A name without parentheses comes back whole.
std::wstring FitShortName(int type) {
  std::wstring name = FitEquationName(type);
  const std::size_t open = name.rfind(L'(');
  if (open != std::wstring::npos) name.erase(0, open + 1);
  const std::size_t close = name.rfind(L')');
  if (close != std::wstring::npos) name.erase(close, 1);
  return name;
}

bool IsFittableEquation(int type) {
  return type >= kFitProportional && type < kFitEquationCount && type != kFitAdvancedHeading;
}

// Every other fittable type has two coefficients, including the through-origin types whose second
// entry stays 0.
int FitCoefficientCount(int type) {
  if (!IsFittableEquation(type)) return 0;
  switch (type) {
    case kFitQuadratic:
      return 3;
    case kFitSine:
    case kFitCubic:
      return 4;
    default:
      return 2;
  }
}

// Coefficients are sized before fitting because the helpers write by index; the && chain runs
// FitByType only for a fittable type with equal lengths.
bool FitCurve(const std::vector<double>& ys, int type, const std::vector<double>& xs, std::vector<double>& coefficients,
              std::string& expression) {
  expression.clear();
  coefficients.assign(FitCoefficientCount(type), 0.0);
  bool fitted = IsFittableEquation(type) && xs.size() == ys.size() && FitByType(xs, ys, type, coefficients);
  // Even a fit reported as successful fails if any coefficient is not finite or reaches kNoValue.
  // Failure refills every entry with kNoValue, so callers never see partial numbers.
  for (const double c : coefficients) fitted = fitted && Inside(c);
  if (!fitted) {
    coefficients.assign(FitCoefficientCount(type), kNoValue);
    return false;
  }
  expression = Expression(type, coefficients);
  return true;
}

bool TransformColumns(const std::vector<double>& xs, const std::vector<double>& ys, const std::string& xExpression,
                      const std::string& yExpression, std::vector<double>& coefficients) {
  // Without a constant term, points are chosen by NeitherMissing; TransformColumnsIf keeps the
  // constant term and uses the caller's filter.
  return FitTransformed(xs, ys, NeitherMissing, xExpression, yExpression, coefficients, false);
}

bool TransformColumnsIf(const std::vector<double>& xs, const std::vector<double>& ys,
                        const std::function<bool(double, double)>& valid, const std::string& xExpression,
                        const std::string& yExpression, std::vector<double>& coefficients) {
  return FitTransformed(xs, ys, valid, xExpression, yExpression, coefficients, true);
}
