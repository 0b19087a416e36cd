#pragma once
// A fitted expression in the variable X, evaluated where a fit is drawn or its box is hung, and
// the check that an edited fit expression is one the program can draw.
#include <memory>
#include <string>
#include <vector>

class FormulaParser;

class FittedCurve {
 public:
  FittedCurve();
  ~FittedCurve();
  FittedCurve(const FittedCurve&) = delete;
  FittedCurve& operator=(const FittedCurve&) = delete;

  // Takes the expression (narrow text, "2*X+1") and tries it once. False when it does not parse
  // or names anything but X; every value is then 1e308.
  bool SetExpression(const std::string& expression);
  // The curve at x; 1e308 (a gap) where the expression fails or is not finite there.
  double ValueAt(double x);

 private:
  std::unique_ptr<FormulaParser> parser_;
  double x_ = 1.0;
  bool valid_ = false;
};

// True when `expression` parses in the variable X: what an edited fit must pass.
bool IsFitExpression(const std::string& expression);

// A fitted curve sampled across the plotted x range: `count` points from `plotMin` to `plotMax`.
// Where x lies within the fitted range (`fitFrom` to `fitTo`, either order) the value goes to
// `inside` and `outside` has a gap there (1e308), elsewhere the reverse, so the fit and its
// extrapolation can be drawn differently.
struct FittedCurveSamples {
  std::vector<double> x, inside, outside;
};
FittedCurveSamples SampleFittedCurve(FittedCurve& curve, double plotMin, double plotMax, int count, double fitFrom,
                                     double fitTo);
