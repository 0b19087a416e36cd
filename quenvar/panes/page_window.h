#pragma once
// The window of one page of the experiment (a TPaneView): one pane window per pane of the page
// (NewPaneWindow: tables, meters, graphs) and one grid window per layout grid (CPlaceGrid), each
// pane window placed in its grid cell. It rebuilds itself when its page publishes BC_PANES or
// BC_LAYOUT: pane windows of a kind are kept by position (the i-th table window shows the i-th
// table), grid windows are made anew. It answers the focused pane and the active pane of each
// kind, to which the main view routes the pane commands, and relays a row range between the
// tables and the graphs of the page. The main view makes one per page, hidden, and calls
// BuildPanes. GUI thread only.
#include <memory>
#include <vector>

#include "platform/ui/paint_window.h"
#include "quenvar/model/object/object_ids.h"
#include "quenvar/panes/pane_messages.h"

class CPaneBase;
class CPlaceGrid;
class TBroadcast;
class TPaneView;

class CPaneView : public platform::PaintWindow {
 public:
  explicit CPaneView(platform::UiWindow* parent);
  ~CPaneView() override;

  // (Re)builds the window for `page`, which it listens to from now on; `full` goes to the pane
  // windows' SetPane. While the page's layout is locked only the page is noted.
  void BuildPanes(TPaneView* page, bool full);
  TPaneView* Page() const;  // null before the first build and once the page is gone

  // The window showing a pane of this page; null for another object.
  CPaneBase* WindowOfPane(const TBroadcast* pane) const;
  // The window of the page's focused pane; null when none.
  CPaneBase* GetFocusedPane() const;
  // The focused pane's window when it is of that kind, else the first window of the kind.
  CPaneBase* GetActiveTablePane() const;
  CPaneBase* GetActiveGraphPane() const;
  CPaneBase* GetActiveDialPane() const;
  // The windows of one kind (OT_TABLEPANE, OT_DIALPANE, OT_GRAPHPANE), in the page's order.
  std::vector<CPaneBase*> PaneWindows(int kind) const;
  // The grid windows in the order of the page's grids.
  std::vector<CPlaceGrid*> GridWindows() const;

  // Posts WM_TABLE_RANGE_SELECTED to every graph whose X column is `columnId` (to every graph with
  // an X column when it is 0).
  void PostToGraphPanes(ObjectId columnId, int first, int last);
  // Posts WM_GRAPH_RANGE_SELECTED to every table pane window (which hands it to its sheet).
  void PostToTablePanes(int first, int last);

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  void OnPaint(platform::DC& dc) override;

 private:
  std::vector<std::unique_ptr<CPaneBase>>& Windows(int kind);
  const std::vector<std::unique_ptr<CPaneBase>>& Windows(int kind) const;
  CPaneBase* ActivePane(int kind) const;
  // The top grid, or the lone pane window of a page without grids.
  platform::UiWindow* FirstChild() const;
  void LayoutFirstChild();
  void DestroyPanesAndGrids();

  ObjectId pageId_ = 0;
  std::vector<std::unique_ptr<CPaneBase>> tables_;
  std::vector<std::unique_ptr<CPaneBase>> graphs_;
  std::vector<std::unique_ptr<CPaneBase>> dials_;
  std::vector<std::unique_ptr<CPlaceGrid>> grids_;
};
