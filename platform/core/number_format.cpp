// std::to_chars gives the classic-locale digits of the exact binary value, rounded to nearest
// with ties to even. Our texts round ties away from zero instead, so a value that lies exactly
// halfway at the rounding digit is first moved one ulp away from zero; one ulp is far smaller
// than the rounding step, so only the tie changes its result.
#include "platform/core/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

namespace platform {
namespace {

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

// Exponents of the number from `start` on get at least three digits: e+06 -> e+006.
void WidenExponent(std::string& text, std::size_t start) {
  const auto e = text.find('e', start);
  if (e == std::string::npos || e + 2 > text.size()) return;
  const size_t digits = text.size() - (e + 2);
  if (digits < 3) text.insert(e + 2, 3 - digits, '0');
}

std::wstring Widen(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

struct Conversion {
  bool leftAlign = false;
  bool zeroPad = false;
  int width = 0;
  int precision = -1;
  wchar_t type = 0;
};

// Reads "%[flags][width][.precision][length]type" from `pattern` at `i` (just after the %);
// false when it is not a conversion we understand.
bool ParseConversion(const std::wstring& pattern, std::size_t& i, Conversion& c) {
  while (i < pattern.size() && std::wstring_view(L"-+ 0#").find(pattern[i]) != std::wstring_view::npos) {
    if (pattern[i] == L'-') c.leftAlign = true;
    if (pattern[i] == L'0') c.zeroPad = true;
    ++i;
  }
  for (; i < pattern.size() && pattern[i] >= L'0' && pattern[i] <= L'9'; ++i)
    c.width = std::min(c.width * 10 + (pattern[i] - L'0'), 400);
  if (i < pattern.size() && pattern[i] == L'.') {
    c.precision = 0;
    for (++i; i < pattern.size() && pattern[i] >= L'0' && pattern[i] <= L'9'; ++i)
      c.precision = std::min(c.precision * 10 + (pattern[i] - L'0'), 400);
  }
  while (i < pattern.size() && (pattern[i] == L'l' || pattern[i] == L'h' || pattern[i] == L'L')) ++i;
  if (i >= pattern.size() || std::wstring_view(L"diufFeEgGs").find(pattern[i]) == std::wstring_view::npos) return false;
  c.type = pattern[i++];
  return true;
}

std::wstring Convert(const Conversion& c, const TextArg* arg) {
  if (!arg) return std::wstring();
  const auto& v = arg->Value();
  std::wstring text;
  bool numeric = true;
  if (const auto* s = std::get_if<std::wstring>(&v)) {
    text = *s;
    numeric = false;
  } else {
    const bool isDouble = std::holds_alternative<double>(v);
    const double d = isDouble ? std::get<double>(v) : static_cast<double>(std::get<long long>(v));
    switch (c.type) {
      case L'd':
      case L'i':
      case L'u':
        if (!isDouble)
          text = std::to_wstring(std::get<long long>(v));
        else if (std::isfinite(d) && std::fabs(d) < 9.2e18)
          text = std::to_wstring(static_cast<long long>(d));
        else
          text = Widen(FormatNumber(d, NumberNotation::General, 6));
        break;
      case L'f':
      case L'F':
        text = Widen(FormatNumber(d, NumberNotation::Fixed, c.precision < 0 ? 6 : c.precision));
        break;
      case L'e':
      case L'E':
        text = Widen(FormatNumber(d, NumberNotation::Scientific, c.precision < 0 ? 6 : c.precision));
        break;
      default:  // g, G, and a number for %s
        text = isDouble || c.type != L's'
                   ? Widen(FormatNumber(d, NumberNotation::General, c.precision < 0 ? 6 : c.precision))
                   : std::to_wstring(std::get<long long>(v));
        break;
    }
    if (c.type == L'E' || c.type == L'G')
      for (wchar_t& ch : text)
        if (ch >= L'a' && ch <= L'z') ch = static_cast<wchar_t>(ch - L'a' + L'A');
  }
  if (c.type == L's' && !numeric && c.precision >= 0 && text.size() > static_cast<std::size_t>(c.precision))
    text.resize(static_cast<std::size_t>(c.precision));
  if (text.size() < static_cast<std::size_t>(c.width)) {
    const std::size_t pad = static_cast<std::size_t>(c.width) - text.size();
    if (c.leftAlign)
      text.append(pad, L' ');
    else if (c.zeroPad && numeric)
      text.insert(!text.empty() && (text[0] == L'-' || text[0] == L'+') ? 1 : 0, pad, L'0');
    else
      text.insert(0, pad, L' ');
  }
  return text;
}

// The general form with 1 to 9 significant digits, found by scaling the number with one exact
// power of ten: one rounding, so the scaled value is off by far less than the margin below. A
// value whose scaled form lies within the margin of a tie, or whose scaling needs a power of ten
// a double does not hold exactly, is left to the exact way (false).
bool AppendGeneralQuickly(double x, int precision, std::string& out) {
  if (precision < 1 || precision > 9) return false;
  const double ax = std::fabs(x);
  std::uint64_t bits = 0;
  std::memcpy(&bits, &ax, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);
  if (biased == 0 || biased == 0x7FF) return false;  // zero, subnormal, infinite or NaN
  // floor(log10(ax)) is floor(log10(2) * (biased - 1023)) or one more.
  int exponent = ((biased - 1023) * 78913) >> 18;
  const double top = kPow10[precision];
  double scaled = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int shift = precision - 1 - exponent;
    if (shift > 22 || shift < -22) return false;
    scaled = shift >= 0 ? ax * kPow10[shift] : ax / kPow10[-shift];
    if (scaled < top - 0.5) break;
    ++exponent;
  }
  auto digits = static_cast<std::uint64_t>(scaled);  // scaled is positive and below 1e9: truncation is floor
  const double fraction = scaled - static_cast<double>(digits);
  if (std::fabs(fraction - 0.5) < top * 1e-15) return false;
  if (fraction > 0.5) ++digits;
  if (digits >= static_cast<std::uint64_t>(top)) {
    digits /= 10;
    ++exponent;
  }
  if (digits < static_cast<std::uint64_t>(top / 10)) return false;  // the estimate was off: rare

  char digitText[12];
  for (int i = precision - 1; i >= 0; --i, digits /= 10) digitText[i] = static_cast<char>('0' + digits % 10);
  int kept = precision;
  while (kept > 1 && digitText[kept - 1] == '0') --kept;  // %g drops trailing zeros
  char text[32];
  char* p = text;
  if (x < 0) *p++ = '-';
  const auto copy = [&p, &digitText](int from, int to) {
    for (int i = from; i < to; ++i) *p++ = digitText[i];
  };
  if (exponent < -4 || exponent >= precision) {
    *p++ = digitText[0];
    if (kept > 1) {
      *p++ = '.';
      copy(1, kept);
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    const int e = std::abs(exponent);
    *p++ = static_cast<char>('0' + e / 100);
    *p++ = static_cast<char>('0' + e / 10 % 10);
    *p++ = static_cast<char>('0' + e % 10);
  } else if (exponent >= 0) {
    copy(0, std::min(kept, exponent + 1));
    for (int i = kept; i < exponent + 1; ++i) *p++ = '0';
    if (kept > exponent + 1) {
      *p++ = '.';
      copy(exponent + 1, kept);
    }
  } else {
    *p++ = '0';
    *p++ = '.';
    for (int i = 0; i < -exponent - 1; ++i) *p++ = '0';
    copy(0, kept);
  }
  out.append(text, p);
  return true;
}

}  // namespace

std::string FormatNumber(double x, NumberNotation notation, int precision) {
  std::string text;
  AppendNumber(x, notation, precision, text);
  return text;
}

void AppendNumber(double x, NumberNotation notation, int precision, std::string& out) {
  precision = std::clamp(precision, 0, 400);
  if (notation == NumberNotation::General && AppendGeneralQuickly(x, precision, out)) return;
  if (std::isfinite(x) && x != 0) {
    const double ax = std::fabs(x);
    int unit = 0;
    if (notation == NumberNotation::Fixed) {
      unit = -precision;
    } else {
      const int digits = notation == NumberNotation::Scientific ? precision + 1 : std::max(precision, 1);
      unit = DecimalExponent(ax, digits) - digits + 1;
    }
    if (IsHalfway(ax, unit)) x = std::nextafter(x, std::copysign(std::numeric_limits<double>::infinity(), x));
  }
  const auto format = notation == NumberNotation::Fixed        ? std::chars_format::fixed
                      : notation == NumberNotation::Scientific ? std::chars_format::scientific
                                                               : std::chars_format::general;
  // The longest text: a sign, 309 digits before the point, the point and the decimals asked for.
  char buffer[400 + 330];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, format, precision);
  const std::size_t start = out.size();
  out.append(buffer, result.ptr);
  WidenExponent(out, start);
}

std::wstring FormatText(const std::wstring& pattern, std::initializer_list<TextArg> args) {
  std::wstring out;
  const TextArg* next = args.begin();
  std::size_t i = 0;
  while (i < pattern.size()) {
    const wchar_t ch = pattern[i++];
    if (ch != L'%') {
      out += ch;
      continue;
    }
    if (i < pattern.size() && pattern[i] == L'%') {
      out += L'%';
      ++i;
      continue;
    }
    const std::size_t start = i;
    // "%2$d" takes the second argument, so a translation may order the values as its language does.
    const TextArg* chosen = nullptr;
    std::size_t digits = i;
    while (digits < pattern.size() && pattern[digits] >= L'0' && pattern[digits] <= L'9') ++digits;
    if (digits > i && digits < pattern.size() && pattern[digits] == L'$') {
      std::size_t n = 0;
      for (std::size_t k = i; k < digits; ++k) n = std::min<std::size_t>(n * 10 + (pattern[k] - L'0'), 1000);
      if (n >= 1 && n <= args.size()) chosen = args.begin() + (n - 1);
      i = digits + 1;
    } else {
      chosen = next != args.end() ? next : nullptr;
      if (next != args.end()) ++next;
    }
    Conversion c;
    if (!ParseConversion(pattern, i, c)) {
      out += L'%';
      i = start;
      continue;
    }
    out += Convert(c, chosen);
  }
  return out;
}

}  // namespace platform
