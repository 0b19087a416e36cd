// Doubles to text in the system's number forms.
//
// std::to_chars gives the classic-locale digits of the exact binary value, rounded to nearest
// with ties to even. Our files and displays round ties away from zero instead, so a value that
// lies exactly halfway at the rounding digit is first moved one ulp away from zero; one ulp is far
// smaller than the rounding step, so only the tie changes its result.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

#include "quenvar/model/text/text_conversion.h"

namespace {

enum class Notation { Fixed, Scientific, General };

// Powers of ten that a double holds exactly.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// True when the positive finite `ax` lies exactly halfway between two multiples of 10^unit.
bool IsHalfway(double ax, int unit) {
  int binaryExponent = 0;
  const double fraction = std::frexp(ax, &binaryExponent);
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  int e = binaryExponent - 53;
  while ((mantissa & 1) == 0) mantissa >>= 1, ++e;
  if (e < 0) {
    // ax = odd * 5^-e / 10^-e: its last non-zero decimal digit is a 5 in the place 10^e.
    return e == unit - 1;
  }
  // An integer. A remainder of 5 * 10^(unit-1) needs 5^(unit-1) to divide the 53-bit mantissa,
  // so units beyond 22 never tie; below that 10^unit is exact and so is fmod.
  if (unit < 1 || unit > 22) return false;
  const double step = kPow10[unit];
  return std::fmod(ax, step) == step / 2;
}

// The power of ten of the leading digit of the positive finite `ax`. Enough digits are asked
// for that rounding cannot carry into the next power for any value that can tie at `digits`.
int DecimalExponent(double ax, int digits) {
  char buffer[64];
  const int precision = std::min(40, std::max(17, digits + 2));
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, ax, std::chars_format::scientific, precision);
  const char* e = std::find(buffer, result.ptr, 'e');
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), result.ptr, exponent);
  return exponent;
}

// Exponents get at least three digits: e+06 -> e+006.
void WidenExponent(std::string& text) {
  const auto e = text.find('e');
  if (e == std::string::npos || e + 2 > text.size()) return;
  const size_t digits = text.size() - (e + 2);
  if (digits < 3) text.insert(e + 2, 3 - digits, '0');
}

std::string Format(double x, Notation notation, int precision) {
  precision = std::clamp(precision, 0, 400);
  if (std::isfinite(x) && x != 0) {
    const double ax = std::fabs(x);
    int unit = 0;
    if (notation == Notation::Fixed) {
      unit = -precision;
    } else {
      const int digits = notation == Notation::Scientific ? precision + 1 : std::max(precision, 1);
      unit = DecimalExponent(ax, digits) - digits + 1;
    }
    if (IsHalfway(ax, unit)) x = std::nextafter(x, std::copysign(std::numeric_limits<double>::infinity(), x));
  }
  const auto format = notation == Notation::Fixed        ? std::chars_format::fixed
                      : notation == Notation::Scientific ? std::chars_format::scientific
                                                         : std::chars_format::general;
  std::string text(static_cast<size_t>(precision) + 330, '\0');
  const auto result = std::to_chars(text.data(), text.data() + text.size(), x, format, precision);
  text.resize(static_cast<size_t>(result.ptr - text.data()));
  WidenExponent(text);
  return text;
}

std::wstring Widen(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

// The shortest of the six-digit general form and the `digits` general and scientific forms.
std::string Shortest(double x, int digits) {
  if ((x >= -1e-8 && x <= 1e-8) || x == kNoValue) return x >= 0 ? "0" : "-0";
  std::string a = Format(x, Notation::General, 6);
  std::string b = Format(x, Notation::General, digits);
  std::string c = Format(x, Notation::Scientific, digits);
  if (a.size() < b.size()) return a;
  return b.size() < c.size() ? b : c;
}

}  // namespace

std::string DoubleToStr(double x) {
  if (x == kNoValue) return std::string();
  return Format(x, Notation::General, 6);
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
  if (ax > 1e7 || (ax > 0 && ax < 1e-7)) {
    out = Widen(Format(x, Notation::Scientific, 5));
  } else if (decimals >= 0) {
    out = Widen(Format(x, Notation::Fixed, decimals));
  } else {
    out = Widen(Format(x, Notation::General, 6));
  }
}

std::wstring FormatDoubleStr(double x, int decimals) {
  std::wstring out;
  FormatDouble(x, decimals, out);
  return out;
}

std::string ShortestNumberText(double x) {
  return Shortest(x, 4);
}

std::wstring ShortestNumberTextW(double x) {
  return Widen(Shortest(x, 3));
}
