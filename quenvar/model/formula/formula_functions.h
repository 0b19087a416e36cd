#pragma once
// The functions and the constant that formula columns add to the parser's own table, and the
// derivative DF with the context it reads.
#include "quenvar/model/formula/formula_parser.h"

// Defines FACT, ROUND, FLOOR, INT, RADIANS, POWER, RANDBETWEEN, DF, DF2 and the constant PI.
void AddFormulaFunctions(FormulaParser& parser);

// What DF differentiates: the first two input columns of the formula being evaluated.
class DerivativeInputs {
 public:
  // The slope dy/dx at `row`, y being the first input column and x the second, or the other way
  // round when firstIsY is false; 1e308 when there is none.
  virtual double SlopeAt(bool firstIsY, int row) const = 0;

 protected:
  ~DerivativeInputs() = default;
};

// Lets DF see `inputs` at `row` for the one evaluation it encloses. DF empties the context when
// it uses it, and the scope empties it when it ends, so no other evaluation ever sees it. GUI
// thread only: evaluations never overlap.
class DerivativeScope {
 public:
  DerivativeScope(const DerivativeInputs& inputs, int row);
  ~DerivativeScope();
  DerivativeScope(const DerivativeScope&) = delete;
  DerivativeScope& operator=(const DerivativeScope&) = delete;
};

// The 15-bit linear congruential generator RANDBETWEEN draws from (0 to 32767), seeded with the
// time at its first use. Files and users expect r = rand / 32767 to lie in [0, 1].
int FormulaRandom();
void SeedFormulaRandom(unsigned seed);

// x truncated toward zero to a 32-bit integer; -2147483648 when it does not fit (NaN included).
int TruncateToInt32(double x);
