// The signed integers of the file-share layer, in the classic locale and under one that writes
// decimal commas and groups digits. The model's own conversions are tested in tests/quenvar/model.
#include <gtest/gtest.h>

#include <climits>

#include "shared/fileshare/fileshare_text.h"
#include "tests/support/test_support.h"

namespace {

TEST(FileshareText, SignedIntegersRoundTripInEveryLocale) {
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

}  // namespace
