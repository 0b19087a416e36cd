#pragma once
// A data row as one line of a table cell or a meter: the column's cell text without the line
// break a text row keeps after it.
#include <string>

#include "quenvar/model/data/var_column.h"

inline std::wstring CellTextOnOneLine(const TVarColumn& column, int row) {
  std::wstring text = column.GetCellText(row);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  return text;
}
