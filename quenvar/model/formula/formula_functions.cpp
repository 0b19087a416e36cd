#include "quenvar/model/formula/formula_functions.h"

#include <cmath>
#include <ctime>
#include <limits>

namespace {

constexpr double kNoValue = 1e308;
// The program's pi, to 15 digits; RADIANS and PI use it, not the full double.
constexpr double kPi = 3.14159265358979;

struct DerivativeContext {
  const DerivativeInputs* inputs = nullptr;
  int row = 0;
};
DerivativeContext g_derivative;

struct RandomState {
  bool seeded = false;
  unsigned value = 0;
};
RandomState g_random;

double Fact(double x) {
  if (x < 0) return kNoValue;
  if (std::isnan(x)) return x;
  // 171! overflows a double; the infinity becomes the no-value marker of the row.
  if (x >= 171) return std::numeric_limits<double>::infinity();
  const int n = static_cast<int>(x);
  double product = 1;
  for (int i = 2; i <= n; ++i) product *= i;
  return product;
}

// c · trunc(a / c + 0.5) with c = 10 to the power trunc(b): b is the power of ten to round to.
double Round(double a, double b) {
  const double c = std::pow(10.0, std::trunc(b));
  return c * TruncateToInt32(a / c + 0.5);
}

double Floor(double x) {
  return std::floor(x);
}
double Int(double x) {
  return TruncateToInt32(x);
}
double Radians(double x) {
  return x * kPi / 180;
}
double Power(double a, double b) {
  return std::pow(a, b);
}
double RandBetween(double a, double b) {
  return a + FormulaRandom() / 32767.0 * (b - a);
}

double Df(double a, double b) {
  if (a == kNoValue || b == kNoValue) return kNoValue;
  if (!g_derivative.inputs) return kNoValue;
  const DerivativeContext context = g_derivative;
  g_derivative = {};
  // The arguments are the role values the evaluation gave the first two inputs, 1 and 2.
  if (a == 1 && b == 2) return context.inputs->SlopeAt(true, context.row);
  if (a == 2 && b == 1) return context.inputs->SlopeAt(false, context.row);
  return 0;
}

double Df2(double, double) {
  return kNoValue;
}

}  // namespace

void AddFormulaFunctions(FormulaParser& parser) {
  parser.DefineFun("FACT", Fact);
  parser.DefineFun("ROUND", Round);
  parser.DefineFun("FLOOR", Floor);
  parser.DefineFun("INT", Int);
  parser.DefineFun("RADIANS", Radians);
  parser.DefineFun("POWER", Power);
  // Not optimisable: with constant arguments the parser would fold it into one constant, and
  // every row would draw the same number.
  parser.DefineFun("RANDBETWEEN", RandBetween, false);
  parser.DefineFun("DF", Df);
  parser.DefineFun("DF2", Df2);
  parser.DefineConst("PI", kPi);
}

DerivativeScope::DerivativeScope(const DerivativeInputs& inputs, int row) {
  g_derivative = {&inputs, row};
}
DerivativeScope::~DerivativeScope() {
  g_derivative = {};
}

int FormulaRandom() {
  if (!g_random.seeded) SeedFormulaRandom(static_cast<unsigned>(std::time(nullptr)));
  g_random.value = g_random.value * 214013u + 2531011u;
  return static_cast<int>((g_random.value >> 16) & 0x7FFF);
}

void SeedFormulaRandom(unsigned seed) {
  g_random.seeded = true;
  g_random.value = seed;
}

int TruncateToInt32(double x) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return std::numeric_limits<int>::min();
  return static_cast<int>(x);
}
