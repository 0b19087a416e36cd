/*
 * Places, draws and moves the boxes of a graph pane, and keeps their analysis curves on chart
 * layer 2. A GraphBoxView is attached to a TGraphBox and its host. Layout turns the box's stored
 * offsets into pixels on layer 1. Draw paints the frame, text, anchor line, range marks, pin and
 * close button. The mouse methods drag the box and write its new offsets back to the registered
 * model. Curve-fit boxes own two layer-2 curves and examine boxes with tangents own one per Y
 * column, numbered in box order by FirstAnalysisCurve. GraphBoxViews owns the views, and while a
 * Busy guard lives it keeps removed views alive, so a view can remove itself from inside its own
 * handler.
 */
#include "quenvar/panes/graph_box_view.h"

#include <algorithm>
#include <cmath>

#include "platform/core/string_table.h"
#include "platform/ui/display.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/fit/fitted_curve.h"
#include "quenvar/model/formula/formula_column.h"
#include "quenvar/model/object/document_services.h"
#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/model/ui/shared_font.h"
#include "quenvar/panes/chart_overlay.h"
#include "quenvar/string_ids.h"

using platform::DC;
using platform::Point;
using platform::Rect;

namespace {

bool Known(double v) {
  return v != kNoValue;
}

// -1 marks an unknown pixel, and any negative coordinate counts as unknown.
bool KnownPixel(Point p) {
  return p.x >= 0 && p.y >= 0;
}

// Id 0 means no column.
TVarColumn* Column(ObjectId id) {
  return id == 0 ? nullptr : dynamic_cast<TVarColumn*>(FindObject(id));
}

Point Centre(const Rect& r) {
  return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Pixel of a data point on layer 1, or -1, -1.
Point PixelOf(platform::ChartControl* chart, double x, double y) {
  Point p{-1, -1};
  // A failed conversion also gives -1, -1.
  if (Known(x) && Known(y) && !chart->Layer(1)->DataToPixel(x, y, &p.x, &p.y)) p = Point{-1, -1};
  return p;
}

// One tangent curve per Y column, but only for an examine box with tangents and an X column.
int TangentCurves(const TGraphPane& pane, const TGraphBox& box) {
  return (box.Type == GB_EXAMINE && box.ShowTangent && pane.PlotXColumnID != 0)
             ? static_cast<int>(pane.PlotYColumnIDs.size())
             : 0;
}

}  // namespace

int CountAnalysisCurves(const TGraphPane& pane) {
  // Curves are numbered from 1, so the first free number minus one is the count.
  return FirstAnalysisCurve(pane, static_cast<int>(pane.GraphBoxs.size())) - 1;
}

int FirstAnalysisCurve(const TGraphPane& pane, int index) {
  // Example: boxes fit, examine with tangents over 3 Y columns, then fit. Box 0 starts at 1, box 1
  // at 3, box 2 at 6, and the count is 7.
  int first = 1;
  // An index past the end counts every box.
  const int n = std::min(index, static_cast<int>(pane.GraphBoxs.size()));
  for (int k = 0; k < n; ++k) {
    const TGraphBox& box = *pane.GraphBoxs[static_cast<size_t>(k)];
    first += box.Type == GB_CURVE_FIT ? 2 : TangentCurves(pane, box);
  }
  return first;
}

GraphBoxView::GraphBoxView() = default;

GraphBoxView::~GraphBoxView() = default;

void GraphBoxView::Attach(GraphBoxHost* host, TGraphBox* box, int index) {
  host_ = host;
  box_ = box;
  index_ = index;
  if (box_ && box_->Type == GB_CURVE_FIT) {
    // The fitter is kept when the view is attached again.
    if (!fit_) fit_ = std::make_unique<FittedCurve>();
    // The box hangs at the middle of the fitted curve; where the curve has no value there it
    // keeps its point.
    box_->PosX = (box_->CurveMinX + box_->CurveMaxX) / 2;
    fit_->SetExpression(box_->CurveEquation);
    const double y = fit_->ValueAt(box_->PosX);
    if (Known(y)) box_->PosY = y;
  }
  Layout();
}

void GraphBoxView::Layout() {
  if (!host_ || !box_) return;
  platform::ChartControl* chart = host_->Chart();
  // An unsized chart leaves the previous pixels as they were.
  if (!chart || chart->width() <= 0 || chart->height() <= 0) return;
  const Rect client{0, 0, chart->width(), chart->height()};
  anchor_ = PixelOf(chart, box_->PosX, box_->PosY);
  curveStart_ = PixelOf(chart, box_->CurveMinX, box_->CurveY1);
  curveEnd_ = PixelOf(chart, box_->CurveMaxX, box_->CurveY2);
  // Rect holds the offsets in left and top, and the size in right and bottom.
  const int dx = box_->Rect.left, dy = box_->Rect.top, w = box_->Rect.right, h = box_->Rect.bottom;
  int left, top;
  if (box_->AnchorDot) {
    // Hanging at the anchor; an anchor off the chart pins the box to the edge it lies beyond.
    left = anchor_.x >= 0 ? anchor_.x + dx : (box_->PosX < chart->Axis("x")->Min() ? 0 : client.right - w);
    top = anchor_.y >= 0 ? anchor_.y + dy : (box_->PosY < chart->Axis("y")->Min() ? client.bottom - h : client.top);
  } else {
    // Negative offsets count from the right or bottom: dx -150 in a 600-wide chart puts left at
    // 450.
    left = dx >= 0 ? dx : client.right + dx;
    top = dy >= 0 ? dy : client.bottom + dy;
  }
  rect_ = Rect{left, top, left + w, top + h};
  // The close button is a 24 px square, 3 px in from the top-left corner.
  close_ = Rect{left + 3, top + 3, left + 27, top + 27};
  if (box_->AnchorDot) {
    pin_ = Point{-1, -1};
  } else {
    const Rect inner = rect_.Inflated(-6, -6);
    // The pin marks the corner the box is counted from. A box counted from the right and bottom
    // gets it 6 px inside its bottom-right corner.
    pin_ = Point{dx < 0 ? inner.right : inner.left, dy < 0 ? inner.bottom : inner.top};
  }
}

std::wstring GraphBoxView::DisplayText() const {
  if (!box_) return {};
  // A callout with a point leads with its coordinates, written to 4 decimals.
  if (box_->Type == GB_CALLOUT && box_->DrawDot)
    return platform::LoadString(kStringCoordinate) + L"(" + FormatDoubleStr(box_->PosX, 4) + L", " +
           FormatDoubleStr(box_->PosY, 4) + L")\n" + box_->Text;
  return box_->Text;
}

void GraphBoxView::Draw(DC& dc) {
  if (!box_) return;
  const platform::ColorRef colour = box_->TextColor;
  const Point centre = Centre(rect_);
  // The anchor dot and line need a known anchor pixel. A callout without a point draws neither.
  if (KnownPixel(anchor_)) {
    if (box_->DrawDot) {
      dc.SelectPen(platform::Pen{platform::PS_SOLID, 1, colour});
      dc.SelectBrush(platform::Brush::Solid(colour));
      dc.Ellipse(Rect{anchor_.x - 5, anchor_.y - 5, anchor_.x + 5, anchor_.y + 5});
    }
    if (box_->Type != GB_CALLOUT || box_->DrawDot) {
      dc.SelectPen(platform::Pen{platform::PS_SOLID, 1, colour});
      dc.MoveTo(anchor_.x, anchor_.y);
      dc.LineTo(centre.x, centre.y);
    }
  }
  // Statistics and integral boxes link to the range's end mark, or to its start when the end is
  // off the chart.
  const bool ranged = box_->Type == GB_STATISTICS || box_->Type == GB_INTEGRAL;
  if (ranged) {
    const Point from = KnownPixel(curveEnd_) ? curveEnd_ : curveStart_;
    if (KnownPixel(from)) {
      dc.SelectPen(platform::Pen{platform::PS_SOLID, 2, colour});
      dc.MoveTo(from.x, from.y);
      dc.LineTo(centre.x, centre.y);
    }
  }
  // Inward-opening brackets 24 px tall mark the ends of the range.
  if (ranged || box_->Type == GB_CURVE_FIT) {
    dc.SelectPen(platform::Pen{platform::PS_SOLID, 2, colour});
    if (KnownPixel(curveStart_)) {
      const Point p = curveStart_;
      dc.Polyline({{p.x + 7, p.y - 12}, {p.x, p.y - 12}, {p.x, p.y + 12}, {p.x + 7, p.y + 12}});
    }
    if (KnownPixel(curveEnd_)) {
      const Point p = curveEnd_;
      dc.Polyline({{p.x - 7, p.y - 12}, {p.x, p.y - 12}, {p.x, p.y + 12}, {p.x - 7, p.y + 12}});
    }
  }
  // The frame is filled white so the chart does not show through the text.
  dc.SelectBrush(platform::Brush::Solid(platform::RGB(255, 255, 255)));
  dc.SelectPen(platform::Pen{platform::PS_SOLID, 2, colour});
  dc.Rectangle(rect_);
  dc.SelectFont(SharedFont(2));
  dc.SetTextColor(colour);
  dc.SetBkMode(platform::TRANSPARENT);
  Rect text{rect_.left + 30, rect_.top + 10, rect_.right - 10, rect_.bottom - 10};
  dc.DrawText(DisplayText(), &text, platform::DT_LEFT | platform::DT_TOP | platform::DT_NOPREFIX);

  dc.SelectPen(platform::Pen{platform::PS_SOLID, 1, 0});
  // Only a frame-held box shows its pin.
  if (!box_->AnchorDot) {
    dc.SelectBrush(platform::Brush::Null());
    dc.Ellipse(Rect{pin_.x - 2, pin_.y - 2, pin_.x + 2, pin_.y + 2});
  }
  dc.SelectBrush(platform::Brush::Solid(platform::RGB(255, 255, 255)));
  dc.Rectangle(close_);
  dc.MoveTo(close_.left + 5, close_.top + 5);
  dc.LineTo(close_.right - 5, close_.bottom - 5);
  dc.MoveTo(close_.right - 5, close_.top + 5);
  dc.LineTo(close_.left + 5, close_.bottom - 5);

  // While dragging, a focus outline shows where the box will land, once the mouse has moved.
  if (dragging_ && last_.x >= 0) dc.DrawFocusRect(DragRect());
}

// ---- mouse ------------------------------------------------------------------------------------

bool GraphBoxView::TakesMouse() const {
  // A box hanging at an anchor off the chart takes no mouse input.
  return box_ && (!box_->AnchorDot || KnownPixel(anchor_));
}

Rect GraphBoxView::DragRect() const {
  // The frame shifted by the mouse's move since the press.
  const int dx = last_.x - press_.x, dy = last_.y - press_.y;
  return Rect{rect_.left + dx, rect_.top + dy, rect_.right + dx, rect_.bottom + dy};
}

void GraphBoxView::InvalidateDrag() {
  // Before the first move last_ is -1, so there is no outline to erase.
  if (!host_ || !host_->Chart() || last_.x < 0) return;
  host_->Chart()->InvalidateRect(DragRect().Inflated(2, 2));
}

void GraphBoxView::BeginDrag(Point p) {
  dragging_ = true;
  press_ = p;
  last_ = Point{-1, -1};
  cursor_ = IDC_GRAPH_BOX;
}

int GraphBoxView::OnMouseDown(int x, int y, int button) {
  // Only button 1, and only inside the frame.
  if (!TakesMouse() || button != 1 || !rect_.Contains(Point{x, y})) return CHT_NONE;
  if (close_.Contains(Point{x, y})) {
    // The host takes this view out; nothing of it may be touched after this call.
    host_->RemoveGraphBox(index_, true);
    return CHT_NONE;
  }
  BeginDrag(Point{x, y});
  return CHT_BOX;
}

int GraphBoxView::OnMouseMove(int x, int y) {
  if (dragging_) {
    // The old and the new outline are both invalidated, so the focus rectangle moves without
    // trails.
    InvalidateDrag();
    last_ = Point{x, y};
    InvalidateDrag();
    return CHT_BOX;
  }
  if (TakesMouse() && rect_.Contains(Point{x, y})) {
    cursor_ = IDC_GRAPH_BOX;
    return CHT_BOX;
  }
  cursor_ = 0;
  return CHT_NONE;
}

int GraphBoxView::OnMouseUp(int x, int y) {
  if (!dragging_) return (TakesMouse() && rect_.Contains(Point{x, y})) ? CHT_BOX : CHT_NONE;
  InvalidateDrag();
  dragging_ = false;
  last_ = Point{-1, -1};
  const int dx = x - press_.x, dy = y - press_.y;
  // A click without movement keeps the box where it is.
  if (dx == 0 && dy == 0) return CHT_BOX;
  RectI& r = box_->Rect;
  // Offsets from the anchor just move by the drag.
  if (box_->AnchorDot) {
    r.left += dx;
    r.top += dy;
  } else {
    // A box counted from the right (or bottom) stays counted from there, however far it went.
    const auto keepSide = [](int old, int moved, int size) {
      // Example: left -100 with width 120 dragged +150 becomes -120, which is flush right. Left 20
      // dragged -50 becomes 0.
      if (old < 0 && moved >= 0) return -size;
      if (old >= 0 && moved < 0) return 0;
      return moved;
    };
    r.left = keepSide(r.left, r.left + dx, r.right);
    r.top = keepSide(r.top, r.top + dy, r.bottom);
  }
  // The new offsets also go into the registered model's box at this index, when that model and
  // index exist.
  TGraphPane& copy = host_->PaneCopy();
  if (auto* model = dynamic_cast<TGraphPane*>(FindObject(copy.ID)))
    if (index_ >= 0 && index_ < static_cast<int>(model->GraphBoxs.size()))
      model->GraphBoxs[static_cast<size_t>(index_)]->Rect = r;
  MarkDocumentModified();
  Layout();
  if (host_->Chart()) host_->Chart()->Invalidate();
  return CHT_BOX;
}

// ---- analysis curves --------------------------------------------------------------------------

void GraphBoxView::RefreshCurves() {
  if (!host_ || !box_ || !host_->Chart()) return;
  // Analysis curves live on layer 2, and the data on layer 1.
  platform::ChartLayer& layer = *host_->Chart()->Layer(2);
  TGraphPane& pane = host_->PaneCopy();
  const int first = FirstAnalysisCurve(pane, index_);
  const auto style = [&](int curve, int line, int width) {
    while (layer.CurveCount() < curve) layer.AddCurve(layer.CurveCount() + 1);
    platform::ChartCurve* look = layer.Curve(curve);
    look->SetLineStyle(line);
    look->SetLineWidth(width);
    look->SetMarkerStyle(1);
    look->SetLineColour(box_->TextColor);
    layer.SetCurveFlag(curve, 1);
  };
  if (box_->Type == GB_CURVE_FIT && fit_) {
    // The first curve is thin and carries the extrapolation. The second is thick and carries the
    // fitted range.
    style(first, 4, 1);
    style(first + 1, 2, 5);
    // A point every four pixels of the screen across the pane's x range: the fitted range
    // thick, the extrapolation thin.
    const int n = std::max(2, platform::ScreenWidth() / 4);
    const FittedCurveSamples samples =
        SampleFittedCurve(*fit_, pane.PlotXMin, pane.PlotXMax, n, box_->CurveMinX, box_->CurveMaxX);
    // n is at least 2. A 1920-pixel-wide screen gives 480 points on each curve.
    layer.SetNumPoints(first, n);
    layer.SetNumPoints(first + 1, n);
    for (int i = 0; i < n; ++i) {
      const auto k = static_cast<size_t>(i);
      // Chart points are numbered from 1.
      layer.SetX(first, i + 1, samples.x[k]);
      layer.SetX(first + 1, i + 1, samples.x[k]);
      layer.SetY(first, i + 1, samples.outside[k]);
      layer.SetY(first + 1, i + 1, samples.inside[k]);
    }
    return;
  }
  if (box_->Type != GB_EXAMINE) return;
  // Tangents need the pane to be registered. The layer is resized only when its count differs from
  // the total.
  if (box_->ShowTangent && FindObject(pane.ID)) {
    const int total = CountAnalysisCurves(pane);
    if (layer.NumCurves() != total) layer.SetNumCurves(total);
    const int tangents = TangentCurves(pane, *box_);
    for (int j = 0; j < tangents; ++j) {
      style(first + j, 2, 5);
      // Each tangent is a segment of two points.
      layer.SetNumPoints(first + j, 2);
    }
  }
  // A row examined earlier is drawn again on the restyled curves.
  if (examinedRow_ >= 0) ExamineAt(examinedRow_);
}

void GraphBoxView::ExamineAt(int row) {
  if (!host_ || !box_ || !host_->Chart()) return;
  TGraphPane& pane = host_->PaneCopy();
  const TVarColumn* xColumn = Column(pane.PlotXColumnID);
  // Rows outside the X column, or an unregistered pane, change nothing.
  if (!FindObject(pane.ID) || !xColumn || row < 0 || row >= xColumn->GetCellCount()) return;
  platform::ChartControl* chart = host_->Chart();
  host_->ShowExaminedRow(row);
  const double xr = xColumn->GetValue(row);
  // Moves the chart's x marker to the row's X value.
  if (Known(xr)) chart->PlotArea().Marker("x")->SetPosition(xr);

  // Slopes in data units become slopes on the screen through k; u is data per pixel along x.
  const ChartOverlay& overlay = host_->Overlay();
  const Rect& data = overlay.DataRect();
  double k = 0, u = 0;
  if (box_->ShowTangent && !data.IsEmpty()) {
    const platform::ChartLayer& layer1 = *chart->Layer(1);
    double xl = 0, yb = 0, xr2 = 0, yt = 0;
    if (layer1.PixelToData(data.left, data.bottom, &xl, &yb) && layer1.PixelToData(data.right, data.top, &xr2, &yt) &&
        yt != yb)
      k = static_cast<double>(data.bottom - data.top) * (xr2 - xl) / (data.right - data.left) / (yt - yb);
    u = (overlay.XMax() - overlay.XMin()) / (data.right - data.left);
  }

  const auto units = [](const TVarColumn* c) { return c->ColumnUnits; };
  std::wstring text = xColumn->VarObjectName + L": " + xColumn->GetCellText(row);
  if (!units(xColumn).empty()) text += L" (" + units(xColumn) + L")";
  platform::ChartLayer& layer2 = *chart->Layer(2);
  layer2.SetUpdating(true);
  const int first = FirstAnalysisCurve(pane, index_);
  for (size_t j = 0; j < pane.PlotYColumnIDs.size(); ++j) {
    const TVarColumn* y = Column(pane.PlotYColumnIDs[j]);
    if (!y) continue;
    text += L"\n" + y->VarObjectName + L": " + y->GetCellText(row);
    if (!units(y).empty()) text += L" (" + units(y) + L") ";
    if (!box_->ShowTangent) continue;
    // An unknown slope reads as unknown, not as 0, and draws no segment.
    const double s = ColumnSlopeAt(xColumn, y, row);
    text += platform::LoadString(kStringSlope) + (Known(s) ? ShortestNumberTextW(s) : std::wstring(L"----"));
    if (!units(xColumn).empty() && !units(y).empty()) text += L" (" + units(y) + L"/" + units(xColumn) + L") ";
    const int curve = first + static_cast<int>(j);
    const double yr = y->GetValue(row);
    const bool drawn = Known(s) && Known(xr) && Known(yr);
    // The x half-width shrinks by 1/sqrt((s·k)²+1) as the on-screen slope grows, so every tangent
    // has the same length on the screen. u turns that pixel width into data units.
    const double half = drawn ? std::sqrt(11664.0 / ((s * k) * (s * k) + 1)) * u / 2 : 0;
    for (int p = 0; p < 2; ++p) {
      const double x = p == 0 ? xr - half : xr + half;
      layer2.SetX(curve, p + 1, drawn ? x : kNoValue);
      layer2.SetY(curve, p + 1, drawn ? s * (x - xr) + yr : kNoValue);
    }
  }
  // The examined text becomes the box's text, which Draw shows.
  box_->Text = text;
  // Kept so that RefreshCurves can redraw this row.
  examinedRow_ = row;
  layer2.SetUpdating(false);
}

// ---- the view list ----------------------------------------------------------------------------

struct GraphBoxViews::Retired {
  // Number of open Busy guards. Retired views are kept only while it is above 0.
  int busy = 0;
  std::vector<std::unique_ptr<GraphBoxView>> views;
};

GraphBoxViews::GraphBoxViews() : retired_(std::make_shared<Retired>()) {}

// Each view goes through Retire, so one destroyed while a Busy is open stays alive until the guard
// ends.
GraphBoxViews::~GraphBoxViews() {
  while (!views_.empty()) {
    Retire(std::move(views_.back()));
    views_.pop_back();
  }
}

GraphBoxView* GraphBoxViews::Append() {
  views_.push_back(std::make_unique<GraphBoxView>());
  return views_.back().get();
}

void GraphBoxViews::Retire(std::unique_ptr<GraphBoxView> view) {
  // With no Busy open, the view is destroyed when this call returns.
  if (retired_->busy > 0) retired_->views.push_back(std::move(view));
}

void GraphBoxViews::Remove(int i) {
  if (i < 0 || i >= Size()) return;
  auto view = std::move(views_[static_cast<size_t>(i)]);
  views_.erase(views_.begin() + i);
  // Renumbers the views so each index matches its box again.
  for (int k = 0; k < Size(); ++k) views_[static_cast<size_t>(k)]->SetIndex(k);
  Retire(std::move(view));
}

void GraphBoxViews::Resize(int n) {
  while (Size() > n) Remove(Size() - 1);
  while (Size() < n) Append();
}

// Shares ownership of the retired list, so views retired under the guard outlive even the list's
// owner.
GraphBoxViews::Busy::Busy(GraphBoxViews& views) : retired_(views.retired_) {
  ++retired_->busy;
}

GraphBoxViews::Busy::~Busy() {
  // The last guard to end frees the retired views.
  if (--retired_->busy == 0) retired_->views.clear();
}

void RebuildAnalysisCurves(platform::ChartControl& chart, const TGraphPane& pane, GraphBoxViews& views) {
  platform::ChartLayer& layer = *chart.Layer(2);
  layer.SetUpdating(true);
  // Plot types that are not interactive have no analysis curves.
  if (IsInteractivePlotType(pane.GraphStyle)) {
    // The layer is sized once, then each view fills its own curve numbers.
    layer.SetNumCurves(CountAnalysisCurves(pane));
    for (int i = 0; i < views.Size(); ++i) views.At(i)->RefreshCurves();
  } else {
    layer.SetNumCurves(0);
  }
  layer.SetUpdating(false);
}
