// The formula editor's lists: the function entries and tips taken from the string table, loaded
// once, and the column list with display references relative to the formula column's data set.
// Putting them into combo boxes with tips is left to tests/quenvar/model/ui/pick_lists_test.cpp.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/string_table.h"
#include "quenvar/model/formula/formula_lists.h"
#include "tests/quenvar/model/model_fixture.h"
#include "tests/support/test_support.h"

namespace {

// The static makes the string tables load only on the first call in the process, and the ASSERT
// checks that load every time. Each call still sets the language, so a test can switch it.
void LoadTexts(platform::Language language) {
  static const bool loaded = platform::LoadStringTables(":/quenvar/strings") == 3;
  ASSERT_TRUE(loaded);
  platform::SetLanguage(language);
}

// Item 0 is the header with an empty tip, followed by 41 entries. Group headings carry a single
// blank as their tip, PI's tip repeats its entry, and every item's Data is 0.
TEST(FormulaFunctionListTest, HoldsFunctionsThenTheFortyOneEntriesWithTheirTips) {
  LoadTexts(platform::Language::English);
  const ListItems list = FormulaFunctionItems();
  ASSERT_EQ(list.Items.size(), 42u);
  EXPECT_EQ(list.Items[0].Text, L"Functions...");
  EXPECT_EQ(list.Items[0].Tip, L"");
  EXPECT_EQ(list.Selection, 0);
  const struct {
    int item;
    const wchar_t* entry;
    const wchar_t* tip;
  } cases[] = {
      {1, L"===Trigonometric===", L" "},
      {2, L"SIN()    -Sine", L"SIN(number)-Returns the sine of the given angle"},
      {15, L"===Mathematics===", L" "},
      {19, L"LN()    -Natural logarithm", L"LN(number)-Returns the natural logarithm"},
      {20, L"POWER(,)-    -Power", L"POWER(number,power)-Returns the power of the given number"},
      {24, L"===Value adjustment===", L" "},
      {32, L"===Statistics===", L" "},
      {37, L"===Other===", L" "},
      {39, L"DF(,)    -First Derivative", L"DF(y,x)-Returns a first derivative of y = f (x)"},
      {40, L"RANDBETWEEN(,)    -Random Number",
       L"RANDBETWEEN(bottom,top)-Returns a random number is between bottom to top"},
      {41, L"PI    -Pi", L"PI    -Pi"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(list.Items[c.item].Text, c.entry) << c.item;
    EXPECT_EQ(list.Items[c.item].Tip, c.tip) << c.item;
  }
  for (const ListItem& item : list.Items) {
    EXPECT_EQ(item.Data, 0);
    EXPECT_EQ(item.Text.find(L"DF2"), std::wstring::npos);  // the second derivative gives no value
    EXPECT_EQ(item.Tip.find(L"DF2"), std::wstring::npos);
  }
}

// FormulaFunctionEntries keeps the texts of its first fill, so switching to Vietnamese afterwards
// changes only item 0. The closing call restores English for the tests that follow.
TEST(FormulaFunctionListTest, EntriesStayInTheLanguageOfTheFirstLoad) {
  LoadTexts(platform::Language::English);
  const std::wstring english = FormulaFunctionEntries()[1].Entry;
  LoadTexts(platform::Language::Vietnamese);
  const ListItems list = FormulaFunctionItems();
  EXPECT_EQ(list.Items[2].Text, english);
  EXPECT_EQ(list.Items[0].Text, L"Hàm...");  // the first item is read at every fill
  LoadTexts(platform::Language::English);
}

// Each language file is read straight from the resources. It must parse without errors and hold
// ids 320, 321 and every id from 400 to 482 exactly once.
TEST(FormulaFunctionListTest, EveryLanguageHasEveryEntryAndTip) {
  std::map<std::string, std::map<unsigned, std::wstring>> tables;
  for (const char* code : {"en", "vi", "zh"}) {
    const std::string text = testing_support::ReadResource(std::string(":/quenvar/strings/") + code + ".txt");
    ASSERT_FALSE(text.empty()) << code;
    std::string errors;
    tables[code] = platform::ParseStringTable(text, &errors);
    EXPECT_EQ(errors, "") << code;
  }
  const auto& english = tables["en"];
  for (const auto& [code, table] : tables) {
    for (unsigned id : {320u, 321u}) EXPECT_EQ(table.count(id), 1u) << code << " " << id;
    for (unsigned id = 400; id <= 482; ++id) {
      ASSERT_EQ(table.count(id), 1u) << code << " " << id;
      // A translated entry keeps the function's name and the four blanks before its description.
      const std::wstring& text = table.at(id);
      const std::wstring& en = english.at(id);
      // Only ids up to 441 whose English text has the separator are checked. For "SIN()    -Sine"
      // the compared part is "SIN()".
      if (id <= 441 && en.find(L"    -") != std::wstring::npos) {
        EXPECT_EQ(text.substr(0, text.find(L"    -")), en.substr(0, en.find(L"    -"))) << code << " " << id;
      }
    }
  }
}

class FormulaVariableListTest : public model_test::ModelTest {};

// FormulaVariableItems lists a header with Data 0, then every column except the output column,
// each with its id as Data. Columns in the output's own set show only their quoted name, and
// columns of other sets get the set name in front. Id 999 is in no set, so every column gets its
// set name, the formula column 101 included.
TEST_F(FormulaVariableListTest, ListsEveryOtherColumnRelativeToTheFormulaColumnsDataSet) {
  LoadTexts(platform::Language::English);
  TVarSet* first = AddSet(2, L"Data Set");
  AddColumn(first, L"A", {}, CVM_DATA, 4);
  AddColumn(first, L"B", {}, CVM_DATA, 5);
  AddColumn(first, L"F", {}, CVM_FORMULA, 101);
  AddColumn(AddSet(102, L"S"), L"C", {}, CVM_DATA, 103);
  const struct {
    const char* what;
    ObjectId output;
    std::vector<std::wstring> texts;
    std::vector<std::intptr_t> data;
  } cases[] = {
      {"a formula in the first data set",
       101,
       {L"Variables(Columns)...", L"\"A\"", L"\"B\"", L"\"S:C\""},
       {0, 4, 5, 103}},
      {"a formula in the second data set",
       103,
       {L"Variables(Columns)...", L"\"Data Set:A\"", L"\"Data Set:B\"", L"\"Data Set:F\""},
       {0, 4, 5, 101}},
      {"a column in no data set sees every column with its set",
       999,
       {L"Variables(Columns)...", L"\"Data Set:A\"", L"\"Data Set:B\"", L"\"Data Set:F\"", L"\"S:C\""},
       {0, 4, 5, 101, 103}},
  };
  for (const auto& c : cases) {
    const ListItems list = FormulaVariableItems(doc.sets, c.output);
    std::vector<std::wstring> texts;
    std::vector<std::intptr_t> data;
    for (const ListItem& item : list.Items) {
      texts.push_back(item.Text);
      data.push_back(item.Data);
    }
    EXPECT_EQ(texts, c.texts) << c.what;
    EXPECT_EQ(data, c.data) << c.what;
    // In every case the selection points at the header.
    EXPECT_EQ(list.Selection, 0) << c.what;
  }
}

}  // namespace
