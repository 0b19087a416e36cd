#pragma once
// Reading numbers at the start of a text, as a classic-locale stream reads them: leading white
// space, an optional sign, digits; never the user's locale, never "inf" or "nan", never hex.
#include <cstdint>
#include <string_view>

namespace platform {

struct ScannedInteger {
  bool found = false;           // at least one digit after the optional sign
  bool negative = false;        // a minus sign stood before the digits
  bool overflow = false;        // the digits do not fit 64 bits
  std::uint64_t magnitude = 0;  // the digits' value when there is no overflow
};

// The decimal integer at the start of `text` after ASCII white space.
ScannedInteger ScanInteger(std::string_view text);

enum class ScanStatus { NoNumber, Ok, Overflow, Underflow };

// The decimal floating-point number at the start of `text` after ASCII white space: sign, digits,
// decimal point, exponent (an exponent without digits is left unread, so "1e" reads 1). `value`
// is the number for Ok, a signed infinity for Overflow and a signed zero for Underflow (a
// magnitude below the smallest subnormal); it is left alone for NoNumber.
ScanStatus ScanDouble(std::string_view text, double& value);
// The same for a NUL-terminated text; the usual plain decimal is read without measuring it first.
ScanStatus ScanDouble(const char* text, double& value);

// The white space a classic-locale stream skips: blank, tab, LF, VT, FF, CR.
constexpr bool IsAsciiSpace(std::uint32_t c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace platform
