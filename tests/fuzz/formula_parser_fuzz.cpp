// Any text given to the expression parser ends in a value or a mu::ParserError: no crash, no
// hang, no other exception. Column variables are bound as formula columns bind them.
#include <muParserError.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "quenvar/model/formula/formula_functions.h"
#include "quenvar/model/formula/formula_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  static double columns[3] = {1.5, -2, 1e308};
  FormulaParser parser;
  AddFormulaFunctions(parser);
  parser.DefineVar("_4_", &columns[0]);
  parser.DefineVar("_5_", &columns[1]);
  parser.DefineVar("_12_", &columns[2]);
  try {
    parser.SetExpr(text);
    (void)parser.GetUsedVar();
    volatile double first = parser.Eval();
    columns[0] = -columns[0];
    volatile double second = parser.Eval();
    (void)first;
    (void)second;
  } catch (const mu::ParserError&) {
  }
  return 0;
}
