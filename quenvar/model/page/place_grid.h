#pragma once
// One layout grid of a page: a rectangle divided into rows and columns whose cells each hold a
// pane or a further grid. A page's grids form a tree under the page; the page window turns each
// into a splitter and writes dragged sizes back. GUI thread only.
#include <memory>
#include <vector>

#include "quenvar/model/object/broadcast.h"

// How the window sizes a grid's rows and columns when it is resized.
enum GridSizing : int {
  GS_KEEP = 1,  // stored sizes are the ideal ones (0 means the same)
  GS_FIRST_COLUMN_STRETCHES = 2,
  GS_FIRST_ROW_STRETCHES = 3,  // the second row keeps its height
  GS_PROPORTIONAL = 4,         // rows and columns share the space in proportion to their sizes
};

class TPlaceGrid : public TBroadcast {
 public:
  // Children by name in any order, unknown ones skipped; the lists are appended to, and a list
  // without text (or of blanks only) adds nothing. The ID attribute is the page's business.
  bool ReadXml(pugi::xml_node element) override;
  // The "PlaceGrid" element; FocusRow and FocusCol are not written.
  void WriteXml(platform::XmlWriter& out) const override;

  // Puts the focus cell on the first cell holding `id` (-1, -1 when none holds it) and, with
  // `broadcast`, publishes BC_PLACEGRID (first the row, count the column) when it moved. False
  // for a grid without cells.
  bool SetFocusCell(ObjectId id, bool broadcast);

  // Copies the cells, the place in the parent and the focus cell (not the id or flags).
  void CopyLayout(const TPlaceGrid& source);

  int Rows() const { return static_cast<int>(CellHeights.size()); }
  int Columns() const { return static_cast<int>(CellWidths.size()); }
  // One entry per cell (so a grid with cells has columns).
  bool IsConsistent() const;

  std::vector<int> CellWidths;      // one per column, pixels
  std::vector<int> CellHeights;     // one per row, pixels
  std::vector<ObjectId> CellPanes;  // row by row: the pane or sub-grid in each cell
  ObjectId BelongGrid = 0;          // the parent grid, or the page for the top grid
  int BelongCellX = 0;              // the parent cell's column
  int BelongCellY = 0;              // the parent cell's row
  int FocusRow = -1;
  int FocusCol = -1;
  int SizingType = 0;  // a GridSizing
};

// A new registered grid (always AutoCreated and Visible).
TPlaceGrid* NewPlaceGrid(ObjectId id);
