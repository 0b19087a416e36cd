/*
 * Builds the user-facing texts of a curve fit from string-table entries: the curve label, the
 * result box with its optional extras, and the failure message naming the fit.
 */
#include "quenvar/model/fit/fit_box_text.h"

#include "platform/core/string_table.h"
#include "quenvar/model/fit/curve_fit.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/string_ids.h"

namespace {

// Each extra starts its own line with CR LF, so callers append it without a separator.
std::wstring Line(unsigned label, double value) {
  return L"\r\n" + platform::LoadString(label) + FormatDoubleStr(value, -1);
}

}  // namespace

std::wstring FitCurveLabel(const std::wstring& yName, const std::wstring& xName) {
  return yName + L"(Y)-" + xName + L"(X)";
}

std::wstring FitBoxText(int type, const std::wstring& curveLabel, const std::string& expression,
                        const std::vector<double>& coefficients, const FitExtras& extras) {
  std::wstring text = FitShortName(type) + platform::LoadString(kStringFitFor) + L"\"" + curveLabel + L"\"\r\n" +
                      platform::LoadString(kStringFitResult) + L"Y=" + AnsiToWide(expression);
  // Each extra is shown only for its own type, and the size checks keep a short coefficient vector
  // from being indexed past its end.
  if (type == kFitLinear && extras.intercept && coefficients.size() > 1) {
    text += Line(kStringFitIntercept, coefficients[1]);
  }
  if (type == kFitQuadratic && extras.acceleration && coefficients.size() > 2) {
    text += Line(kStringFitAcceleration, 2 * coefficients[2]);
  }
  if (type == kFitSine && extras.frequency && coefficients.size() > 1) {
    // The same rounded 2π as the pendulum's period, so both show the same figures.
    const double frequency = coefficients[1] / 6.2832;
    text += Line(kStringFitFrequency, frequency) + L"   " + platform::LoadString(kStringFitPeriod) +
            FormatDoubleStr(1 / frequency, -1);
  }
  return text;
}

std::wstring FitFailureText(int type) {
  return platform::LoadStringWith(kStringFitNotSatisfied, FitShortName(type));
}
