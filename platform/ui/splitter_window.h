#pragma once
// A static splitter: a grid of rows and columns whose cells each hold one child window (the child
// whose control id is IdFromRowCol(row, column)), with bars between the cells that a person drags
// to share the space anew. Each row and column has an ideal size and a minimum; the layout gives
// every row and column but the last its ideal size (none below its minimum) and the last what
// remains. Sizes are of a cell's inside: each cell has a border of kCellBorder pixels on every
// side, and bars of kSplitterBar pixels lie between neighbouring cells.
//
// A drag moves the bar live; releasing the button ends it with StopTracking(true), Escape (or
// losing the mouse) puts the sizes back and ends it with StopTracking(false). Bars and borders are
// drawn by OnDrawAllSplitBars, which a derived window may replace.
#include <vector>

#include "platform/ui/paint_window.h"

namespace platform {

class SplitterWindow : public PaintWindow {
 public:
  enum : int { kSplitterBar = 7, kCellBorder = 2 };
  // What OnDrawSplitter is asked to draw.
  enum : int { kSplitBox = 0, kSplitBar = 1, kSplitIntersection = 2, kSplitBorder = 3 };

  SplitterWindow(UiWindow* parent, int rows, int columns, int id);

  int Rows() const { return static_cast<int>(rows_.size()); }
  int Columns() const { return static_cast<int>(columns_.size()); }
  // The control id of the child in a cell: 0xE900 + 16 * row + column.
  static int IdFromRowCol(int row, int column) { return 0xE900 + 16 * row + column; }

  void SetRowInfo(int row, int ideal, int minimum);
  void SetColumnInfo(int column, int ideal, int minimum);
  // The size the layout gave, and the minimum; false for a row or column the grid lacks.
  bool GetRowInfo(int row, int& current, int& minimum) const;
  bool GetColumnInfo(int column, int& current, int& minimum) const;
  int IdealRowHeight(int row) const;
  int IdealColumnWidth(int column) const;

  // Lays the cells out for the client size and moves the cells' children into them.
  void RecalcLayout();
  // The inside of a cell, where its child goes (client coordinates).
  Rect CellRect(int row, int column) const;
  // The bar after a column or row (client coordinates); empty when there is none.
  Rect ColumnBarRect(int column) const;
  Rect RowBarRect(int row) const;
  bool IsTracking() const { return tracking_ != Tracking::None; }

  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override;

 protected:
  // Ends a drag: accepted, the sizes stay as dragged; not, they were put back.
  virtual void StopTracking(bool accept);
  // Draws the bars and the cell borders; `width` and `height` are the client size.
  virtual void OnDrawAllSplitBars(DC* dc, int width, int height);
  // One element. The default: bars in the face colour, borders as a sunken frame.
  virtual void OnDrawSplitter(DC* dc, int kind, const Rect& rect);
  void OnPaint(DC& dc) override;

 private:
  struct Info {
    int ideal = 0;
    int minimum = 0;
    int current = 0;
  };
  enum class Tracking { None, Column, Row };
  static void Layout(std::vector<Info>& infos, int space);
  // The start of each cell's frame along one direction.
  static int FrameStart(const std::vector<Info>& infos, int index);
  // The bar under a point, as a column (bar after it) or a row; -1 when none.
  int ColumnBarAt(Point p) const;
  int RowBarAt(Point p) const;
  void Track(Point p);
  void EndTracking(bool accept);

  std::vector<Info> rows_;
  std::vector<Info> columns_;
  Tracking tracking_ = Tracking::None;
  int trackIndex_ = -1;
  int trackOffset_ = 0;  // from the pointer to the bar's start
  std::vector<Info> saved_;
};

}  // namespace platform
