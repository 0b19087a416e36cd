/*
 * Builds the first tree of placement grids for a page from its graphs, tables and meters. Free
 * functions pick a grid shape for each kind from its count. TPageLayout turns each shape into
 * nested TPlaceGrid objects made through the supplied factory and records each one in made_ so
 * later steps can find it by id. Arrange is the entry point: it sizes the table and meter areas,
 * splits the page into a two-column strip when more than one kind is present, and fills each part
 * with BuildGrid, which recurses when the panes do not fill their grid exactly.
 */
#include "quenvar/model/page/page_layout.h"

#include <algorithm>

#include "quenvar/model/page/place_grid.h"

namespace {

// Rounds up for positive b: CeilDiv(5, 2) is 3.
int CeilDiv(int a, int b) {
  return (a + b - 1) / b;
}

int Count(const std::vector<ObjectId>& ids) {
  return static_cast<int>(ids.size());
}

}  // namespace

void GridShape::Cells(int panes, int& rows, int& columns) const {
  const int fixed = std::max(count, 1);
  // The fixed side is at least 1 and the other side is the pane count divided by it, rounded up.
  // GraphGridShape(5) fixes 2 rows, giving 2 rows and 3 columns.
  const int other = std::max(CeilDiv(std::max(panes, 1), fixed), 1);
  rows = rowsFixed ? fixed : other;
  columns = rowsFixed ? other : fixed;
}

GridShape GraphGridShape(int graphs) {
  // Up to 2 graphs use one row, up to 8 use two rows, and more use three rows.
  if (graphs <= 2) return {true, 1};
  if (graphs <= 8) return {true, 2};
  return {true, 3};
}

GridShape TableGridShape(int tables) {
  return {true, tables <= 5 ? 1 : 2};
}

GridShape DialGridShape(int meters, bool pageHasGraphs, bool pageHasTables) {
  // Meters beside graphs alone are stacked in 1 or 2 fixed columns; beside graphs and tables they
  // get 1 to 3 fixed rows.
  if (pageHasGraphs && !pageHasTables) return {false, meters <= 5 ? 1 : 2};
  if (pageHasGraphs) return {true, meters <= 4 ? 1 : meters <= 8 ? 2 : 3};
  return GraphGridShape(meters);  // meters without graphs are shaped like graphs
}

TPageLayout::TPageLayout(const PageLayoutPanes& panes, ObjectId pageId, GridMaker makeGrid)
    : panes_(panes), pageId_(pageId), makeGrid_(std::move(makeGrid)) {}

GridShape TPageLayout::DialShape() const {
  return DialGridShape(Count(panes_.dials), !panes_.graphs.empty(), !panes_.tables.empty());
}

int TPageLayout::TableAreaWidth() const {
  if (panes_.tables.empty()) return 0;
  int rows = 1, columns = 1;
  TableGridShape(Count(panes_.tables)).Cells(Count(panes_.tables), rows, columns);
  int width = 0;
  // Only the first grid column's worth of widths is summed: 7 tables give 2 rows of 4 columns, so
  // four widths and three gaps.
  const int shown = std::min<int>(columns, static_cast<int>(panes_.tableWidths.size()));
  for (int i = 0; i < shown; ++i) {
    if (i > 0) width += kPaneGridGap;
    width += panes_.tableWidths[i];
    // Stops adding once the cap is reached.
    if (width >= kMaxTableAreaWidth) return kMaxTableAreaWidth;
  }
  return width;
}

int TPageLayout::MeterAreaWidth() const {
  int rows = 1, columns = 1;
  DialShape().Cells(Count(panes_.dials), rows, columns);
  // Each meter column takes kMeterColumnWidth, and one gap is taken off the total.
  return kMeterColumnWidth * columns - kPaneGridGap;
}

int TPageLayout::MeterAreaHeight() const {
  int rows = 1, columns = 1;
  DialShape().Cells(Count(panes_.dials), rows, columns);
  // A single row uses its own height instead of the per-row height.
  return rows == 1 ? kSingleMeterRowHeight : kMeterRowHeight * rows;
}

TPlaceGrid* TPageLayout::MakeStrip(int stripWidth, int width, int height) {
  TPlaceGrid* grid = MakeGrid(pageId_, 0, 0, GS_KEEP);
  // The first column gets the strip width and the second column the rest of the page.
  grid->CellWidths = {stripWidth, width - stripWidth};
  grid->CellHeights = {height};
  return grid;
}

TPlaceGrid* TPageLayout::MakeGrid(ObjectId parent, int cellX, int cellY, int sizing) {
  // The grid comes from the factory given at construction and is recorded so Made can find it by
  // id.
  TPlaceGrid* grid = makeGrid_();
  made_.push_back(grid);
  grid->BelongGrid = parent;
  grid->BelongCellX = cellX;
  grid->BelongCellY = cellY;
  grid->SizingType = sizing;
  return grid;
}

ObjectId TPageLayout::BuildGrid(const GridShape& shape, const std::vector<ObjectId>& ids, std::size_t first, int width,
                                int height, ObjectId parent, int cellX, int cellY) {
  const int left = Count(ids) - static_cast<int>(first);
  int rows = 1, columns = 1;
  shape.Cells(left, rows, columns);
  // A single cell needs no grid: the pane's own id goes into the parent's cell.
  if (rows == 1 && columns == 1) return ids[first];

  TPlaceGrid* grid = MakeGrid(parent, cellX, cellY, GS_PROPORTIONAL);
  // When the panes fill every cell, the cells are equal, each the area less its gaps divided by
  // the count and rounded down.
  if (left % (rows * columns) == 0) {
    grid->CellWidths.assign(columns, (width - kPaneGridGap * (columns - 1)) / columns);
    grid->CellHeights.assign(rows, (height - kPaneGridGap * (rows - 1)) / rows);
    grid->CellPanes.assign(ids.begin() + static_cast<std::ptrdiff_t>(first), ids.end());
    return grid->ID;
  }
  // The first pane alone, the others in a sub-grid beside it (rows fixed) or below it.
  grid->CellPanes.push_back(ids[first]);
  ObjectId rest = 0;
  // With 3 graphs the shape is 2 rows by 2 columns, which does not divide 3. The first graph gets
  // a cell of half the width, and the other two form an exact 2-by-1 grid in the second cell.
  if (shape.rowsFixed) {
    const int w = (width - kPaneGridGap * (columns - 1)) / columns;
    grid->CellWidths = {w, width - w};
    grid->CellHeights = {height};
    rest = BuildGrid(shape, ids, first + 1, width - w, height, grid->ID, 1, 0);
  } else {
    const int h = (height - kPaneGridGap * (rows - 1)) / rows;
    grid->CellWidths = {width};
    grid->CellHeights = {h, height - h};
    rest = BuildGrid(shape, ids, first + 1, width, height - h, grid->ID, 0, 1);
  }
  // The rest's id, either a grid or a lone pane, fills the second cell.
  grid->CellPanes.push_back(rest);
  return grid->ID;
}

ObjectId TPageLayout::BuildGraphGrid(int width, int height, ObjectId parent, int cellX, int cellY) {
  if (panes_.graphs.empty()) return 0;
  return BuildGrid(GraphGridShape(Count(panes_.graphs)), panes_.graphs, 0, width, height, parent, cellX, cellY);
}

ObjectId TPageLayout::BuildTableGrid(int width, int height, ObjectId parent, int cellX, int cellY) {
  if (panes_.tables.empty()) return 0;
  const ObjectId id =
      BuildGrid(TableGridShape(Count(panes_.tables)), panes_.tables, 0, width, height, parent, cellX, cellY);
  // A single table is a lone pane and needs no width pass.
  if (Count(panes_.tables) < 2) return id;
  TPlaceGrid* grid = Made(id);
  // Nothing is adjusted when the id is not a grid made here or the grid has more than one row.
  if (!grid || grid->Rows() != 1 || grid->Columns() < 2) return id;
  // One row of tables: proportional sizing follows the tables' natural widths. A column that
  // holds the sub-grid of the remaining tables keeps the width it was given.
  for (int c = 0; c < grid->Columns() && c < static_cast<int>(grid->CellPanes.size()); ++c) {
    const auto it = std::find(panes_.tables.begin(), panes_.tables.end(), grid->CellPanes[c]);
    const auto k = static_cast<std::size_t>(it - panes_.tables.begin());
    if (it != panes_.tables.end() && k < panes_.tableWidths.size()) grid->CellWidths[c] = panes_.tableWidths[k];
  }
  return id;
}

ObjectId TPageLayout::BuildDialGrid(int width, int height, ObjectId parent, int cellX, int cellY) {
  if (panes_.dials.empty()) return 0;
  return BuildGrid(DialShape(), panes_.dials, 0, width, height, parent, cellX, cellY);
}

TPlaceGrid* TPageLayout::Made(ObjectId id) const {
  for (TPlaceGrid* grid : made_)
    if (grid->ID == id) return grid;
  return nullptr;
}

void TPageLayout::Arrange(int width, int height) {
  const int tableWidth = TableAreaWidth();
  const int meterWidth = MeterAreaWidth();
  const int meterHeight = MeterAreaHeight();
  // The page is never laid out smaller than the minimum size, whatever is passed.
  const int w = std::max(width, kPageMinWidth);
  const int h = std::max(height, kPageMinHeight);
  const bool graphs = !panes_.graphs.empty();
  const bool tables = !panes_.tables.empty();
  const bool meters = !panes_.dials.empty();

  if (tables && meters && graphs) {
    // The strip is made first so its id exists as the parent of the parts.
    TPlaceGrid* a = MakeStrip(tableWidth, w, h);
    TPlaceGrid* b = MakeGrid(a->ID, 0, 0, GS_FIRST_ROW_STRETCHES);
    b->CellWidths = {tableWidth};
    // Tables get all but the meter height above the meters in the strip's first column.
    b->CellHeights = {h - meterHeight, meterHeight};
    const ObjectId graphPart = BuildGraphGrid(w - tableWidth, h, a->ID, 1, 0);
    const ObjectId tablePart = BuildTableGrid(tableWidth, h - meterHeight, b->ID, 0, 0);
    const ObjectId meterPart = BuildDialGrid(tableWidth, meterHeight, b->ID, 0, 1);
    // Cell panes are set last because a part's id is known only after it is built.
    b->CellPanes = {tablePart, meterPart};
    a->CellPanes = {b->ID, graphPart};
  } else if (tables && graphs) {
    TPlaceGrid* a = MakeStrip(tableWidth, w, h);
    const ObjectId graphPart = BuildGraphGrid(w - tableWidth, h, a->ID, 1, 0);
    const ObjectId tablePart = BuildTableGrid(tableWidth, h, a->ID, 0, 0);
    a->CellPanes = {tablePart, graphPart};
  } else if (tables && meters) {
    // The meters sit in the second column but are sized for the strip under the tables, as
    // stored layouts have it; proportional sizing corrects them on the first resize.
    TPlaceGrid* a = MakeStrip(tableWidth, w, h);
    const ObjectId tablePart = BuildTableGrid(tableWidth, h - meterHeight, a->ID, 0, 0);
    const ObjectId meterPart = BuildDialGrid(tableWidth, meterHeight, a->ID, 1, 0);
    a->CellPanes = {tablePart, meterPart};
  } else if (meters && graphs) {
    TPlaceGrid* a = MakeStrip(meterWidth, w, h);
    const ObjectId graphPart = BuildGraphGrid(w - meterWidth, h, a->ID, 1, 0);
    // The meters take the first column at their own height, not the page height.
    const ObjectId meterPart = BuildDialGrid(meterWidth, meterHeight, a->ID, 0, 0);
    a->CellPanes = {meterPart, graphPart};
  } else if (graphs) {
    // A single kind fills the whole page and is placed directly under the page, with no strip; an
    // empty page makes no grid.
    BuildGraphGrid(w, h, pageId_, 0, 0);
  } else if (tables) {
    BuildTableGrid(w, h, pageId_, 0, 0);
  } else if (meters) {
    BuildDialGrid(w, h, pageId_, 0, 0);
  }
}
