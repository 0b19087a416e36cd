// String tables: the file form, lookup by language with the English fallback, missing ids.
#include <gtest/gtest.h>

#include "platform/core/string_table.h"
#include "platform/core/text_file.h"
#include "tests/support/test_support.h"

using namespace platform;

TEST(StringTable, ParsesEntriesEscapesAndCommentsAndReportsBadLines) {
  std::string errors;
  auto t = ParseStringTable(
      "# comment\n346\tTime\r\n  347   Data set\n400\ta\\nb\\\\c\\t\nbad line\n12x\tno\n\n622\t\\ Sensor\n584\tmol/L\\ "
      "\n",
      &errors);
  EXPECT_EQ(t.size(), 5u);
  EXPECT_EQ(t[346], L"Time");
  EXPECT_EQ(t[347], L"Data set");
  EXPECT_EQ(t[400], L"a\nb\\c\t");
  EXPECT_EQ(t[622], L" Sensor");
  EXPECT_EQ(t[584], L"mol/L ");
  EXPECT_EQ(errors, "5 6 ");
}

TEST(StringTable, LooksUpTheCurrentLanguageFallsBackToEnglishAndMissingIsEmpty) {
  // The tables are global, so they are cleared before the test and again at its end; this keeps
  // other tests from seeing these entries.
  ClearStringTables();
  const std::string dir = testing_support::MakeTempFolder("strings");
  ASSERT_TRUE(WriteFileAtomic(dir + "/en.txt", "346\tTime\n347\tData set\n348\t\"%s\" is not a name\n"));
  ASSERT_TRUE(WriteFileAtomic(dir + "/vi.txt", "346\tThời gian\n"));
  // The result counts table files loaded, one per language file written.
  EXPECT_EQ(LoadStringTables(dir), 2);

  SetLanguage(Language::Vietnamese);
  EXPECT_EQ(LoadString(346), L"Thời gian");
  // The Vietnamese table has no 347, so the English text is used; 9999 is in neither table, so the
  // result is an empty string.
  EXPECT_EQ(LoadString(347), L"Data set");
  EXPECT_EQ(LoadString(9999), L"");
  SetLanguage(Language::English);
  EXPECT_EQ(LoadString(346), L"Time");
  // The argument replaces %s in the English text. Id 346 has no %s, so its text comes back
  // unchanged.
  EXPECT_EQ(LoadStringWith(348, L"X1"), L"\"X1\" is not a name");
  EXPECT_EQ(LoadStringWith(346, L"X1"), L"Time");
  ClearStringTables();
}
