// Filling string-table patterns with numbers and texts. The number forms themselves (rounding of
// ties, exponent widths) are tested through the model's conversions, which every file relies on.
#include <gtest/gtest.h>

#include "platform/core/number_format.h"

using namespace platform;

TEST(FormatText, FillsTablePatternsAsPrintfWouldWithTiesAwayFromZero) {
  struct Case {
    std::wstring pattern;
    std::wstring expected;
  };
  const Case cases[] = {
      {FormatText(L"Power %.3fW", {9.99914}), L"Power 9.999W"},
      {FormatText(L"=%.1fV(%ds)", {10.25, 2}), L"=10.3V(2s)"},
      {FormatText(L"COM%d", {7}), L"COM7"},
      {FormatText(L"%d%%", {3.9}), L"3%"},
      {FormatText(L"%s: %5.1lf|%-4d|%04d", {L"T", -2.5, 7, -7}), L"T:  -2.5|7   |-007"},
      {FormatText(L"%f %e %G", {1.5, 1234.5, 1e-10}), L"1.500000 1.234500e+003 1E-010"},
      {FormatText(L"%.2s%s", {L"abc", 2.5}), L"ab2.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.pattern, c.expected);
}

TEST(FormatText, AMistranslatedPatternNeverReadsPastItsArguments) {
  EXPECT_EQ(FormatText(L"%s and %d and %.1f", {L"one"}), L"one and  and ");
  EXPECT_EQ(FormatText(L"%n %p %x %*d %", {1, 2}), L"%n %p %x %*d %");
  EXPECT_EQ(FormatText(L"100%", {}), L"100%");
}
