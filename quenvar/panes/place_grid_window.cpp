/*
 * Draws and sizes the splitter window of a layout grid. CSplitterWndEx sends every bar and cell
 * border through OnDrawSplitterEx with its row and column, and CPlaceGrid overrides that hook to
 * paint in the document's colours. AttachPanes must run first: it stores the grid's id and moves
 * the page's pane windows into their cells. After that, Grid() looks the model up again by id on
 * each use. WM_SIZE runs SizeFromModel before the splitter lays itself out, StopTracking copies
 * dragged sizes back into the model, and ApplyCellSizes pushes the stored sizes into the splitter.
 */
#include "quenvar/panes/place_grid_window.h"

#include <QWidget>

#include <numeric>

#include "quenvar/model/document/document.h"
#include "quenvar/model/object/document_services.h"
#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/page/place_grid.h"
#include "quenvar/panes/page_window.h"
#include "quenvar/panes/pane_base.h"

using namespace platform;

namespace {

// The page's colours, from the experiment document (id 1).
const TDocument* Colours() {
  // The cast gives null when no object of that type is registered, and OnDrawSplitterEx then
  // paints nothing.
  return dynamic_cast<const TDocument*>(FindObject(kDocumentId));
}

// Cells whose sizes are worked out in 64 bits: stored sizes come from files.
int Share(int stored, int available, long long sum) {
  // Negative stored sizes count as 0, and the product is taken in 64 bits before the division. For
  // example, stored 300 of a sum of 1000 with 500 pixels available gives 300*500/1000 = 150.
  // Callers ensure the sum is above 0.
  return static_cast<int>(static_cast<long long>(std::max(stored, 0)) * available / sum);
}

}  // namespace

// Each bar is offered twice, first filled and then not. A loop stops at the first bar that starts
// beyond the drawn width or height. Cell borders come last, each cell's rectangle grown by
// kCellBorder on every side.
void CSplitterWndEx::OnDrawAllSplitBars(DC* dc, int width, int height) {
  for (const bool fill : {true, false}) {
    for (int c = 0; c + 1 < Columns(); ++c) {
      const Rect bar = ColumnBarRect(c);
      if (bar.left > width) break;
      // A column bar has orientation 0 and row -1. Row bars below have orientation 1 and column
      // -1.
      OnDrawSplitterEx(dc, kSplitBar, bar, fill, 0, -1, c);
    }
    for (int r = 0; r + 1 < Rows(); ++r) {
      const Rect bar = RowBarRect(r);
      if (bar.top > height) break;
      OnDrawSplitterEx(dc, kSplitBar, bar, fill, 1, r, -1);
    }
  }
  for (int c = 0; c < Columns(); ++c)
    for (int r = 0; r < Rows(); ++r)
      OnDrawSplitterEx(dc, kSplitBorder, CellRect(r, c).Inflated(kCellBorder, kCellBorder), true, 1, r, c);
}

void CSplitterWndEx::OnDrawSplitterEx(DC* dc, int kind, const Rect& rect, bool fill, int, int, int) {
  // Unfilled bar passes are dropped, so each bar is drawn once by the plain splitter, as are the
  // borders.
  if (kind != kSplitBar || fill) OnDrawSplitter(dc, kind, rect);
}

CPlaceGrid::CPlaceGrid(UiWindow* parent, int rows, int columns, int id) : CSplitterWndEx(parent, rows, columns, id) {}

CPlaceGrid::~CPlaceGrid() = default;

TPlaceGrid* CPlaceGrid::Grid() const {
  // Id 0 means not yet attached. Looking the grid up on each call gives null once the grid object
  // is gone.
  return gridId_ ? dynamic_cast<TPlaceGrid*>(FindObject(gridId_)) : nullptr;
}

// Cells are filled row by row: entry k goes to row k / columns and column k % columns. With 3
// columns, k = 4 lands in row 1, column 1. A grid with no columns places no panes but still
// registers for broadcasts.
void CPlaceGrid::AttachPanes(TPlaceGrid* grid, CPaneView* page) {
  if (!grid || !page) return;
  gridId_ = grid->ID;
  page_ = page;
  const int columns = grid->Columns();
  for (std::size_t k = 0; columns > 0 && k < grid->CellPanes.size(); ++k) {
    const int row = static_cast<int>(k) / columns;
    const int column = static_cast<int>(k) % columns;
    TBroadcast* object = FindObject(grid->CellPanes[k]);
    if (!object || object->Type == OT_PLACEGRID) continue;  // a nested grid sits in its cell already
    CPaneBase* window = page->WindowOfPane(object);
    // A pane without a window on the page leaves its cell empty.
    if (!window) continue;
    window->SetParent(this);
    // The control id is how the splitter knows which cell this child fills.
    window->SetDlgCtrlID(IdFromRowCol(row, column));
    if (row == grid->FocusRow && column == grid->FocusCol) {
      window->SetFocus();
      // Focus also goes to the pane widget's first direct child, if it has one.
      if (QWidget* w = window->Widget())
        if (auto* first = w->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) first->setFocus();
    }
  }
  // Broadcasts about the grid reach this window as WM_BROADCAST, which WindowProc handles.
  TBroadcast::AddWindow(GetSafeHwnd(), grid);
}

void CPlaceGrid::ApplyCellSizes() {
  const TPlaceGrid* grid = Grid();
  if (!grid) return;
  // Both loops are bounded by the model's and the splitter's counts, so extra splitter rows or
  // columns keep their sizes. Minimum sizes are set to 0.
  for (int r = 0; r < grid->Rows() && r < Rows(); ++r) SetRowInfo(r, grid->CellHeights[static_cast<std::size_t>(r)], 0);
  for (int c = 0; c < grid->Columns() && c < Columns(); ++c)
    SetColumnInfo(c, grid->CellWidths[static_cast<std::size_t>(c)], 0);
}

void CPlaceGrid::SizeFromModel(int cx, int cy) {
  const TPlaceGrid* grid = Grid();
  // Nothing is sized unless the model's shape matches the splitter's.
  if (!grid || grid->Rows() != Rows() || grid->Columns() != Columns()) return;
  // The overhead is the bars between cells plus a border on both sides of each cell. With 3 rows
  // it is 2*kSplitterBar + 6*kCellBorder, taken from cy before sharing.
  const int rowOverhead = (Rows() - 1) * kSplitterBar + 2 * kCellBorder * Rows();
  const int columnOverhead = (Columns() - 1) * kSplitterBar + 2 * kCellBorder * Columns();
  const auto& heights = grid->CellHeights;
  const auto& widths = grid->CellWidths;
  switch (grid->SizingType) {
    case GS_PROPORTIONAL: {
      // The stored sizes stay as they are, so every resize keeps their proportions.
      const auto positive = [](long long sum, int v) { return sum + std::max(v, 0); };
      const long long sumHeights = std::accumulate(heights.begin(), heights.end(), 0LL, positive);
      const long long sumWidths = std::accumulate(widths.begin(), widths.end(), 0LL, positive);
      // Sizing is skipped when 100 pixels or fewer remain, or when no stored size is positive,
      // which also keeps Share from dividing by zero.
      if (cy - rowOverhead > 100 && sumHeights > 0)
        for (int r = 0; r < Rows(); ++r)
          SetRowInfo(r, Share(heights[static_cast<std::size_t>(r)], cy - rowOverhead, sumHeights), 0);
      if (cx - columnOverhead > 100 && sumWidths > 0)
        for (int c = 0; c < Columns(); ++c)
          SetColumnInfo(c, Share(widths[static_cast<std::size_t>(c)], cx - columnOverhead, sumWidths), 0);
      break;
    }
    case GS_FIRST_ROW_STRETCHES:
      // The first row takes what the second row's stored height and the overhead leave, never
      // below 0. For example, cy 600, a second row of 200 and an overhead of 10 give 390. The
      // other rows keep their current sizes.
      if (Rows() >= 2) SetRowInfo(0, std::max(0, cy - heights[1] - rowOverhead), 0);
      break;
    case GS_FIRST_COLUMN_STRETCHES:
      // The same rule as for rows, applied across the width to the first column.
      if (Columns() >= 2) SetColumnInfo(0, std::max(0, cx - widths[1] - columnOverhead), 0);
      break;
    default:
      break;
  }
}

LResult CPlaceGrid::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_SIZE:
      // Size events with wParam 1 or 4 skip the model sizing. All size events still reach the
      // splitter below.
      if (wParam != 1 && wParam != 4) SizeFromModel(GetXLParam(lParam), GetYLParam(lParam));
      break;  // then the splitter lays itself out
    case WM_BROADCAST:
      // A broadcast carrying the BC_PLACEGRID bit repaints. Every broadcast is consumed here and
      // never reaches the splitter.
      if (reinterpret_cast<const TBroadcastMsg*>(wParam)->code & BC_PLACEGRID) Invalidate();
      return 0;
    default:
      break;
  }
  return CSplitterWndEx::WindowProc(message, wParam, lParam);
}

void CPlaceGrid::StopTracking(bool accept) {
  // The base call ends the drag first, so GetRowInfo and GetColumnInfo report the new sizes. They
  // are written into the model only for an accepted drag.
  CSplitterWndEx::StopTracking(accept);
  TPlaceGrid* grid = Grid();
  if (!accept || !grid) return;
  int current = 0, minimum = 0;
  for (int r = 0; r < Rows() && r < grid->Rows(); ++r)
    if (GetRowInfo(r, current, minimum)) grid->CellHeights[static_cast<std::size_t>(r)] = current;
  for (int c = 0; c < Columns() && c < grid->Columns(); ++c)
    if (GetColumnInfo(c, current, minimum)) grid->CellWidths[static_cast<std::size_t>(c)] = current;
  // Only the document's modified flag changes; nothing is broadcast.
  MarkDocumentModified();
}

void CPlaceGrid::OnDrawSplitterEx(DC* dc, int kind, const Rect& rect, bool fill, int, int row, int column) {
  if (!dc) {
    // Without a device context the whole window is invalidated instead of painted.
    Invalidate();
    return;
  }
  const TDocument* colours = Colours();
  if (!colours) return;
  if (kind == kSplitBar) {
    // Bars are painted only on the filled pass, in the view's background colour.
    if (fill) dc->FillSolidRect(rect, colours->ClrViewBackground);
    return;
  }
  if (kind != kSplitBorder) return;
  // Only the 2-pixel frame is painted, the marks on it too.
  const int saved = dc->SaveDC();
  // The clip is narrowed to the ring between the rectangle and the rectangle shrunk by
  // kCellBorder, so the fills below cannot touch the cell's content.
  dc->IntersectClipRect(rect);
  dc->ExcludeClipRect(rect.Inflated(-kCellBorder, -kCellBorder));
  dc->FillSolidRect(rect, colours->ClrPaneNormalBoder);
  const TPlaceGrid* grid = Grid();
  if (grid && row == grid->FocusRow && column == grid->FocusCol) {
    // The eight marks are each an eighth of the frame's width and height: four at the corners and
    // four at the middles of the sides. A 160×80 frame gets 20×10 marks.
    const int w = rect.Width() / 8;
    const int h = rect.Height() / 8;
    const int cx = (rect.left + rect.right) / 2;
    const int cy = (rect.top + rect.bottom) / 2;
    const Point corners[] = {{rect.left, rect.top},
                             {cx - w / 2, rect.top},
                             {rect.right - w, rect.top},
                             {rect.right - w, cy - h / 2},
                             {rect.right - w, rect.bottom - h},
                             {cx - w / 2, rect.bottom - h},
                             {rect.left, rect.bottom - h},
                             {rect.left, cy - h / 2}};
    for (const Point& p : corners) dc->FillSolidRect(Rect{p.x, p.y, p.x + w, p.y + h}, colours->ClrPaneFocusBox);
  }
  // Restoring the saved state removes the clipping for later drawing.
  dc->RestoreDC(saved);
}
