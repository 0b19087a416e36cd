#pragma once
// The expression parser of formula columns and curve fits.
//
// muParser does the tokenising, compiling and evaluation; this class fixes what the program's
// formulas may contain: the character sets of names and operators, the number syntax, the upper
// case function table and a prefix minus. The library ships a mu::Parser of its own with a
// different function set and lower case names, so ours is FormulaParser.
//
// Expressions are narrow UTF-8 text. Every error (syntax, undefined name, argument count) is
// thrown as mu::ParserError, which is no std::exception: catch it by its own type. Math
// functions never throw; outside their domain they give NaN or infinities.
#include <muParserBase.h>

class FormulaParser : public mu::ParserBase {
 public:
  FormulaParser();
  FormulaParser(const FormulaParser&) = delete;
  FormulaParser& operator=(const FormulaParser&) = delete;

  // Value recogniser: reads a double the way a classic-locale input stream extracts one
  // (12, 1.5, .5, 5., 1e-3, 2E+4), advancing *pos by the characters consumed. Returns 1 for a
  // number, 0 for none.
  static int ReadNumber(const char* text, int* pos, double* value);

  // Evaluates `count` rows in one call, each variable read as an array at the row (the library's
  // bulk form), one row after another on this thread: where the library would share the rows
  // among threads it is held to one, as the formula functions keep state (RANDBETWEEN, DF).
  void EvalRows(double* results, int count);

 protected:
  void InitCharSets() override;
  void InitFun() override;
  // Defines "_pi" and "_e". The constructor does not run it, so no parser of the program knows
  // these names; formula columns add their own "PI".
  void InitConst() override;
  void InitOprt() override;
};
