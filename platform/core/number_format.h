#pragma once
// Numbers to text, never in the user's locale: "." is the decimal point, there is no digit
// grouping, exponents carry a sign and at least three digits (1e+008), and a value exactly
// halfway between two results rounds away from zero (2.5 to no decimals gives 3, 10.25 to one
// gives 10.3), as a pupil rounds and as the numbers in existing files were written.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>

namespace platform {

enum class NumberNotation { Fixed, Scientific, General };

// The number as printf's %.<precision>f, %.<precision>e or %.<precision>g would write it in the
// classic locale, with the rounding and exponents above. Precision is held to 0..400.
std::string FormatNumber(double x, NumberNotation notation, int precision);
// The same appended to `out`.
void AppendNumber(double x, NumberNotation notation, int precision, std::string& out);

// Fills a printf-style pattern (a string-table text such as "Power %.3fW") with `args` in order.
// Understood: %d and %i, %u, %s, %f and %lf with an optional precision (%.3f), %e and %g alike,
// and %%; "%2$02d" takes the second argument, so a translated pattern may reorder them. A conversion gets the next
// argument whatever its type (a number for %s is written as %g would), a missing argument gives the empty text, and
// anything else is copied as it stands, so a translated table can never make the fill read past its arguments.
class TextArg {
 public:
  TextArg(int v) : value_(static_cast<long long>(v)) {}
  TextArg(long v) : value_(static_cast<long long>(v)) {}
  TextArg(long long v) : value_(v) {}
  TextArg(unsigned v) : value_(static_cast<long long>(v)) {}
  TextArg(double v) : value_(v) {}
  TextArg(const wchar_t* v) : value_(std::wstring(v)) {}
  TextArg(std::wstring v) : value_(std::move(v)) {}
  const std::variant<long long, double, std::wstring>& Value() const { return value_; }

 private:
  std::variant<long long, double, std::wstring> value_;
};
std::wstring FormatText(const std::wstring& pattern, std::initializer_list<TextArg> args);

}  // namespace platform
