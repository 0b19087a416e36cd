#pragma once
// The curve-fitting engine: fits points (x, y) to one equation of a fixed list and gives the
// coefficients and the fitted expression as parser text in the variable "X".
//
// Most equations become a linear least-squares problem, directly as a polynomial or after
// transforming X and Y with parser expressions; the sine has its own fit (sine_fit.h). A fit
// that cannot be made fails: it never aborts and never hands out NaN or infinite coefficients.
#include <functional>
#include <string>
#include <vector>

// Indices of the equation list. The headings (0 and 6) only group the list and cannot be fitted.
enum FitEquation {
  kFitCommonHeading = 0,
  kFitProportional = 1,  // Y=AX
  kFitLinear = 2,        // Y=AX+B
  kFitQuadratic = 3,     // Y=A+BX+CX^2
  kFitPower = 4,         // Y=AX^B
  kFitSine = 5,          // Y=A*SIN(BX+C)+D
  kFitAdvancedHeading = 6,
  kFitCubic = 7,            // Y=A+BX+CX^2+DX^3
  kFitSquare = 8,           // Y=AX^2
  kFitCube = 9,             // Y=AX^3
  kFitInverse = 10,         // Y=A/X
  kFitInverseSquare = 11,   // Y=A/X^2
  kFitInverse1Offset = 12,  // Y=A/X+B
  kFitInverse2Offset = 13,  // Y=A/X^2+B
  kFitInverse3Offset = 14,  // Y=A/X^3+B
  kFitLog10 = 15,           // Y=A*LOG(BX)
  kFitLn = 16,              // A*LN(BX)
  kFitExp10 = 17,           // Y=A*10^(BX)
};
constexpr int kFitEquationCount = 18;

// The display name of an equation in the current language, headings included ("Y=AX+B
// (Linear)"). Throws std::invalid_argument outside 0 to 17.
std::wstring FitEquationName(int index);
// The name in the parentheses at the end of the display name ("Linear"): what fit boxes and
// messages call the fit.
std::wstring FitShortName(int type);
// Types 1 to 17 but 6.
bool IsFittableEquation(int type);
// How many coefficients FitCurve returns for the type (0 for a heading or an unknown type).
int FitCoefficientCount(int type);

// Fits the points (xs[i], ys[i]) to equation `type`. On success `coefficients` holds the
// equation's coefficients A, B, ... in the order of its name (the through-origin equations leave
// a second entry 0) and `expression` the fitted curve in the variable X, each number written
// by ShortestNumberText ("2*X+1", "1.5*SIN(2*X-0.3)+4"). Points where x or y is no value
// (1e308) or not finite take no part.
//
// Fails, with the coefficients set to 1e308 and the expression empty, for a heading or unknown
// type, vectors of different lengths, fewer usable points than the equation has coefficients,
// x values that cannot tell the coefficients apart (all equal, say), a logarithm or reciprocal
// with no admissible point, a sine without a whole half wave, and a result that is not finite.
bool FitCurve(const std::vector<double>& ys, int type, const std::vector<double>& xs, std::vector<double>& coefficients,
              std::string& expression);

// Transforms every point by the parser expressions X' = f(X) and Y' = g(Y) and fits
// Y' = c0·X' + c1·X'^2 + ... through the origin: the size m of `coefficients` sets the number
// of terms, m - 1, and the last entry is not written (m = 2 gives Y' = c0·X'). Points where x or
// y is 1e308 are left out, and so are points whose transform does not evaluate or gives a value
// that is not finite. Fails, with the fitted entries set to 1e308, with fewer kept points than
// m or when the kept points do not determine the coefficients.
bool TransformColumns(const std::vector<double>& xs, const std::vector<double>& ys, const std::string& xExpression,
                      const std::string& yExpression, std::vector<double>& coefficients);

// The same with a constant term, Y' = c0 + c1·X' + ... with m terms, and the raw points chosen by
// `valid` (x, y) instead of the 1e308 test.
bool TransformColumnsIf(const std::vector<double>& xs, const std::vector<double>& ys,
                        const std::function<bool(double x, double y)>& valid, const std::string& xExpression,
                        const std::string& yExpression, std::vector<double>& coefficients);
