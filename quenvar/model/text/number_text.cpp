// Doubles to text in the system's number forms (rounding and exponents: platform/core/number_format.h).
#include <cmath>
#include <string>

#include "platform/core/number_format.h"
#include "quenvar/model/text/text_conversion.h"

namespace {

using platform::FormatNumber;
using platform::NumberNotation;

std::wstring Widen(const std::string& ascii) {
  // Copies each char into a wchar_t, which leaves ASCII number text unchanged.
  return std::wstring(ascii.begin(), ascii.end());
}

// The shortest of the six-digit general form and the `digits` general and scientific forms.
std::string Shortest(double x, int digits) {
  // Values within 1e-8 of zero, and the no-value marker, print as "0", or "-0" when negative:
  // -5e-9 gives "-0".
  if ((x >= -1e-8 && x <= 1e-8) || x == kNoValue) return x >= 0 ? "0" : "-0";
  std::string a = FormatNumber(x, NumberNotation::General, 6);
  std::string b = FormatNumber(x, NumberNotation::General, digits);
  std::string c = FormatNumber(x, NumberNotation::Scientific, digits);
  // Ties go to the later form: a is chosen only when strictly shorter than b, and b only when
  // strictly shorter than c.
  if (a.size() < b.size()) return a;
  return b.size() < c.size() ? b : c;
}

}  // namespace

std::string DoubleToStr(double x) {
  std::string text;
  AppendDoubleText(x, text);
  return text;
}

void AppendDoubleText(double x, std::string& out) {
  // The no-value marker appends nothing, which is how DoubleToStr returns empty text for it.
  if (x != kNoValue) platform::AppendNumber(x, NumberNotation::General, 6, out);
}

std::wstring DoubleToWide(double x) {
  return Widen(DoubleToStr(x));
}

void FormatDouble(double x, int decimals, std::wstring& out) {
  if (x == kNoValue) {
    out.clear();
    return;
  }
  const double ax = std::fabs(x);
  // Zero counts as neither tiny nor huge, so it takes the fixed or the general form.
  if (ax > 1e7 || (ax > 0 && ax < 1e-7)) {
    out = Widen(FormatNumber(x, NumberNotation::Scientific, 5));
  } else if (decimals >= 0) {
    // Fixed notation with `decimals` digits after the point, rounded as the platform number format
    // does.
    out = Widen(FormatNumber(x, NumberNotation::Fixed, decimals));
  } else {
    out = Widen(FormatNumber(x, NumberNotation::General, 6));
  }
}

std::wstring FormatDoubleStr(double x, int decimals) {
  std::wstring out;
  FormatDouble(x, decimals, out);
  return out;
}

std::string ShortestNumberText(double x) {
  // This form is compared against four-digit forms; the wide variant below is compared against
  // three-digit ones.
  return Shortest(x, 4);
}

std::wstring ShortestNumberTextW(double x) {
  return Widen(Shortest(x, 3));
}
