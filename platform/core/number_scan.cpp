#include "platform/core/number_scan.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace platform {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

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

ScanStatus ScanDouble(std::string_view text, double& value) {
  size_t i = SkipSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t start = i;
  // The decimal position of the first significant digit tells overflow from underflow when the
  // value is out of range; it saturates far beyond any double.
  long long leadExponent = 0;
  bool significant = false;
  size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
    if (significant) {
      if (leadExponent < 100000) ++leadExponent;
    } else if (text[i] != '0') {
      significant = true;
    }
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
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
      i = j;
    }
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

}  // namespace platform
