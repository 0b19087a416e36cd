#pragma once
// Window messages between the panes of a page.
#include "platform/core/messages.h"

enum : unsigned {
  // A row range selected in a table, to the graphs whose X column it is: wParam the first data
  // row, lParam the last.
  WM_TABLE_RANGE_SELECTED = 2524,
  // A range marked on a graph, to the spreadsheet of every table: wParam the first data row,
  // lParam the last; a negative last row clears the selection.
  WM_GRAPH_RANGE_SELECTED = 2525,
};
