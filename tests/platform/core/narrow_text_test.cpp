// The narrow text of files and the wire: signed integers in the classic locale and under one that
// writes decimal commas and groups digits, and where UTF-8 text ends. The UTF-8 decoding itself is
// text_test.cpp's; the model's own number text is tested in tests/quenvar/model.
#include <gtest/gtest.h>

#include <climits>

#include "platform/core/narrow_text.h"
#include "tests/support/test_support.h"

namespace {

TEST(NarrowText, SignedIntegersRoundTripInEveryLocale) {
  for (const auto& name : testing_support::NumberLocales()) {
    testing_support::ScopedGlobalLocale locale(name);
    const struct {
      int value;
      const char* text;
    } written[] = {{0, "0"}, {-5, "-5"}, {65536, "65536"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
    for (const auto& c : written) {
      EXPECT_EQ(IntToText(c.value), c.text) << name;
      EXPECT_EQ(TextToInt(c.text), c.value) << name;
    }
    const struct {
      const char* text;
      int value;
    } read[] = {
        {"", 0},           {"x", 0},           {"  -12abc", -12},  {"+5", 5},
        {"2147483648", 0}, {"-2147483649", 0}, {"99999999999", 0}, {"1.5", 1},
        {"1,234", 1},      {"\t 7", 7},
    };
    for (const auto& c : read) EXPECT_EQ(TextToInt(c.text), c.value) << name << " '" << c.text << "'";
  }
}

TEST(NarrowText, Utf8TextEndsAtItsFirstNulAndWideTextDoesNot) {
  EXPECT_EQ(Utf8ToWide(std::string("a\xC3\xA9\0b", 5)), L"a\x00E9");
  EXPECT_EQ(AnsiToWide(std::string("x\0y", 3)), L"x");
  EXPECT_EQ(WideToUtf8(std::wstring(L"a\0\x4E2D", 3)), std::string("a\0\xE4\xB8\xAD", 5));
  EXPECT_EQ(WideToAnsi(L"\x00E9"), "\xC3\xA9");
}

}  // namespace
