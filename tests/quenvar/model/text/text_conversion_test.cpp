// The text and number conversions, one table per family, each run in the classic locale and again
// under a locale that writes decimal commas, to show that no result depends on the user's locale.
// The signed integers of the file-share layer are tested in tests/shared/fileshare.
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "quenvar/model/text/text_conversion.h"
#include "tests/support/test_support.h"

namespace {

// Each test runs once per locale from NumberLocales. SetUp makes that locale global and checks
// that any locale other than C really writes a decimal comma, so a pass shows that no result leans
// on the C locale.
class TextConversion : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    locale_ = std::make_unique<testing_support::ScopedGlobalLocale>(GetParam());
    if (GetParam() != "C") {
      ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the locale must write commas";
    }
  }
  // Ending the scoped locale here keeps it from reaching the next run.
  void TearDown() override { locale_.reset(); }

 private:
  std::unique_ptr<testing_support::ScopedGlobalLocale> locale_;
};

INSTANTIATE_TEST_SUITE_P(Locales, TextConversion, ::testing::ValuesIn(testing_support::NumberLocales()),
                         [](const auto& info) {
                           // The C locale is named Classic in test names, and any other locale
                           // Vietnamese.
                           return info.param == "C" ? std::string("Classic") : std::string("Vietnamese");
                         });

// Cuts each wide character to one byte, which keeps the text intact only for ASCII.
std::string Narrow(const std::wstring& ascii) {
  return std::string(ascii.begin(), ascii.end());
}

TEST_P(TextConversion, DoublesGetSixSignificantDigitsAndThreeDigitExponents) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {1e308, ""},
      {123.4567, "123.457"},
      {0.00001, "1e-005"},
      {-0.5, "-0.5"},
      {0.1, "0.1"},
      {0.0001, "0.0001"},
      {123456, "123456"},
      {1234567, "1.23457e+006"},
      {1234565, "1.23457e+006"},  // exactly halfway: away from zero
      {-1234565, "-1.23457e+006"},
      {1234575, "1.23458e+006"},
      {0, "0"},
      {1e21, "1e+021"},
      {1e100, "1e+100"},
      {1e-300, "1e-300"},
      {-2.5e-10, "-2.5e-010"},
      {999999.5, "1e+006"},
      {0.30000000000000004, "0.3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DoubleToStr(c.x), c.text) << c.x;
    EXPECT_EQ(Narrow(DoubleToWide(c.x)), c.text) << c.x;
  }
}

// Magnitudes from 1e-7 to 1e7 use the fixed form with the given decimals. Beyond them the exponent
// form with five decimals is used, so 12345678 gives 1.23457e+007. Passing -1 decimals keeps only
// the digits needed. Halfway values round away from zero only when the double is an exact tie:
// 0.125 gives 0.13, while 1.005 and 9.9999995 lie below the tie. The output string is replaced.
TEST_P(TextConversion, FormatDoubleRoundsHalfwayValuesAwayFromZero) {
  const struct {
    double x;
    int decimals;
    const char* text;
  } cases[] = {
      {2.5, 3, "2.500"},
      {2.5, -1, "2.5"},
      {12345678, 2, "1.23457e+007"},
      {1e-8, 2, "1.00000e-008"},
      {-4e-9, 2, "-4.00000e-009"},
      {0, 2, "0.00"},
      {3.14, 0, "3"},
      {0, 3, "0.000"},
      {1e7, 2, "10000000.00"},  // the bounds are strict
      {-1e7, 0, "-10000000"},
      {1e-7, 2, "0.00"},
      {1e308, 2, ""},
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {0.5, 0, "1"},
      {1.5, 0, "2"},
      {0.125, 2, "0.13"},
      {-0.125, 2, "-0.13"},
      {0.375, 2, "0.38"},
      {1.005, 2, "1.00"},  // the double lies below 1.005, so this is no tie
      {12345650, 0, "1.23457e+007"},
      {-12345650, 0, "-1.23457e+007"},
      {1234.5, -1, "1234.5"},
      {9.9999995, 6, "9.999999"},  // below the halfway point as a double
      {99.5, 0, "100"},
  };
  for (const auto& c : cases) {
    std::wstring out = L"old";
    FormatDouble(c.x, c.decimals, out);
    EXPECT_EQ(Narrow(out), c.text) << c.x << " with " << c.decimals;
    EXPECT_EQ(FormatDoubleStr(c.x, c.decimals), out);
  }
}

TEST_P(TextConversion, ShortestNumberTextTakesTheShortestForm) {
  const struct {
    double x;
    const char* four;   // ShortestNumberText
    const char* three;  // ShortestNumberTextW
  } cases[] = {
      {1.5, "1.5", "1.5"},
      {123456789, "1.235e+008", "1.23e+008"},
      {100000, "1e+005", "1e+005"},
      {5e-9, "0", "0"},
      {-5e-9, "-0", "-0"},
      {-1e-9, "-0", "-0"},
      {1e308, "0", "0"},
      {0.000123456, "0.0001235", "0.000123"},
      {-2.25, "-2.25", "-2.25"},
      {0.125, "0.125", "0.125"},
      {1234.5678, "1235", "1234.57"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShortestNumberText(c.x), c.four) << c.x;
    EXPECT_EQ(Narrow(ShortestNumberTextW(c.x)), c.three) << c.x;
  }
}

// Sizes up to 1024 stay in bytes. Above that, KB is used with one decimal, so 1025 / 1024 gives
// 1.0KB. Exactly 1024 KB stays 1024.0KB, as 2^30 stays 1024.0MB. GB takes two decimals, so 3 ×
// 2^30 gives 3.00GB, and negative sizes stay in bytes.
TEST_P(TextConversion, ByteSizesTakeTheLargestUnitBeyondItsBound) {
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0B"},
      {1024, "1024B"},
      {1025, "1.0KB"},
      {1536, "1.5KB"},
      {1048576, "1024.0KB"},
      {1073741824, "1024.0MB"},
      {3221225472LL, "3.00GB"},
      {-5, "-5B"},
  };
  for (const auto& c : cases) EXPECT_EQ(Narrow(FormatByteSize(c.bytes)), c.text) << c.bytes;
}

// The count is capped at six: 0.05 gives 2 and 1/3 gives 6. 0.1 gives 1 though its double is
// inexact. 3e9, -3e9, 1e308 and NaN give six.
TEST_P(TextConversion, DecimalPlacesCountsUpToSix) {
  const struct {
    double x;
    int places;
  } cases[] = {
      {2, 0},           {0.5, 1},  {0.05, 2},  {0.1, 1}, {1.0 / 3, 6}, {0.25, 2},
      {0.123456789, 6}, {-1.5, 1}, {1e308, 6}, {3e9, 6}, {-3e9, 6},    {std::numeric_limits<double>::quiet_NaN(), 6},
  };
  for (const auto& c : cases) EXPECT_EQ(DecimalPlaces(c.x), c.places) << c.x;
}

// The reader takes a leading decimal number after blanks and ignores what follows. No number, inf,
// nan and overflow give the no-value 1e308, and underflow gives 0. An unfinished exponent is
// dropped, and a comma ends the number even in the comma locale. In 0x10 only the 0 is read.
TEST_P(TextConversion, TextToDoubleReadsTheLeadingNumberOrGivesNoValue) {
  const struct {
    const char* text;
    double x;
  } cases[] = {
      {"", 1e308},      {"abc", 1e308},    {"inf", 1e308},
      {"nan", 1e308},   {"-", 1e308},      {".", 1e308},
      {"12abc", 12},    {"1,5", 1},        {" \t-2.5e3x", -2500},
      {"1e400", 1e308}, {"-1e400", 1e308}, {"1e-400", 0},
      {"1e", 1},        {"1.5e+", 1.5},    {".5", 0.5},
      {"+7", 7},        {"0x10", 0},       {"1.23457e+006", 1234570},
      {"1e-005", 1e-5}, {"5.", 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToDouble(c.text), c.x) << c.text;
    EXPECT_EQ(WideToDouble(std::wstring(c.text, c.text + std::strlen(c.text))), c.x) << c.text;
  }
  EXPECT_EQ(WideToDouble(L"\x0661\x0662"), 1e308);    // digits of another script are no number
  EXPECT_EQ(StrToDouble(DoubleToStr(1e308)), 1e308);  // no value survives the file
}

TEST_P(TextConversion, TextToDoubleIsCorrectlyRoundedForEveryForm) {
  // Short and long digit strings, with and without a point and an exponent: the nearest double,
  // as the standard library's locale-free reader finds it.
  std::mt19937_64 random(11);
  // The fixed seed 11 gives the same texts on each run. Each text has an optional minus, up to 11
  // integer digits and up to 13 fraction digits. A point is added when there are fraction digits
  // or no integer digits; in the second case at least one fraction digit follows, so no text is a
  // bare point. A third of the texts get an exponent from -30 to 29.
  for (int i = 0; i < 100000; ++i) {
    std::string text = random() % 2 ? "-" : "";
    const int before = static_cast<int>(random() % 12), after = static_cast<int>(random() % 14);
    for (int d = 0; d < before; ++d) text += static_cast<char>('0' + random() % 10);
    if (after > 0 || before == 0) text += '.';
    for (int d = 0; d < after || (before == 0 && d == 0); ++d) text += static_cast<char>('0' + random() % 10);
    if (random() % 3 == 0) text += "e" + std::to_string(static_cast<int>(random() % 60) - 30);
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    // ASSERT stops at the first mismatch rather than reporting up to 100000 of them.
    ASSERT_EQ(StrToDouble(text), expected) << text;
  }
}

// Writing works on 32-bit unsigned values, so -1 becomes 4294967295, while IntToWide keeps the
// sign. Reading skips leading whitespace and takes a sign. It gives 0 for no number, a value
// beyond 32 bits, or a blank after the sign. Negatives wrap modulo 2^32, so -4294967295 gives 1.
TEST_P(TextConversion, IntegersAreWrittenAndReadAsUnsigned32Bits) {
  EXPECT_EQ(IntToStr(static_cast<std::uint32_t>(-1)), "4294967295");
  EXPECT_EQ(IntToStr(1234567), "1234567");
  EXPECT_EQ(IntToWide(-12345), L"-12345");
  const struct {
    const char* text;
    std::uint32_t value;
  } cases[] = {
      {"  42abc", 42},
      {"abc", 0},
      {"", 0},
      {"99999999999", 0},
      {"4294967296", 0},
      {"-1", 0xFFFFFFFFu},
      {"4294967295", 0xFFFFFFFFu},
      {"+5", 5},
      {"-4294967295", 1},
      {"1234567", 1234567},
      {"\n7", 7},
      {"- 7", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
  // Casting back to int recovers -1, so a signed value survives writing and reading.
  EXPECT_EQ(static_cast<int>(StrToInt(IntToStr(static_cast<std::uint32_t>(-1)))), -1);
}

// Lists are written as unsigned numbers joined by single blanks, and an empty list as one blank.
// Sets are written in ascending order, and an empty set as nothing. Splitting appends to what the
// container already holds, and each empty piece becomes 0, so " " adds two zeros and "1  2" adds
// 1, 0, 2. The set drops the repeated 12.
TEST_P(TextConversion, IdListsAndSetsJoinWithBlanksAndAppendWhenSplit) {
  EXPECT_EQ(JoinIntList(std::vector<int>{}), " ");
  EXPECT_EQ(JoinIntList(std::vector<int>{1, -1, 1000000}), "1 4294967295 1000000");
  EXPECT_EQ(JoinIntSet(std::set<std::uint32_t>{7, 3, 12}), "3 7 12");
  EXPECT_EQ(JoinIntSet(std::set<std::uint32_t>{}), "");

  const struct {
    const char* text;
    std::vector<int> appended;
  } lists[] = {
      {" ", {0, 0}},
      {"3 5 8", {3, 5, 8}},
      {"1  2", {1, 0, 2}},
      {"4294967295", {-1}},
  };
  for (const auto& c : lists) {
    std::vector<int> list = {9};
    SplitIntList(c.text, list);
    std::vector<int> expected = {9};
    expected.insert(expected.end(), c.appended.begin(), c.appended.end());
    EXPECT_EQ(list, expected) << '"' << c.text << '"';
  }
  std::set<std::uint32_t> set = {9};
  SplitIntSet("12 3 12", set);
  EXPECT_EQ(set, (std::set<std::uint32_t>{3, 9, 12}));
  std::vector<int> untouched;
  // Empty text throws a const char*, as SplitString does for an empty source.
  EXPECT_THROW(SplitIntList("", untouched), const char*);
  EXPECT_THROW(SplitIntSet("", set), const char*);
}

// Every empty piece, whether leading, inner or trailing, becomes the fallback. A separator of
// several characters must match whole, so "a:b" stays one piece with "::". An empty source or an
// empty separator throws "split:empty string", in both the narrow and the wide form.
TEST_P(TextConversion, SplittingGivesTheDefaultForEveryEmptyPiece) {
  using Pieces = std::vector<std::string>;
  const struct {
    const char* source;
    const char* separator;
    const char* fallback;
    Pieces pieces;
  } cases[] = {
      {"a,,b", ",", "0", {"a", "0", "b"}}, {"a,", ",", "0", {"a", "0"}}, {",a", ",", "0", {"0", "a"}},
      {"abc", ",", "0", {"abc"}},          {" ", " ", "", {"", ""}},     {"a::b::", "::", "x", {"a", "b", "x"}},
      {"a:b", "::", "x", {"a:b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitString(c.source, c.separator, c.fallback), c.pieces) << c.source;
    std::vector<std::wstring> wide;
    for (const auto& p : c.pieces) wide.emplace_back(p.begin(), p.end());
    const std::string s = c.source, sep = c.separator, f = c.fallback;
    EXPECT_EQ(SplitStringW(std::wstring(s.begin(), s.end()), std::wstring(sep.begin(), sep.end()),
                           std::wstring(f.begin(), f.end())),
              wide);
  }
  for (const auto& [source, separator] : {std::pair<std::string, std::string>{"", ","}, {"a", ""}}) {
    try {
      SplitString(source, separator, "");
      ADD_FAILURE() << "no exception";
    } catch (const char* what) {
      EXPECT_STREQ(what, "split:empty string");
    }
    try {
      SplitStringW(std::wstring(source.begin(), source.end()), std::wstring(separator.begin(), separator.end()), L"");
      ADD_FAILURE() << "no exception";
    } catch (const char* what) {
      EXPECT_STREQ(what, "split:empty string");
    }
  }
}

// The trailing digits are read as a number, raised by one and written back without leading zeros,
// so x007 gives x8 and a000 gives a1. A name without digits gains a 1. x99999999999 shows that the
// count is not held to 32 bits.
TEST_P(TextConversion, NextNumberedNameCountsTheTrailingDigitsUp) {
  const struct {
    const wchar_t* name;
    const wchar_t* next;
  } cases[] = {
      {L"Run", L"Run1"},
      {L"", L"1"},
      {L"Run9", L"Run10"},
      {L"Run09", L"Run10"},
      {L"x007", L"x8"},
      {L"12", L"13"},
      {L"a000", L"a1"},
      {L"x99999999999", L"x100000000000"},
      {L"Nhi\x1EC7t \x0111\x1ED9 2", L"Nhi\x1EC7t \x0111\x1ED9 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(NextNumberedName(c.name), c.next);
}

// Non-ASCII wide text goes to UTF-8 and back, and the Ansi pair gives the same bytes here. Reading
// stops at the first NUL, while writing keeps all five units of the embedded NUL. The invalid byte
// 0xFF reads as U+FFFD.
TEST_P(TextConversion, WideTextTravelsAsUtf8UpToTheFirstNul) {
  const std::wstring text = L"Nhi\x1EC7t \x0111\x1ED9 \x6E29\x5EA6";
  const std::string utf8 = "Nhi\xE1\xBB\x87t \xC4\x91\xE1\xBB\x99 \xE6\xB8\xA9\xE5\xBA\xA6";
  EXPECT_EQ(WideToUtf8(text), utf8);
  EXPECT_EQ(Utf8ToWide(utf8), text);
  EXPECT_EQ(WideToAnsi(text), utf8);
  EXPECT_EQ(AnsiToWide(utf8), text);
  EXPECT_EQ(Utf8ToWide(std::string("ab\0cd", 5)), L"ab");
  EXPECT_EQ(AnsiToWide(std::string("ab\0cd", 5)), L"ab");
  EXPECT_EQ(WideToUtf8(std::wstring(L"ab\0cd", 5)), std::string("ab\0cd", 5));
  EXPECT_EQ(Utf8ToWide("a\xFF"), L"a\xFFFD");
}

}  // namespace
