// The functions formula columns add to the parser (FACT, ROUND, INT, RANDBETWEEN, DF and the
// rest), the derivative context DF reads, and the three-row slope behind it. Formula columns on
// real data columns are left to formula_column_test.cpp.
#include <gtest/gtest.h>

#include <muParserError.h>

#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "quenvar/model/formula/formula_functions.h"
#include "quenvar/model/numerics/least_squares.h"

namespace {

// The result the formula functions give when they have no value, such as FACT of a negative
// number, DF2, or DF outside a derivative evaluation.
constexpr double kNoValue = 1e308;

class FormulaFunctions : public ::testing::Test {
 protected:
  FormulaFunctions() {
    AddFormulaFunctions(parser);
    parser.DefineVar("_4_", &first);
    parser.DefineVar("_5_", &second);
  }
  double Evaluate(const std::string& expression) {
    parser.SetExpr(expression);
    return parser.Eval();
  }
  FormulaParser parser;
  double first = 1, second = 2;
};

// FACT truncates its argument first, so 5.9 gives 120 and 0.7 gives 0! = 1. ROUND's second
// argument counts digits with the sign reversed from the usual: 2 rounds 1234.5 to hundreds
// (1200), -2 keeps two decimals (3.14), and -2.9 acts as -2. INT truncates toward zero (-2.7 gives
// -2) while FLOOR goes down (-3), and INT turns values outside the 32-bit range into INT_MIN.
TEST_F(FormulaFunctions, ComputeAsFormulasDefineThem) {
  const struct {
    const char* expression;
    double expected;
  } cases[] = {
      {"FACT(5)", 120},
      {"FACT(0)", 1},
      {"FACT(0.7)", 1},
      {"FACT(5.9)", 120},
      {"FACT(170)", std::tgamma(171.0)},
      {"FACT(-1)", kNoValue},
      {"ROUND(1234.5, 0)", 1235},
      {"ROUND(-1.7, 0)", -1},
      {"ROUND(1234.5, 2)", 1200},
      {"ROUND(3.14159, -2)", 3.14},
      {"ROUND(3.14159, -2.9)", 3.14},
      {"INT(-2.7)", -2},
      {"INT(2.7)", 2},
      {"INT(3e9)", INT_MIN},
      {"INT(-3e9)", INT_MIN},
      {"FLOOR(-2.7)", -3},
      {"FLOOR(2.7)", 2},
      {"RADIANS(180)", 3.14159265358979},
      {"POWER(2, 10)", 1024},
      {"PI", 3.14159265358979},
      {"2*PI", 6.28318530717958},
      {"DF2(_4_, _5_)", kNoValue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_DOUBLE_EQ(c.expected, Evaluate(c.expression));
  }
}

// Overflow gives infinity and a NaN argument stays NaN for FACT, while INT turns NaN and infinity
// into INT_MIN. The last three lines pin TruncateToInt32's edges: 2147483648 is one past INT_MAX
// and gives INT_MIN, and 2147483647.9 truncates down to INT_MAX.
TEST_F(FormulaFunctions, OverflowAndOutOfRangeGiveNoUndefinedBehaviour) {
  EXPECT_TRUE(std::isinf(Evaluate("FACT(171)")));
  EXPECT_TRUE(std::isinf(Evaluate("FACT(1e300)")));
  EXPECT_TRUE(std::isnan(Evaluate("FACT(SQRT(-1))")));
  EXPECT_EQ(INT_MIN, Evaluate("INT(SQRT(-1))"));
  EXPECT_EQ(INT_MIN, Evaluate("INT(1/0)"));
  EXPECT_TRUE(std::isnan(Evaluate("ROUND(5, 1e9)")));
  EXPECT_EQ(INT_MIN, TruncateToInt32(2147483648.0));
  EXPECT_EQ(INT_MAX, TruncateToInt32(2147483647.9));
  EXPECT_EQ(INT_MIN + 1, TruncateToInt32(-2147483647.0));
}

TEST_F(FormulaFunctions, RandomNumbersComeFromTheFifteenBitGenerator) {
  SeedFormulaRandom(1);
  const std::vector<int> drawn = {FormulaRandom(), FormulaRandom(), FormulaRandom(), FormulaRandom()};
  EXPECT_EQ((std::vector<int>{41, 18467, 6334, 26500}), drawn);
}

// The arguments are constant, yet every Eval must draw again. More than 40 distinct values among
// 50 draws cannot come from the ten integers 1 to 10, so the results also spread over the range
// rather than stepping by whole numbers.
TEST_F(FormulaFunctions, RandBetweenDrawsAgainOnEveryEvaluation) {
  SeedFormulaRandom(7);
  parser.SetExpr("RANDBETWEEN(1, 10)");
  std::set<double> values;
  for (int i = 0; i < 50; ++i) {
    const double v = parser.Eval();
    EXPECT_GE(v, 1);
    EXPECT_LE(v, 10);
    values.insert(v);
  }
  EXPECT_GT(values.size(), 40u) << "a constant-argument call must not be folded into one number";
}

// Records every SlopeAt call and answers 10 + row when firstIsY is set and -10 - row otherwise, so
// one result shows both the row read and the role order.
class FakeInputs : public DerivativeInputs {
 public:
  double SlopeAt(bool firstIsY, int row) const override {
    calls.push_back({firstIsY, row});
    return firstIsY ? 10 + row : -10 - row;
  }
  mutable std::vector<std::pair<bool, int>> calls;
};

TEST_F(FormulaFunctions, DerivativeReadsTheRolesOfTheFirstTwoInputsAtTheRow) {
  FakeInputs inputs;
  const struct {
    const char* expression;
    double a, b;
    double expected;
  } cases[] = {
      {"DF(_4_,_5_)", 1, 2, 13},   // dy/dx, y the first input
      {"DF(_5_,_4_)", 1, 2, -13},  // the other way round
      {"DF(_4_*2,_5_)", 1, 2, 0},  // arithmetic on a role value gives 0
      {"DF(_4_,_5_)", kNoValue, 2, kNoValue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    first = c.a;
    second = c.b;
    parser.SetExpr(c.expression);
    DerivativeScope scope(inputs, 3);
    EXPECT_EQ(c.expected, parser.Eval());
  }
  first = 1;
  second = 2;
  parser.SetExpr("DF(_4_,_5_)");
  EXPECT_EQ(kNoValue, parser.Eval()) << "no context outside a derivative evaluation";
  {
    DerivativeScope scope(inputs, 0);
    // At row 0 the first DF gives 10 and the second gives no value; 10 + 1e308 rounds back to
    // 1e308, so the sum equals kNoValue.
    parser.SetExpr("DF(_4_,_5_) + DF(_4_,_5_)");
    EXPECT_EQ(kNoValue, parser.Eval()) << "the first DF empties the context";
  }
}

// The slope is a least-squares line through rows row-1, row and row+1, skipping rows with no
// value. Row 1 fits (0,0), (1,1), (2,4) for slope 2. Row 3 has no y, which leaves (2,4) and (4,16)
// for slope 6. Row 4 keeps only (4,16), and one point gives kNoValue. Row 0 must not read row -1,
// since v.at(-1) would throw.
TEST(SlopeThroughNeighbours, FitsTheRowsBeforeAtAndAfterTheRow) {
  const std::vector<double> xs = {0, 1, 2, 3, 4}, ys = {0, 1, 4, kNoValue, 16};
  auto at = [](const std::vector<double>& v) {
    return [&v](int row) { return row < static_cast<int>(v.size()) ? v.at(row) : kNoValue; };
  };
  const struct {
    int row;
    double slope;
  } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 6}, {4, kNoValue}, {5, kNoValue}, {6, kNoValue}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_NEAR(c.slope, SlopeThroughNeighbours(at(xs), at(ys), c.row), 1e-12);
  }
  const std::vector<double> sameX = {2, 2, 2};
  EXPECT_EQ(kNoValue, SlopeThroughNeighbours(at(sameX), at(ys), 1)) << "a vertical line has no slope";
  EXPECT_EQ(kNoValue, SlopeThroughNeighbours(at(xs), at(ys), INT_MAX));
}

}  // namespace
