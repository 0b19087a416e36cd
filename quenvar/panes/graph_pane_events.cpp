// The graph window's input: the chart's mouse and key notices go to the box views first (last
// drawn, first asked) and then to the overlay, on the chart types that take them; a double click
// edits a box or opens the graph's options; the wheel zooms; the context menu offers the graph
// commands; and marked rows travel between this graph and the tables of its page.
#include <functional>

#include "platform/ui/input.h"
#include "quenvar/model/document/application_document.h"
#include "quenvar/panes/graph_box_dialog.h"
#include "quenvar/panes/graph_pane_dlg.h"
#include "quenvar/panes/graph_pane_window.h"
#include "quenvar/panes/pane_host.h"
#include "quenvar/panes/pane_messages.h"

using platform::ChartNotify;
using platform::LResult;
using platform::Point;

namespace {

constexpr int kGraphMenu = 141;

// Mouse modes beyond the overlay's drag states.
constexpr int kDraggingBox = 4;

}  // namespace

LResult CGraphPane::OnChartInput(const ChartNotify& n) {
  if (n.code == platform::kChartDoubleClick) {
    OnChartDoubleClick(n);
    return 0;
  }
  const platform::Handle self = GetSafeHwnd();
  if (Interactive()) {
    switch (n.code) {
      case platform::kChartMouseDown:
        OnChartMouseDown(n);
        break;
      case platform::kChartMouseMove:
        OnChartMouseMove(n);
        break;
      case platform::kChartMouseUp:
        OnChartMouseUp(n);
        break;
      case platform::kChartKeyDown:
      case platform::kChartKeyUp:
        if (mouseMode == kDraggingBox) break;
        if (n.code == platform::kChartKeyDown)
          overlay_.OnKeyDown(n.shift);
        else
          overlay_.OnKeyUp(n.shift);
        SetCursorId(overlay_.CursorId());
        break;
      default:
        break;
    }
  }
  // A press on any chart type makes this the page's focused pane, so the context menu's Delete
  // deletes this graph.
  if (n.code == platform::kChartMouseDown && platform::IsWindow(self) &&
      (n.button == platform::kLeftButton || n.button == platform::kRightButton))
    FocusOnPage();
  return 0;
}

int CGraphPane::ViewTakingMouse(const std::function<int(GraphBoxView&)>& handle) {
  for (int i = views_.Size() - 1; i >= 0; --i) {
    if (i >= views_.Size()) continue;  // a box closed from its button shortened the list
    GraphBoxView* view = views_.At(i);
    if (handle(*view) != CHT_BOX) continue;
    SetCursorId(view->CursorId());
    return i;
  }
  return -1;
}

void CGraphPane::OnChartMouseDown(const ChartNotify& n) {
  const int taken = ViewTakingMouse([&](GraphBoxView& view) { return view.OnMouseDown(n.x, n.y, n.button); });
  if (taken >= 0) {
    mouseMode = kDraggingBox;
    draggedBox = taken;
    return;
  }
  overlay_.OnMouseDown(n.button, n.shift, n.x, n.y);
  mouseMode = overlay_.DragState();
  SetCursorId(overlay_.CursorId());
}

void CGraphPane::OnChartMouseMove(const ChartNotify& n) {
  if (chart_->Hold()) chart_->SetHold(false);
  if (mouseMode == kDraggingBox) {
    if (draggedBox >= 0 && draggedBox < views_.Size()) {
      GraphBoxView* view = views_.At(draggedBox);
      view->OnMouseMove(n.x, n.y);
      SetCursorId(view->CursorId());
    }
  } else if (mouseMode == CDS_DRAGGING || mouseMode == CDS_MARKING) {
    overlay_.OnMouseMove(n.shift, n.x, n.y);
    SetCursorId(overlay_.CursorId());
  } else {
    if (ViewTakingMouse([&](GraphBoxView& view) { return view.OnMouseMove(n.x, n.y); }) >= 0) return;
    overlay_.OnMouseMove(n.shift, n.x, n.y);
    SetCursorId(overlay_.CursorId());
  }
  if ((examine_ || tangent_) && examineIndex_ >= 0 && examineIndex_ < views_.Size() && HasCurves()) {
    const int point = chart_->Layer(1)->HitTest(n.x, n.y, 1);
    if (point > 0) views_.At(examineIndex_)->ExamineAt(point - 1);
  }
}

void CGraphPane::OnChartMouseUp(const ChartNotify& n) {
  const int mode = mouseMode;
  mouseMode = CDS_IDLE;
  if (mode == CDS_DRAGGING || mode == CDS_MARKING) {
    overlay_.OnMouseUp(n.shift, n.x, n.y);
    SetCursorId(overlay_.CursorId());
    return;
  }
  if (mode == kDraggingBox) {
    // Wherever the pointer went, the release ends the drag.
    if (draggedBox >= 0 && draggedBox < views_.Size()) {
      GraphBoxView* view = views_.At(draggedBox);
      view->OnMouseUp(n.x, n.y);
      SetCursorId(view->CursorId());
    }
    draggedBox = -1;
    return;
  }
  if (ViewTakingMouse([&](GraphBoxView& view) { return view.OnMouseUp(n.x, n.y); }) >= 0) return;
  overlay_.OnMouseUp(n.shift, n.x, n.y);
  SetCursorId(overlay_.CursorId());
}

void CGraphPane::OnChartDoubleClick(const ChartNotify& n) {
  if (Interactive()) {
    const Point p{n.x, n.y};
    for (int i = views_.Size() - 1; i >= 0; --i) {
      if (i >= views_.Size()) continue;  // closing a box above shortened the list
      GraphBoxView* view = views_.At(i);
      if (!view->BoxRect().Contains(p)) {
        view->ClearCursor();
        continue;
      }
      if (view->CloseRect().Contains(p)) {
        RemoveGraphBox(i, true);  // the boxes below still see the click
        continue;
      }
      if (!view->TakesMouse()) continue;
      view->BeginDrag(p);
      SetCursorId(IDC_GRAPH_BOX);
      CGraphBoxXDlg dlg(this);
      dlg.box.Assign(*view->Box());
      dlg.clientRect = GetClientRect();
      dlg.boxRect = view->BoxRect();
      dlg.anchor = view->AnchorPixel();
      if (dlg.DoModal() == platform::IDOK) AddGraphBox(i, dlg.box);
      // The dialog took the release that ends the double click: end the drag where it began.
      if (i < views_.Size() && views_.At(i)->Dragging()) views_.At(i)->OnMouseUp(p.x, p.y);
      return;
    }
  }
  // The overlay follows the mouse only on the chart types it serves: on the others its cursor
  // says nothing about where the click was.
  if (!Interactive() || overlay_.CursorId() == IDC_ARROW) OnGraphOptions();
}

void CGraphPane::OnGraphOptions() {
  TGraphPane* model = Model();
  if (!model) return;
  CGraphPaneXDlg dlg(this);
  dlg.pane.Assign(*model, true);
  dlg.DoModal();  // OK hands the copy to the model, which reloads this window
}

void CGraphPane::SetCursorId(int id) {
  cursor_ = id;
  if (chart_) chart_->SetCursorKind(CursorKindOf(id));
}

void CGraphPane::OnTableRangeSelected(int first, int last) {
  if (last < first || last < 0) {
    overlay_.SetMarkedXRange(kNoValue, kNoValue);
    return;
  }
  const platform::ChartLayer& layer = *chart_->Layer(1);
  if (layer.NumPoints(1) <= last) return;
  overlay_.SetMarkedXRange(layer.X(1, std::max(first, 0) + 1), layer.X(1, last + 1));
}

void CGraphPane::OnChartRangeSelected(int first, int last) {
  // While collecting, rows marked on a graph stay on the graph.
  if (g_pCurrentDoc && g_pCurrentDoc->CollectState != CollectState::Idle) return;
  if (IPaneHost* host = PaneHost()) host->PostToTablePanes(first, last);
}

LResult CGraphPane::OnInputMessage(unsigned message, platform::WParam wParam, platform::LParam lParam) {
  switch (message) {
    case platform::WM_SETCURSOR:
      SetCursorId(cursor_);
      return 1;
    case platform::WM_MOUSEWHEEL:
      overlay_.OnMouseWheel(static_cast<short>((wParam >> 16) & 0xFFFF),
                            Point{platform::GetXLParam(lParam), platform::GetYLParam(lParam)});
      return 1;
    case platform::WM_CONTEXTMENU:
      TrackPaneMenu(kGraphMenu, Point{platform::GetXLParam(lParam), platform::GetYLParam(lParam)});
      return 0;
    case WM_TABLE_RANGE_SELECTED:
      OnTableRangeSelected(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case WM_CHART_RANGE_SELECTED:
      OnChartRangeSelected(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    default:
      return 0;
  }
}
