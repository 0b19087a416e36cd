#include "platform/core/number_scan.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace platform {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

size_t SkipSpace(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsAsciiSpace(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

}  // namespace

ScannedInteger ScanInteger(std::string_view text) {
  ScannedInteger out;
  size_t i = SkipSpace(text);
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.negative = text[i++] == '-';
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    out.found = true;
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    if (out.overflow || out.magnitude > (kMax - digit) / 10) {
      out.overflow = true;
      continue;
    }
    out.magnitude = out.magnitude * 10 + digit;
  }
  if (out.overflow) out.magnitude = 0;
  return out;
}

namespace {

// The form numbers are written in, an optional minus, digits and a point, when it is the whole
// text: its value in one pass, or false. `Ends(p)` says whether the text ends at p.
template <class Ends>
bool ScanPlainDecimal(const char* p, Ends ends, double& value) {
  const bool negative = !ends(p) && *p == '-';
  if (negative) ++p;
  std::uint64_t mantissa = 0;  // wraps beyond 19 digits, which are refused below
  int digits = 0;
  int decimals = 0;
  for (; !ends(p) && IsDigit(*p); ++p, ++digits) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
  if (!ends(p) && *p == '.') {
    for (++p; !ends(p) && IsDigit(*p); ++p, ++digits, ++decimals)
      mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
  }
  if (!ends(p) || digits == 0 || digits > 19 || mantissa >= (std::uint64_t{1} << 53) || decimals > 22) return false;
  const double exact = static_cast<double>(mantissa) / kPowersOfTen[decimals];
  value = negative ? -exact : exact;
  return true;
}

}  // namespace

ScanStatus ScanDouble(std::string_view text, double& value) {
  const char* const end = text.data() + text.size();
  if (ScanPlainDecimal(
          text.data(), [end](const char* p) { return p == end; }, value))
    return ScanStatus::Ok;
  size_t i = SkipSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t start = i;
  // The decimal position of the first significant digit tells overflow from underflow when the
  // value is out of range; it saturates far beyond any double.
  long long leadExponent = 0;
  bool significant = false;
  size_t digits = 0;
  // The digits as an integer while they fit, and the power of ten that scales it: for the usual
  // numbers that is the whole value, and one exact operation gives it.
  std::uint64_t mantissa = 0;
  int mantissaDigits = 0;
  long long scale = 0;
  const auto take = [&](char c, bool fraction) {
    if (mantissa == 0 && c == '0') {
      if (fraction) --scale;
      return;
    }
    if (mantissaDigits < 19) {
      mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
      ++mantissaDigits;
      if (fraction) --scale;
    } else {
      mantissaDigits = 20;  // too many to be exact this way
    }
  };
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
    take(text[i], false);
    if (significant) {
      if (leadExponent < 100000) ++leadExponent;
    } else if (text[i] != '0') {
      significant = true;
    }
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
      take(text[i], true);
      if (!significant) {
        if (text[i] != '0') {
          significant = true;
        }
        if (leadExponent > -100000) --leadExponent;
      }
    }
  }
  if (digits == 0) return ScanStatus::NoNumber;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    bool expNegative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) expNegative = text[j++] == '-';
    if (j < text.size() && IsDigit(text[j])) {
      long long exponent = 0;
      for (; j < text.size() && IsDigit(text[j]); ++j) {
        if (exponent < 1000000) exponent = exponent * 10 + (text[j] - '0');
      }
      leadExponent += expNegative ? -exponent : exponent;
      scale += expNegative ? -exponent : exponent;
      i = j;
    }
  }
  // An integer below 2^53 and a power of ten a double holds exactly: the one rounding of the
  // product or quotient is the correctly rounded value, as the full conversion gives it.
  if (mantissaDigits <= 19 && mantissa < (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
    const auto m = static_cast<double>(mantissa);
    const double exact = scale >= 0 ? m * kPowersOfTen[scale] : m / kPowersOfTen[-scale];
    value = negative ? -exact : exact;
    return ScanStatus::Ok;
  }
  double parsed = 0;
  const char* first = text.data() + start;
  const auto result = std::from_chars(first, text.data() + i, parsed, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    const bool overflow = leadExponent > 0;
    value = std::copysign(overflow ? std::numeric_limits<double>::infinity() : 0.0, negative ? -1.0 : 1.0);
    return overflow ? ScanStatus::Overflow : ScanStatus::Underflow;
  }
  if (result.ec != std::errc()) return ScanStatus::NoNumber;
  value = negative ? -parsed : parsed;
  return ScanStatus::Ok;
}

ScanStatus ScanDouble(const char* text, double& value) {
  if (ScanPlainDecimal(
          text, [](const char* p) { return *p == '\0'; }, value))
    return ScanStatus::Ok;
  return ScanDouble(std::string_view(text), value);
}

}  // namespace platform
