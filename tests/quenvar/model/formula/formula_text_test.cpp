// The written forms of formulas: column variable names, display references, the replacement of
// references, and the walk through the inputs of formula columns that finds circular references.
// Formulas on real columns and data sets are left to formula_column_test.cpp.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "quenvar/model/formula/formula_text.h"

namespace {

TEST(FormulaText, ColumnVariablesAreTheIdBetweenUnderscores) {
  EXPECT_EQ("_12_", ColumnVariableName(12));
  EXPECT_EQ("_4294967295_", ColumnVariableName(4294967295u));
  const struct {
    const char* name;
    bool valid;
    ObjectId id;
  } cases[] = {{"_12_", true, 12},  {"_4_", true, 4},    {"_012_", true, 12},        {"__", false, 0},
               {"_1", false, 0},    {"1_", false, 0},    {"_12x_", false, 0},        {"_-5_", false, 0},
               {"Speed", false, 0}, {"_1_2_", false, 0}, {"_4294967296_", false, 0}, {"", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectId id = 99;
    EXPECT_EQ(c.valid, ParseColumnVariable(c.name, &id));
    if (c.valid) {
      EXPECT_EQ(c.id, id);
    }
  }
}

TEST(FormulaText, DisplayReferencesQuoteTheNameAndNameTheSetOfAnotherSet) {
  EXPECT_EQ(L"\"Speed\"", DisplayReference(L"Run 1", L"Speed", true));
  EXPECT_EQ(L"\"Run 1:Speed\"", DisplayReference(L"Run 1", L"Speed", false));
}

TEST(FormulaText, ReplacesEveryOccurrenceAndCountsThem) {
  const struct {
    const wchar_t* text;
    const wchar_t* from;
    const wchar_t* to;
    const wchar_t* expected;
    int count;
  } cases[] = {
      {L"\"A\"*2+\"B\"", L"\"A\"", L"_4_", L"_4_*2+\"B\"", 1},
      {L"\"A\"+\"A\"*\"A\"", L"\"A\"", L"_4_", L"_4_+_4_*_4_", 3},
      {L"\"S:A\"+\"A\"", L"\"A\"", L"_4_", L"\"S:A\"+_4_", 1},
      {L"aaaa", L"a", L"aa", L"aaaaaaaa", 4},  // searching goes on after the replacement
      {L"x", L"", L"_4_", L"x", 0},
      {L"", L"\"A\"", L"_4_", L"", 0},
  };
  for (const auto& c : cases) {
    std::wstring text = c.text;
    EXPECT_EQ(c.count, ReplaceEachOccurrence(text, c.from, c.to));
    EXPECT_EQ(c.expected, text);
  }
}

TEST(FormulaText, FindsCircularReferencesOfAnyLength) {
  // 10 <- 11 <- 12 <- 10 is a cycle of three; 20 reads 21, which reads data column 4; 30 reads itself.
  const std::map<ObjectId, std::vector<ObjectId>> inputs = {{10, {12}}, {11, {10}}, {12, {11, 4}},
                                                            {20, {21}}, {21, {4}},  {30, {30}}};
  auto inputsOf = [&](ObjectId id) {
    const auto it = inputs.find(id);
    return it == inputs.end() ? std::vector<ObjectId>{} : it->second;
  };
  EXPECT_TRUE(FormulaReaches(12, 10, inputsOf));
  EXPECT_TRUE(FormulaReaches(10, 11, inputsOf));
  EXPECT_TRUE(FormulaReaches(20, 4, inputsOf));
  EXPECT_FALSE(FormulaReaches(20, 10, inputsOf));
  EXPECT_FALSE(FormulaReaches(4, 20, inputsOf));
  EXPECT_FALSE(FormulaReaches(30, 4, inputsOf)) << "a cycle that does not lead to the target ends the walk";
}

}  // namespace
