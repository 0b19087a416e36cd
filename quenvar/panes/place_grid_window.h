#pragma once
// The window of one layout grid of a page (a TPlaceGrid): a static splitter whose cells hold the
// page's pane windows or the windows of nested grids. It sizes its rows and columns from the
// grid's stored sizes by the grid's SizingType when it is resized, writes the sizes a person
// drags back into the grid (marking the document modified, publishing nothing), and paints the
// page's colours: bars in ClrViewBackground, a 2-pixel frame round each cell in
// ClrPaneNormalBoder and eight marks on the focused cell's frame in ClrPaneFocusBox.
//
// CSplitterWndEx is the splitter that draws its bars in four passes (column bars and row bars,
// filled and then not) and then each cell's border, telling OnDrawSplitterEx the row and column
// of what it draws. GUI thread only.
#include "platform/ui/splitter_window.h"
#include "quenvar/model/object/object_ids.h"

class CPaneView;
class TPlaceGrid;

class CSplitterWndEx : public platform::SplitterWindow {
 public:
  using SplitterWindow::SplitterWindow;

 protected:
  void OnDrawAllSplitBars(platform::DC* dc, int width, int height) override;
  // `orientation` 0 for a bar between columns, 1 for a bar between rows and for a cell border;
  // `row` and `column` -1 where they do not apply. The default draws as the plain splitter does.
  virtual void OnDrawSplitterEx(platform::DC* dc, int kind, const platform::Rect& rect, bool fill, int orientation,
                                int row, int column);
};

class CPlaceGrid : public CSplitterWndEx {
 public:
  CPlaceGrid(platform::UiWindow* parent, int rows, int columns, int id);
  ~CPlaceGrid() override;

  // Takes the grid's pane windows from the page window into their cells (a nested grid already
  // sits in its cell), focuses the focus cell's pane, and listens to the grid.
  void AttachPanes(TPlaceGrid* grid, CPaneView* page);
  // The stored sizes become the rows' and columns' ideal sizes.
  void ApplyCellSizes();
  TPlaceGrid* Grid() const;  // null before AttachPanes and once the grid is gone

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  void StopTracking(bool accept) override;
  void OnDrawSplitterEx(platform::DC* dc, int kind, const platform::Rect& rect, bool fill, int orientation, int row,
                        int column) override;

 private:
  void SizeFromModel(int cx, int cy);

  ObjectId gridId_ = 0;
  CPaneView* page_ = nullptr;
};
