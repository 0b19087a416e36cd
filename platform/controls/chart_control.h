#pragma once
// The 2-D chart of every graph pane and special experiment: three axes, layers of curves whose
// points may be 1e308 (a gap), conversions between pixels and data, a hit test, rendering into
// any painter, and templates from the program's Utils folder. Input and painting reach the
// parent window as WM_NOTIFY with a `ChartNotify`, so hosts handle them like any message.
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QRegion>

#include "platform/core/window.h"
#include "platform/ui/cursor.h"
#include "platform/ui/geometry.h"

class QPainter;

namespace platform {

inline constexpr double kChartNoValue = 1e308;

class ChartControl;
struct ChartPicture;

// Notification codes in `ChartNotify::code`.
enum ChartEvent : unsigned {
  kChartMouseDown = 1,
  kChartMouseMove = 2,
  kChartMouseUp = 3,
  kChartDoubleClick = 4,
  kChartLayout = 5,
  kChartAfterPaint = 6,
  kChartKeyDown = 7,
  kChartKeyUp = 8,
};

// Buttons and shift state are the control-event codes of platform/ui/input.h (ButtonCode:
// 1 left, 2 right, 4 middle; ShiftState: 1 Shift, 2 Ctrl, 4 Alt).
struct ChartNotify {
  Handle from = 0;
  unsigned id = 0;  // the control id
  unsigned code = 0;
  int button = 0;  // mouse events
  int shift = 0;   // mouse and key events
  int x = 0;       // mouse events, pixels in the chart
  int y = 0;
  int key = 0;                      // key events: virtual-key code
  int width = 0;                    // layout: the client width
  int availableSize = 0;            // layout: the client height, what the host fits the plot area into
  QPainter* painter = nullptr;      // after paint: paint the overlay with it
  const QRegion* region = nullptr;  // after paint: the part of the chart painted, the painter's clip
};

class ChartAxis {
 public:
  // The shown range. With equal scale on the "y" axis both axes may show more than was asked,
  // and these read what is shown.
  double Min() const;
  double Max() const;
  void SetMin(double v);
  void SetMax(double v);
  void SetRange(double min, double max);

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  const std::wstring& Title() const { return title_; }
  void SetTitle(const std::wstring& title);
  // Face name; the character set is kept for the callers' sake but fonts here are Unicode.
  const std::wstring& FontName() const { return font_; }
  int FontCharset() const { return charset_; }
  void SetFont(const std::wstring& face, int charset = 0);
  // 2 = automatic ticks at 1, 2 or 5 times a power of ten; other values keep automatic ticks.
  int TickMode() const { return tickMode_; }
  void SetTickMode(int mode);
  // A fixed major step when above 0 (falls back to automatic when it would crowd the axis).
  double TickSpacing() const { return tickSpacing_; }
  void SetTickSpacing(double step);
  // "y" axis only: one data unit takes as many pixels as on "x".
  bool EqualScale() const { return equalScale_; }
  void SetEqualScale(bool on);

  // Time axis: values are minutes since the origin, labelled hh:mm of the local time.
  bool IsTimeAxis() const { return timeAxis_; }
  void SetTimeAxis(bool on);
  std::chrono::system_clock::time_point TimeOrigin() const { return origin_; }
  void SetTimeOrigin(std::chrono::system_clock::time_point origin);
  double DateToValue(std::chrono::system_clock::time_point t) const;

 private:
  friend class ChartControl;
  friend struct ChartTemplate;
  explicit ChartAxis(ChartControl* owner) : owner_(owner) {}
  ChartControl* owner_;
  double min_ = 0.0;
  double max_ = 100.0;
  bool visible_ = true;
  std::wstring title_;
  std::wstring font_;
  int charset_ = 0;
  int tickMode_ = 2;
  double tickSpacing_ = 0.0;
  bool equalScale_ = false;
  bool timeAxis_ = false;
  std::chrono::system_clock::time_point origin_{};
};

// The plot area's vertical line "x" (the examine cursor).
class ChartMarkerLine {
 public:
  double Position() const { return position_; }
  void SetPosition(double x);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  int Style() const { return style_; }  // 1 solid, 2 dashed
  void SetStyle(int style);

 private:
  friend class ChartControl;
  friend class ChartPlotArea;
  friend class ChartPainter;
  friend struct ChartTemplate;
  explicit ChartMarkerLine(ChartControl* owner) : owner_(owner) {}
  ChartControl* owner_;
  double position_ = 0.0;
  bool visible_ = false;
  int style_ = 1;
  ColorRef colour_ = 0x0028A0E0;
};

// The plot area (pixels in the chart) and the inner plot inside its margins, where the data is.
class ChartPlotArea {
 public:
  int Left() const { return left_; }
  int Top() const { return top_; }
  // Until written, width and height reach the chart's right and bottom edges less left and top.
  int Width() const;
  int Height() const;
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);

  int MarginTop() const { return margins_[0]; }
  int MarginBottom() const { return margins_[1]; }
  int MarginLeft() const { return margins_[2]; }
  int MarginRight() const { return margins_[3]; }
  void SetMarginTop(int v) { SetMargin(0, v); }
  void SetMarginBottom(int v) { SetMargin(1, v); }
  void SetMarginLeft(int v) { SetMargin(2, v); }
  void SetMarginRight(int v) { SetMargin(3, v); }

  ColorRef Background() const { return background_; }
  void SetBackground(ColorRef c);
  ColorRef InnerBackground() const { return innerBackground_; }
  void SetInnerBackground(ColorRef c);

  // "x" is the one marker line; other names give null.
  ChartMarkerLine* Marker(const std::string& name);

 private:
  friend class ChartControl;
  friend class ChartPainter;
  friend struct ChartTemplate;
  explicit ChartPlotArea(ChartControl* owner) : owner_(owner), marker_(owner) {}
  void SetMargin(int i, int v);
  ChartControl* owner_;
  int left_ = 4;
  int top_ = 4;
  int width_ = 0;  // 0: follows the chart's size
  int height_ = 0;
  int margins_[4] = {16, 52, 64, 24};  // top, bottom, left, right
  ColorRef background_ = 0xFFFFFF;
  ColorRef innerBackground_ = 0xFFFFFF;
  ChartMarkerLine marker_;
};

// Look of one curve. Line styles: 1 none, 2 solid, 3 dotted, 4 dashed, 5 dash-dot. Marker
// styles: 1 none; filled 2 circle, 3 square, 4 triangle, 5 diamond, 6 triangle down, 7 cross,
// 8 plus, 9 star; hollow 10 circle, 11 square, 12 triangle, 13 diamond, 14 triangle down;
// 15 cross, 16 plus. The marker size is its width in pixels (what the motion dialogs call
// marker setting 3).
class ChartCurve {
 public:
  int LineStyle() const { return lineStyle_; }
  void SetLineStyle(int style);
  ColorRef LineColour() const { return lineColour_; }
  void SetLineColour(ColorRef c);
  int LineWidth() const { return lineWidth_; }
  void SetLineWidth(int w);
  int MarkerStyle() const { return markerStyle_; }
  void SetMarkerStyle(int style);
  int MarkerSize() const { return markerSize_; }
  void SetMarkerSize(int size);
  ColorRef MarkerColour() const { return markerColour_; }
  void SetMarkerColour(ColorRef c);

 private:
  friend class ChartControl;
  friend class ChartLayer;
  friend struct ChartTemplate;
  ChartControl* owner_ = nullptr;
  int lineStyle_ = 2;
  ColorRef lineColour_ = 0xB4771F;
  int lineWidth_ = 2;
  int markerStyle_ = 1;
  int markerSize_ = 7;
  ColorRef markerColour_ = 0xB4771F;
};

// One layer: a plot type, its data (curves and points, 1-based) and the look of its curves.
// Data mode 1: all curves share curve 1's X values and one point count; mode 2: each curve has
// its own. Plot types: 1 line, 2 bar, 3 pie, 4 stacking bar, 5 area, 6 HiLo, 7 HiLo-open-close,
// 8 candle, 9 polar, 10 radar, 11 filled radar, 12 bubble.
class ChartLayer {
 public:
  int PlotType() const { return plotType_; }
  void SetPlotType(int type);
  int DataMode() const { return dataMode_; }
  void SetDataMode(int mode);

  // Data. Growing fills with 1e308; indexes out of range read 1e308 and write nothing.
  int NumCurves() const { return static_cast<int>(curves_.size()); }
  void SetNumCurves(int n);
  int NumPoints(int curve) const;
  void SetNumPoints(int curve, int n);
  double X(int curve, int point) const;
  double Y(int curve, int point) const;
  void SetX(int curve, int point, double x);
  void SetY(int curve, int point, double y);
  // 1 marks an analysis curve: not hit-tested.
  int CurveFlag(int curve) const;
  void SetCurveFlag(int curve, int flag);
  // While set, writes do not repaint; clearing repaints once.
  bool Updating() const { return updating_; }
  void SetUpdating(bool on);

  // The curve collection (styles). Data curves beyond it draw in the default look.
  int CurveCount() const { return static_cast<int>(styles_.size()); }
  // Inserts before `index` (1-based); an index past the end appends. Returns the new curve.
  ChartCurve* AddCurve(int index);
  ChartCurve* Curve(int index);
  ChartCurve StyleOf(int curve) const;  // the collection's, or the default look in a palette colour

  // Pixels of the chart <-> data of the "x" and "y" axes. False when the inner plot or an axis
  // range is empty, or (to pixels) for a gap or a value too far outside to be a pixel.
  bool PixelToData(int px, int py, double* x, double* y) const;
  bool DataToPixel(double x, double y, int* px, int* py) const;
  // Mode 1: the point of curve 1 nearest in X to a pixel inside the inner plot (1-based), 0 for
  // none. Other modes find nothing.
  int HitTest(int px, int py, int mode) const;

 private:
  friend class ChartControl;
  friend class ChartPainter;
  friend struct ChartTemplate;
  struct Data {
    std::vector<double> x, y;
    int flag = 0;
  };
  explicit ChartLayer(ChartControl* owner, int index) : owner_(owner), index_(index) {}
  bool ValidPoint(int curve, int point) const;
  void Changed();
  // A written point: beyond what the cached picture shows of the data layer it is an append,
  // which the next paint draws on top of that picture; anywhere else the picture is redrawn.
  void PointChanged(int curve, int point);
  int DrawnPoints(int curve) const;
  void MarkDrawn();
  ChartControl* owner_;
  int index_;
  int plotType_ = 1;
  int dataMode_ = 1;
  bool updating_ = false;
  std::vector<Data> curves_;
  std::vector<int> drawn_;  // points per curve in the cached picture (mode 1: one count)
  std::vector<std::unique_ptr<ChartCurve>> styles_;
  ChartCurve defaultStyle_;
};

class ChartControl : public QWidget, public MessageWindow {
 public:
  // Hidden until shown. `parentWindow` receives the notifications; it may be null.
  ChartControl(QWidget* parentWidget, MessageWindow* parentWindow, unsigned controlId);
  ~ChartControl() override;

  unsigned ControlId() const { return controlId_; }

  // Reads one of our chart templates (format in Utils/README). A missing or damaged file
  // changes nothing and is false; `TemplateError` then says why.
  bool LoadTemplate(const std::string& path);
  const std::string& TemplateError() const { return templateError_; }
  // The program's Utils folder joined with a template name.
  static std::string TemplatePath(const std::string& name);

  // "x", "y", "y2" or 1-3; null for anything else.
  ChartAxis* Axis(const std::string& name);
  ChartAxis* Axis(int index);
  ChartPlotArea& PlotArea() { return plotArea_; }
  // 1 (data curves) and 2 (analysis curves); null for anything else.
  ChartLayer* Layer(int index);

  // While set, changes do not repaint; clearing repaints once if anything changed. Points
  // appended to layer 1's line curves repaint only the pixels their segments can touch (each
  // curve's new segments' bounds, widened by its pen and markers), drawn exactly as a whole
  // drawing draws them there: a live recording costs what it adds, not what it shows.
  bool Hold() const { return hold_; }
  void SetHold(bool on);

  // Repaints what the host draws over the chart (in the after-paint notice) without drawing the
  // chart again: the whole control, or a rectangle of it.
  void Invalidate();
  void InvalidateRect(const Rect& r);
  // How many times the chart itself was drawn (whole, or appended points only) by paints.
  int FullPaints() const { return fullPaints_; }
  int AppendPaints() const { return appendPaints_; }

  // Position and size in the parent widget; shows or hides the control.
  void MoveWindow(const Rect& r);
  void ShowWindow(bool show);

  void SetCursorKind(CursorKind kind);
  CursorKind GetCursorKind() const { return cursorKind_; }
  Point ScreenToClient(Point screen) const;

  ColorRef Background() const { return background_; }
  void SetBackground(ColorRef c);
  // The control's two text objects (1 header, 2 legend); neither is drawn, their fonts are kept.
  void SetTextObjectFont(int object, const std::wstring& face, int charset = 0);
  std::wstring TextObjectFont(int object) const;
  // The chart has no zooming or tooltips of its own (the host's overlay does that); these keep
  // the calls of the hosts' set-up meaningful and switch nothing.
  void ResetInteraction() {}
  void SetBuiltInInteraction(bool on) { builtInInteraction_ = on; }
  bool BuiltInInteraction() const { return builtInInteraction_; }

  // Draws the whole chart at (0, 0) in a width x height area, without the after-paint notice.
  void Render(QPainter& painter, int width, int height);

  // For the layers' conversions: the inner plot (data rectangle) and the shown axis ranges at
  // the chart's current size.
  struct Frame {
    double left = 0, top = 0, right = 0, bottom = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, y2min = 0, y2max = 0;
    bool Valid() const;
  };
  Frame CurrentFrame() const { return ComputeFrame(width(), height()); }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  friend class ChartAxis;
  friend class ChartPlotArea;
  friend class ChartMarkerLine;
  friend class ChartCurve;
  friend class ChartLayer;
  friend struct ChartTemplate;
  friend class ChartPainter;

  void Changed();
  void Appended();
  void RequestRepaint();
  bool Updating() const;
  // The cached picture of the chart, drawn anew or with the appended points added.
  void RefreshPicture();
  // The pixels the segments and markers of the points appended since the picture was drawn may
  // touch: per curve, the bounds of its new points and the last one drawn (empty when none is
  // visible).
  QRegion AppendedRegion() const;
  mutable QRegion appendedRegion_;  // AppendedRegion, until more points are appended or drawn
  mutable bool appendedRegionKnown_ = false;
  Frame ComputeFrame(int width, int height) const;
  std::pair<double, double> AxisShownRange(const ChartAxis* axis) const;
  void Notify(ChartNotify& n);
  void NotifyMouse(unsigned code, QMouseEvent* e);
  void NotifyKey(unsigned code, QKeyEvent* e);

  unsigned controlId_;
  ChartAxis axes_[3];
  ChartPlotArea plotArea_;
  std::unique_ptr<ChartLayer> layers_[2];
  ColorRef background_ = 0xFFFFFF;
  std::wstring textFonts_[2];
  int textCharsets_[2] = {0, 0};
  bool builtInInteraction_ = true;
  bool hold_ = false;
  bool dirty_ = false;     // the picture must be drawn anew
  bool appended_ = false;  // points were appended to layer 1 since the picture was drawn
  bool repaintPending_ = false;
  QImage picture_;  // the chart without the host's overlay
  bool pictureValid_ = false;
  std::unique_ptr<ChartPicture> kept_;  // what the picture was drawn from
  int fullPaints_ = 0;
  int appendPaints_ = 0;
  CursorKind cursorKind_ = CursorKind::Arrow;

  // Look from the template.
  struct Look {
    std::wstring fontFace = L"DejaVu Sans";
    int labelPixels = 12;
    int titlePixels = 13;
    ColorRef grid = 0xEBE7E5;
    ColorRef frame = 0x8B857F;
    ColorRef text = 0x51413A;
    bool showGrid = true;
  };
  Look look_;
  std::string templateError_;
};

}  // namespace platform
