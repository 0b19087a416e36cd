/*
 * Keeps the chart's settings objects (axes, plot area, marker line, curve looks and layers of
 * point data) and has each one report every change to the owning ChartControl through Changed, or
 * through Appended when the change only adds points. ChartControl merges those reports into one Qt
 * update per burst of writes. It keeps a cached QImage of the chart that ChartPainter either
 * redraws whole or, for points added to layer 1 line plots, extends only over the pixels the new
 * segments can reach. paintEvent refreshes that picture, copies the covered rectangles to the
 * widget and sends an after-paint WM_NOTIFY so the host can draw its overlay. Mouse, key and
 * resize events reach the parent window as WM_NOTIFY in the same way. Pixel and data conversions
 * and the hit test all use the Frame built from the plot area and the axis ranges.
 */
#include "platform/controls/chart_control.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/controls/chart_painter.h"
#include "platform/core/paths.h"
#include "platform/ui/input.h"
#include "platform/ui/ui_window.h"

namespace platform {
namespace {

// Far beyond any real recording (the row cap is 25000), small enough to fail no allocation.
constexpr int kMaxPoints = 10'000'000;
// Caps both the data curves per layer and the layer's curve-look collection.
constexpr int kMaxCurves = 4096;

// A default look per curve index when the collection has none: distinct, readable on white.
constexpr ColorRef kPalette[] = {0xB4771F, 0x0E7FFF, 0x2CA02C, 0x2827D6, 0xBD6794,
                                 0x4B568C, 0xC277E3, 0x7F7F7F, 0x22BDBC, 0xCFBE17};

// NaN, infinities and anything at or beyond ±1e308 in magnitude all count as gaps: 1e308 and
// -1e308 are gaps, 1e307 is a drawable value.
bool Gap(double v) {
  return !std::isfinite(v) || v >= kChartNoValue || v <= -kChartNoValue;
}

// Negative counts become 0 and oversized ones become the cap, so SetNumCurves(5000) leaves 4096
// curves.
int ClampCount(int n, int limit) {
  return std::clamp(n, 0, limit);
}

}  // namespace

// ---- axis -------------------------------------------------------------------------------------

double ChartAxis::Min() const {
  // Reads through the owner rather than min_/max_, so with equal scale on "y" it returns the
  // widened range the frame actually shows.
  return owner_->AxisShownRange(this).first;
}
double ChartAxis::Max() const {
  return owner_->AxisShownRange(this).second;
}
void ChartAxis::SetMin(double v) {
  min_ = v;
  owner_->Changed();
}
void ChartAxis::SetMax(double v) {
  max_ = v;
  owner_->Changed();
}
void ChartAxis::SetRange(double min, double max) {
  min_ = min;
  max_ = max;
  owner_->Changed();
}
void ChartAxis::SetVisible(bool v) {
  visible_ = v;
  owner_->Changed();
}
void ChartAxis::SetTitle(const std::wstring& title) {
  title_ = title;
  owner_->Changed();
}
void ChartAxis::SetFont(const std::wstring& face, int charset) {
  font_ = face;
  charset_ = charset;
  owner_->Changed();
}
void ChartAxis::SetTickMode(int mode) {
  tickMode_ = mode;
  owner_->Changed();
}
void ChartAxis::SetTickSpacing(double step) {
  // A zero, negative, NaN or infinite step is stored as 0, which selects automatic ticks.
  tickSpacing_ = (std::isfinite(step) && step > 0) ? step : 0.0;
  owner_->Changed();
}
void ChartAxis::SetEqualScale(bool on) {
  equalScale_ = on;
  owner_->Changed();
}
void ChartAxis::SetTimeAxis(bool on) {
  timeAxis_ = on;
  owner_->Changed();
}
void ChartAxis::SetTimeOrigin(std::chrono::system_clock::time_point origin) {
  origin_ = origin;
  owner_->Changed();
}
double ChartAxis::DateToValue(std::chrono::system_clock::time_point t) const {
  // Returns fractional minutes: a time 90 seconds after the origin gives 1.5, and one before the
  // origin gives a negative value.
  return std::chrono::duration<double, std::ratio<60>>(t - origin_).count();
}

// ---- plot area --------------------------------------------------------------------------------

void ChartMarkerLine::SetPosition(double x) {
  position_ = x;
  owner_->Changed();
}
void ChartMarkerLine::SetVisible(bool v) {
  visible_ = v;
  owner_->Changed();
}
void ChartMarkerLine::SetStyle(int style) {
  style_ = style;
  owner_->Changed();
}

int ChartPlotArea::Width() const {
  // With no width written, the area keeps a gap of left_ on both sides: a 600-pixel-wide chart
  // with left 4 gives 592, and a chart too narrow for that gives 0.
  return width_ > 0 ? width_ : std::max(0, owner_->width() - 2 * left_);
}
int ChartPlotArea::Height() const {
  return height_ > 0 ? height_ : std::max(0, owner_->height() - 2 * top_);
}
void ChartPlotArea::SetLeft(int v) {
  left_ = v;
  owner_->Changed();
}
void ChartPlotArea::SetTop(int v) {
  top_ = v;
  owner_->Changed();
}
void ChartPlotArea::SetWidth(int v) {
  width_ = std::max(0, v);
  owner_->Changed();
}
void ChartPlotArea::SetHeight(int v) {
  height_ = std::max(0, v);
  owner_->Changed();
}
void ChartPlotArea::SetMargin(int i, int v) {
  // i must be a margins_ index from 0 to 3 (top, bottom, left, right), as the inline setters pass;
  // negative margins are stored as 0.
  margins_[i] = std::max(0, v);
  owner_->Changed();
}
void ChartPlotArea::SetBackground(ColorRef c) {
  background_ = c;
  owner_->Changed();
}
void ChartPlotArea::SetInnerBackground(ColorRef c) {
  innerBackground_ = c;
  owner_->Changed();
}
ChartMarkerLine* ChartPlotArea::Marker(const std::string& name) {
  // Only the exact name "x" gives the marker; any other string, including "X", gives null.
  return name == "x" ? &marker_ : nullptr;
}

// ---- curve look -------------------------------------------------------------------------------

void ChartCurve::SetLineStyle(int style) {
  lineStyle_ = style;
  // Only looks held in a layer's collection have an owner; StyleOf copies of the default look have
  // a null owner, so setting them repaints nothing.
  if (owner_) owner_->Changed();
}
void ChartCurve::SetLineColour(ColorRef c) {
  // Only the low 24 bits are kept, so any higher bits passed in are dropped.
  lineColour_ = c & 0xFFFFFF;
  if (owner_) owner_->Changed();
}
void ChartCurve::SetLineWidth(int w) {
  lineWidth_ = std::clamp(w, 0, 64);
  if (owner_) owner_->Changed();
}
void ChartCurve::SetMarkerStyle(int style) {
  markerStyle_ = style;
  if (owner_) owner_->Changed();
}
void ChartCurve::SetMarkerSize(int size) {
  markerSize_ = std::clamp(size, 0, 64);
  if (owner_) owner_->Changed();
}
void ChartCurve::SetMarkerColour(ColorRef c) {
  markerColour_ = c & 0xFFFFFF;
  if (owner_) owner_->Changed();
}

// ---- layer ------------------------------------------------------------------------------------

void ChartLayer::Changed() {
  owner_->Changed();
}

void ChartLayer::SetPlotType(int type) {
  // Values outside the twelve plot types are clamped to the nearest one, so 0 becomes 1 and 20
  // becomes 12.
  plotType_ = std::clamp(type, 1, 12);
  Changed();
}

void ChartLayer::SetDataMode(int mode) {
  // Any mode other than 2 means 1. An unchanged mode returns before Changed, so nothing repaints.
  mode = mode == 2 ? 2 : 1;
  if (mode == dataMode_) return;
  // With no curves there is nothing to convert, and only the mode is recorded.
  if (curves_.empty()) {
  } else if (mode == 2) {
    // Every curve takes the shared X values as its own.
    for (auto& c : curves_) c.x = curves_.front().x;
  } else if (!curves_.empty()) {
    // Mode 1 has one point count, so every curve is cut or padded with gaps to curve 1's count.
    // For example, with curve 1 holding 10 points, a 15-point curve loses its last 5 and a 5-point
    // curve gains 5 gaps.
    const size_t n = curves_.front().y.size();
    for (auto& c : curves_) {
      c.y.resize(n, kChartNoValue);
      c.x.resize(n, kChartNoValue);
    }
  }
  dataMode_ = mode;
  Changed();
}

void ChartLayer::SetNumCurves(int n) {
  n = ClampCount(n, kMaxCurves);
  // New curves take the shared point count in mode 1. In mode 2 they start with no points, because
  // points is then 0.
  const size_t points = (dataMode_ == 1 && !curves_.empty()) ? curves_.front().y.size() : 0;
  const size_t old = curves_.size();
  // Shrinking drops the data of the curves past n. drawn_ keeps its old length until MarkDrawn,
  // and DrawnPoints bounds-checks it.
  curves_.resize(static_cast<size_t>(n));
  for (size_t c = old; c < curves_.size(); ++c) {
    curves_[c].y.assign(points, kChartNoValue);
    // Mode 1 reads X from curve 1 only, but a later switch to mode 2 copies it anyway.
    curves_[c].x.assign(dataMode_ == 1 ? 0 : points, kChartNoValue);
  }
  if (old == 0 && dataMode_ == 1 && !curves_.empty()) curves_.front().x.assign(points, kChartNoValue);
  Changed();
}

int ChartLayer::NumPoints(int curve) const {
  if (curves_.empty()) return 0;
  // In mode 1 the curve argument is ignored, so even an out-of-range curve number reads the shared
  // count. ValidPoint checks the curve range separately.
  if (dataMode_ == 1) return static_cast<int>(curves_.front().y.size());
  if (curve < 1 || curve > NumCurves()) return 0;
  return static_cast<int>(curves_[static_cast<size_t>(curve - 1)].y.size());
}

void ChartLayer::SetNumPoints(int curve, int n) {
  n = ClampCount(n, kMaxPoints);
  const auto size = static_cast<size_t>(n);
  // Mode 1 ignores the curve argument, creates curve 1 if the layer is empty, and resizes curve
  // 1's X and every curve's Y. In mode 2 an out-of-range curve returns without any repaint.
  if (dataMode_ == 1) {
    if (curves_.empty()) curves_.resize(1);
    curves_.front().x.resize(size, kChartNoValue);
    for (auto& c : curves_) c.y.resize(size, kChartNoValue);
  } else {
    if (curve < 1 || curve > NumCurves()) return;
    auto& c = curves_[static_cast<size_t>(curve - 1)];
    c.x.resize(size, kChartNoValue);
    c.y.resize(size, kChartNoValue);
  }
  // New points are gaps until written; fewer points than the picture shows need a new picture.
  if (index_ == 1 && plotType_ == 1 && n >= DrawnPoints(curve))
    owner_->Appended();
  else
    Changed();
}

bool ChartLayer::ValidPoint(int curve, int point) const {
  // Indexes are 1-based. In mode 1 every curve shares the one point count.
  return curve >= 1 && curve <= NumCurves() && point >= 1 && point <= NumPoints(curve);
}

double ChartLayer::X(int curve, int point) const {
  if (!ValidPoint(curve, point)) return kChartNoValue;
  // In mode 1 every curve reads curve 1's X values, and SetX likewise writes the shared X, moving
  // that point on all curves.
  const auto& c = curves_[dataMode_ == 1 ? 0 : static_cast<size_t>(curve - 1)];
  return c.x[static_cast<size_t>(point - 1)];
}

double ChartLayer::Y(int curve, int point) const {
  if (!ValidPoint(curve, point)) return kChartNoValue;
  return curves_[static_cast<size_t>(curve - 1)].y[static_cast<size_t>(point - 1)];
}

namespace {
// Stores a point's value; true when that changes what is drawn.
bool Store(double& slot, double v) {
  // NaN never equals itself, so the gap test makes any two gap encodings count as the same value.
  // Rewriting a gap with a gap then stores the new value without triggering a repaint.
  const bool same = slot == v || (Gap(slot) && Gap(v));
  slot = v;
  return !same;
}
}  // namespace

void ChartLayer::SetX(int curve, int point, double x) {
  if (!ValidPoint(curve, point)) return;
  auto& c = curves_[dataMode_ == 1 ? 0 : static_cast<size_t>(curve - 1)];
  if (Store(c.x[static_cast<size_t>(point - 1)], x)) PointChanged(curve, point);
}

void ChartLayer::SetY(int curve, int point, double y) {
  if (!ValidPoint(curve, point)) return;
  if (Store(curves_[static_cast<size_t>(curve - 1)].y[static_cast<size_t>(point - 1)], y)) PointChanged(curve, point);
}

void ChartLayer::PointChanged(int curve, int point) {
  // For example, with 100 points drawn, a write to point 101 is an append, while a write to point
  // 50 alters something already on the picture and forces a full redraw.
  if (index_ == 1 && plotType_ == 1 && point > DrawnPoints(curve))
    owner_->Appended();
  else
    Changed();
}

int ChartLayer::DrawnPoints(int curve) const {
  // In mode 1 the single count sits in drawn_[0]. Curves added since the last MarkDrawn lie past
  // drawn_'s end and count 0 drawn, so all their points are appends.
  const size_t i = dataMode_ == 1 ? 0 : static_cast<size_t>(curve - 1);
  return (curve >= 1 && i < drawn_.size()) ? drawn_[i] : 0;
}

void ChartLayer::MarkDrawn() {
  // Called once the picture includes every current point; later writes beyond these counts are
  // appends.
  drawn_.resize(curves_.size());
  for (size_t c = 0; c < curves_.size(); ++c) drawn_[c] = NumPoints(static_cast<int>(c) + 1);
}

int ChartLayer::CurveFlag(int curve) const {
  if (curve < 1 || curve > NumCurves()) return 0;
  return curves_[static_cast<size_t>(curve - 1)].flag;
}

void ChartLayer::SetCurveFlag(int curve, int flag) {
  if (curve < 1 || curve > NumCurves()) return;
  // The flag changes no pixels, so setting it repaints nothing.
  curves_[static_cast<size_t>(curve - 1)].flag = flag;
}

void ChartLayer::SetUpdating(bool on) {
  updating_ = on;
  // RequestRepaint does nothing unless something changed and neither the host hold nor the other
  // layer's updating flag is still set.
  if (!on) owner_->RequestRepaint();
}

ChartCurve* ChartLayer::AddCurve(int index) {
  // Returns null once the collection holds kMaxCurves looks.
  if (styles_.size() >= static_cast<size_t>(kMaxCurves)) return nullptr;
  // The new look is the one a data curve just past the collection would get: the default look in
  // that index's palette colour. This holds wherever it is inserted, so with 2 looks AddCurve(1)
  // takes the third palette colour but lands first. The owner is set so its setters repaint.
  auto curve = std::make_unique<ChartCurve>(StyleOf(static_cast<int>(styles_.size()) + 1));
  curve->owner_ = owner_;
  ChartCurve* raw = curve.get();
  const auto at =
      (index >= 1 && static_cast<size_t>(index) <= styles_.size()) ? styles_.begin() + (index - 1) : styles_.end();
  styles_.insert(at, std::move(curve));
  Changed();
  // The layer owns the curve; the raw pointer stays valid until the layer is destroyed.
  return raw;
}

ChartCurve* ChartLayer::Curve(int index) {
  if (index < 1 || static_cast<size_t>(index) > styles_.size()) return nullptr;
  return styles_[static_cast<size_t>(index - 1)].get();
}

ChartCurve ChartLayer::StyleOf(int curve) const {
  // Returns a copy, so changing the result does not change the collection.
  if (curve >= 1 && static_cast<size_t>(curve) <= styles_.size()) return *styles_[static_cast<size_t>(curve - 1)];
  ChartCurve look = defaultStyle_;
  look.owner_ = nullptr;
  // The palette repeats every ten curves, so curve 11 takes curve 1's colour. Curve numbers of 0
  // or below use the first entry.
  const ColorRef c = kPalette[static_cast<size_t>(std::max(0, curve - 1)) % std::size(kPalette)];
  look.lineColour_ = c;
  look.markerColour_ = c;
  return look;
}

bool ChartLayer::PixelToData(int px, int py, double* x, double* y) const {
  const ChartControl::Frame f = owner_->CurrentFrame();
  if (!f.Valid()) return false;
  // Worked example: with inner plot left 64, right 564 and x from 0 to 100, pixel 314 gives 0 +
  // 250 / 500 × 100 = 50. Y is measured up from the bottom edge because pixel rows grow downward.
  if (x) *x = f.xmin + (px - f.left) / (f.right - f.left) * (f.xmax - f.xmin);
  if (y) *y = f.ymin + (f.bottom - py) / (f.bottom - f.top) * (f.ymax - f.ymin);
  return true;
}

bool ChartLayer::DataToPixel(double x, double y, int* px, int* py) const {
  const ChartControl::Frame f = owner_->CurrentFrame();
  if (!f.Valid() || Gap(x) || Gap(y)) return false;
  const double fx = f.left + (x - f.xmin) / (f.xmax - f.xmin) * (f.right - f.left);
  const double fy = f.bottom - (y - f.ymin) / (f.ymax - f.ymin) * (f.bottom - f.top);
  constexpr double kLimit = 1e9;  // well inside int, far outside any screen
  // Written as a negated less-than so that NaN coordinates also fail. The 1e9 bound keeps lround's
  // result inside int.
  if (!(std::fabs(fx) < kLimit && std::fabs(fy) < kLimit)) return false;
  if (px) *px = static_cast<int>(std::lround(fx));
  if (py) *py = static_cast<int>(std::lround(fy));
  return true;
}

int ChartLayer::HitTest(int px, int py, int mode) const {
  // The mode argument must be 1. Only curve 1 is searched, and nothing is found when curve 1 is
  // flagged as an analysis curve.
  if (mode != 1 || curves_.empty() || curves_.front().flag == 1) return 0;
  const ChartControl::Frame f = owner_->CurrentFrame();
  // The bounds are inclusive, so the inner plot's border pixels still hit.
  if (!f.Valid() || px < f.left || px > f.right || py < f.top || py > f.bottom) return 0;
  // Only X distance counts: Y values are ignored, and gap X values are skipped, so a curve of all
  // gaps returns 0.
  const double target = f.xmin + (px - f.left) / (f.right - f.left) * (f.xmax - f.xmin);
  const auto& xs = curves_.front().x;
  const int n = NumPoints(1);
  int best = 0;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (int i = 0; i < n; ++i) {
    const double x = xs[static_cast<size_t>(i)];
    if (Gap(x)) continue;
    const double d = std::fabs(x - target);
    if (d < bestDistance) {  // the first of equal X values wins
      bestDistance = d;
      best = i + 1;
    }
  }
  return best;
}

// ---- control ----------------------------------------------------------------------------------

bool ChartControl::Frame::Valid() const {
  // A reversed or empty range (min ≥ max) or a zero-size inner plot is invalid. The conversions
  // then fail and AppendedRegion is empty.
  return right > left && bottom > top && std::isfinite(xmin) && std::isfinite(xmax) && std::isfinite(ymin) &&
         std::isfinite(ymax) && xmax > xmin && ymax > ymin && !Gap(xmin) && !Gap(xmax) && !Gap(ymin) && !Gap(ymax);
}

ChartControl::ChartControl(QWidget* parentWidget, MessageWindow* parentWindow, unsigned controlId)
    : QWidget(parentWidget),
      MessageWindow(parentWindow),
      controlId_(controlId),
      axes_{ChartAxis(this), ChartAxis(this), ChartAxis(this)},
      plotArea_(this),
      kept_(std::make_unique<ChartPicture>()) {
  layers_[0].reset(new ChartLayer(this, 1));
  layers_[1].reset(new ChartLayer(this, 2));
  // Set directly rather than through SetDataMode, so no change is reported while the control is
  // still being built.
  layers_[1]->dataMode_ = 2;
  // Keeps the default looks unowned, so StyleOf copies of them report nothing.
  for (auto& l : layers_) l->defaultStyle_.owner_ = nullptr;
  setObjectName(QStringLiteral("graph"));
  // paintEvent covers every requested pixel from the picture, so Qt may skip erasing the
  // background. Mouse tracking lets moves without a held button reach the host too.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  hide();
}

ChartControl::~ChartControl() = default;

std::string ChartControl::TemplatePath(const std::string& name) {
  // Gives ProgramFolder/Utils/name.
  return JoinPath(JoinPath(ProgramFolder(), "Utils"), name);
}

ChartAxis* ChartControl::Axis(const std::string& name) {
  if (name == "x") return &axes_[0];
  if (name == "y") return &axes_[1];
  if (name == "y2") return &axes_[2];
  return nullptr;
}

ChartAxis* ChartControl::Axis(int index) {
  // 1 is "x", 2 is "y" and 3 is "y2".
  return (index >= 1 && index <= 3) ? &axes_[index - 1] : nullptr;
}

ChartLayer* ChartControl::Layer(int index) {
  return (index >= 1 && index <= 2) ? layers_[index - 1].get() : nullptr;
}

void ChartControl::SetHold(bool on) {
  hold_ = on;
  if (!on) RequestRepaint();
}

void ChartControl::SetBackground(ColorRef c) {
  background_ = c & 0xFFFFFF;
  Changed();
}

void ChartControl::SetTextObjectFont(int object, const std::wstring& face, int charset) {
  // Only objects 1 and 2 exist. Neither is drawn, so nothing repaints.
  if (object < 1 || object > 2) return;
  textFonts_[object - 1] = face;
  textCharsets_[object - 1] = charset;
}

std::wstring ChartControl::TextObjectFont(int object) const {
  return (object >= 1 && object <= 2) ? textFonts_[object - 1] : std::wstring();
}

void ChartControl::Changed() {
  // Any non-append change may move the frame or the data, so the cached append region is forgotten
  // as well.
  dirty_ = true;
  appendedRegionKnown_ = false;
  RequestRepaint();
}

void ChartControl::Appended() {
  appended_ = true;
  appendedRegionKnown_ = false;
  RequestRepaint();
}

bool ChartControl::Updating() const {
  if (hold_) return true;
  for (auto& l : layers_)
    if (l->updating_) return true;
  return false;
}

void ChartControl::RequestRepaint() {
  // Returns when there is nothing to draw, when an update is already queued, or while held. The
  // first write of a burst queues one update, and later writes return here until paintEvent clears
  // repaintPending_.
  if (!(dirty_ || appended_) || repaintPending_ || Updating()) return;
  // One update per burst of writes: a loop of 25000 point writes costs no more than one.
  repaintPending_ = true;
  // A full redraw, or no picture yet, needs the whole widget.
  if (dirty_ || !pictureValid_) {
    update();
    return;
  }
  // With only appends pending, just the pixels the new segments can touch are invalidated. An
  // empty region (every new point a gap or off the plot) clears the pending flag so a later append
  // can queue again; appended_ stays set for the next paint.
  const QRegion r = AppendedRegion();
  if (r.isEmpty())
    repaintPending_ = false;  // nothing visible: the next paint adds the points to the picture
  else
    update(r);
}

void ChartControl::Invalidate() {
  // dirty_ is left unset, so the paint copies the unchanged picture and re-sends the after-paint
  // notice for the host to redraw its overlay.
  update();
}

void ChartControl::InvalidateRect(const Rect& r) {
  // Empty rectangles are ignored.
  if (!r.IsEmpty()) update(QRect(r.left, r.top, r.Width(), r.Height()));
}

void ChartControl::MoveWindow(const Rect& r) {
  setGeometry(r.left, r.top, r.Width(), r.Height());
}

void ChartControl::ShowWindow(bool show) {
  setVisible(show);
}

void ChartControl::SetCursorKind(CursorKind kind) {
  cursorKind_ = kind;
  setCursor(ToQCursor(kind));
}

Point ChartControl::ScreenToClient(Point screen) const {
  const QPoint p = mapFromGlobal(QPoint(screen.x, screen.y));
  return Point{p.x(), p.y()};
}

QRegion ChartControl::AppendedRegion() const {
  // The region is recomputed only after Changed, Appended or a redraw has cleared
  // appendedRegionKnown_; both fields are mutable so this const method can fill the cache.
  if (appendedRegionKnown_) return appendedRegion_;
  appendedRegionKnown_ = true;
  appendedRegion_ = QRegion();
  const Frame f = ComputeFrame(width(), height());
  // The cache already holds an empty region here, so an invalid frame is not re-examined until the
  // next reset.
  if (!f.Valid()) return {};
  const ChartLayer& layer = *layers_[0];
  // Segment bounds are clipped to the inner plot widened by 2 pixels, so append paints never touch
  // the margins or axes.
  const QRect data = QRectF(QPointF(f.left - 2, f.top - 2), QPointF(f.right + 2, f.bottom + 2)).toAlignedRect();
  const auto pixel = [&f](double x, double y) {
    // Clamping to ±1e6 keeps far-off points at finite coordinates that fit in an int once rounded
    // into a QRect.
    return QPointF(std::clamp(f.left + (x - f.xmin) / (f.xmax - f.xmin) * (f.right - f.left), -1e6, 1e6),
                   std::clamp(f.bottom - (y - f.ymin) / (f.ymax - f.ymin) * (f.bottom - f.top), -1e6, 1e6));
  };
  QRegion region;
  for (int c = 1; c <= layer.NumCurves(); ++c) {
    // What the curve's drawing reaches beyond its points; antialiasing touches only pixels the
    // shape overlaps, and the rectangles round outward to whole pixels.
    const double pad = ChartPainter::Reach(layer.StyleOf(c));
    const int drawn = layer.DrawnPoints(c);
    // Starting from the last drawn point makes the first new segment join it. When that point is a
    // gap, the first new point starts on its own.
    bool joined = drawn >= 1 && !Gap(layer.X(c, drawn)) && !Gap(layer.Y(c, drawn));
    QPointF previous = joined ? pixel(layer.X(c, drawn), layer.Y(c, drawn)) : QPointF();
    // Segments on the same pixel columns join one rectangle: they follow one another, so their
    // bounds overlap and the rectangle is exactly their union.
    QRect open;
    for (int p = drawn + 1; p <= layer.NumPoints(c); ++p) {
      const double x = layer.X(c, p), y = layer.Y(c, p);
      // A gap breaks the line, so the next point's rectangle covers only that point and its
      // marker.
      if (Gap(x) || Gap(y)) {
        joined = false;
        continue;
      }
      const QPointF point = pixel(x, y);
      // When not joined the rectangle has zero size at the point, and only the pad around it
      // counts. normalized() handles segments running left or upward.
      const QRectF segment = QRectF(joined ? previous : point, point).normalized();
      const QRect bounds = segment.adjusted(-pad, -pad, pad, pad).toAlignedRect() & data;
      previous = point;
      joined = true;
      if (bounds.isEmpty()) continue;
      // Merges only bounds with the same left and right columns that overlap or touch vertically
      // within one pixel, such as consecutive points that fall in one pixel column; anything else
      // closes the open rectangle.
      if (!open.isEmpty() && open.left() == bounds.left() && open.right() == bounds.right() &&
          bounds.top() <= open.bottom() + 1 && bounds.bottom() >= open.top() - 1) {
        open |= bounds;
        continue;
      }
      // On the first segment open is empty, and adding it changes nothing.
      region += open;
      open = bounds;
    }
    region += open;
  }
  appendedRegion_ = region;
  return region;
}

std::pair<double, double> ChartControl::AxisShownRange(const ChartAxis* axis) const {
  // y2 and any axis without equal scale report their stored range; otherwise the frame's widened
  // range is read.
  if (axis == &axes_[2] || !axes_[1].equalScale_) return {axis->min_, axis->max_};
  const Frame f = ComputeFrame(width(), height());
  return axis == &axes_[0] ? std::make_pair(f.xmin, f.xmax) : std::make_pair(f.ymin, f.ymax);
}

ChartControl::Frame ChartControl::ComputeFrame(int width, int height) const {
  Frame f;
  // Uses the same defaults as Width() and Height(), but for the size passed in rather than the
  // widget's.
  const int pw = plotArea_.width_ > 0 ? plotArea_.width_ : std::max(0, width - 2 * plotArea_.left_);
  const int ph = plotArea_.height_ > 0 ? plotArea_.height_ : std::max(0, height - 2 * plotArea_.top_);
  f.left = plotArea_.left_ + plotArea_.margins_[2];
  f.top = plotArea_.top_ + plotArea_.margins_[0];
  f.right = plotArea_.left_ + pw - plotArea_.margins_[3];
  f.bottom = plotArea_.top_ + ph - plotArea_.margins_[1];
  f.xmin = axes_[0].min_;
  f.xmax = axes_[0].max_;
  f.ymin = axes_[1].min_;
  f.ymax = axes_[1].max_;
  f.y2min = axes_[2].min_;
  f.y2max = axes_[2].max_;
  // Only a valid frame is widened; y2 is never adjusted.
  if (axes_[1].equalScale_ && f.Valid()) {
    // Widen whichever axis has room to spare so one unit is as long on both, centred.
    const double w = f.right - f.left, h = f.bottom - f.top;
    const double sx = w / (f.xmax - f.xmin), sy = h / (f.ymax - f.ymin);
    // Worked example: an inner plot of 500×250 pixels with both axes from 0 to 100 gives sx 5 and
    // sy 2.5. X is widened by half = 500 / 2.5 / 2 = 100 around 50, to the range -50 to 150, so
    // both axes show 2.5 pixels per unit.
    if (sx > sy) {
      const double half = w / sy / 2, c = (f.xmin + f.xmax) / 2;
      f.xmin = c - half;
      f.xmax = c + half;
    } else {
      const double half = h / sx / 2, c = (f.ymin + f.ymax) / 2;
      f.ymin = c - half;
      f.ymax = c + half;
    }
  }
  return f;
}

void ChartControl::Render(QPainter& painter, int width, int height) {
  // Draws directly, using neither the cached picture nor kept_.
  ChartPainter(*this, painter, width, height).Paint();
}

void ChartControl::RefreshPicture() {
  const qreal ratio = devicePixelRatioF();
  // The picture is sized in device pixels: a 400×300 widget at ratio 1.5 gets a 600×450 image.
  const QSize size(qRound(width() * ratio), qRound(height() * ratio));
  const bool fits = pictureValid_ && picture_.size() == size;
  // While the host holds the chart its data may be half written: show the last picture.
  if (fits && (Updating() || !(dirty_ || appended_))) return;
  // Other chart types draw each point by all the others (a bar's width, an area's edge).
  if (fits && !dirty_ && layers_[0]->PlotType() == 1) {
    QPainter painter(&picture_);
    // Draws only the appended region onto the existing picture, using kept_. If PaintRegion
    // reports failure, the code falls through to a full redraw.
    if (ChartPainter(*this, painter, width(), height(), kept_.get()).PaintRegion(AppendedRegion())) {
      // Only layer 1 takes appends, so only its drawn counts advance here.
      layers_[0]->MarkDrawn();
      appendedRegionKnown_ = false;
      appended_ = false;
      ++appendPaints_;
      return;
    }
  }
  // The image is reallocated only on a size change; Paint then covers all of it.
  if (picture_.size() != size) {
    picture_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    picture_.setDevicePixelRatio(ratio);
  }
  QPainter painter(&picture_);
  *kept_ = ChartPicture();
  ChartPainter(*this, painter, width(), height(), kept_.get()).Paint();
  for (auto& l : layers_) l->MarkDrawn();
  appendedRegionKnown_ = false;
  dirty_ = appended_ = false;
  pictureValid_ = true;
  ++fullPaints_;
}

void ChartControl::paintEvent(QPaintEvent* e) {
  // Cleared first, so writes made during the host's after-paint handling can queue another update.
  repaintPending_ = false;
  const bool fresh = dirty_ || !pictureValid_;
  // Taken before RefreshPicture, because a successful append marks the points drawn and the region
  // would then describe nothing.
  const QRegion appended = (appended_ && !fresh && !Updating()) ? AppendedRegion() : QRegion();
  const int whole = fullPaints_;
  RefreshPicture();
  // Points appended after the update was asked for may lie outside what this paint covers, and a
  // picture drawn whole for them everywhere.
  const QRegion missing = fullPaints_ != whole ? QRegion(rect()) - e->region() : appended - e->region();
  if (!missing.isEmpty()) update(missing);
  QPainter painter(this);
  // Only what this paint covers: a pull repaints a few columns, not the whole picture.
  const qreal ratio = picture_.devicePixelRatio();
  for (const QRect& r : e->region())
    painter.drawImage(r, picture_, QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
  ChartNotify n;
  n.code = kChartAfterPaint;
  n.painter = &painter;
  n.region = &e->region();
  n.width = width();
  // The after-paint notice reuses the layout fields: width and availableSize carry the client
  // size.
  n.availableSize = height();
  Notify(n);
}

void ChartControl::resizeEvent(QResizeEvent*) {
  ChartNotify n;
  n.code = kChartLayout;
  n.width = width();
  n.availableSize = height();
  // Sends the notice only. The picture no longer fits the new size, so the next paint redraws it
  // whole.
  Notify(n);
}

void ChartControl::Notify(ChartNotify& n) {
  // The host may delete itself here, in the middle of our paint or resize: its widgets then go
  // once this event is over.
  WidgetDispatch scope;
  n.from = GetSafeHwnd();
  n.id = controlId_;
  // With no parent window, nothing is sent.
  if (MessageWindow* parent = GetParent())
    SendMessage(parent->GetSafeHwnd(), WM_NOTIFY, controlId_, reinterpret_cast<LParam>(&n));
}

void ChartControl::NotifyMouse(unsigned code, QMouseEvent* e) {
  ChartNotify n;
  n.code = code;
  // Press and release name the button that changed; a move names those held.
  n.button = static_cast<int>(ButtonCode(code == kChartMouseMove ? e->buttons() : Qt::MouseButtons(e->button())));
  n.shift = static_cast<int>(ShiftState(e->modifiers()));
  const QPoint p = e->position().toPoint();
  n.x = p.x();
  n.y = p.y();
  Notify(n);
}

void ChartControl::NotifyKey(unsigned code, QKeyEvent* e) {
  ChartNotify n;
  n.code = code;
  n.key = VirtualKeyFromQt(e->key());
  n.shift = static_cast<int>(ShiftState(e->modifiers()));
  // The modifier key itself: held after its press, gone after its release, whatever the platform
  // reports in the event.
  const int own = static_cast<int>(ShiftOfKey(e->key()));
  n.shift = code == kChartKeyDown ? (n.shift | own) : (n.shift & ~own);
  Notify(n);
}

void ChartControl::mousePressEvent(QMouseEvent* e) {
  NotifyMouse(kChartMouseDown, e);
}
void ChartControl::mouseMoveEvent(QMouseEvent* e) {
  NotifyMouse(kChartMouseMove, e);
}
void ChartControl::mouseReleaseEvent(QMouseEvent* e) {
  NotifyMouse(kChartMouseUp, e);
}
void ChartControl::mouseDoubleClickEvent(QMouseEvent* e) {
  NotifyMouse(kChartDoubleClick, e);
}
void ChartControl::keyPressEvent(QKeyEvent* e) {
  NotifyKey(kChartKeyDown, e);
}
void ChartControl::keyReleaseEvent(QKeyEvent* e) {
  NotifyKey(kChartKeyUp, e);
}
void ChartControl::wheelEvent(QWheelEvent* e) {
  e->ignore();  // the host zooms; Qt hands the wheel on to the parent widget
}

}  // namespace platform
