#pragma once
// The texts around a curve fit: how a fitted curve is named, what its result box says and
// what the user is told when the equation does not fit the data. In the current language.
#include <string>
#include <vector>

// "v(Y)-t(X)": a curve named by its Y and X columns, in the fit box and the curve fit dialog.
std::wstring FitCurveLabel(const std::wstring& yName, const std::wstring& xName);

// What the user may ask a fit box to show beyond the equation.
struct FitExtras {
  bool intercept = false;     // the linear fit's B
  bool acceleration = false;  // twice the quadratic's C
  bool frequency = false;     // the sine's frequency B / 2π and period
};

// The text of a fit box: "Linear fit for:"v(Y)-t(X)"", CR LF, "Result:Y=" and the expression,
// then each extra that applies to the type on a line of its own, numbers in the general format.
std::wstring FitBoxText(int type, const std::wstring& curveLabel, const std::string& expression,
                        const std::vector<double>& coefficients, const FitExtras& extras);

// The message when FitCurve fails: the data does not satisfy the fit's rule, the fit named.
std::wstring FitFailureText(int type);
