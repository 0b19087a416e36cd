/*
 * Adds interaction on top of a chart control: hit testing of the data area, the axis bands and
 * four axis-end boxes; dragging to pan or stretch an axis; marking a range with the kChartCtrl
 * flag; zooming with the wheel; an in-place editor for the axis ends; and painting of the marked
 * range and a cursor readout. Hit tests, drags and zooms all read the rectangles and ranges that
 * ReadPlotGeometry caches, so it must run after the chart lays out. Axis changes go through
 * WriteAxis and are reported by messages posted to the chart's parent. The mouse handlers share
 * dragState_, which is set on a press and reset on release.
 */
#include "quenvar/panes/chart_overlay.h"

#include <algorithm>
#include <cmath>

#include "platform/core/string_table.h"
#include "platform/ui/input.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/model/page/screen_metrics.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/model/ui/shared_font.h"
#include "quenvar/string_ids.h"

using platform::DC;
using platform::Point;
using platform::Rect;

namespace {

// Control id of the in-place axis-end editor.
constexpr int kAxisEditorId = 1230;

// kNoValue marks a missing value. Any other double, NaN included, counts as known.
bool Known(double v) {
  return v != kNoValue;
}

// A range an axis can show: finite, ordered, and wide enough that its pixels still resolve.
bool ProperRange(double min, double max) {
  constexpr double kLimit = 1e300;
  // NaN bounds fail every comparison and are refused, as are bounds at or beyond 1e300 in size and
  // ranges with max not above min.
  if (!(std::fabs(min) < kLimit && std::fabs(max) < kLimit && max > min)) return false;
  // Example: 1e6 .. 1e6+1e-7 is refused, since its width 1e-7 is below 1e-12*1e6 = 1e-6.
  return max - min > 1e-12 * std::max(std::fabs(min), std::fabs(max)) && max - min > 1e-290;
}

}  // namespace

platform::CursorKind CursorKindOf(int id) {
  using platform::CursorKind;
  switch (id) {
    case IDC_HAND:
      return CursorKind::Hand;
    case IDC_CHART_PAN:
      return CursorKind::OpenHand;
    case IDC_CHART_PANNING:
      return CursorKind::ClosedHand;
    case IDC_CHART_MARK:
      return CursorKind::Cross;
    case IDC_CHART_X_AXIS:
      return CursorKind::SizeWE;
    case IDC_CHART_Y_AXIS:
      return CursorKind::SizeNS;
    case IDC_CHART_EDIT:
      return CursorKind::IBeam;
    case IDC_GRAPH_BOX:
      return CursorKind::SizeAll;
    default:
      return CursorKind::Arrow;
  }
}

bool IsInteractivePlotType(int type) {
  switch (type) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 12:
      return true;
    default:
      return false;
  }
}

ChartOverlay::ChartOverlay() = default;

ChartOverlay::~ChartOverlay() = default;

// ---- geometry ---------------------------------------------------------------------------------

void ChartOverlay::ReadPlotGeometry() {
  if (!chart_) return;
  platform::ChartPlotArea& area = chart_->PlotArea();
  // In pad mode, a bottom margin below 60 is raised to 65 before dataRect_ is derived from it.
  if (g_bPadMode && area.MarginBottom() < 60) area.SetMarginBottom(65);
  plotRect_ = Rect{area.Left(), area.Top(), area.Left() + area.Width(), area.Top() + area.Height()};
  dataRect_ = Rect{plotRect_.left + area.MarginLeft(), plotRect_.top + area.MarginTop(),
                   plotRect_.right - area.MarginRight(), plotRect_.bottom - area.MarginBottom()};
  const double xmin = chart_->Axis("x")->Min(), xmax = chart_->Axis("x")->Max();
  const double ymin = chart_->Axis("y")->Min(), ymax = chart_->Axis("y")->Max();
  const double w = dataRect_.Width(), h = dataRect_.Height();
  yDown_ = chart_->Axis("y")->Reversed();
  // Where the zero line lies, as a part of the height from the top, when the range spans zero.
  const bool spansZero = ymax > 0 && ymin < 0;
  // Example: y -5..15 not reversed gives 15/20 = 0.75, so the zero line is three quarters of the
  // way down; reversed it gives 5/20 = 0.25. A range that doesn't span zero gives 1.0, the bottom.
  const double zeroFromTop = spansZero ? (yDown_ ? -ymin : ymax) / (ymax - ymin) : 1.0;

  // Each band is 30 pixels across the axis line: on the zero line when the range spans zero.
  xBand_ = yBand_ = dataRect_;
  // Example: x -2..6 over a 400-pixel data area puts zero at 2*400/8 = 100 pixels from the left,
  // so the band runs from 85 to 115.
  yBand_.left = (xmax > 0 && xmin < 0) ? dataRect_.left + static_cast<int>(std::lround(-xmin * w / (xmax - xmin))) - 15
                                       : dataRect_.left - 15;
  yBand_.right = yBand_.left + 30;
  // When zero is outside the range, the x band straddles the data area's bottom edge.
  xBand_.top = spansZero ? dataRect_.top + static_cast<int>(std::lround(h * zeroFromTop)) - 15 : dataRect_.bottom - 15;
  xBand_.bottom = xBand_.top + 30;
  xMin_ = xmin;
  xMax_ = xmax;
  yMin_ = ymin;
  yMax_ = ymax;

  // The ends sit beside the axis line, on the side with more room.
  const bool xEndsAbove = ymin < 0 && 0 < ymax && (yDown_ ? ymax > std::fabs(ymin) : std::fabs(ymin) > ymax);
  const int xTop = xEndsAbove ? xBand_.top - 10 : xBand_.bottom - 12;
  const int xBottom = xEndsAbove ? xBand_.top + 12 : xBand_.bottom + 10;
  // Each x end box is 55 pixels wide, at the band's left or right end.
  ends_[0] = Rect{xBand_.left, xTop, xBand_.left + 55, xBottom};
  ends_[1] = Rect{xBand_.right - 55, xTop, xBand_.right, xBottom};
  // The y end boxes likewise move to the band's right edge when more of the x range is negative
  // than positive.
  const bool yEndsRight = xmin < 0 && 0 < xmax && std::fabs(xmin) > xmax;
  const int yLeft = yEndsRight ? yBand_.right - 12 : yBand_.left - 10;
  const int yRight = yEndsRight ? yBand_.right + 10 : yBand_.left + 12;
  const Rect bottomEnd{yLeft, yBand_.bottom - 55, yRight, yBand_.bottom};
  const Rect topEnd{yLeft, yBand_.top, yRight, yBand_.top + 55};
  // ends_ is ordered x min, x max, y min, y max. A reversed y axis has its minimum at the top, so
  // the top and bottom boxes swap.
  ends_[2] = yDown_ ? topEnd : bottomEnd;
  ends_[3] = yDown_ ? bottomEnd : topEnd;

  // Layer 1's plot type decides the zoom centre and whether the readout shows. Without that layer,
  // the last type stays.
  if (platform::ChartLayer* layer = chart_->Layer(1)) plotType_ = layer->PlotType();

  if (MarkedRangeValid()) {
    // The marked range is clipped to the visible axes. Example: a mark of 2..12 on an x axis of
    // 0..10 becomes 2..10. Changed ends are written back and the chart repaints.
    const double x0 = std::max(markXMin_, xmin), x1 = std::min(markXMax_, xmax);
    // A range from a table has no y extent and keeps none.
    const bool hasY = Known(markYMin_) && Known(markYMax_);
    const double y0 = hasY ? std::max(markYMin_, ymin) : markYMin_;
    const double y1 = hasY ? std::min(markYMax_, ymax) : markYMax_;
    if (x0 != markXMin_ || x1 != markXMax_ || y0 != markYMin_ || y1 != markYMax_) {
      markXMin_ = x0;
      markXMax_ = x1;
      markYMin_ = y0;
      markYMax_ = y1;
      // A mark scrolled fully out of view clips to x0 >= x1 and is dropped.
      if (!MarkedRangeValid()) ClearMarkedRange();
      InvalidateChart();
    }
  }
}

void ChartOverlay::AdjustPlotArea(int availableSize) {
  if (!chart_) return;
  platform::ChartPlotArea& area = chart_->PlotArea();
  area.SetHeight(availableSize - area.Left() - area.Top() - 10);
}

const Rect& ChartOverlay::AxisEnd(int code) const {
  // Codes outside the end range are held to the nearest end, so any code reads a real box.
  return ends_[std::clamp(code, static_cast<int>(CHT_X_MIN_END), static_cast<int>(CHT_Y_MAX_END)) - CHT_X_MIN_END];
}

int ChartOverlay::HitTest(int x, int y) const {
  const Point p{x, y};
  // The end boxes are tested first because they overlap the bands. The x band is tested before the
  // y band, so where the bands cross, the x axis wins.
  for (int code = CHT_X_MIN_END; code <= CHT_Y_MAX_END; ++code)
    if (AxisEnd(code).Contains(p)) return code;
  if (xBand_.Contains(p)) return CHT_X_AXIS;
  if (yBand_.Contains(p)) return CHT_Y_AXIS;
  if (dataRect_.Contains(p)) return CHT_DATA;
  return CHT_NONE;
}

void ChartOverlay::CursorValuesAt(int px, int py, double* x, double* y) const {
  // Without a data area or known ranges, both values are kNoValue.
  if (dataRect_.IsEmpty() || !Known(xMin_) || !Known(yMin_)) {
    *x = *y = kNoValue;
    return;
  }
  *x = xMin_ + static_cast<double>(px - dataRect_.left) / dataRect_.Width() * (xMax_ - xMin_);
  // A reversed axis measures the distance from its minimum from the top.
  const int fromMin = yDown_ ? py - dataRect_.top : dataRect_.bottom - py;
  *y = yMin_ + static_cast<double>(fromMin) / dataRect_.Height() * (yMax_ - yMin_);
}

// ---- cursor and messages ----------------------------------------------------------------------

void ChartOverlay::UpdateCursor(int code) {
  switch (code) {
    case CHT_DATA:
      // Over the data area the open hand shows while idle, and the closed hand during a drag.
      cursor_ = dragState_ == CDS_DRAGGING ? IDC_CHART_PANNING : IDC_CHART_PAN;
      break;
    case CHT_MARK:
      cursor_ = IDC_CHART_MARK;
      break;
    case CHT_X_AXIS:
      cursor_ = IDC_CHART_X_AXIS;
      break;
    case CHT_Y_AXIS:
      cursor_ = IDC_CHART_Y_AXIS;
      break;
    case CHT_X_MIN_END:
    case CHT_X_MAX_END:
    case CHT_Y_MIN_END:
    case CHT_Y_MAX_END:
      cursor_ = IDC_CHART_EDIT;
      break;
    case CHT_BOX:
      cursor_ = IDC_GRAPH_BOX;
      break;
    default:
      cursor_ = IDC_ARROW;
      break;
  }
  if (chart_) chart_->SetCursorKind(CursorKindOf(cursor_));
}

void ChartOverlay::PostToParent(unsigned message, platform::WParam w, platform::LParam l) {
  if (!chart_) return;
  if (platform::MessageWindow* parent = chart_->GetParent())
    platform::PostMessage(parent->GetSafeHwnd(), message, w, l);
}

void ChartOverlay::InvalidateChart() {
  if (chart_) chart_->Invalidate();
}

bool ChartOverlay::WriteAxis(const char* name, double min, double max) {
  // An improper range is refused and the axis keeps its range, so a drag or zoom that would
  // collapse or overflow a scale leaves that axis alone.
  if (!chart_ || !ProperRange(min, max)) return false;
  chart_->SetHold(true);
  chart_->Axis(name)->SetRange(min, max);
  return true;
}

// ---- keys and mouse ---------------------------------------------------------------------------

int ChartOverlay::HoverCursor(int shift, int x, int y) const {
  const int hit = HitTest(x, y);
  // With the kChartCtrl flag over the data area, the hover shows the marking cursor.
  return ((shift & kChartCtrl) && hit == CHT_DATA) ? CHT_MARK : hit;
}

int ChartOverlay::OnKeyDown(int shift) {
  // During a press or drag the cursor stays as it is, and only the hit code is returned.
  if (dragState_ != CDS_IDLE) return HitTest(mouse_.x, mouse_.y);
  const int code = HoverCursor(shift, mouse_.x, mouse_.y);
  UpdateCursor(code);
  return code;
}

void ChartOverlay::OnKeyUp(int shift) {
  if (dragState_ != CDS_IDLE) return;
  UpdateCursor(HoverCursor(shift, mouse_.x, mouse_.y));
}

int ChartOverlay::OnMouseDown(int button, int shift, int x, int y) {
  // Other buttons only record the press point, which GetPressPoint reads, and leave the drag state
  // alone.
  if (button != platform::kLeftButton) {
    press_ = Point{x, y};
    return HoverCursor(shift, x, y);
  }
  dragState_ = CDS_PRESSED;
  press_ = Point{x, y};
  // The ranges at the press are kept so each move computes from them, instead of building on the
  // last move.
  pressXMin_ = xMin_;
  pressXMax_ = xMax_;
  pressYMin_ = yMin_;
  pressYMax_ = yMax_;
  // last_ at (-1,-1) means there was no move yet; PaintOverlay and the marking band check for it.
  last_ = Point{-1, -1};
  pressHit_ = HitTest(x, y);
  int code = pressHit_;
  // A press on nothing stays in CDS_PRESSED until the release.
  if (pressHit_ == CHT_NONE) {
  } else if (shift & kChartCtrl) {
    dragState_ = CDS_MARKING;
    // A new mark starts by dropping the old one.
    if (MarkedRangeValid()) {
      ClearMarkedRange();
      InvalidateChart();
    }
    code = CHT_MARK;
  } else if (pressHit_ >= CHT_X_MIN_END && pressHit_ <= CHT_Y_MAX_END) {
    // A press on an end commits any other end's edit and opens the editor for the pressed end. A
    // press on the end already being edited leaves the editor as it is.
    if (editCode_ != pressHit_) {
      if (editCode_ != 0) EndAxisEdit(true);
      BeginAxisEdit(pressHit_);
    }
    dragState_ = CDS_IDLE;
  } else {
    dragState_ = CDS_DRAGGING;
    // Dragging the axes commits any open end edit first.
    if (editCode_ != 0) EndAxisEdit(true);
  }
  UpdateCursor(code);
  return code;
}

Rect ChartOverlay::BandRect() const {
  // The +1 on the right and bottom makes the band include both corner pixels.
  return Rect{std::min(press_.x, last_.x), std::min(press_.y, last_.y), std::max(press_.x, last_.x) + 1,
              std::max(press_.y, last_.y) + 1};
}

void ChartOverlay::RedrawBand(const Rect& before) {
  if (!chart_) return;
  // The band's outline only: its inside shows nothing of it.
  for (const Rect& r : {before, BandRect()}) {
    if (r.IsEmpty()) continue;
    // Four strips, each three pixels across an edge, are invalidated for the old band and the new
    // one, so the outline repaints without the inside.
    chart_->InvalidateRect(Rect{r.left - 1, r.top - 1, r.right + 1, r.top + 2});
    chart_->InvalidateRect(Rect{r.left - 1, r.bottom - 2, r.right + 1, r.bottom + 1});
    chart_->InvalidateRect(Rect{r.left - 1, r.top - 1, r.left + 2, r.bottom + 1});
    chart_->InvalidateRect(Rect{r.right - 2, r.top - 1, r.right + 1, r.bottom + 1});
  }
}

int ChartOverlay::OnMouseMove(int shift, int x, int y) {
  mouse_ = Point{x, y};
  hint_.clear();
  CursorValuesAt(x, y, &cursorX_, &cursorY_);
  int code = CHT_NONE;
  switch (dragState_) {
    case CDS_DRAGGING: {
      code = pressHit_;
      // A move to the same point as before does nothing.
      if (last_ == Point{x, y}) break;
      last_ = Point{x, y};
      const double left = dataRect_.left;
      // The y axis's minimum end: the bottom, or the top of a reversed axis.
      const auto fromYMin = [&](int py) { return yDown_ ? py - dataRect_.top : dataRect_.bottom - py; };
      if (pressHit_ == CHT_DATA && dataRect_.Contains(Point{x, y})) {
        // Panning shifts each axis by the mouse offset times the units per pixel at the press.
        // Example: x 0..100 over 200 pixels, dragged 20 pixels right, gives du = 10 and an axis of
        // -10..90.
        const double du = (x - press_.x) * (pressXMax_ - pressXMin_) / dataRect_.Width();
        const double dv = (fromYMin(y) - fromYMin(press_.y)) * (pressYMax_ - pressYMin_) / dataRect_.Height();
        const bool xs = WriteAxis("x", pressXMin_ - du, pressXMax_ - du);
        const bool ys = WriteAxis("y", pressYMin_ - dv, pressYMax_ - dv);
        // Both axes are written even if one is refused, and the parent hears of it when either
        // changed. The two parameters flag x and y, as in the other posts.
        if (xs || ys) PostToParent(WM_CHART_AXES_CHANGED, 1, 1);
      } else if (pressHit_ == CHT_X_AXIS && x - left >= 1 && press_.x - left >= 1) {
        // The axis minimum stays; the pressed value follows the mouse.
        const double max = pressXMin_ + (press_.x - left) * (pressXMax_ - pressXMin_) / (x - left);
        // Example: x 0..100 over 200 pixels, pressed 100 pixels in (value 50) and moved to 50
        // pixels in, gives max = 100*100/50 = 200, so 50 now sits under the mouse.
        if (WriteAxis("x", pressXMin_, max)) PostToParent(WM_CHART_AXES_CHANGED, 1, 0);
      } else if (pressHit_ == CHT_Y_AXIS && fromYMin(y) >= 1 && fromYMin(press_.y) >= 1) {
        const double max = pressYMin_ + fromYMin(press_.y) * (pressYMax_ - pressYMin_) / fromYMin(y);
        if (WriteAxis("y", pressYMin_, max)) PostToParent(WM_CHART_AXES_CHANGED, 0, 1);
      }
      break;
    }
    case CDS_MARKING: {
      // The old band repaints only if it lay inside the data area, which excludes the first move's
      // (-1,-1).
      const Rect before = dataRect_.Contains(last_) ? BandRect() : Rect{};
      // The band's corner is held one pixel inside the data area.
      last_ = Point{std::clamp(x, dataRect_.left + 1, dataRect_.right - 1),
                    std::clamp(y, dataRect_.top + 1, dataRect_.bottom - 1)};
      RedrawBand(before);
      // While this is set, SetMarkedXRange ignores ranges set from outside.
      markedByMouse_ = true;
      if (chart_) {
        const platform::ChartLayer& layer = *chart_->Layer(1);
        const int a = layer.HitTest(press_.x, press_.y, 1), b = layer.HitTest(last_.x, last_.y, 1);
        // Hit values above zero are posted less one, smaller first, so the direction of the drag
        // doesn't matter.
        if (a > 0 && b > 0) PostToParent(WM_CHART_RANGE_SELECTED, std::min(a, b) - 1, std::max(a, b) - 1);
      }
      code = CHT_MARK;
      break;
    }
    case CDS_PRESSED:
      break;
    default: {
      const int hit = HitTest(x, y);
      // The array is indexed by the hit code, and a 0 entry leaves the hint empty.
      static const unsigned hints[] = {0,
                                       kStringHintData,
                                       0,
                                       kStringHintAxis,
                                       kStringHintAxis,
                                       kStringHintXMin,
                                       kStringHintXMax,
                                       kStringHintYMin,
                                       kStringHintYMax};
      if (hints[hit] != 0) hint_ = platform::LoadString(hints[hit]);
      // Over nothing, the readout shows no values.
      if (hit == CHT_NONE) cursorX_ = cursorY_ = kNoValue;
      code = HoverCursor(shift, x, y);
      break;
    }
  }
  // The readout strip is invalidated on every move so it follows the cursor.
  if (chart_) chart_->InvalidateRect(ReadoutRect());
  UpdateCursor(code);
  return code;
}

int ChartOverlay::OnMouseUp(int shift, int x, int y) {
  if (dragState_ == CDS_MARKING && chart_) {
    const Rect before = dataRect_.Contains(last_) ? BandRect() : Rect{};
    // The release repeats the move's clamping, so the band ends where the mouse let go.
    last_ = Point{std::clamp(x, dataRect_.left + 1, dataRect_.right - 1),
                  std::clamp(y, dataRect_.top + 1, dataRect_.bottom - 1)};
    RedrawBand(before);
    const Rect band = BandRect();
    const platform::ChartLayer& layer = *chart_->Layer(1);
    double x0 = kNoValue, y0 = kNoValue, x1 = kNoValue, y1 = kNoValue;
    if (layer.PixelToData(band.left, band.bottom - 1, &x0, &y0) &&
        layer.PixelToData(band.right - 1, band.top, &x1, &y1)) {
      markXMin_ = x0;
      markXMax_ = x1;
      // The y ends are sorted because a reversed axis flips them.
      markYMin_ = std::min(y0, y1);
      markYMax_ = std::max(y0, y1);
    } else {
      ClearMarkedRange();
    }
    // A mark needs height as well as width. A click without a move makes a one-pixel band whose
    // ends coincide, so it is cleared.
    const bool validY = markYMax_ > markYMin_ && Known(markYMin_);
    if (!MarkedRangeValid() || !validY) {
      ClearMarkedRange();
      markedByMouse_ = false;
      // 0 and -1 are posted in place of a row range.
      PostToParent(WM_CHART_RANGE_SELECTED, 0, static_cast<platform::LParam>(-1));
    } else {
      markedByMouse_ = true;
      const int a = layer.HitTest(press_.x, press_.y, 1), b = layer.HitTest(last_.x, last_.y, 1);
      if (a > 0 && b > 0) PostToParent(WM_CHART_RANGE_SELECTED, std::min(a, b) - 1, std::max(a, b) - 1);
    }
    InvalidateChart();
  }
  if (dragState_ != CDS_IDLE) {
    // The press values are cleared and the state goes back to idle, whatever the press turned
    // into.
    pressXMin_ = pressXMax_ = pressYMin_ = pressYMax_ = kNoValue;
    dragState_ = CDS_IDLE;
    pressHit_ = CHT_NONE;
    press_ = Point{0, 0};
  }
  const int code = HoverCursor(shift, x, y);
  UpdateCursor(code);
  return code;
}

void ChartOverlay::OnMouseWheel(int delta, Point screen) {
  // The wheel does nothing while an end is being edited, or outside the data area and both bands.
  if (editCode_ != 0 || !chart_) return;
  const Point p = chart_->ScreenToClient(screen);
  if (!dataRect_.Contains(p) && !xBand_.Contains(p) && !yBand_.Contains(p)) return;
  // Interactive plot types zoom about the cursor; the others zoom about the centre.
  const bool aboutCursor = IsInteractivePlotType(plotType_);
  if (delta > 0)
    ZoomIn(aboutCursor);
  else
    ZoomOut(aboutCursor);
}

// ---- zoom -------------------------------------------------------------------------------------

void ChartOverlay::ZoomIn(bool aboutCursor) {
  Zoom(true, aboutCursor);
}

void ChartOverlay::ZoomOut(bool aboutCursor) {
  Zoom(false, aboutCursor);
}

void ChartOverlay::Zoom(bool in, bool aboutCursor) {
  if (!chart_) return;
  // Zooming in with a mark that has both width and height, and not about the cursor, sets the axes
  // to the mark exactly.
  if (in && !aboutCursor && MarkedRangeValid() && markYMax_ > markYMin_ && Known(markYMin_)) {
    WriteAxis("x", markXMin_, markXMax_);
    WriteAxis("y", markYMin_, markYMax_);
    PostToParent(WM_CHART_AXES_CHANGED, 1, 1);
    return;
  }
  // Zooming in about the cursor needs a cursor that moved over the data (before the first move
  // its values are 0, and the centre is taken); zooming out takes it as it is, except where the
  // mouse was last over nothing.
  const bool useCursor = aboutCursor && (!in || (Known(cursorX_) && cursorY_ != 0));
  // Example: zooming in on 0..100 about the centre with factor 0.5 gives 25..75. About a cursor at
  // 80 with factor 0.25 it gives 20..95. Zooming out about the centre with factor 1 gives
  // -50..150.
  const double factor = in ? (useCursor ? 0.25 : 0.5) : (useCursor ? 0.5 : 1.0);
  auto zoomAxis = [&](const char* name, double min, double max, double cursor) {
    const double centre = (useCursor && Known(cursor)) ? cursor : (min + max) / 2;
    if (in)
      WriteAxis(name, min + factor * (centre - min), max - factor * (max - centre));
    else
      WriteAxis(name, min - factor * (centre - min), max + factor * (max - centre));
  };
  // About the cursor, a y-axis cursor zooms only y, and an x-axis cursor zooms only x.
  if (!(aboutCursor && cursor_ == IDC_CHART_Y_AXIS)) zoomAxis("x", xMin_, xMax_, cursorX_);
  if (!(aboutCursor && cursor_ == IDC_CHART_X_AXIS)) zoomAxis("y", yMin_, yMax_, cursorY_);
  PostToParent(WM_CHART_AXES_CHANGED, 1, 1);
}

// ---- axis-end editor --------------------------------------------------------------------------

void ChartOverlay::BeginAxisEdit(int code) {
  if (!chart_ || code < CHT_X_MIN_END || code > CHT_Y_MAX_END) return;
  if (!editor_) {
    // The editor is made once, placed in the chart and kept; later edits only refill and move it.
    editor_ = std::make_unique<platform::CInputMaskEdit>(nullptr, kAxisEditorId);
    editor_->PlaceInside(chart_);
    editor_->inPlace = true;
    editor_->owner = this;
  }
  const double values[] = {xMin_, xMax_, yMin_, yMax_};
  // The editor starts with the end's current value, fully selected below.
  editor_->SetWindowText(DoubleToWide(values[code - CHT_X_MIN_END]));
  editor_->SetFont(SharedFont(2));
  const Rect& end = AxisEnd(code);
  if (code <= CHT_X_MAX_END) {
    editRect_ = end;
  } else {
    // A y end box is narrow, so the editor is 55 by 22 pixels, centred on it.
    const int centre = (end.left + end.right) / 2;
    editRect_.left = centre - 27;
    editRect_.right = centre + 28;
    // The y minimum sits at the bottom unless the axis is reversed, and the maximum the other way
    // round.
    const bool atBottom = (code == CHT_Y_MIN_END) != yDown_;
    editRect_.top = atBottom ? end.bottom - 22 : end.top;
    editRect_.bottom = editRect_.top + 22;
  }
  editor_->MoveWindow(editRect_);
  editor_->SetSel(0, -1);
  editor_->ShowWindow(platform::SW_SHOW);
  editor_->SetFocus();
  editCode_ = code;
}

void ChartOverlay::EndAxisEdit(bool commit) {
  // The edit state is cleared before any return, so every path closes the edit.
  editRect_ = Rect{};
  const int code = editCode_;
  editCode_ = 0;
  if (!editor_) return;
  const std::wstring text = editor_->GetWindowText();
  editor_->ShowWindow(platform::SW_HIDE);
  // Cancelling, or ending with no edit open, only hides the editor.
  if (!commit || code == 0) return;
  const double v = WideToDouble(text);
  // Text that doesn't parse gives kNoValue, shows a message and leaves the axes alone.
  if (!Known(v)) {
    platform::AfxMessageBox(kStringAxisValueInvalid);
    return;
  }
  const bool x = code <= CHT_X_MAX_END;
  const double min = x ? xMin_ : yMin_, max = x ? xMax_ : yMax_;
  double newMin = min, newMax = max;
  // The ends keep a tenth of a percent apart, and never cross (negative ends included).
  if (code == CHT_X_MIN_END || code == CHT_Y_MIN_END) {
    // Example: with max 100, v must be below 99.9. With max -100, v must be below -100.
    if (!(v < 0.999 * max && v < max)) {
      platform::AfxMessageBox(kStringAxisValueNotBelowMax);
      return;
    }
    newMin = v;
  } else {
    // Example: with min 10, v must be above 10.01. With min -10, v must be above -10.
    if (!(v > 1.001 * min && v > min)) {
      platform::AfxMessageBox(kStringAxisValueNotAboveMin);
      return;
    }
    newMax = v;
  }
  // WriteAxis can still refuse a range that isn't proper.
  if (WriteAxis(x ? "x" : "y", newMin, newMax)) PostToParent(WM_CHART_AXES_CHANGED, 1, 1);
}

// ---- painting ---------------------------------------------------------------------------------

void ChartOverlay::PaintOverlay(DC& dc) {
  if (!chart_) return;
  if (!MarkedRangeValid()) {
    // Without a valid mark, only a live marking band is drawn, and only once the mouse has moved
    // inside the data area.
    if (dragState_ == CDS_MARKING && last_.x >= 0 && press_.x >= 1 && press_.y >= 1 && dataRect_.Contains(last_))
      dc.DrawFocusRect(BandRect());
    return;
  }
  const platform::ChartLayer& layer = *chart_->Layer(1);
  const bool hasY = Known(markYMin_) && Known(markYMax_);
  // A mark without y extent is mapped at the axis mid-height, since only its x pixels are used
  // then.
  const double midY = (yMin_ + yMax_) / 2;
  int l = 0, t = 0, r = 0, b = 0;
  if (!layer.DataToPixel(markXMin_, hasY ? markYMax_ : midY, &l, &t) ||
      !layer.DataToPixel(markXMax_, hasY ? markYMin_ : midY, &r, &b) || r - l <= 0)
    return;
  if (t > b) std::swap(t, b);  // a reversed y axis
  dc.SelectPen(platform::Pen{platform::PS_SOLID, 1, platform::RGB(127, 127, 127)});
  dc.MoveTo(l, dataRect_.top);
  dc.LineTo(l, dataRect_.bottom);
  dc.MoveTo(r, dataRect_.top);
  dc.LineTo(r, dataRect_.bottom);
  // Without y extent, or when under a pixel tall, the mark is two vertical lines joined across the
  // middle.
  if (!hasY || b - t < 1) {
    const int mid = (dataRect_.top + dataRect_.bottom) / 2;
    dc.MoveTo(l, mid);
    dc.LineTo(r, mid);
    return;
  }
  dc.MoveTo(l, t);
  dc.LineTo(r, t);
  dc.MoveTo(l, b);
  dc.LineTo(r, b);
  // The box is filled through FillRoundRect with zero corner radii.
  dc.FillRoundRect(Rect{l, t, r, b}, 0, 0, 0x0F000000);
}

Rect ChartOverlay::ReadoutRect() const {
  const int h = chart_ ? chart_->height() : 0;
  // The readout is a strip 16 pixels tall along the chart's bottom, from x 5 to 600.
  return Rect{5, h - 18, 600, h - 2};
}

void ChartOverlay::DrawReadout(DC& dc) {
  if (!readoutShown || !IsInteractivePlotType(plotType_) || !chart_) return;
  const Rect strip = ReadoutRect();
  dc.FillSolidRect(strip, platform::RGB(255, 255, 255));
  // The strip is blanked first, so old values vanish even when no values are shown.
  if (!Known(cursorX_) || !Known(cursorY_)) return;
  std::wstring text = L"(" + DoubleToWide(cursorX_) + L", " + DoubleToWide(cursorY_) + L") ";
  if (hintAppended) text += hint_;
  dc.SelectFont(SharedFont(4));
  dc.SetBkMode(platform::OPAQUE);
  dc.SetBkColor(platform::RGB(255, 255, 255));
  dc.SetTextColor(0);
  dc.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
  dc.TextOut(strip.left, strip.top, text);
}

void DrawLabelBox(const std::wstring& text, Point anchor, DC& dc) {
  const platform::FontDesc font = SharedFont(0);
  const platform::Size size = platform::StringExtent(font, text);
  // The box is the text's extent plus 10 pixels on every side, and the text is drawn inside that
  // margin.
  const Rect box{anchor.x, anchor.y, anchor.x + size.cx + 20, anchor.y + size.cy + 20};
  dc.SelectBrush(platform::Brush::Solid(platform::RGB(255, 255, 255)));
  dc.SelectPen(platform::Pen{platform::PS_SOLID, 2, 0});
  dc.Rectangle(box);
  dc.SelectFont(font);
  dc.SetTextColor(0);
  dc.SetBkMode(platform::OPAQUE);
  dc.SetBkColor(platform::RGB(255, 255, 255));
  Rect inner = box.Inflated(-10, -10);
  dc.DrawText(text, &inner, platform::DT_LEFT | platform::DT_TOP | platform::DT_NOPREFIX);
}

// ---- marked range -----------------------------------------------------------------------------

bool ChartOverlay::MarkedRangeValid() const {
  // A mark is valid with a known minimum and positive width; its y ends are not checked here.
  return markXMax_ > markXMin_ && Known(markXMin_);
}

void ChartOverlay::ClearMarkedRange() {
  markXMin_ = markXMax_ = markYMin_ = markYMax_ = kNoValue;
}

void ChartOverlay::GetMarkedRange(double* xMin, double* xMax, double* yMin, double* yMax) const {
  *xMin = markXMin_;
  *xMax = markXMax_;
  *yMin = markYMin_;
  *yMax = markYMax_;
}

void ChartOverlay::GetXRange(double* xMin, double* xMax) const {
  *xMin = MarkedRangeValid() ? markXMin_ : xMin_;
  *xMax = MarkedRangeValid() ? markXMax_ : xMax_;
}

void ChartOverlay::SetMarkedXRange(double xMin, double xMax) {
  // A mark made with the mouse is not replaced from outside.
  if (markedByMouse_) return;
  // A range set here has no y extent.
  markYMin_ = markYMax_ = kNoValue;
  if (xMin == markXMin_ && xMax == markXMax_) return;
  // An unordered or unknown range is stored as given, and MarkedRangeValid then reports it
  // invalid. A proper range is clipped to the visible x range wherever that is known.
  if (!(xMax > xMin) || !Known(xMin) || !Known(xMax)) {
    markXMin_ = xMin;
    markXMax_ = xMax;
  } else {
    markXMin_ = Known(xMin_) ? std::max(xMin, xMin_) : xMin;
    markXMax_ = Known(xMax_) ? std::min(xMax, xMax_) : xMax;
  }
  InvalidateChart();
}

void ChartOverlay::GetPressPoint(Point* p, double* x, double* y) const {
  *p = press_;
  // The press point's data values come from the cached geometry, and are kNoValue without it.
  CursorValuesAt(press_.x, press_.y, x, y);
}
