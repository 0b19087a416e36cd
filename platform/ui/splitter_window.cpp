/*
 * Lays child windows out in a grid of cells separated by draggable bars, and paints the bars and
 * the cell borders. Each row and column keeps an ideal, a minimum and a current size. Layout turns
 * ideals into current sizes whenever the window is sized or a bar moves. Children are placed by
 * their control ID relative to IdFromRowCol(0, 0), as row times 16 plus column. A left press on a
 * bar starts tracking: mouse moves rewrite the ideal of the row or column before that bar, a
 * release keeps it, and Escape or a lost button restores the sizes saved at the press.
 */
#include "platform/ui/splitter_window.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>

namespace platform {

// Counts below 1 become 1, so Layout always has a last entry to receive the remaining space.
SplitterWindow::SplitterWindow(UiWindow* parent, int rows, int columns, int id)
    : PaintWindow(parent, id),
      rows_(static_cast<std::size_t>(std::max(rows, 1))),
      columns_(static_cast<std::size_t>(std::max(columns, 1))) {
  if (QWidget* w = Widget()) w->setFocusPolicy(Qt::ClickFocus);  // Escape reaches a drag
}

void SplitterWindow::SetRowInfo(int row, int ideal, int minimum) {
  if (row < 0 || row >= Rows()) return;
  rows_[static_cast<std::size_t>(row)].ideal = std::max(ideal, 0);
  rows_[static_cast<std::size_t>(row)].minimum = std::max(minimum, 0);
}

void SplitterWindow::SetColumnInfo(int column, int ideal, int minimum) {
  if (column < 0 || column >= Columns()) return;
  columns_[static_cast<std::size_t>(column)].ideal = std::max(ideal, 0);
  columns_[static_cast<std::size_t>(column)].minimum = std::max(minimum, 0);
}

bool SplitterWindow::GetRowInfo(int row, int& current, int& minimum) const {
  if (row < 0 || row >= Rows()) return false;
  current = rows_[static_cast<std::size_t>(row)].current;
  minimum = rows_[static_cast<std::size_t>(row)].minimum;
  return true;
}

bool SplitterWindow::GetColumnInfo(int column, int& current, int& minimum) const {
  if (column < 0 || column >= Columns()) return false;
  current = columns_[static_cast<std::size_t>(column)].current;
  minimum = columns_[static_cast<std::size_t>(column)].minimum;
  return true;
}

int SplitterWindow::IdealRowHeight(int row) const {
  return row >= 0 && row < Rows() ? rows_[static_cast<std::size_t>(row)].ideal : 0;
}

int SplitterWindow::IdealColumnWidth(int column) const {
  return column >= 0 && column < Columns() ? columns_[static_cast<std::size_t>(column)].ideal : 0;
}

void SplitterWindow::Layout(std::vector<Info>& infos, int space) {
  const std::size_t n = infos.size();
  // Bars and borders come off first: with 3 columns, the space loses 2 bars and 6 borders before
  // any column gets a size.
  space -= static_cast<int>(n - 1) * kSplitterBar + 2 * kCellBorder * static_cast<int>(n);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    Info& info = infos[i];
    // An ideal below the minimum collapses the entry to 0 instead of showing it too small. Each
    // entry takes no more than what is left, and the last entry ignores its own ideal and minimum.
    const int wanted = info.ideal < info.minimum ? 0 : info.ideal;  // too small to show
    info.current = std::clamp(wanted, 0, std::max(space, 0));
    space -= info.current;
  }
  infos.back().current = std::max(space, 0);  // the last takes the rest
}

// The offset of an entry's frame, border included, is the sum over the earlier entries of size,
// two borders and one bar; for index 0 it is 0.
int SplitterWindow::FrameStart(const std::vector<Info>& infos, int index) {
  int start = 0;
  for (int i = 0; i < index; ++i) start += infos[static_cast<std::size_t>(i)].current + 2 * kCellBorder + kSplitterBar;
  return start;
}

void SplitterWindow::RecalcLayout() {
  const Rect client = GetClientRect();
  Layout(columns_, client.Width());
  Layout(rows_, client.Height());
  for (MessageWindow* child : Children()) {
    auto* window = dynamic_cast<UiWindow*>(child);
    if (!window) continue;
    // A child whose ID is 17 above the base goes to row 1, column 1. IDs below the base or outside
    // the grid leave the child where it is.
    const int id = window->GetDlgCtrlID() - IdFromRowCol(0, 0);
    if (id < 0 || id / 16 >= Rows() || id % 16 >= Columns()) continue;
    window->MoveWindow(CellRect(id / 16, id % 16));
  }
  Invalidate();
}

Rect SplitterWindow::CellRect(int row, int column) const {
  if (row < 0 || row >= Rows() || column < 0 || column >= Columns()) return {};
  const int x = FrameStart(columns_, column) + kCellBorder;
  const int y = FrameStart(rows_, row) + kCellBorder;
  return Rect{x, y, x + columns_[static_cast<std::size_t>(column)].current,
              y + rows_[static_cast<std::size_t>(row)].current};
}

Rect SplitterWindow::ColumnBarRect(int column) const {
  if (column < 0 || column + 1 >= Columns()) return {};
  // The bar after a column ends exactly where the next column's frame starts.
  const int x = FrameStart(columns_, column + 1) - kSplitterBar;
  return Rect{x, 0, x + kSplitterBar, GetClientRect().bottom};
}

Rect SplitterWindow::RowBarRect(int row) const {
  if (row < 0 || row + 1 >= Rows()) return {};
  const int y = FrameStart(rows_, row + 1) - kSplitterBar;
  return Rect{0, y, GetClientRect().right, y + kSplitterBar};
}

int SplitterWindow::ColumnBarAt(Point p) const {
  for (int c = 0; c + 1 < Columns(); ++c)
    if (ColumnBarRect(c).Contains(p)) return c;
  return -1;
}

int SplitterWindow::RowBarAt(Point p) const {
  for (int r = 0; r + 1 < Rows(); ++r)
    if (RowBarRect(r).Contains(p)) return r;
  return -1;
}

// The new ideal is the distance from the tracked frame's start to the bar's leading edge (the
// mouse less the grab offset), less the two borders, so the bar stays at the same spot under the
// cursor. An ideal under the minimum makes Layout hide the entry.
void SplitterWindow::Track(Point p) {
  if (tracking_ == Tracking::Column) {
    Info& info = columns_[static_cast<std::size_t>(trackIndex_)];
    info.ideal = std::max(0, p.x - trackOffset_ - FrameStart(columns_, trackIndex_) - 2 * kCellBorder);
  } else {
    Info& info = rows_[static_cast<std::size_t>(trackIndex_)];
    info.ideal = std::max(0, p.y - trackOffset_ - FrameStart(rows_, trackIndex_) - 2 * kCellBorder);
  }
  RecalcLayout();
}

void SplitterWindow::EndTracking(bool accept) {
  if (tracking_ == Tracking::None) return;
  if (!accept) {
    (tracking_ == Tracking::Column ? columns_ : rows_) = saved_;
    RecalcLayout();
  }
  tracking_ = Tracking::None;
  trackIndex_ = -1;
  // It runs after the tracking state is cleared and gets the outcome; here it does nothing.
  StopTracking(accept);
}

void SplitterWindow::StopTracking(bool) {}

LResult SplitterWindow::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  // The position is decoded for every message but is used only by the mouse cases.
  const Point p{GetXLParam(lParam), GetYLParam(lParam)};
  switch (message) {
    case WM_SIZE:
      RecalcLayout();
      return 0;
    case WM_LBUTTONDOWN: {
      const int column = ColumnBarAt(p);
      // Where a column bar and a row bar cross, the column bar wins.
      const int row = column < 0 ? RowBarAt(p) : -1;
      if (column < 0 && row < 0) break;
      tracking_ = column >= 0 ? Tracking::Column : Tracking::Row;
      trackIndex_ = column >= 0 ? column : row;
      // The offset records where within the bar the press fell, so Track can keep that point under
      // the cursor.
      trackOffset_ = column >= 0 ? p.x - ColumnBarRect(column).left : p.y - RowBarRect(row).top;
      saved_ = column >= 0 ? columns_ : rows_;
      // The focus is what lets WM_KEYDOWN deliver Escape to cancel the drag.
      SetFocus();
      return 0;
    }
    case WM_MOUSEMOVE:
      if (IsTracking()) {
        if (!(wParam & MK_LBUTTON)) {
          EndTracking(false);  // the button went up where this window did not see it
        } else {
          Track(p);
        }
      } else if (QWidget* w = Widget()) {
        const Qt::CursorShape shape = ColumnBarAt(p) >= 0 ? Qt::SplitHCursor
                                      : RowBarAt(p) >= 0  ? Qt::SplitVCursor
                                                          : Qt::ArrowCursor;
        // The cursor is set only when its shape changes.
        if (w->cursor().shape() != shape) w->setCursor(shape);
      }
      return 0;
    case WM_LBUTTONUP:
      if (IsTracking()) {
        // The release point is applied before the sizes are accepted.
        Track(p);
        EndTracking(true);
      }
      return 0;
    case WM_KEYDOWN:
      if (IsTracking() && wParam == static_cast<WParam>(VK_ESCAPE)) EndTracking(false);
      return 0;
    default:
      break;
  }
  return PaintWindow::WindowProc(message, wParam, lParam);
}

void SplitterWindow::OnPaint(DC& dc) {
  const Rect client = GetClientRect();
  dc.FillSolidRect(client, GetSysColor(COLOR_BTNFACE));
  OnDrawAllSplitBars(&dc, client.Width(), client.Height());
}

void SplitterWindow::OnDrawAllSplitBars(DC* dc, int width, int height) {
  for (int c = 0; c + 1 < Columns(); ++c) OnDrawSplitter(dc, kSplitBar, ColumnBarRect(c));
  for (int r = 0; r + 1 < Rows(); ++r) OnDrawSplitter(dc, kSplitBar, RowBarRect(r));
  // Each cell's frame is drawn kCellBorder outside its rect, in the border space that Layout
  // reserved.
  for (int c = 0; c < Columns(); ++c)
    for (int r = 0; r < Rows(); ++r)
      OnDrawSplitter(dc, kSplitBorder, CellRect(r, c).Inflated(kCellBorder, kCellBorder));
}

void SplitterWindow::OnDrawSplitter(DC* dc, int kind, const Rect& rect) {
  // With no DC, the whole window is invalidated so that it repaints later.
  if (!dc) {
    Invalidate();
    return;
  }
  if (kind == kSplitBar) {
    dc->FillSolidRect(rect, GetSysColor(COLOR_BTNFACE));
  } else if (kind == kSplitBorder) {
    // A shadow outline with a highlight one pixel inside it; kinds other than these two draw
    // nothing.
    dc->FrameRect(rect, Brush::Solid(GetSysColor(COLOR_BTNSHADOW)));
    dc->FrameRect(rect.Inflated(-1, -1), Brush::Solid(GetSysColor(COLOR_BTNHIGHLIGHT)));
  }
}

}  // namespace platform
