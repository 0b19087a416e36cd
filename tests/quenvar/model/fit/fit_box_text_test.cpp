// The texts around a fit: the fit box in every variant of extras, the failure message and the
// curve label, in English and Chinese. The fit itself is left to curve_fit_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/string_table.h"
#include "quenvar/model/fit/curve_fit.h"
#include "quenvar/model/fit/fit_box_text.h"

namespace {

void UseLanguage(platform::Language language) {
  // The static initializer runs once per process, so the tables are loaded only on the first call
  // and every later call checks that same count of three.
  static const bool loaded = platform::LoadStringTables(":/quenvar/strings") == 3;
  ASSERT_TRUE(loaded);
  platform::SetLanguage(language);
}

TEST(FitBoxText, NamesTheFitAndItsCurveThenTheResultAndTheExtrasOfItsType) {
  UseLanguage(platform::Language::English);
  // Only the first flag is set in `intercept`; `all` sets all three, which also brings in the
  // acceleration and the frequency and period lines.
  const FitExtras none, all{true, true, true}, intercept{true, false, false};
  // The text between the fit's name and the expression, with the label that FitCurveLabel(L"v",
  // L"t") gives.
  const std::wstring head = L" fit for:\"v(Y)-t(X)\"\r\nResult:Y=";
  const struct {
    int type;
    std::string expression;
    std::vector<double> coefficients;
    FitExtras extras;
    std::wstring text;
  } cases[] = {
      {kFitLinear, "2*X+1", {2, 1}, none, L"Linear" + head + L"2*X+1"},
      {kFitLinear, "2*X+1.25", {2, 1.25}, intercept, L"Linear" + head + L"2*X+1.25\r\nIntercept:1.25"},
      {kFitLinear, "2*X-0.5", {2, -0.5}, all, L"Linear" + head + L"2*X-0.5\r\nIntercept:-0.5"},
      {kFitQuadratic, "1+2*X-4.9*X^2", {1, 2, -4.9}, all, L"Quadratic" + head + L"1+2*X-4.9*X^2\r\nAcceleration:-9.8"},
      {kFitQuadratic, "1+2*X-4.9*X^2", {1, 2, -4.9}, intercept, L"Quadratic" + head + L"1+2*X-4.9*X^2"},
      {kFitSine,
       "2*SIN(3.1416*X+1)+0",
       {2, 3.1416, 1, 0},
       all,
       L"Sine" + head + L"2*SIN(3.1416*X+1)+0\r\nFrequency:0.5   Period:2"},
      {kFitSine, "2*SIN(3.1416*X+1)+0", {2, 3.1416, 1, 0}, none, L"Sine" + head + L"2*SIN(3.1416*X+1)+0"},
      {kFitLn, "-1.5*LN(0.5*X)", {-1.5, 0.5}, all, L"Natural Logrithm" + head + L"-1.5*LN(0.5*X)"},
      {kFitInverse1Offset, "2/X^1+3", {2, 3}, all, L"1th Inverse" + head + L"2/X^1+3"},
  };
  for (const auto& c : cases) {
    // Extra lines appear only for their fit: Intercept for linear, Acceleration 2*-4.9 = -9.8 for
    // quadratic, Frequency 3.1416/2π ≈ 0.5 and Period 2 for sine. Natural log and inverse never
    // add one.
    EXPECT_EQ(c.text, FitBoxText(c.type, FitCurveLabel(L"v", L"t"), c.expression, c.coefficients, c.extras));
  }
}

TEST(FitBoxText, FollowsTheLanguage) {
  UseLanguage(platform::Language::Chinese);
  // In Chinese the fit's name, the result word and the intercept word change, the variables are
  // translated names, and the fit name has no space before the label.
  EXPECT_EQ(L"线性拟合:\"位移(Y)-时间(X)\"\r\n结果:Y=2*X+1\r\n截距:1",
            FitBoxText(kFitLinear, FitCurveLabel(L"位移", L"时间"), "2*X+1", {2, 1}, {true, false, false}));
  EXPECT_EQ(L"所选范围的数据不满足\"幂函数\"表达式规则。", FitFailureText(kFitPower));
  // The language is global state, so it is set back to English for whatever runs next.
  UseLanguage(platform::Language::English);
}

TEST(FitFailureText, NamesTheFitThatTheDataDoesNotSatisfy) {
  UseLanguage(platform::Language::English);
  EXPECT_EQ(L"Data of the selected range was not satisfied \"Power\" expression rule.", FitFailureText(kFitPower));
  EXPECT_EQ(L"Data of the selected range was not satisfied \"Linear\" expression rule.", FitFailureText(kFitLinear));
}

}  // namespace
