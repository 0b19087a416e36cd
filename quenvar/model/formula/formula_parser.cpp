#include "quenvar/model/formula/formula_parser.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>

namespace {

double Sin(double x) {
  return std::sin(x);
}
double Cos(double x) {
  return std::cos(x);
}
double Tan(double x) {
  return std::tan(x);
}
double ASin(double x) {
  return std::asin(x);
}
double ACos(double x) {
  return std::acos(x);
}
double ATan(double x) {
  return std::atan(x);
}
double Sinh(double x) {
  return std::sinh(x);
}
double Cosh(double x) {
  return std::cosh(x);
}
double Tanh(double x) {
  return std::tanh(x);
}
// The inverse hyperbolics by their logarithm forms, not the C library's, so results outside the
// domain (ACOSH(0.5)) come out as the logarithm's NaN.
double ASinh(double x) {
  return std::log(x + std::sqrt(x * x + 1));
}
double ACosh(double x) {
  return std::log(x + std::sqrt(x * x - 1));
}
double ATanh(double x) {
  return 0.5 * std::log((1 + x) / (1 - x));
}
double Log2(double x) {
  return std::log(x) / std::log(2.0);
}
double Log10(double x) {
  return std::log10(x);
}
double Ln(double x) {
  return std::log(x);
}
double Exp(double x) {
  return std::exp(x);
}
double Sqrt(double x) {
  return std::sqrt(x);
}
double Sign(double x) {
  return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0);
}
double Rint(double x) {
  return std::floor(x + 0.5);
}
double Abs(double x) {
  return std::fabs(x);
}
double If(double c, double a, double b) {
  return c == 0 ? b : a;
}

double Sum(const double* v, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += v[i];
  return s;
}
double Average(const double* v, int n) {
  return Sum(v, n) / n;
}
double Min(const double* v, int n) {
  double m = v[0];
  for (int i = 1; i < n; ++i) m = v[i] < m ? v[i] : m;
  return m;
}
double Max(const double* v, int n) {
  double m = v[0];
  for (int i = 1; i < n; ++i) m = v[i] > m ? v[i] : m;
  return m;
}

double Negate(double x) {
  return -x;
}

}  // namespace

void FormulaParser::EvalRows(double* results, int count) {
  // The library may be built with OpenMP, which this program does not link: found at run time.
  using SetThreads = void (*)(int);
  static const auto setThreads = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
  if (setThreads) setThreads(1);
  Eval(results, count);
}

FormulaParser::FormulaParser() {
  AddValIdent(&FormulaParser::ReadNumber);
  InitCharSets();
  InitFun();
  InitOprt();
}

int FormulaParser::ReadNumber(const char* text, int* pos, double* value) {
  // A stream accepts only blanks, digits, signs, "." and exponent letters in a number, so it
  // needs no more of the text than their run; copying the rest of a long expression for every
  // number would make parsing quadratic.
  std::size_t n = std::strspn(text, " \t\n\v\f\r");
  n += std::strspn(text + n, "0123456789.+-eE");
  std::istringstream in(std::string(text, n));
  in.imbue(std::locale::classic());
  double v = 0;
  in >> v;
  if (in.fail()) return 0;
  // At the end of the run the stream cannot tell its position: it consumed all of it.
  const std::size_t consumed = in.eof() ? n : static_cast<std::size_t>(in.tellg());
  *pos += static_cast<int>(consumed);
  *value = v;
  return 1;
}

void FormulaParser::InitCharSets() {
  DefineNameChars("@:0123456789_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
  DefineOprtChars("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-*^/?<>=#!$%&|~'_");
  // No underscore: a column variable such as _12_ can never be read as a prefix operator.
  DefineInfixOprtChars("/+-*^?<>=#!$%&|~'");
}

void FormulaParser::InitFun() {
  DefineFun("SIN", Sin);
  DefineFun("COS", Cos);
  DefineFun("TAN", Tan);
  DefineFun("ASIN", ASin);
  DefineFun("ACOS", ACos);
  DefineFun("ATAN", ATan);
  DefineFun("SINH", Sinh);
  DefineFun("COSH", Cosh);
  DefineFun("TANH", Tanh);
  DefineFun("ASINH", ASinh);
  DefineFun("ACOSH", ACosh);
  DefineFun("ATANH", ATanh);
  DefineFun("LOG2", Log2);
  DefineFun("LOG10", Log10);
  DefineFun("LOG", Ln);
  DefineFun("LN", Ln);
  DefineFun("EXP", Exp);
  DefineFun("SQRT", Sqrt);
  DefineFun("SIGN", Sign);
  DefineFun("RINT", Rint);
  DefineFun("ABS", Abs);
  DefineFun("IF", If);
  DefineFun("SUM", Sum);
  DefineFun("AVERAGE", Average);
  DefineFun("MIN", Min);
  DefineFun("MAX", Max);
}

void FormulaParser::InitConst() {
  DefineConst("_pi", 3.141592653589793);
  DefineConst("_e", 2.718281828459045);
}

void FormulaParser::InitOprt() {
  // The sign binds tighter than + and - and looser than ^: -1+2 is 1 and -2^2 is -4. The
  // library renumbered its precedences over the years; the named level keeps that meaning.
  DefineInfixOprt("-", Negate, mu::prINFIX);
}
