#pragma once
// The interactive layer over a chart control: where the plot and its axes lie in pixels, zooming,
// panning and stretching an axis with the mouse and the wheel, typing an axis end in place,
// marking a range of points with a rubber band, the cursor readout, and the marked range and a
// label box painted over the chart. Every chart host (graph panes, the radiation, light and motion
// dialogs) embeds one, gives it its chart, forwards the chart's events and the wheel to it, and
// answers the two messages it posts to the chart's parent.
//
// No range the overlay writes to an axis is empty, inverted or infinite: a stretch past the axis
// origin, an end typed beyond the other end and a zoom beyond what doubles hold are refused.
#include <memory>
#include <string>

#include "platform/controls/chart_control.h"
#include "platform/core/messages.h"
#include "platform/ui/dc.h"
#include "platform/ui/numeric_edit.h"

// Posted to the chart's parent: wParam 1 when the x axis changed, lParam 1 when the y axis did.
constexpr unsigned WM_CHART_AXES_CHANGED = platform::WM_USER + 2003;
// Posted to the chart's parent: the 0-based numbers of the first and last marked point of layer
// 1's curve, or 0 and -1 when the marking was cleared.
constexpr unsigned WM_CHART_RANGE_SELECTED = platform::WM_USER + 2004;

// What lies under a pixel (HitTest); also the cursor codes of the input handlers, where 2 is the
// marking cursor (Ctrl held over the data) and 9 a graph box's.
enum ChartHit : int {
  CHT_NONE = 0,
  CHT_DATA = 1,
  CHT_MARK = 2,
  CHT_X_AXIS = 3,
  CHT_Y_AXIS = 4,
  CHT_X_MIN_END = 5,
  CHT_X_MAX_END = 6,
  CHT_Y_MIN_END = 7,
  CHT_Y_MAX_END = 8,
  CHT_BOX = 9,
};

// Cursors as resource ids: the system's arrow and hand, and the program's own.
enum : int {
  IDC_ARROW = 32512,
  IDC_HAND = 32649,
  IDC_CHART_PAN = 147,
  IDC_CHART_PANNING = 148,
  IDC_CHART_MARK = 149,
  IDC_CHART_X_AXIS = 150,
  IDC_CHART_Y_AXIS = 151,
  IDC_CHART_EDIT = 152,
  IDC_GRAPH_BOX = 153,
};
platform::CursorKind CursorKindOf(int cursorId);

// Drag states.
enum : int { CDS_IDLE = 0, CDS_PRESSED = 1, CDS_DRAGGING = 2, CDS_MARKING = 3 };

// Shift-state bit of Ctrl in the chart's input events.
constexpr int kChartCtrl = 2;

class ChartOverlay : public platform::InPlaceEditOwner {
 public:
  ChartOverlay();
  ~ChartOverlay() override;
  ChartOverlay(const ChartOverlay&) = delete;
  ChartOverlay& operator=(const ChartOverlay&) = delete;

  // The host's chart (not owned); the overlay posts to its parent window.
  void SetChart(platform::ChartControl* chart) { chart_ = chart; }
  platform::ChartControl* Chart() const { return chart_; }

  // After the chart's layout notice, resizes and axis changes by code: reads the plot area, the
  // axes and layer 1's plot type, places the axis bands and ends, and clips the marked range to
  // the new axes (dropping it when nothing of it is left).
  void ReadPlotGeometry();
  // On the layout notice, before ReadPlotGeometry: the plot area takes the available height.
  void AdjustPlotArea(int availableSize);
  int HitTest(int x, int y) const;

  // Input from the chart's events; each answers the cursor code it set.
  int OnKeyDown(int shift);
  void OnKeyUp(int shift);
  int OnMouseDown(int button, int shift, int x, int y);
  int OnMouseMove(int shift, int x, int y);
  int OnMouseUp(int shift, int x, int y);
  // The host's wheel message: delta (120 a notch) and the point on the screen.
  void OnMouseWheel(int delta, platform::Point screen);

  // Zoom in to the marked range, or by a quarter about the cursor, or by half about the centre;
  // zoom out by half about the cursor or to twice the range about the centre.
  void ZoomIn(bool aboutCursor);
  void ZoomOut(bool aboutCursor);

  // The in-place editor of an axis end (codes 5 to 8).
  void BeginAxisEdit(int code);
  void EndAxisEdit(bool commit);
  int EditCode() const { return editCode_; }
  platform::CInputMaskEdit* Editor() const { return editor_.get(); }
  void EndInPlaceEdit(bool takeValue) override { EndAxisEdit(takeValue); }

  // After the chart painted (and into pictures): the marked range or the rubber band; the cursor
  // readout strip at the chart's bottom.
  void PaintOverlay(platform::DC& dc);
  void DrawReadout(platform::DC& dc);
  platform::Rect ReadoutRect() const;

  // The marked range when it is valid, else the x axis range.
  void GetXRange(double* xMin, double* xMax) const;
  // A range of rows handed over by a table; ignored while the marking was made by mouse.
  void SetMarkedXRange(double xMin, double xMax);
  // Clears the marked range in x and y.
  void ClearMarkedRange();
  bool MarkedRangeValid() const;  // in x
  void GetMarkedRange(double* xMin, double* xMax, double* yMin, double* yMax) const;
  bool MarkedByMouse() const { return markedByMouse_; }
  // The last press (or right click) and its data values.
  void GetPressPoint(platform::Point* p, double* x, double* y) const;

  void UpdateCursor(int code);
  int CursorId() const { return cursor_; }
  void PostToParent(unsigned message, platform::WParam w, platform::LParam l);

  // What the host may show and switch.
  std::wstring labelText;  // drawn in a label box at labelAnchor when not empty
  platform::Point labelAnchor;
  bool readoutShown = true;
  bool hintAppended = true;

  int DragState() const { return dragState_; }
  const std::wstring& HintText() const { return hint_; }
  double CursorX() const { return cursorX_; }
  double CursorY() const { return cursorY_; }
  int PlotType() const { return plotType_; }
  const platform::Rect& PlotRect() const { return plotRect_; }
  const platform::Rect& DataRect() const { return dataRect_; }
  const platform::Rect& XAxisBand() const { return xBand_; }
  const platform::Rect& YAxisBand() const { return yBand_; }
  // Hit codes 5 to 8.
  const platform::Rect& AxisEnd(int code) const;
  // The axis ranges as last read (1e308 before the first read).
  double XMin() const { return xMin_; }
  double XMax() const { return xMax_; }
  double YMin() const { return yMin_; }
  double YMax() const { return yMax_; }

 private:
  // Sets the hold flag and writes a range to an axis, unless it is no proper range.
  bool WriteAxis(const char* name, double min, double max);
  void CursorValuesAt(int px, int py, double* x, double* y) const;
  int HoverCursor(int shift, int x, int y) const;
  platform::Rect BandRect() const;  // the rubber band from the press to the last point
  // Asks for the band's outline to be painted again where it was and where it is now.
  void RedrawBand(const platform::Rect& before);
  void InvalidateChart();
  void Zoom(bool in, bool aboutCursor);

  int cursor_ = IDC_HAND;
  platform::Rect plotRect_;
  platform::Rect dataRect_;
  platform::Rect xBand_;
  platform::Rect yBand_;
  platform::Rect ends_[4];  // x min, x max, y min, y max
  double xMin_ = 1e308, xMax_ = 1e308, yMin_ = 1e308, yMax_ = 1e308;
  int plotType_ = 1;
  bool yDown_ = false;  // the y axis is reversed
  int dragState_ = CDS_IDLE;
  int pressHit_ = CHT_NONE;
  double pressXMin_ = 1e308, pressXMax_ = 1e308, pressYMin_ = 1e308, pressYMax_ = 1e308;
  platform::Point press_;
  platform::Point last_{-1, -1};
  platform::Point mouse_{-1, -1};  // where the last move was, for the keys
  double cursorX_ = 0.0, cursorY_ = 0.0;
  double markXMin_ = 1e308, markXMax_ = 1e308, markYMin_ = 1e308, markYMax_ = 1e308;
  bool markedByMouse_ = false;
  platform::ChartControl* chart_ = nullptr;
  std::wstring hint_;
  std::unique_ptr<platform::CInputMaskEdit> editor_;
  int editCode_ = 0;
  platform::Rect editRect_;
};

// A host's label: the text in the default 12-pixel font in a white box with a black frame, its
// top-left corner at `anchor`.
void DrawLabelBox(const std::wstring& text, platform::Point anchor, platform::DC& dc);

// True when every layer-1 plot type in `type` gets mouse handling, overlays and analysis curves:
// line, bar, stacking bar, area, HiLo, HiLo-open-close and bubble charts.
bool IsInteractivePlotType(int type);
