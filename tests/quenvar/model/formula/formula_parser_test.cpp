// The expression parser on its own: the function table, the number syntax, the character sets of
// names and the refusals the base reports. Formula columns, their functions and their column
// variables are left to formula_column_test.cpp.
#include <gtest/gtest.h>

#include <muParserError.h>

#include <cmath>
#include <string>
#include <vector>

#include "quenvar/model/formula/formula_parser.h"

namespace {

// Each call uses a fresh parser with no variables defined, so any name outside the function table
// is refused.
double Evaluate(const std::string& expression) {
  FormulaParser parser;
  parser.SetExpr(expression);
  return parser.Eval();
}

// Only mu::ParserError counts as a refusal; any other exception type escapes and fails the test.
bool Refused(const std::string& expression) {
  try {
    Evaluate(expression);
    return false;
  } catch (const mu::ParserError&) {
    return true;
  }
}

struct Case {
  const char* expression;
  double expected;
};

// LOG is the natural logarithm, like LN. IF takes any nonzero condition as true. RINT rounds
// halves upward, as floor(x + 0.5) would: 2.5 gives 3 and -2.5 gives -2.
TEST(FormulaParser, EvaluatesTheFunctionTableAndNumbersAsTheProgramDefinesThem) {
  const Case cases[] = {
      {"LOG(100)", std::log(100.0)},
      {"LN(100)", std::log(100.0)},
      {"LOG10(100)", 2},
      {"LOG2(8)", 3},
      {"IF(0, 1, 2)", 2},
      {"IF(-0.5, 1, 2)", 1},
      {"RINT(2.5)", 3},
      {"RINT(-2.5)", -2},
      {"RINT(-2.6)", -3},
      {"SIGN(0)", 0},
      {"SIGN(-3)", -1},
      {"SIGN(0.2)", 1},
      {"ABS(-4)", 4},
      {"AVERAGE(1, 2)", 1.5},
      {"MAX(3, 7, 5)", 7},
      {"MIN(3, 7, 5)", 3},
      {"SUM(1, 2, 3, 4)", 10},
      {"SUM(5)", 5},
      {"SIN(0)+COS(0)+TAN(0)", 1},
      {"ASIN(1)", std::asin(1.0)},
      {"ATAN(1)*4", std::atan(1.0) * 4},
      {"SINH(1)", std::sinh(1.0)},
      {"ASINH(1)", std::log(1 + std::sqrt(2.0))},
      {"ACOSH(2)", std::log(2 + std::sqrt(3.0))},
      {"ATANH(0.5)", 0.5 * std::log(3.0)},
      {"EXP(1)", std::exp(1.0)},
      {"SQRT(16)", 4},
      {"1.5e3", 1500},
      {".5", 0.5},
      {"5.", 5},
      {"2E+4", 20000},
      {"1e-3", 0.001},
      // The sign binds tighter than + and looser than ^.
      {"-1+2", 1},
      {"-2^2", -4},
      {"2*-3", -6},
      {"3*-2+1", -5},
      {"-(1)+5", 4},
      {"1--1", 2},
      {"2^-1", 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_DOUBLE_EQ(c.expected, Evaluate(c.expression));
  }
}

// Domain errors return NaN rather than throwing, and LN(0) gives an infinity.
TEST(FormulaParser, DomainErrorsGiveNotANumberWithoutAnError) {
  for (const char* expression : {"ACOSH(0.5)", "SQRT(-1)", "LN(-1)", "ASIN(2)"}) {
    SCOPED_TRACE(expression);
    EXPECT_TRUE(std::isnan(Evaluate(expression)));
  }
  // A NaN condition counts as true.
  EXPECT_EQ(1, Evaluate("IF(SQRT(-1), 1, 2)"));
  EXPECT_TRUE(std::isinf(Evaluate("LN(0)")));
}

// Names are case-sensitive and the base's _pi and _e are not defined. PI is refused because the
// bare parser lacks it; the functions test shows that AddFormulaFunctions adds it. A lone "--" is
// refused, while "1--1" is accepted.
TEST(FormulaParser, RefusesWrongArgumentCountsUndefinedNamesAndMalformedText) {
  for (const char* expression :
       {"LOG(100,10)", "SUM()", "MAX()", "IF(1,2)", "sin(1)", "Sum(1)", "_pi",       "_e",  "PI", "1+",
        "(1",          "1)",    "",      "1e",      "2E+",    "SQRT",   "SQRT(1,2)", "1 2", "+",  "--"}) {
    SCOPED_TRACE(expression);
    EXPECT_TRUE(Refused(expression));
  }
}

// GetUsedVar reports the undefined name after SetExpr alone, with @ and : taken as part of it.
TEST(FormulaParser, NamesMayHoldAtSignsColonsAndUnderscores) {
  FormulaParser parser;
  parser.SetExpr("a@b:c + 1");
  const auto& used = parser.GetUsedVar();
  ASSERT_EQ(1u, used.size());
  EXPECT_EQ("a@b:c", used.begin()->first);

  double a = 2, b = 3;
  parser.DefineVar("_4_", &a);
  parser.DefineVar("_12_", &b);
  parser.SetExpr("_4_*10+_12_");
  EXPECT_EQ(23, parser.Eval());
  // Variables are read through their pointers at each Eval, so 2*10 + 5 = 25 without a new
  // SetExpr.
  b = 5;
  EXPECT_EQ(25, parser.Eval());

  // Names come back in ascending byte order, so _12_ sorts before _4_.
  std::vector<std::string> names;
  for (const auto& entry : parser.GetUsedVar()) names.push_back(entry.first);
  EXPECT_EQ((std::vector<std::string>{"_12_", "_4_"}), names);
}

// GetExpr returns the text with one blank appended, so any comparison with it must allow for that.
TEST(FormulaParser, StoresTheExpressionWithOneAppendedBlank) {
  FormulaParser parser;
  parser.SetExpr("_4_*2");
  EXPECT_EQ("_4_*2 ", parser.GetExpr());
}

// ReadNumber returns 1 and moves pos on by the characters read; pos starts at 10 to show that it
// adds rather than sets. A leading + is read, a second dot ends the number (3.25 from 3.25.1), and
// "1e" is refused whole rather than read as 1. On refusal it returns 0 and leaves pos alone.
TEST(FormulaParser, NumberReaderConsumesExactlyTheNumber) {
  const struct {
    const char* text;
    int consumed;
    double value;
  } cases[] = {{"12+3", 2, 12},     {"1.5e3*", 5, 1500}, {".5 ", 2, 0.5},    {"7", 1, 7},
               {"2E+4)", 4, 20000}, {"+5", 2, 5},        {"3.25.1", 4, 3.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int pos = 10;
    double value = 0;
    ASSERT_EQ(1, FormulaParser::ReadNumber(c.text, &pos, &value));
    EXPECT_EQ(10 + c.consumed, pos);
    EXPECT_EQ(c.value, value);
  }
  for (const char* text : {"x1", "", "e5", ".", "1e", "-"}) {
    SCOPED_TRACE(text);
    int pos = 0;
    double value = 0;
    EXPECT_EQ(0, FormulaParser::ReadNumber(text, &pos, &value));
    EXPECT_EQ(0, pos);
  }
}

}  // namespace
