/*
 * Keeps one vector of owned pane windows per kind and one of grid windows, all rebuilt by
 * BuildPanes from the page looked up by `pageId_`. BuildPanes registers for the page's broadcasts.
 * WindowProc calls BuildPanes again when its own page announces pane or layout changes. Pane
 * windows are reused by index, while grid windows are made anew each time, with a null entry for a
 * grid left out so that `grids_` stays aligned with the page's grid list. The focus and
 * active-pane queries read the page's focus fields or FindPane and index into the same vectors.
 * LayoutFirstChild and OnPaint share the 3 and 5 pixel margins.
 */
#include "quenvar/panes/page_window.h"

#include <algorithm>

#include "platform/ui/input.h"
#include "quenvar/model/document/document.h"
#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/page/dial_pane.h"
#include "quenvar/model/page/graph_pane.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/model/page/place_grid.h"
#include "quenvar/model/page/table_pane.h"
#include "quenvar/panes/pane_base.h"
#include "quenvar/panes/place_grid_window.h"

using namespace platform;

namespace {

// Only the top grid uses this id; a nested grid's id comes from the row and column of the cell it
// sits in.
constexpr int kFirstPaneId = 0xE900;  // the top grid's id in the page window
constexpr int kKinds[] = {OT_TABLEPANE, OT_DIALPANE, OT_GRAPHPANE};

// Gives the page's pane lists of one kind as TPane pointers in page order; any kind other than
// table or dial gives the graphs.
std::vector<TPane*> Models(const TPaneView& page, int kind) {
  switch (kind) {
    case OT_TABLEPANE:
      return {page.TablePanes.begin(), page.TablePanes.end()};
    case OT_DIALPANE:
      return {page.DialPanes.begin(), page.DialPanes.end()};
    default:
      return {page.GraphPanes.begin(), page.GraphPanes.end()};
  }
}

// The document object, which holds the view colours; null when the registry has no TDocument under
// kDocumentId.
const TDocument* Colours() {
  return dynamic_cast<const TDocument*>(FindObject(kDocumentId));
}

}  // namespace

CPaneView::CPaneView(UiWindow* parent) : PaintWindow(parent) {}

CPaneView::~CPaneView() {
  // Unregisters from the page's broadcasts before the windows are destroyed.
  if (TBroadcast* page = Page()) TBroadcast::RemoveWindow(GetSafeHwnd(), page);
  DestroyPanesAndGrids();
}

TPaneView* CPaneView::Page() const {
  // Looked up by id on each call, never cached, so a deleted page is noticed; with no id, no
  // lookup is made.
  return pageId_ ? dynamic_cast<TPaneView*>(FindObject(pageId_)) : nullptr;
}

std::vector<std::unique_ptr<CPaneBase>>& CPaneView::Windows(int kind) {
  // Any kind other than table or dial maps to the graphs, so callers that take an outside kind
  // check it first.
  return kind == OT_TABLEPANE ? tables_ : kind == OT_DIALPANE ? dials_ : graphs_;
}

const std::vector<std::unique_ptr<CPaneBase>>& CPaneView::Windows(int kind) const {
  return kind == OT_TABLEPANE ? tables_ : kind == OT_DIALPANE ? dials_ : graphs_;
}

void CPaneView::BuildPanes(TPaneView* page, bool full) {
  if (!page) return;
  pageId_ = page->ID;
  // Registration comes before the lock check, so a locked page still delivers the broadcasts that
  // rebuild the window later.
  TBroadcast::AddWindow(GetSafeHwnd(), page);
  if (page->LayoutLocked) return;

  // The windows a kind keeps come back to the page window, out of the grids that go now.
  for (int kind : kKinds) {
    auto& windows = Windows(kind);
    const std::size_t count = static_cast<std::size_t>(page->PaneCount(kind));
    for (std::size_t i = 0; i < std::min(count, windows.size()); ++i) {
      if (!windows[i]) continue;
      windows[i]->ShowWindow(SW_HIDE);
      // Kept windows are hidden and re-parented to the page window so they are no longer children
      // of the grid windows deleted below.
      windows[i]->SetParent(this);
    }
    // Shrinking deletes the windows past the page's new count; growing adds null slots that are
    // filled below.
    windows.resize(count);
  }
  while (!grids_.empty()) grids_.pop_back();  // the last first: nested grids lie in earlier ones

  for (int kind : kKinds) {
    auto& windows = Windows(kind);
    const std::vector<TPane*> models = Models(*page, kind);
    for (std::size_t i = 0; i < models.size(); ++i) {
      if (!windows[i]) {
        windows[i].reset(NewPaneWindow(kind, this));
        // A window whose CreatePane fails is dropped, leaving a null slot; every later loop skips
        // null windows.
        if (windows[i] && !windows[i]->CreatePane()) windows[i].reset();
      }
      // Reused windows are loaded again with the page's current model at their index.
      if (windows[i]) windows[i]->SetPane(models[i], full);
    }
  }

  // One grid window per grid; a grid whose parent is not listed before it is left out.
  for (std::size_t g = 0; g < page->PlaceGrids.size(); ++g) {
    const TPlaceGrid* grid = page->PlaceGrids[g];
    UiWindow* parent = nullptr;
    int id = kFirstPaneId;
    if (grid->BelongGrid == page->ID) {
      parent = this;
    } else {
      for (std::size_t p = 0; p < g; ++p)
        if (page->PlaceGrids[p]->ID == grid->BelongGrid) parent = grids_[p].get();
      // A nested grid's id comes from its cell's row (BelongCellY) and column (BelongCellX).
      id = SplitterWindow::IdFromRowCol(grid->BelongCellY, grid->BelongCellX);
    }
    if (!parent || grid->Rows() < 1 || grid->Columns() < 1) {
      // The null slot keeps index g matching the page's grid g for AttachPanes and GridWindows.
      grids_.push_back(nullptr);
      continue;
    }
    grids_.push_back(std::make_unique<CPlaceGrid>(parent, grid->Rows(), grid->Columns(), id));
  }
  for (std::size_t g = 0; g < grids_.size(); ++g)
    if (grids_[g]) grids_[g]->AttachPanes(page->PlaceGrids[g], this);
  for (const auto& grid : grids_)
    if (grid) grid->ApplyCellSizes();
  // Grids are made visible: a window made inside a page on show would otherwise stay hidden.
  for (const auto& grid : grids_)
    if (grid) grid->ShowWindow(SW_SHOW);

  for (int kind : kKinds)
    for (const auto& window : Windows(kind))
      if (window) window->ShowWindow(SW_SHOW);
  LayoutFirstChild();
  Invalidate();
}

UiWindow* CPaneView::FirstChild() const {
  // With grids, this is the first grid's window, which is null when that grid was left out.
  if (!grids_.empty()) return grids_.front().get();
  for (int kind : kKinds)
    for (const auto& window : Windows(kind))
      if (window) return window.get();
  return nullptr;
}

void CPaneView::LayoutFirstChild() {
  UiWindow* first = FirstChild();
  if (!first) return;
  const bool grids = !grids_.empty();
  // A 3-pixel inset with grids and 5 without leaves room for the frame and, without grids, the
  // pane border drawn in OnPaint.
  const int margin = grids ? 3 : 5;
  first->MoveWindow(GetClientRect().Inflated(-margin, -margin));
  // Each grid lays itself out for its size now, parents before the grids nested in them, also
  // while the page is hidden.
  for (const auto& grid : grids_) {
    if (!grid) continue;
    const Rect r = grid->GetClientRect();
    // WM_SIZE is sent directly, in `grids_` order. A parent grid always comes before its nested
    // grids because parents are found only among earlier grids.
    SendMessage(grid->GetSafeHwnd(), WM_SIZE, 0, MakeLParam(r.Width(), r.Height()));
  }
}

CPaneBase* CPaneView::WindowOfPane(const TBroadcast* pane) const {
  const TPaneView* page = Page();
  int kind = 0, index = 0;
  // FindPane gives the pane's kind and index on the page; the kind is checked because Windows
  // treats any other kind as graphs.
  if (!page || !pane || !page->FindPane(pane->ID, kind, index)) return nullptr;
  if (kind != OT_TABLEPANE && kind != OT_DIALPANE && kind != OT_GRAPHPANE) return nullptr;
  const auto& windows = Windows(kind);
  return index >= 0 && index < static_cast<int>(windows.size()) ? windows[static_cast<std::size_t>(index)].get()
                                                                : nullptr;
}

CPaneBase* CPaneView::GetFocusedPane() const {
  const TPaneView* page = Page();
  if (!page) return nullptr;
  const int kind = page->FocusType;
  if (kind != OT_TABLEPANE && kind != OT_DIALPANE && kind != OT_GRAPHPANE) return nullptr;
  const auto& windows = Windows(kind);
  return page->FocusIndex >= 0 && page->FocusIndex < static_cast<int>(windows.size())
             ? windows[static_cast<std::size_t>(page->FocusIndex)].get()
             : nullptr;
}

CPaneBase* CPaneView::ActivePane(int kind) const {
  CPaneBase* focused = GetFocusedPane();
  // The focused window counts only when its model's Type is the requested kind; otherwise the
  // first non-null window of that kind is used.
  if (focused && focused->GetPane() && focused->GetPane()->Type == kind) return focused;
  for (const auto& window : Windows(kind))
    if (window) return window.get();
  return nullptr;
}

CPaneBase* CPaneView::GetActiveTablePane() const {
  return ActivePane(OT_TABLEPANE);
}

CPaneBase* CPaneView::GetActiveGraphPane() const {
  return ActivePane(OT_GRAPHPANE);
}

CPaneBase* CPaneView::GetActiveDialPane() const {
  return ActivePane(OT_DIALPANE);
}

std::vector<CPaneBase*> CPaneView::PaneWindows(int kind) const {
  std::vector<CPaneBase*> windows;
  // An unknown kind gives an empty list; the list can hold nulls for panes whose window could not
  // be created.
  if (kind != OT_TABLEPANE && kind != OT_DIALPANE && kind != OT_GRAPHPANE) return windows;
  for (const auto& window : Windows(kind)) windows.push_back(window.get());
  return windows;
}

std::vector<CPlaceGrid*> CPaneView::GridWindows() const {
  std::vector<CPlaceGrid*> grids;
  // Includes the nulls of left-out grids, so index g is the page's grid g.
  for (const auto& grid : grids_) grids.push_back(grid.get());
  return grids;
}

void CPaneView::PostToGraphPanes(ObjectId columnId, int first, int last) {
  for (const auto& window : graphs_) {
    const auto* graph = window ? dynamic_cast<const TGraphPane*>(window->GetPane()) : nullptr;
    // A graph without an X column is skipped even when `columnId` is 0. The first row goes in
    // wParam and the last in lParam.
    if (!graph || graph->PlotXColumnID == 0) continue;
    if (columnId == 0 || graph->PlotXColumnID == columnId)
      PostMessage(window->GetSafeHwnd(), WM_TABLE_RANGE_SELECTED, static_cast<WParam>(first), last);
  }
}

void CPaneView::PostToTablePanes(int first, int last) {
  for (const auto& window : tables_)
    if (window) PostMessage(window->GetSafeHwnd(), WM_GRAPH_RANGE_SELECTED, static_cast<WParam>(first), last);
}

void CPaneView::DestroyPanesAndGrids() {
  // Pane windows are freed before the grids that may contain them.
  for (int kind : kKinds) Windows(kind).clear();
  while (!grids_.empty()) grids_.pop_back();
}

LResult CPaneView::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_SIZE:
      LayoutFirstChild();
      Invalidate();
      return 0;
    case WM_BROADCAST: {
      const auto* msg = reinterpret_cast<const TBroadcastMsg*>(wParam);
      // Only broadcasts from this window's own page that carry BC_PANES or BC_LAYOUT trigger a
      // rebuild, and the rebuild is done with `full` false. The sender is cast to TPaneView only
      // after its Type is checked.
      if (msg->sender && msg->sender->Type == OT_PANEVIEW && msg->sender->ID == pageId_ &&
          (msg->code & (BC_PANES | BC_LAYOUT)))
        BuildPanes(static_cast<TPaneView*>(msg->sender), false);
      return 0;
    }
    case WM_DESTROY:
      // The windows are freed here, and WM_DESTROY is still passed on to the base.
      DestroyPanesAndGrids();
      break;
    default:
      break;
  }
  return PaintWindow::WindowProc(message, wParam, lParam);
}

void CPaneView::OnPaint(DC& dc) {
  const TDocument* colours = Colours();
  const Rect client = GetClientRect();
  if (!colours) {
    // With no document, the system window colour fills everything.
    dc.FillSolidRect(client, GetSysColor(COLOR_WINDOW));
    return;
  }
  if (!FirstChild()) {
    // A page with nothing to show is filled entirely with the view background.
    dc.FillSolidRect(client, colours->ClrViewBackground);
    return;
  }
  // The background frame outside the first child, and on a page without grids a pane border.
  const auto frame = [&dc](const Rect& outer, const Rect& inner, ColorRef colour) {
    // Saving and restoring the DC undoes the clip, so only the ring between `outer` and `inner` is
    // filled.
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(outer);
    dc.ExcludeClipRect(inner);
    dc.FillSolidRect(outer, colour);
    dc.RestoreDC(saved);
  };
  frame(client, client.Inflated(-3, -3), colours->ClrViewBackground);
  // A 2-pixel border ring between the 3 and 5 pixel insets, matching the 5-pixel margin of a lone
  // pane.
  if (grids_.empty()) frame(client.Inflated(-3, -3), client.Inflated(-5, -5), colours->ClrPaneNormalBoder);
}
