// Filling string-table patterns with numbers and texts. The number forms themselves (rounding of
// ties, exponent widths) are tested through the model's conversions, which every file relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "platform/core/number_format.h"

using namespace platform;

// Each case is formatted as the array is built, so pattern holds the result: %d of 3.9 gives 3, %e
// and %G show three exponent digits, and %2$-style positions may repeat or reorder arguments.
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
      {FormatText(L"%3$02d-%2$02d-%1$04d %4$02d:%5$02d", {2022, 5, 6, 9, 7}), L"06-05-2022 09:07"},
      {FormatText(L"%2$s %1$s %2$s", {L"a", L"b"}), L"b a b"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.pattern, c.expected);
}

// Missing arguments expand to nothing, unsupported conversions and a lone trailing % are copied as
// they stand, and positions 0, 3 and 9999 print nothing.
TEST(FormatText, AMistranslatedPatternNeverReadsPastItsArguments) {
  EXPECT_EQ(FormatText(L"%s and %d and %.1f", {L"one"}), L"one and  and ");
  EXPECT_EQ(FormatText(L"%n %p %x %*d %", {1, 2}), L"%n %p %x %*d %");
  EXPECT_EQ(FormatText(L"100%", {}), L"100%");
  EXPECT_EQ(FormatText(L"%3$d|%0$d|%9999$d", {1, 2}), L"||");
}

TEST(FormatNumber, TheGeneralFormIsPrintfsOnEveryMagnitudeAndRoundsTiesAwayFromZero) {
  // Random doubles over the whole range (never an exact tie): the same digits as printf, with
  // the exponent widened to three digits.
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    double x = 0;
    // Reinterpreting 64 random bits covers every exponent; the NaNs and infinities this yields are
    // skipped.
    const std::uint64_t bits = random();
    std::memcpy(&x, &bits, sizeof x);
    if (!std::isfinite(x)) continue;
    int exponent = 0;
    // On odd rounds the mantissa is kept and the binary exponent is set to one from -70 to 69,
    // where %g switches between fixed and exponent forms.
    if (i % 2) x = std::ldexp(std::frexp(x, &exponent), static_cast<int>(random() % 140) - 70);  // near 1
    for (const int precision : {1, 3, 6, 9, 12}) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "%.*g", precision, x);
      std::string widened = expected;
      const auto e = widened.find('e');
      // widened.size() - e - 2 counts the exponent digits after the sign: "1.5e+07" has 2, so one
      // '0' goes in at e + 2, giving "1.5e+007".
      if (e != std::string::npos && widened.size() - e - 2 < 3)
        widened.insert(e + 2, 3 - (widened.size() - e - 2), '0');
      ASSERT_EQ(FormatNumber(x, NumberNotation::General, precision), widened) << precision;
    }
  }
  // 2.5 at one digit gives 3 where printf rounds the tie to 2; 999999.5 rounds up to 1000000,
  // which needs 1e+006; 4.5e-320 is subnormal and stored inexactly, hence 4.49995e-320.
  const struct {
    double x;
    int precision;
    const char* text;
  } ties[] = {{2.5, 1, "3"},           {-2.5, 1, "-3"},       {0.125, 2, "0.13"},   {1234565, 6, "1.23457e+006"},
              {999999.5, 6, "1e+006"}, {100000, 6, "100000"}, {1e-5, 6, "1e-005"},  {0.0001, 6, "0.0001"},
              {123456, 6, "123456"},   {-0.0, 6, "-0"},       {1e300, 6, "1e+300"}, {4.5e-320, 6, "4.49995e-320"}};
  for (const auto& t : ties) EXPECT_EQ(FormatNumber(t.x, NumberNotation::General, t.precision), t.text) << t.x;
}
