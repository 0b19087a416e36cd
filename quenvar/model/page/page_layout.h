#pragma once
// The automatic layout of a page: from the numbers of graph, table and meter panes to nested
// grids. Tables and meters share a strip on the left (tables above a meter row when there are
// graphs too), graphs take the rest, and the panes of one kind fill a grid of rows and columns
// chosen by their number. Pure arithmetic over pane ids and table widths: the page hands in its
// panes and a maker of new grids, and keeps the focus and the messages to itself.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "quenvar/model/object/broadcast.h"

class TPlaceGrid;

constexpr int kPageMinWidth = 780;  // a page is laid out for at least this size
constexpr int kPageMinHeight = 500;
constexpr int kPaneGridGap = 8;  // between neighbouring cells of a grid of panes
constexpr int kMaxTableAreaWidth = 640;
constexpr int kMeterColumnWidth = 216;  // 208 plus the gap
constexpr int kMeterRowHeight = 80;
constexpr int kSingleMeterRowHeight = 140;

// How a kind's panes fill their grid: a fixed number of rows (the columns follow from the number
// of panes, rounded up) or a fixed number of columns.
struct GridShape {
  bool rowsFixed = true;
  int count = 1;
  // Rows and columns for `panes` panes.
  void Cells(int panes, int& rows, int& columns) const;
};

// The shapes by number of panes (one pane stands alone; any count below 2 gives one cell).
GridShape GraphGridShape(int graphs);
GridShape TableGridShape(int tables);
GridShape DialGridShape(int meters, bool pageHasGraphs, bool pageHasTables);

// The panes of a page in list order, with TTablePane::GetTotalWidth of each table.
struct PageLayoutPanes {
  std::vector<ObjectId> graphs;
  std::vector<ObjectId> dials;
  std::vector<ObjectId> tables;
  std::vector<int> tableWidths;
};

class TPageLayout {
 public:
  // A new registered grid, already appended to the page's grid list.
  using GridMaker = std::function<TPlaceGrid*()>;

  TPageLayout(const PageLayoutPanes& panes, ObjectId pageId, GridMaker makeGrid);

  // Builds the grids for a page of `width` by `height` (raised to the minimum size). Parents are
  // made before their children.
  void Arrange(int width, int height);

  int TableAreaWidth() const;
  int MeterAreaWidth() const;
  int MeterAreaHeight() const;

  // Lays ids[first..] out in a `width` by `height` cell of `parent` at (cellX, cellY); returns
  // the pane's id when one is left, else the new grid's id.
  ObjectId BuildGrid(const GridShape& shape, const std::vector<ObjectId>& ids, std::size_t first, int width, int height,
                     ObjectId parent, int cellX, int cellY);
  // All panes of one kind; 0 when the page has none of that kind.
  ObjectId BuildGraphGrid(int width, int height, ObjectId parent, int cellX, int cellY);
  ObjectId BuildTableGrid(int width, int height, ObjectId parent, int cellX, int cellY);
  ObjectId BuildDialGrid(int width, int height, ObjectId parent, int cellX, int cellY);

 private:
  TPlaceGrid* MakeGrid(ObjectId parent, int cellX, int cellY, int sizing);
  // The top grid: a strip on the left of `stripWidth`, the rest beside it.
  TPlaceGrid* MakeStrip(int stripWidth, int width, int height);
  GridShape DialShape() const;
  TPlaceGrid* Made(ObjectId id) const;  // a grid this layout made, by id

  const PageLayoutPanes& panes_;
  ObjectId pageId_;
  GridMaker makeGrid_;
  std::vector<TPlaceGrid*> made_;
};
