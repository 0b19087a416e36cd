#pragma once
// A bare chart host for the overlay and box tests: a drawn window with a chart filling it, the
// chart's notices forwarded to the overlay and the box views as a graph window forwards them,
// the messages the overlay posts recorded. The chart is 800 x 510 with the plot area's margins
// set so that, after the layout notice, the data lies in (100, 50) - (700, 450): ten pixels a
// unit on axes 0..60 and 0..40.
#include <gtest/gtest.h>

#include <vector>

#include "platform/controls/chart_control.h"
#include "platform/ui/dc.h"
#include "platform/ui/paint_window.h"
#include "quenvar/model/object/object_registry.h"
#include "quenvar/panes/chart_overlay.h"
#include "quenvar/panes/graph_box_view.h"
#include "tests/support/test_support.h"

namespace panes_test {

// One recorded window message. The equality lets tests compare whole vectors of them.
struct Posted {
  unsigned message;
  platform::WParam w;
  platform::LParam l;
  bool operator==(const Posted& o) const { return message == o.message && w == o.w && l == o.l; }
};

class ChartHost : public platform::PaintWindow, public GraphBoxHost {
 public:
  ChartHost() : PaintWindow(nullptr) {
    Widget()->resize(800, 510);
    // The chart is a child of this window's widget and takes this host as its owner; WindowProc
    // handles the chart's WM_NOTIFY.
    chart = new platform::ChartControl(Widget(), this, 200);
    EXPECT_TRUE(chart->LoadTemplate(platform::ChartControl::TemplatePath("graph.oc2")));
    platform::ChartPlotArea& area = chart->PlotArea();
    // The plot area is pinned to the top left, with 100 px margins left and right and 50 px top
    // and bottom, which leaves data columns 100 to 700 of the 800 px width.
    area.SetLeft(0);
    area.SetTop(0);
    area.SetMarginLeft(100);
    area.SetMarginTop(50);
    area.SetMarginRight(100);
    area.SetMarginBottom(50);
    chart->Axis("x")->SetRange(0, 60);
    chart->Axis("y")->SetRange(0, 40);
    chart->setGeometry(0, 0, 800, 510);
    overlay.SetChart(chart);
    copy.GraphStyle = 1;
    // Lays out once, so the overlay knows the data rectangle before any test uses it.
    Layout();
  }
  // Clears the views in the destructor body, before any member or base is torn down.
  ~ChartHost() override { views.Clear(); }

  // What the graph window does on the layout notice.
  void Layout() {
    // Reads the plot geometry only after the plot area is fitted to the chart height, then lays
    // out the views on it, and last releases the chart's hold so it can repaint.
    overlay.AdjustPlotArea(chart->height());
    overlay.ReadPlotGeometry();
    for (int i = 0; i < views.Size(); ++i) views.At(i)->Layout();
    chart->SetHold(false);
  }
  void Show() {
    Widget()->show();
    chart->show();
    // Returns after the first after-paint notice, once the widgets have painted.
    testing_support::PumpUntil([&] { return afterPaints > 0; });
  }
  // Views for every box of the copy, attached, and the analysis layer rebuilt.
  void AttachBoxes() {
    // Makes one view per box and attaches each with its index, then rebuilds the analysis curves
    // from the copy and those views.
    views.Resize(static_cast<int>(copy.GraphBoxs.size()));
    for (int i = 0; i < views.Size(); ++i) views.At(i)->Attach(this, copy.GraphBoxs[static_cast<size_t>(i)].get(), i);
    RebuildAnalysisCurves(*chart, copy, views);
  }
  std::vector<Posted> TakePosted() {
    testing_support::PumpEvents();
    return std::exchange(posted, {});
  }

  // GraphBoxHost.
  platform::ChartControl* Chart() override { return chart; }
  const ChartOverlay& Overlay() const override { return overlay; }
  TGraphPane& PaneCopy() override { return copy; }
  // An index outside the views is ignored. Otherwise the box is erased from the registered pane
  // found by the copy's ID (when that pane has the index), from the copy and from the views, so
  // the three stay aligned, and the index is recorded. With relayout, the remaining views are laid
  // out and the curves rebuilt.
  void RemoveGraphBox(int index, bool relayout) override {
    if (index < 0 || index >= views.Size()) return;
    if (auto* model = dynamic_cast<TGraphPane*>(FindObject(copy.ID)))
      if (index < static_cast<int>(model->GraphBoxs.size())) model->GraphBoxs.erase(model->GraphBoxs.begin() + index);
    copy.GraphBoxs.erase(copy.GraphBoxs.begin() + index);
    views.Remove(index);
    removed.push_back(index);
    if (relayout) {
      for (int i = 0; i < views.Size(); ++i) views.At(i)->Layout();
      RebuildAnalysisCurves(*chart, copy, views);
    }
  }
  void ShowExaminedRow(int row) override { examinedRows.push_back(row); }

  platform::LResult WindowProc(unsigned m, platform::WParam w, platform::LParam l) override {
    switch (m) {
      case platform::WM_NOTIFY:
        // lParam carries a pointer to the chart's notice.
        OnChartEvent(*reinterpret_cast<platform::ChartNotify*>(l));
        return 0;
      case WM_CHART_AXES_CHANGED:
      case WM_CHART_RANGE_SELECTED:
        posted.push_back(Posted{m, w, l});
        // The message is recorded first, then Layout runs so the overlay's bands and scale follow
        // the new ranges.
        if (m == WM_CHART_AXES_CHANGED) Layout();
        return 0;
      case platform::WM_MOUSEWHEEL:
        // The wheel delta is the signed high word of wParam: 0xFF88 there reads as -120. lParam
        // holds the screen point, and returning 1 marks the message handled.
        overlay.OnMouseWheel(static_cast<short>((w >> 16) & 0xFFFF),
                             platform::Point{platform::GetXLParam(l), platform::GetYLParam(l)});
        return 1;
      default:
        return PaintWindow::WindowProc(m, w, l);
    }
  }

  platform::ChartControl* chart = nullptr;
  ChartOverlay overlay;
  TGraphPaneX copy;
  GraphBoxViews views;
  std::vector<Posted> posted;
  std::vector<int> removed;
  std::vector<int> examinedRows;
  int afterPaints = 0;
  int dragged = -1;  // the box a press took

 private:
  void OnChartEvent(const platform::ChartNotify& n) {
    // Busy marks the views as in use for the whole dispatch, including the early return after a
    // box press.
    GraphBoxViews::Busy busy(views);
    switch (n.code) {
      case platform::kChartLayout:
        Layout();
        break;
      case platform::kChartAfterPaint: {
        ++afterPaints;
        platform::DC dc(n.painter);
        overlay.PaintOverlay(dc);
        overlay.DrawReadout(dc);
        if (!overlay.labelText.empty()) DrawLabelBox(overlay.labelText, overlay.labelAnchor, dc);
        for (int i = 0; i < views.Size(); ++i) views.At(i)->Draw(dc);
        break;
      }
      case platform::kChartMouseDown:
        // Views are tried from last to first. The first to report CHT_BOX takes the drag, and the
        // overlay never sees that press.
        for (int i = views.Size() - 1; i >= 0; --i)
          if (views.At(i)->OnMouseDown(n.x, n.y, n.button) == CHT_BOX) {
            dragged = i;
            return;
          }
        overlay.OnMouseDown(n.button, n.shift, n.x, n.y);
        break;
      case platform::kChartMouseMove:
        // Any chart hold is released before the move is dispatched.
        chart->SetHold(false);
        if (dragged >= 0 && dragged < views.Size())
          views.At(dragged)->OnMouseMove(n.x, n.y);
        else
          overlay.OnMouseMove(n.shift, n.x, n.y);
        break;
      case platform::kChartMouseUp:
        // The release goes to the box that took the press, or else to the overlay, and in either
        // case it ends the box drag.
        if (dragged >= 0 && dragged < views.Size())
          views.At(dragged)->OnMouseUp(n.x, n.y);
        else
          overlay.OnMouseUp(n.shift, n.x, n.y);
        dragged = -1;
        break;
      case platform::kChartKeyDown:
        overlay.OnKeyDown(n.shift);
        break;
      case platform::kChartKeyUp:
        overlay.OnKeyUp(n.shift);
        break;
      default:
        break;
    }
  }
};

}  // namespace panes_test
