/*
 * Wraps a formula parser bound to the variable X. SetExpression compiles and tries an expression
 * once, ValueAt evaluates it at a point, and SampleFittedCurve samples a range into fitted and
 * extrapolated series. Any failing expression or value comes back as kNoValue, the gap value.
 */
#include "quenvar/model/fit/fitted_curve.h"

#include <algorithm>
#include <cmath>

#include "quenvar/model/formula/formula_parser.h"

namespace {
constexpr double kNoValue = 1e308;
}

FittedCurve::FittedCurve() : parser_(std::make_unique<FormulaParser>()) {
  // The parser holds the address of x_, tying it to this object.
  parser_->DefineVar("X", &x_);
}

FittedCurve::~FittedCurve() = default;

bool FittedCurve::SetExpression(const std::string& expression) {
  // valid_ is cleared first, so a failed expression turns every later value into kNoValue even
  // when an earlier expression had worked.
  valid_ = false;
  try {
    parser_->SetExpr(expression);
    parser_->Eval();  // muParser compiles, and finds the errors, on the first evaluation
    valid_ = true;
  } catch (const mu::ParserError&) {
  }
  return valid_;
}

double FittedCurve::ValueAt(double x) {
  if (!valid_) return kNoValue;
  x_ = x;
  double y = kNoValue;
  try {
    y = parser_->Eval();
  } catch (const mu::ParserError&) {
    return kNoValue;
  }
  // A finite result at or beyond ±1e308 also becomes a gap, since it could not be told apart from
  // kNoValue.
  return std::isfinite(y) && std::fabs(y) < kNoValue ? y : kNoValue;
}

bool IsFitExpression(const std::string& expression) {
  FittedCurve curve;
  return curve.SetExpression(expression);
}

FittedCurveSamples SampleFittedCurve(FittedCurve& curve, double plotMin, double plotMax, int count, double fitFrom,
                                     double fitTo) {
  FittedCurveSamples samples;
  if (count <= 0) return samples;
  // The points include both ends: plotMin 0, plotMax 10 and count 3 give x = 0, 5, 10. A single
  // point sits at plotMin.
  const double step = count > 1 ? (plotMax - plotMin) / (count - 1) : 0.0;
  const double low = std::min(fitFrom, fitTo), high = std::max(fitFrom, fitTo);
  for (int i = 0; i < count; ++i) {
    const double x = plotMin + i * step;
    const double y = curve.ValueAt(x);
    // The fitted range includes both of its ends.
    const bool fitted = x >= low && x <= high;
    samples.x.push_back(x);
    samples.inside.push_back(fitted ? y : kNoValue);
    samples.outside.push_back(fitted ? kNoValue : y);
  }
  return samples;
}
