/*
 * Paints a chart control into a QPainter: the control and plot-area backgrounds, the grid and
 * frame, each layer's curves by plot type, a vertical marker line, and then the axis labels and
 * titles. A ChartPainter is built for one paint. From the chart's frame for that size it derives
 * the coefficients of a linear mapping from data to pixels. Paint draws everything. PaintRegion
 * draws only what can reach a region, setting partial_, region_ and the visit bounds that Touches,
 * Visit and the run drawers consult while Paint runs. When a ChartPicture is given, it keeps layer
 * 1's gap-free runs between paints so they can be extended as points are appended, and it collects
 * the label rectangles that later region paints use to skip texts.
 */
#include "platform/controls/chart_painter.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace platform {
namespace {

// A value counts as missing when it is NaN, infinite, or at or beyond kChartNoValue in magnitude;
// the drawers skip such points or break their lines there.
bool Gap(double v) {
  return !std::isfinite(v) || v >= kChartNoValue || v <= -kChartNoValue;
}

// Takes the colour by value and changes only its alpha; callers use it for the translucent fills
// (45 for areas, 110 for bubbles, 50 for radar shapes).
QColor WithAlpha(QColor c, int alpha) {
  c.setAlpha(alpha);
  return c;
}

// Pixels far outside the picture are pulled in so QPainter never sees absurd coordinates.
double ClampPixel(double v) {
  return std::clamp(v, -1e6, 1e6);
}

// Liang-Barsky: clips the segment a-b to r; false when nothing of it is inside.
bool ClipSegment(const QRectF& r, QPointF& a, QPointF& b) {
  // t0 and t1 bound the part of the parameter range 0..1 that lies inside r, and each of the four
  // edges narrows them. For example, with a=(-10,5), b=(10,5) and r spanning x 0..20: edge 0 has
  // p=-20 and q=-10, so t=0.5 raises t0 to 0.5 and a becomes (0,5).
  double t0 = 0, t1 = 1;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    // A zero p means the segment runs parallel to that edge, so it is wholly outside when q is
    // negative and otherwise that edge imposes no limit.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  // Both new ends are computed from the original start, which must be kept because a is
  // overwritten on the following lines.
  const QPointF start = a;
  if (t1 < 1) b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
  if (t0 > 0) a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
  return true;
}

// Line styles 3, 4 and 5 map to dotted, dashed and dash-dot pens; every other value, including 2,
// gives a solid pen.
Qt::PenStyle PenStyleOf(int lineStyle) {
  switch (lineStyle) {
    case 3:
      return Qt::DotLine;
    case 4:
      return Qt::DashLine;
    case 5:
      return Qt::DashDotLine;
    default:
      return Qt::SolidLine;
  }
}

// Only line styles 2 through 5 stroke a line; any other style leaves the curve without one.
bool DrawsLine(const ChartCurve& look) {
  return look.LineStyle() >= 2 && look.LineStyle() <= 5;
}

// A marker is drawn only for styles 2 through 16 and a positive size.
bool DrawsMarker(const ChartCurve& look) {
  return look.MarkerStyle() >= 2 && look.MarkerStyle() <= 16 && look.MarkerSize() > 0;
}

// Builds the outline of a marker of side s centred on the origin. Styles 10 to 14 share the shapes
// of 2 to 6, and MarkerImage draws them hollow. Style 4 is a triangle pointing up and 6 one
// pointing down. Styles 7, 8, 15 and 16 fall through to an empty path because MarkerImage strokes
// them.
QPainterPath MarkerShape(int style, double s) {
  const double h = s / 2;
  QPainterPath path;
  auto polygon = [&](std::initializer_list<QPointF> pts) {
    path.addPolygon(QPolygonF(pts));
    path.closeSubpath();
  };
  switch (style) {
    case 2:
    case 10:
      path.addEllipse(QPointF(0, 0), h, h);
      break;
    case 3:
    case 11:
      path.addRect(-h * 0.85, -h * 0.85, s * 0.85, s * 0.85);
      break;
    case 4:
    case 12:
      polygon({{0, -h}, {h, h * 0.8}, {-h, h * 0.8}});
      break;
    case 5:
    case 13:
      polygon({{0, -h}, {h, 0}, {0, h}, {-h, 0}});
      break;
    case 6:
    case 14:
      polygon({{0, h}, {h, -h * 0.8}, {-h, -h * 0.8}});
      break;
    case 9: {
      QPolygonF star;
      for (int i = 0; i < 10; ++i) {
        // Ten vertices alternate between radius h and 0.45h, 36 degrees apart, starting at the top
        // (-90 degrees) to give a five-pointed star.
        const double r = (i % 2) ? h * 0.45 : h;
        const double a = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(r * std::cos(a), r * std::sin(a));
      }
      path.addPolygon(star);
      path.closeSubpath();
      break;
    }
    default:
      break;  // the crosses are strokes, drawn below
  }
  return path;
}

// Markers are stamped from one small picture per look: a thousand ellipses cost a thousand
// rasterisations, a thousand stamps cost a copy each.
const QImage& MarkerImage(int style, int size, QColor colour) {
  // Entries are keyed by style, size and the full colour including alpha, and a reference to the
  // stored image is returned.
  static std::map<std::tuple<int, int, QRgb>, QImage> cache;
  const auto key = std::make_tuple(style, size, colour.rgba());
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // Once the cache holds more than 256 looks, it is emptied entirely before the new entry is added
  // rather than trimmed.
  if (cache.size() > 256) cache.clear();
  // Two pixels of margin on each side leave room for outlines and antialiasing; a size 8 marker
  // gets a 12 by 12 image centred at (6,6).
  const int side = size + 4;
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.translate(side / 2.0, side / 2.0);
  const double s = size;
  // Styles 7 and 15 stroke an X and 8 and 16 a plus, with round caps and a width of at least 1.5
  // or a fifth of the size.
  if (style == 7 || style == 8 || style == 15 || style == 16) {
    p.setPen(QPen(colour, std::max(1.5, s / 5), Qt::SolidLine, Qt::RoundCap));
    const double h = s / 2;
    const bool cross = style == 7 || style == 15;
    if (cross) {
      p.drawLine(QPointF(-h * 0.8, -h * 0.8), QPointF(h * 0.8, h * 0.8));
      p.drawLine(QPointF(-h * 0.8, h * 0.8), QPointF(h * 0.8, -h * 0.8));
    } else {
      p.drawLine(QPointF(-h, 0), QPointF(h, 0));
      p.drawLine(QPointF(0, -h), QPointF(0, h));
    }
  } else {
    const QPainterPath shape = MarkerShape(style, s);
    // Styles 10 and up get a white fill inside a 1.5-pixel outline in the colour; lower styles are
    // filled with the colour and outlined a little darker.
    const bool hollow = style >= 10;
    if (hollow) {
      p.setPen(QPen(colour, 1.5));
      p.setBrush(Qt::white);
    } else {
      p.setPen(QPen(colour.darker(125), 1.0));
      p.setBrush(colour);
    }
    p.drawPath(shape);
  }
  p.end();
  return cache.emplace(key, std::move(image)).first->second;
}

// Rounds a raw step to 1, 2, 5 or 10 times a power of ten. For example, 0.037 gives mag 0.01 and
// norm 3.7, which becomes 5 and so 0.05. Zero, negative, NaN or infinite input gives 0.
double NiceStep(double raw) {
  if (!(raw > 0) || !std::isfinite(raw)) return 0;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / mag;
  const double nice = norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10;
  return nice * mag;
}

QString NumberLabel(double v, double step, double largest) {
  // Values within a millionth of a step of zero print as exactly 0, so rounding noise from k*step
  // is not shown as a tiny or negative number.
  if (std::fabs(v) < step * 1e-6) v = 0;
  // At a million or more, or for steps below 1e-4, six significant digits are used. Otherwise the
  // decimals follow the step: 0.05 gives floor(-1.30) = -2, so 2 decimals; 5 and 10 give 0 after
  // the clamp.
  if (largest >= 1e6 || (step < 1e-4 && largest > 0)) return QString::number(v, 'g', 6);
  const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 10);
  return QString::number(v, 'f', decimals);
}

}  // namespace

// Scans only the points from scanned onward, so repeated calls as data grows either lengthen the
// last run or open new ones. A run is a half-open index range [from, to) of consecutive valid
// points; a gap leaves runs.back().to behind i, so the next valid point starts a new run. For
// example, x = 1, 2, gap, 3, 2 gives runs {0,2,true} and {3,5,false}, and ordered becomes false.
void CurveRuns::Extend(const double* x, const double* y, int count) {
  for (int i = scanned; i < count; ++i) {
    if (Gap(x[i]) || Gap(y[i])) continue;
    if (!runs.empty() && runs.back().to == i) {
      Run& run = runs.back();
      // A decrease inside a run makes that run non-monotonic and the whole curve unordered.
      if (x[i] < x[i - 1]) run.monotonic = ordered = false;
      run.to = i + 1;
      continue;
    }
    // A run that starts left of where the previous one ended also makes the curve unordered,
    // although each run may stay monotonic.
    if (!runs.empty() && x[i] < x[runs.back().to - 1]) ordered = false;
    runs.push_back(Run{i, i + 1, true});
  }
  // max keeps scanned from moving back when a shorter count is passed; PaintRegion rejects that
  // case before calling.
  scanned = std::max(scanned, count);
}

// f_ is the chart's frame for this size, and data_ is its pixel rectangle. The mapping
// coefficients are set only for a valid frame. For example, left 50, right 450 and x from 0 to 100
// give ax 4 and bx 50, so x=25 maps to 150. For y, bottom 300, top 20 and y from 0 to 10 give ay
// -28 and by 300, so y=10 maps to 20.
ChartPainter::ChartPainter(ChartControl& chart, QPainter& painter, int width, int height, ChartPicture* picture)
    : chart_(chart),
      p_(painter),
      width_(width),
      height_(height),
      f_(chart.ComputeFrame(width, height)),
      picture_(picture) {
  data_ = QRectF(QPointF(f_.left, f_.top), QPointF(f_.right, f_.bottom));
  if (f_.Valid()) {
    ax_ = (f_.right - f_.left) / (f_.xmax - f_.xmin);
    bx_ = f_.left - f_.xmin * ax_;
    ay_ = -(f_.bottom - f_.top) / (f_.ymax - f_.ymin);
    by_ = f_.bottom - f_.ymin * ay_;
  }
}

// According to DrawLayer, types 3, 9, 10 and 11 are the pie, polar and radar plots; every other
// type counts as Cartesian and gets a grid and axes.
bool ChartPainter::Cartesian(int plotType) const {
  return plotType != 3 && plotType != 9 && plotType != 10 && plotType != 11;
}

// An axis without its own font name uses the chart's face; titles use the title pixel size at
// medium weight, and labels use the label size.
QFont ChartPainter::AxisFont(const ChartAxis& axis, bool title) const {
  const std::wstring& face = axis.FontName().empty() ? chart_.look_.fontFace : axis.FontName();
  QFont font(QString::fromStdWString(face));
  font.setPixelSize(title ? chart_.look_.titlePixels : chart_.look_.labelPixels);
  if (title) font.setWeight(QFont::Medium);
  return font;
}

// Returns raw pointers into the layer's curve vectors, usable only while those vectors are
// unchanged. In data mode 1 every curve uses curve 1's X values. The count is the shorter of the X
// and Y lengths, and an out-of-range curve number gives a default-constructed Series.
ChartPainter::Series ChartPainter::SeriesOf(const ChartLayer& layer, int curve) const {
  Series s;
  if (curve < 1 || curve > layer.NumCurves()) return s;
  const auto& data = layer.curves_;
  const auto& own = data[static_cast<size_t>(curve - 1)];
  const auto& xs = layer.DataMode() == 1 ? data.front().x : own.x;
  s.x = xs.data();
  s.y = own.y.data();
  s.count = static_cast<int>(std::min(xs.size(), own.y.size()));
  return s;
}

// Aims at one tick per spacing pixels. For example, 0 to 100 over 400 pixels at spacing 90 gives a
// raw step of 22.5, NiceStep turns that into 20, and the ticks are 0, 20 and so on up to 100. The
// result is empty for an empty or non-finite range, fewer than 4 pixels, or more than 1000 ticks.
std::vector<ChartPainter::Tick> ChartPainter::Ticks(const ChartAxis& axis, double min, double max, double pixels,
                                                    double spacing, bool labels) {
  std::vector<Tick> ticks;
  if (!(max > min) || !std::isfinite(min) || !std::isfinite(max) || pixels < 4) return ticks;
  const double range = max - min;
  const double raw = range / std::max(1.0, pixels / spacing);
  double step = 0;
  bool seconds = false;
  // Time-axis values are minutes after the axis's TimeOrigin. The step is the first table entry
  // not below the raw step, and steps under a minute switch the labels to seconds.
  if (axis.IsTimeAxis()) {
    // Minutes, in steps a clock reader expects.
    static const double kSteps[] = {1.0 / 60, 2.0 / 60, 5.0 / 60, 10.0 / 60, 15.0 / 60, 30.0 / 60, 1,   2,   5,   10,
                                    15,       20,       30,       60,        120,       180,       240, 360, 720, 1440};
    for (double s : kSteps)
      if (s >= raw) {
        step = s;
        break;
      }
    // Past a day the step is a whole number of days; a raw step of 3000 minutes becomes 3 times
    // 1440, which is 4320.
    if (step == 0) step = std::ceil(raw / 1440) * 1440;
    seconds = step < 1;
  } else {
    step = NiceStep(raw);
    const double fixed = axis.TickSpacing();
    // A fixed tick spacing replaces the computed step only when its ticks would lie at least 6
    // pixels apart.
    if (fixed > 0 && range / fixed <= pixels / 6) step = fixed;
  }
  if (!(step > 0) || range / step > 1000) return ticks;
  const double largest = std::max(std::fabs(min), std::fabs(max));
  const QDateTime origin =
      labels && axis.IsTimeAxis()
          ? QDateTime::fromMSecsSinceEpoch(
                std::chrono::duration_cast<std::chrono::milliseconds>(axis.TimeOrigin().time_since_epoch()).count())
          : QDateTime();
  // k starts at the first multiple of step not below min. The 1e-9 tolerances keep ticks that
  // equal min or max up to rounding; for min 0.1 and step 0.1, ceil(1 - 1e-9) is 1.
  for (double k = std::ceil(min / step - 1e-9);; k += 1) {
    const double v = k * step;
    if (v > max + step * 1e-9) break;
    QString label;
    if (!labels) {
    } else if (axis.IsTimeAxis()) {
      // The tick's minutes are converted to milliseconds and added to the origin.
      const QDateTime t = origin.addMSecs(static_cast<qint64>(std::llround(v * 60000.0)));
      label = t.toString(seconds ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm"));
    } else {
      label = NumberLabel(v, step, largest);
    }
    ticks.push_back({v, label});
  }
  return ticks;
}

// Draws, in order: the whole background, the plot-area background where it differs, the data
// area's inner background, then the grid and frame. Next come the layers and the marker line,
// clipped to the data area, and finally the labels outside that clip so they can sit beside the
// frame. Antialiasing starts off, and each drawer that needs it turns it on.
void ChartPainter::Paint() {
  p_.save();
  p_.setRenderHint(QPainter::Antialiasing, false);
  p_.setRenderHint(QPainter::TextAntialiasing, true);
  p_.fillRect(QRect(0, 0, width_, height_), ToQColor(chart_.background_));
  const ChartPlotArea& area = chart_.plotArea_;
  // A zero or negative plot-area size means the control minus equal margins on both sides; an
  // 800-pixel control with left 40 gives 720.
  const int pw = area.width_ > 0 ? area.width_ : std::max(0, width_ - 2 * area.left_);
  const int ph = area.height_ > 0 ? area.height_ : std::max(0, height_ - 2 * area.top_);
  if (area.background_ != chart_.background_)
    p_.fillRect(QRect(area.left_, area.top_, pw, ph), ToQColor(area.background_));
  // Without a data rectangle, only the backgrounds are painted.
  if (data_.width() <= 0 || data_.height() <= 0) {
    p_.restore();
    return;
  }
  p_.fillRect(data_, ToQColor(area.innerBackground_));

  // Layer 1 decides whether the chart is Cartesian. Other layers are drawn only when they agree
  // with it, and layers_ must not be empty.
  const ChartLayer& layer1 = *chart_.layers_[0];
  const bool cartesian = Cartesian(layer1.PlotType());
  if (cartesian) DrawGridAndAxes();
  if (f_.Valid()) {
    p_.save();
    // The clip reaches half a pixel beyond data_ on the left and top and one pixel on the right
    // and bottom.
    p_.setClipRect(data_.adjusted(-0.5, -0.5, 1, 1), Qt::IntersectClip);
    for (auto& layer : chart_.layers_)
      if (cartesian == Cartesian(layer->PlotType()) || layer.get() == &layer1) DrawLayer(*layer);
    if (cartesian) DrawMarkerLine();
    p_.restore();
  }
  if (cartesian) DrawAxisLabels();
  p_.restore();
}

// Returns false without painting when the kept runs cannot be reused: the curve count changed, a
// curve now has fewer points than were scanned, or appended points switched a run between dense
// and sparse drawing. An empty region returns true at once.
bool ChartPainter::PaintRegion(const QRegion& region) {
  if (region.isEmpty()) return true;
  const ChartLayer& layer = *chart_.layers_[0];
  if (picture_ && f_.Valid()) {
    // Extends the kept runs here, before painting, so the check below compares each run before and
    // after the new points; RunsOf's later Extend then finds nothing new.
    if (picture_->runs.size() != static_cast<size_t>(layer.NumCurves())) return false;
    for (int c = 1; c <= layer.NumCurves(); ++c) {
      const Series s = SeriesOf(layer, c);
      CurveRuns& runs = picture_->runs[static_cast<size_t>(c - 1)];
      if (runs.scanned > s.count) return false;
      const size_t last = runs.runs.size();
      const CurveRuns::Run before = last ? runs.runs.back() : CurveRuns::Run{};
      runs.Extend(s.x, s.y, s.count);
      // Only a run that already existed with two or more points and whose end moved is checked. If
      // it changes between the dense and sparse ways, the pixels already drawn for it would differ
      // from a fresh drawing.
      if (!last || before.to - before.from < 2 || runs.runs[last - 1].to == before.to) continue;
      const ChartCurve look = layer.StyleOf(c);
      if (DrawsLine(look) && Dense(s, before, look) != Dense(s, runs.runs[last - 1], look)) return false;
    }
  }
  // A point farther than this from the region in X draws nothing in it: the farthest reach of
  // any curve, antialiasing and rounding.
  double reach = 0;
  for (const auto& each : chart_.layers_) {
    for (int c = 1; c <= each->NumCurves(); ++c) reach = std::max(reach, Reach(each->StyleOf(c)));
  }
  const QRect bounds = region.boundingRect();
  // partial_ stays set only while Paint runs, so every drawer restricts itself to the region; it
  // is cleared again afterwards.
  partial_ = true;
  region_ = region;
  // For a region spanning x 100 to 199 and a reach of 2.5, the visit bounds are 94 and 206.
  visitLeft_ = bounds.left() - std::ceil(reach) - 3;
  visitRight_ = bounds.right() + 1 + std::ceil(reach) + 3;
  p_.save();
  p_.setClipRegion(region);
  Paint();
  p_.restore();
  partial_ = false;
  return true;
}

// In a full paint everything counts as touching. In a region paint, the rectangle is widened to
// whole pixels plus 3 on each side and tested against the region.
bool ChartPainter::Touches(const QRectF& r) const {
  return !partial_ || region_.intersects(r.toAlignedRect().adjusted(-3, -3, 3, 3));
}

// Width 3 gives 1.5 + 0.5 = 2, and widths 0 to 2 all give 1.5.
double ChartPainter::LineReach(int width) {
  // A stroke reaches half its width, a column span half a pixel more (its column is the point's,
  // rounded); a thin line is drawn a pixel on either side of its path.
  return std::max(std::max(1, width) / 2.0, 1.0) + 0.5;
}

// During full paints with a picture, each label's padded rectangle is added to picture_->labels so
// later region paints can tell whether any text lies in them; the return value says whether to
// draw it now.
bool ChartPainter::Label(const QRectF& r) {
  if (picture_ && !partial_) picture_->labels += r.toAlignedRect().adjusted(-3, -3, 3, 3);
  return Touches(r);
}

// A line of width 3 reaches 2 pixels, and a size 8 marker reaches 12/2 + 1 = 7; the larger value
// wins.
double ChartPainter::Reach(const ChartCurve& look) {
  double reach = 0;
  if (DrawsLine(look)) reach = LineReach(look.LineWidth());
  // A marker stamp reaches half its side and the point's rounding to a pixel.
  if (DrawsMarker(look)) reach = std::max(reach, (look.MarkerSize() + 4) / 2.0 + 1);
  return reach;
}

// An invalid frame gets only the frame rectangle. Otherwise grid lines are drawn at the tick
// values, the zero line a little darker, with each line placed on a pixel centre so a 1-pixel pen
// covers one column or row.
void ChartPainter::DrawGridAndAxes() {
  if (!f_.Valid()) {
    p_.setPen(QPen(ToQColor(chart_.look_.frame), 1));
    p_.drawRect(data_);
    return;
  }
  const QColor grid = ToQColor(chart_.look_.grid);
  const QColor zero = grid.darker(118);
  // The spacings 90 and 48 match those in DrawAxisLabels, so the grid lines fall under the tick
  // marks.
  const auto xt = Ticks(chart_.axes_[0], f_.xmin, f_.xmax, data_.width(), 90, false);
  const auto yt = Ticks(chart_.axes_[1], f_.ymin, f_.ymax, data_.height(), 48, false);
  if (chart_.look_.showGrid) {
    // While painting a region, only the part of a line near it: the clip would pass over the
    // rest pixel by pixel. The line's ends then lie outside the region, its pixels inside stay.
    const QRectF near = partial_ ? QRectF(region_.boundingRect()).adjusted(-3, -3, 3, 3) : data_;
    for (const Tick& t : xt) {
      const double x = std::round(Px(t.value)) + 0.5;
      if (!Touches(QRectF(x - 1, data_.top(), 2, data_.height()))) continue;
      p_.setPen(QPen(t.value == 0 ? zero : grid, 1));
      p_.drawLine(QPointF(x, std::max(data_.top(), near.top())), QPointF(x, std::min(data_.bottom(), near.bottom())));
    }
    for (const Tick& t : yt) {
      const double y = std::round(Py(t.value)) + 0.5;
      if (!Touches(QRectF(data_.left(), y - 1, data_.width(), 2))) continue;
      p_.setPen(QPen(t.value == 0 ? zero : grid, 1));
      p_.drawLine(QPointF(std::max(data_.left(), near.left()), y), QPointF(std::min(data_.right(), near.right()), y));
    }
  }
  // The frame is snapped to pixel centres, one pixel smaller than data_, so its right and bottom
  // edges stay inside the data rectangle.
  const QRectF frame(std::round(data_.left()) + 0.5, std::round(data_.top()) + 0.5, std::round(data_.width()) - 1,
                     std::round(data_.height()) - 1);
  // A region paint redraws the frame only when the region reaches beyond the frame's interior
  // shrunk by 3 pixels, that is, near the border.
  if (!partial_ || !region_.subtracted(QRegion(frame.toAlignedRect().adjusted(3, 3, -3, -3))).isEmpty()) {
    p_.setPen(QPen(ToQColor(chart_.look_.frame), 1));
    p_.drawRect(frame);
  }
}

// Sets the title font and text colour on the painter and returns the metrics for measuring and
// placing the title.
QFontMetricsF ChartPainter::BeginTitle(const ChartAxis& axis) {
  const QFont font = AxisFont(axis, true);
  p_.setFont(font);
  p_.setPen(ToQColor(chart_.look_.text));
  return QFontMetricsF(font);
}

// Every tick mark and text goes through Label, so a full paint records where texts lie and a
// region paint draws only those it touches.
void ChartPainter::DrawAxisLabels() {
  if (!f_.Valid()) return;
  // The texts cost more than the rest of a small region: left alone where none lies.
  if (partial_ && picture_ && !region_.intersects(picture_->labels)) return;
  const QColor text = ToQColor(chart_.look_.text);
  const QColor frame = ToQColor(chart_.look_.frame);
  const ChartAxis& ax = chart_.axes_[0];
  const ChartAxis& ay = chart_.axes_[1];
  const ChartAxis& ay2 = chart_.axes_[2];
  const ChartPlotArea& area = chart_.plotArea_;
  const double plotLeft = area.left_;
  // Uses the same plot-area size fallback as Paint.
  const double plotBottom = area.top_ + (area.height_ > 0 ? area.height_ : std::max(0, height_ - 2 * area.top_));
  const double plotRight = area.left_ + (area.width_ > 0 ? area.width_ : std::max(0, width_ - 2 * area.left_));
  const double tickLength = 4;

  // X axis: ticks below the frame, labels centred under them, thinned when they would touch.
  // Labels that find no room below the frame go inside it, above its bottom edge.
  double xStripTop = data_.bottom() + 1;  // where inside x labels begin; y labels keep above it
  if (ax.Visible()) {
    const QFont font = AxisFont(ax, false);
    const QFontMetricsF fm(font);
    p_.setFont(font);
    const auto ticks = Ticks(ax, f_.xmin, f_.xmax, data_.width(), 90);
    // X labels move inside the frame when the space between the frame bottom and the plot area
    // bottom is less than a text line plus a tick and 4 pixels.
    const bool inside = plotBottom - data_.bottom() < fm.height() + tickLength + 4;
    if (inside) xStripTop = data_.bottom() - fm.height() - 3;
    double widest = 0;
    for (const Tick& t : ticks) widest = std::max(widest, fm.horizontalAdvance(t.label));
    const double spacing = ticks.size() > 1 ? std::fabs(Px(ticks[1].value) - Px(ticks[0].value)) : 1e9;
    // Labels every nth tick so the widest label plus 10 pixels fits. Ticks 40 pixels apart with a
    // widest label of 55 give ceil(65/40) = 2, so every second tick is labelled while every tick
    // keeps its mark.
    const size_t stride = spacing > 0 ? static_cast<size_t>(std::max(1.0, std::ceil((widest + 10) / spacing))) : 1;
    for (size_t i = 0; i < ticks.size(); ++i) {
      const double x = std::round(Px(ticks[i].value)) + 0.5;
      p_.setPen(QPen(frame, 1));
      if (!inside && Label(QRectF(x - 1, data_.bottom(), 2, tickLength)))
        p_.drawLine(QPointF(x, data_.bottom()), QPointF(x, data_.bottom() + tickLength));
      if (i % stride) continue;
      p_.setPen(text);
      const double w = fm.horizontalAdvance(ticks[i].label);
      const double top = inside ? data_.bottom() - fm.height() - 3 : data_.bottom() + tickLength + 2;
      // Each label is centred on its tick but kept inside the control, and inside the frame's left
      // edge when labels sit inside.
      const double left = std::clamp(x - w / 2, inside ? data_.left() + 2 : 0.0, width_ - w - 1);
      if (Label(QRectF(left, top, w, fm.height()))) p_.drawText(QPointF(left, top + fm.ascent()), ticks[i].label);
    }
    if (!ax.Title().empty()) {
      const QFontMetricsF tm = BeginTitle(ax);
      const QString title = tm.elidedText(QString::fromStdWString(ax.Title()), Qt::ElideRight, data_.width());
      const double w = tm.horizontalAdvance(title);
      const double below = data_.bottom() + tickLength + 2 + fm.height() + 4;
      // The title goes centred below the labels when it fits within two pixels past the plot
      // area's bottom; otherwise it goes inside the frame at the right, above the label line.
      const QPointF at = !inside && below + tm.height() <= plotBottom + 2
                             ? QPointF(data_.center().x() - w / 2, below + tm.ascent())
                             : QPointF(data_.right() - w - 4, data_.bottom() - fm.height() - 6 - tm.descent());
      if (Label(QRectF(at.x(), at.y() - tm.ascent(), w, tm.height()))) p_.drawText(at, title);
    }
  }

  // Y axes: labels beside the frame, the title turned along the axis.
  auto drawY = [&](const ChartAxis& axis, double vmin, double vmax, bool right) {
    const QFont font = AxisFont(axis, false);
    const QFontMetricsF fm(font);
    p_.setFont(font);
    const auto ticks = Ticks(axis, vmin, vmax, data_.height(), 48);
    double widest = 0;
    for (const Tick& t : ticks) widest = std::max(widest, fm.horizontalAdvance(t.label));
    const double room = right ? plotRight - data_.right() : data_.left() - plotLeft;
    // Each y axis decides separately whether its labels go inside, from its own room beside the
    // frame.
    const bool inside = room < widest + tickLength + 4;
    // The scale comes from this axis's own range instead of Py, so the right axis can use the
    // second range.
    const double scale = (data_.height()) / (vmax - vmin);
    for (const Tick& t : ticks) {
      const double y = std::round(data_.bottom() - (t.value - vmin) * scale) + 0.5;
      p_.setPen(QPen(frame, 1));
      if (!inside) {
        const double x0 = right ? data_.right() : data_.left() - tickLength;
        if (Label(QRectF(x0, y - 1, tickLength, 2))) p_.drawLine(QPointF(x0, y), QPointF(x0 + tickLength, y));
      }
      // Centres the text roughly on its tick, clamped so the top label stays within the frame and
      // the bottom one at most 2 pixels below it.
      const double baseline = std::clamp(y + fm.ascent() / 2 - 1, data_.top() + fm.ascent() - 2, data_.bottom() + 2);
      // Inside labels of both axes would meet in the corner: the x axis's keep it.
      if (inside && baseline - fm.ascent() / 2 - 2 + fm.descent() > xStripTop) continue;
      p_.setPen(text);
      const double w = fm.horizontalAdvance(t.label);
      double x;
      if (right)
        x = inside ? data_.right() - w - 4 : data_.right() + tickLength + 3;
      else
        x = inside ? data_.left() + 4 : data_.left() - tickLength - 3 - w;
      const QPointF at(x, inside ? baseline - fm.ascent() / 2 - 2 : baseline);
      if (Label(QRectF(at.x(), at.y() - fm.ascent(), w, fm.height()))) p_.drawText(at, t.label);
    }
    if (axis.Title().empty()) return;
    const QFontMetricsF tm = BeginTitle(axis);
    const QString title = tm.elidedText(QString::fromStdWString(axis.Title()), Qt::ElideRight, data_.height());
    const double w = tm.horizontalAdvance(title);
    // labelsEdge is the distance from the frame to just past the outside labels; the title is
    // turned along the axis only when room remains for its height beyond that.
    const double labelsEdge = inside ? 0 : widest + tickLength + 8;
    if (!inside && room >= labelsEdge + tm.height()) {
      const double across = right ? data_.right() + labelsEdge : data_.left() - labelsEdge - tm.height();
      if (!Label(QRectF(across, data_.center().y() - w / 2, tm.height(), w))) return;
      p_.save();
      // The rotation centre sits beyond the labels on the axis's side, offset by ascent on the
      // right and descent on the left, with the title centred along the frame's height.
      const double cx = right ? data_.right() + labelsEdge + tm.ascent() : data_.left() - labelsEdge - tm.descent();
      p_.translate(cx, data_.center().y());
      p_.rotate(right ? 90 : -90);
      p_.drawText(QPointF(-w / 2, 0), title);
      p_.restore();
    } else {
      // Otherwise the title lies flat at the top of the frame: right-aligned for the right axis,
      // and for the left axis placed past any inside labels.
      const double x = right ? data_.right() - w - 4 : data_.left() + (inside ? widest + 10 : 4);
      if (Label(QRectF(x, data_.top() + 2, w, tm.height())))
        p_.drawText(QPointF(x, data_.top() + tm.ascent() + 2), title);
    }
  };
  if (ay.Visible()) drawY(ay, f_.ymin, f_.ymax, false);
  // The second y axis is drawn only when its range is finite and not empty.
  if (ay2.Visible() && f_.y2max > f_.y2min && std::isfinite(f_.y2min) && std::isfinite(f_.y2max))
    drawY(ay2, f_.y2min, f_.y2max, true);
}

// Draws a vertical line at the marker position, dashed for style 2 and solid otherwise, and skips
// it when it lies more than a pixel outside data_; antialiasing is on only for this line.
void ChartPainter::DrawMarkerLine() {
  const ChartMarkerLine& m = chart_.plotArea_.marker_;
  if (!m.Visible() || Gap(m.Position())) return;
  const double x = Px(m.Position());
  if (x < data_.left() - 1 || x > data_.right() + 1) return;
  QPen pen(ToQColor(m.colour_), 1.5, m.Style() == 2 ? Qt::DashLine : Qt::SolidLine);
  p_.setPen(pen);
  p_.setRenderHint(QPainter::Antialiasing, true);
  p_.drawLine(QPointF(std::round(x) + 0.5, data_.top()), QPointF(std::round(x) + 0.5, data_.bottom()));
  p_.setRenderHint(QPainter::Antialiasing, false);
}

// Types 2 and 4 are side-by-side and stacked bars, 5 areas, 6 to 8 high-low variants, and 12
// bubbles; any unlisted type is drawn as lines.
void ChartPainter::DrawLayer(const ChartLayer& layer) {
  switch (layer.PlotType()) {
    case 2:
      DrawBars(layer, false);
      break;
    case 3:
      DrawPie(layer);
      break;
    case 4:
      DrawBars(layer, true);
      break;
    case 5:
      DrawAreas(layer);
      break;
    case 6:
    case 7:
    case 8:
      DrawHiLo(layer, layer.PlotType());
      break;
    case 9:
      DrawPolar(layer);
      break;
    case 10:
      DrawRadar(layer, false);
      break;
    case 11:
      DrawRadar(layer, true);
      break;
    case 12:
      DrawBubbles(layer);
      break;
    default:
      DrawLines(layer);
      break;
  }
}

// For layer 1 with a picture, the runs kept in the picture are used, grown to the curve count;
// other layers use the caller's scratch, which starts empty on each paint. Extend runs either way,
// so the returned runs cover every current point.
CurveRuns& ChartPainter::RunsOf(const ChartLayer& layer, int curve, const Series& s, CurveRuns& scratch) {
  CurveRuns* runs = &scratch;
  if (picture_ && &layer == chart_.layers_[0].get()) {
    std::vector<CurveRuns>& kept = picture_->runs;
    if (kept.size() < static_cast<size_t>(layer.NumCurves())) kept.resize(static_cast<size_t>(layer.NumCurves()));
    runs = &kept[static_cast<size_t>(curve - 1)];
  }
  runs->Extend(s.x, s.y, s.count);
  return *runs;
}

// The scratch is rebuilt for every curve, so only layer 1's runs survive between paints.
void ChartPainter::DrawLines(const ChartLayer& layer) {
  for (int c = 1; c <= layer.NumCurves(); ++c) {
    const Series s = SeriesOf(layer, c);
    CurveRuns scratch;
    DrawSeries(s, layer.StyleOf(c), RunsOf(layer, c, s, scratch));
  }
}

// For example, a monotonic solid run of 5000 points spanning 400 pixels has 5000 > 802 and is
// dense, while 500 points over the same span are drawn as segments.
bool ChartPainter::Dense(const Series& s, const CurveRuns::Run& run, const ChartCurve& look) const {
  // Many points per pixel column: one span per column draws the same picture far faster than
  // stroking thousands of overlapping wide segments.
  if (!run.monotonic || look.LineStyle() != 2) return false;
  const double span = std::fabs(ClampPixel(Px(s.x[run.to - 1])) - ClampPixel(Px(s.x[run.from])));
  return (run.to - run.from) > 2 * (span + 1);
}

// Returns the index range of a run to draw. Full paints, non-monotonic runs and whole=true get the
// entire run. Otherwise two binary searches over pixel X find the first point at or past
// visitLeft_ and the first past visitRight_, and the range is widened by one point on each side.
std::pair<int, int> ChartPainter::Visit(const Series& s, const CurveRuns::Run& run, bool whole) const {
  if (!partial_ || !run.monotonic || whole) return {run.from, run.to};
  // The points within reach of the region, and one more on either side for the segments that
  // cross into it.
  const auto firstBeyond = [&](int from, int to, double limit, bool inclusive) {
    while (from < to) {
      const int mid = from + (to - from) / 2;
      const double px = Px(s.x[mid]);
      if (inclusive ? px <= limit : px < limit)
        from = mid + 1;
      else
        to = mid;
    }
    return from;
  };
  const int a = firstBeyond(run.from, run.to, visitLeft_, false);
  const int b = firstBeyond(a, run.to, visitRight_, true);
  return {std::max(run.from, a - 1), std::min(run.to, b + 1)};
}

void ChartPainter::DrawSeries(const Series& s, const ChartCurve& look, const CurveRuns& runs) {
  if (s.count == 0) return;
  if (DrawsLine(look)) {
    const int width = std::max(1, look.LineWidth());
    const QColor colour = ToQColor(look.LineColour());
    // Qt strokes lines of a pixel or less another, faster way, which draws them differently where
    // a clip cuts them: a hair wider, every line takes the one way, and a region drawn anew matches.
    QPen pen(colour, std::max<double>(width, 1.01), PenStyleOf(look.LineStyle()), Qt::RoundCap, Qt::RoundJoin);
    const bool patterned = pen.style() != Qt::SolidLine;
    for (const CurveRuns::Run& run : runs.runs) {
      if (run.to - run.from < 2) continue;
      // A monotonic run lying wholly left or right of the visit bounds is skipped without
      // searching.
      if (partial_ && run.monotonic && (Px(s.x[run.to - 1]) < visitLeft_ || Px(s.x[run.from]) > visitRight_)) continue;
      // Patterned pens pass whole, since their dashes count from the start of the run.
      const auto [from, to] = Visit(s, run, patterned);
      if (to - from < 2) continue;
      if (Dense(s, run, look))
        DrawDenseRun(s, from, to, width, colour);
      else
        DrawSparseRun(s, from, to, pen);
    }
  }
  if (DrawsMarker(look)) DrawMarkers(s, look, runs);
}

// Segments are clipped to data_ widened by the pen width plus 2, so the painter's own clip only
// trims near the edges. A polyline continues while segments connect unclipped; a moved start opens
// a new one, and a moved end closes it.
void ChartPainter::DrawSparseRun(const Series& s, int from, int to, const QPen& pen) {
  p_.setRenderHint(QPainter::Antialiasing, true);
  p_.setPen(pen);
  p_.setBrush(Qt::NoBrush);
  const double margin = pen.widthF() + 2;
  const QRectF clip = data_.adjusted(-margin, -margin, margin, margin);
  QPolygonF line;
  auto flush = [&] {
    if (line.size() >= 2) p_.drawPolyline(line);
    line.clear();
  };
  // While painting a region, strokes cost the most: only the segments that can reach it are
  // stroked. A piece then ends at a point whose other segment cannot reach the region, so its cap
  // does not either, and the joins in the region are those of the whole line. Dashes count from
  // the start of the line: they keep it whole.
  const bool prune = partial_ && pen.style() == Qt::SolidLine;
  // The pen width is truncated to an int, so the 1.01 used for thin lines gives a reach of 1.5.
  const double reach = LineReach(static_cast<int>(pen.widthF()));
  for (int i = from + 1; i < to; ++i) {
    if (prune) {
      const QRectF box = QRectF(QPointF(ClampPixel(Px(s.x[i - 1])), ClampPixel(Py(s.y[i - 1]))),
                                QPointF(ClampPixel(Px(s.x[i])), ClampPixel(Py(s.y[i]))))
                             .normalized()
                             .adjusted(-reach, -reach, reach, reach);
      if (!region_.intersects(box.toAlignedRect())) {
        flush();
        continue;
      }
    }
    QPointF a(Px(s.x[i - 1]), Py(s.y[i - 1]));
    QPointF b(Px(s.x[i]), Py(s.y[i]));
    if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) {
      flush();
      continue;
    }
    const QPointF aOrig = a;
    const QPointF bOrig = b;
    if (!ClipSegment(clip, a, b)) {
      flush();
      continue;
    }
    // A new piece starts when none is open or clipping moved this segment's start; otherwise b
    // extends the current polyline so its joins are drawn.
    if (line.isEmpty() || a != aOrig) {
      flush();
      line << a;
    }
    line << b;
    if (b != bOrig) flush();
  }
  flush();
  p_.setRenderHint(QPainter::Antialiasing, false);
}

// Reduces the points to one vertical span per pixel column. Each span covers the lowest and
// highest y in that column and the y where the link from the previous column enters, filled width
// pixels wide around the column's centre and half a width further up and down. With width 2,
// column 100 and ys from 50 to 60, the filled rectangle spans x 99.5 to 101.5 and y 49 to 61.
void ChartPainter::DrawDenseRun(const Series& s, int from, int to, int width, const QColor& colour) {
  const double half = width / 2.0;
  const double left = data_.left() - width - 2, right = data_.right() + width + 2;
  const double top = data_.top() - width - 2, bottom = data_.bottom() + width + 2;
  long long column = 0;
  double lo = 0, hi = 0, previous = 0;
  bool open = false;
  auto flush = [&] {
    if (!open || column < left || column > right) return;
    const QRectF span(column + 0.5 - half, lo - half, width, hi - lo + width);
    if (Touches(span)) p_.fillRect(span, colour);
  };
  for (int i = from; i < to; ++i) {
    // Far-off points are clamped into a column just beyond the bounds, which flush then rejects; y
    // is clamped to the widened data box.
    const double px = std::clamp(Px(s.x[i]), left - 1, right + 1);
    const double py = std::clamp(Py(s.y[i]), top, bottom);
    const auto col = static_cast<long long>(std::floor(px));
    if (!open || col != column) {
      flush();
      // The new column starts where the link from the previous point enters it.
      lo = hi = open ? previous : py;
      column = col;
      open = true;
    }
    lo = std::min(lo, py);
    hi = std::max(hi, py);
    previous = py;
  }
  flush();
}

// Walks the points in index order and stamps the cached image centred on each rounded pixel inside
// the data area widened by half an image. A stamp on exactly the same pixel as the previous one is
// skipped.
void ChartPainter::DrawMarkers(const Series& s, const ChartCurve& look, const CurveRuns& runs) {
  const QImage& image = MarkerImage(look.MarkerStyle(), look.MarkerSize(), ToQColor(look.MarkerColour()));
  const double half = image.width() / 2.0;
  const QRectF visible = data_.adjusted(-half, -half, half, half);
  int first = 0, last = s.count;
  // For an ordered curve, runs ascend in x, so the loop can stop at the first run past
  // visitRight_. If no run overlaps, first stays above last and nothing is stamped.
  if (partial_ && runs.ordered) {
    first = s.count;
    last = 0;
    for (const CurveRuns::Run& run : runs.runs) {
      if (Px(s.x[run.to - 1]) < visitLeft_) continue;
      if (Px(s.x[run.from]) > visitRight_) break;
      const auto [from, to] = Visit(s, run);
      first = std::min(first, from);
      last = std::max(last, to);
    }
    // Whether a marker is stamped depends on the one stamped before it (not twice on a pixel):
    // started here, that differs from a whole drawing only for stamps too far left to show.
  }
  // lastX starts at the lowest value so the first visible point is always stamped.
  long long lastX = std::numeric_limits<long long>::min(), lastY = 0;
  for (int i = first; i < last; ++i) {
    if (Gap(s.x[i]) || Gap(s.y[i])) continue;
    const double px = Px(s.x[i]), py = Py(s.y[i]);
    if (!visible.contains(px, py)) continue;
    const auto ix = static_cast<long long>(std::lround(px)), iy = static_cast<long long>(std::lround(py));
    if (ix == lastX && iy == lastY) continue;  // a marker exactly on the last one changes nothing
    lastX = ix;
    lastY = iy;
    p_.drawImage(QPointF(ix - half, iy - half), image);
  }
}

// Bars and areas grow from zero, or from the nearer edge of the y range when zero lies outside it;
// a range from 5 to 10 puts the baseline at 5.
double ChartPainter::Baseline() const {
  return Py(std::clamp(0.0, f_.ymin, f_.ymax));
}

// Gaps of half a pixel or less are ignored as repeated X values. The starting value is the width
// divided by at least 4, so 400 pixels and 3 points start at 100, and the result is never below 1
// pixel.
double ChartPainter::SlotWidth(const ChartLayer& layer) const {
  // The narrowest distance between neighbouring X values of curve 1, in pixels.
  const Series s = SeriesOf(layer, 1);
  std::vector<double> xs;
  xs.reserve(static_cast<size_t>(s.count));
  for (int i = 0; i < s.count; ++i)
    if (!Gap(s.x[i])) xs.push_back(Px(s.x[i]));
  std::sort(xs.begin(), xs.end());
  double slot = data_.width() / std::max<size_t>(4, xs.size() + 1);
  for (size_t i = 1; i < xs.size(); ++i)
    if (xs[i] - xs[i - 1] > 0.5) slot = std::min(slot, xs[i] - xs[i - 1]);
  return std::max(1.0, slot);
}

// For each point index of curve 1, side-by-side bars share 80% of a slot. With a slot of 50 and 4
// curves, bars are 10 wide, and curve 3 starts at cx - 20 + 20. Stacked bars are 70% of a slot,
// with positive and negative values piling up separately from zero.
void ChartPainter::DrawBars(const ChartLayer& layer, bool stacked) {
  const int curves = layer.NumCurves();
  if (curves == 0) return;
  const double slot = SlotWidth(layer);
  const double group = slot * (stacked ? 0.7 : 0.8);
  const double bar = stacked ? group : group / curves;
  const double base = Baseline();
  const int points = layer.NumPoints(1);
  p_.setRenderHint(QPainter::Antialiasing, false);
  for (int p = 1; p <= points; ++p) {
    double up = 0, down = 0;  // stacks above and below zero
    for (int c = 1; c <= curves; ++c) {
      const double x = layer.X(c, p), y = layer.Y(c, p);
      if (Gap(x) || Gap(y) || p > layer.NumPoints(c)) continue;
      const ChartCurve look = layer.StyleOf(c);
      const QColor colour = ToQColor(look.LineColour());
      const double cx = Px(x);
      double x0, y0, y1;
      if (stacked) {
        x0 = cx - group / 2;
        double& acc = y >= 0 ? up : down;
        y0 = Py(acc);
        acc += y;
        y1 = Py(acc);
      } else {
        x0 = cx - group / 2 + (c - 1) * bar;
        y0 = base;
        y1 = Py(y);
      }
      const QRectF r =
          QRectF(QPointF(x0, ClampPixel(std::min(y0, y1))), QPointF(x0 + bar, ClampPixel(std::max(y0, y1))));
      p_.fillRect(r, colour);
      // A bar too low to show its inside (an empty band of a stack) gets no outline either.
      if (bar >= 4 && r.height() >= 4) {
        p_.setPen(QPen(colour.darker(130), 1));
        p_.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
      }
    }
  }
}

// Each gap-free stretch becomes a polygon closed down to the baseline at its first and last X and
// is filled translucently without an outline; DrawLines then draws the curves on top.
void ChartPainter::DrawAreas(const ChartLayer& layer) {
  const double base = Baseline();
  p_.setRenderHint(QPainter::Antialiasing, true);
  for (int c = 1; c <= layer.NumCurves(); ++c) {
    const Series s = SeriesOf(layer, c);
    const QColor colour = ToQColor(layer.StyleOf(c).LineColour());
    QPolygonF area;
    auto close = [&] {
      if (area.size() >= 2) {
        area << QPointF(area.last().x(), base) << QPointF(area.first().x(), base);
        p_.setPen(Qt::NoPen);
        p_.setBrush(WithAlpha(colour, 45));
        p_.drawPolygon(area);
      }
      area.clear();
    };
    for (int i = 0; i < s.count; ++i) {
      if (Gap(s.x[i]) || Gap(s.y[i])) {
        close();
        continue;
      }
      area << QPointF(ClampPixel(Px(s.x[i])), ClampPixel(Py(s.y[i])));
    }
    close();
  }
  p_.setBrush(Qt::NoBrush);
  DrawLines(layer);
}

void ChartPainter::DrawHiLo(const ChartLayer& layer, int plotType) {
  // HiLo: curves in pairs (high, low). Open-close and candles: groups of four (high, low, open,
  // close) at curve 1's X.
  const int group = plotType == 6 ? 2 : 4;
  const double slot = SlotWidth(layer);
  p_.setRenderHint(QPainter::Antialiasing, false);
  // Curves left over that do not fill a whole group are not drawn.
  for (int c = 1; c + group - 1 <= layer.NumCurves(); c += group) {
    const ChartCurve look = layer.StyleOf(c);
    const QColor colour = ToQColor(look.LineColour());
    // Plot type 6 draws its high-low bars at least 2 pixels wide; plot type 8 below uses a 1-pixel
    // wick regardless.
    const int width = std::max(plotType == 6 ? 2 : 1, look.LineWidth());
    for (int p = 1; p <= layer.NumPoints(c); ++p) {
      const double x = layer.X(c, p);
      double v[4];
      bool gap = Gap(x);
      // Once a gap is found, the remaining values are not read, and the point is skipped.
      for (int k = 0; k < group; ++k) gap = gap || Gap(v[k] = layer.Y(c + k, p));
      if (gap) continue;
      const double px = std::round(Px(x)) + 0.5;
      const double hi = ClampPixel(Py(v[0])), lo = ClampPixel(Py(v[1]));
      p_.setPen(QPen(colour, plotType == 8 ? 1 : width, Qt::SolidLine, Qt::FlatCap));
      p_.drawLine(QPointF(px, hi), QPointF(px, lo));
      if (plotType == 6) continue;
      const double open = ClampPixel(Py(v[2])), close = ClampPixel(Py(v[3]));
      // Open and close ticks and candle bodies extend at least 2 pixels, or 30% of the slot,
      // either side of the bar.
      const double half = std::max(2.0, slot * 0.3);
      if (plotType == 7) {
        p_.drawLine(QPointF(px - half, open), QPointF(px, open));
        p_.drawLine(QPointF(px, close), QPointF(px + half, close));
      } else {
        // The extra pixel keeps a body whose open equals its close visible as a line.
        const QRectF body(QPointF(px - half, std::min(open, close)), QPointF(px + half, std::max(open, close) + 1));
        p_.fillRect(body, v[3] >= v[2] ? QColor(Qt::white) : colour);  // rising hollow, falling filled
        p_.setPen(QPen(colour, 1));
        p_.drawRect(body);
      }
    }
  }
}

void ChartPainter::DrawBubbles(const ChartLayer& layer) {
  // Curves in pairs: the odd curve places the bubble, the next one sizes it.
  double largest = 0;
  // The largest absolute size over all sizing curves sets the scale for every bubble.
  for (int c = 2; c <= layer.NumCurves(); c += 2)
    for (int p = 1; p <= layer.NumPoints(c); ++p)
      if (!Gap(layer.Y(c, p))) largest = std::max(largest, std::fabs(layer.Y(c, p)));
  p_.setRenderHint(QPainter::Antialiasing, true);
  for (int c = 1; c <= layer.NumCurves(); c += 2) {
    const QColor colour = ToQColor(layer.StyleOf(c).LineColour());
    for (int p = 1; p <= layer.NumPoints(c); ++p) {
      const double x = layer.X(c, p), y = layer.Y(c, p);
      if (Gap(x) || Gap(y)) continue;
      const double size = c + 1 <= layer.NumCurves() ? layer.Y(c + 1, p) : largest;
      // The radius runs from 3 to 25 pixels by the square root, so the area follows the size. A
      // size a quarter of the largest gives 3 + 22 × 0.5 = 14. A curve without a sizing partner
      // uses the largest size, and without any sizes every bubble gets 6.
      const double r = (largest > 0 && !Gap(size)) ? 3 + 22 * std::sqrt(std::fabs(size) / largest) : 6;
      p_.setPen(QPen(colour.darker(120), 1));
      p_.setBrush(WithAlpha(colour, 110));
      p_.drawEllipse(QPointF(ClampPixel(Px(x)), ClampPixel(Py(y))), r, r);
    }
  }
  p_.setBrush(Qt::NoBrush);
}

void ChartPainter::DrawPie(const ChartLayer& layer) {
  // Several curves: one slice per curve (its total); one curve: one slice per point.
  std::vector<std::pair<double, QColor>> slices;
  if (layer.NumCurves() > 1) {
    for (int c = 1; c <= layer.NumCurves(); ++c) {
      double sum = 0;
      for (int p = 1; p <= layer.NumPoints(c); ++p)
        if (!Gap(layer.Y(c, p))) sum += std::fabs(layer.Y(c, p));
      slices.emplace_back(sum, ToQColor(layer.StyleOf(c).LineColour()));
    }
  } else if (layer.NumCurves() == 1) {
    for (int p = 1; p <= layer.NumPoints(1); ++p)
      if (!Gap(layer.Y(1, p))) slices.emplace_back(std::fabs(layer.Y(1, p)), ToQColor(layer.StyleOf(p).LineColour()));
  }
  double total = 0;
  for (auto& s : slices) total += s.first;
  if (!(total > 0) || !std::isfinite(total)) return;
  // The pie keeps 8 pixels from the data area's shorter side and is not drawn when its radius
  // would fall below 4.
  const double r = std::min(data_.width(), data_.height()) / 2 - 8;
  if (r < 4) return;
  const QRectF box(data_.center().x() - r, data_.center().y() - r, 2 * r, 2 * r);
  p_.setRenderHint(QPainter::Antialiasing, true);
  p_.setPen(QPen(Qt::white, 1.5));
  // Qt measures angles in sixteenths of a degree. Slices start at 90 degrees, the top, and
  // negative spans run clockwise; values 1 and 3 give a first slice of -90 degrees.
  double start = 90 * 16;
  for (auto& s : slices) {
    const double span = -s.first / total * 360 * 16;
    p_.setBrush(s.second);
    p_.drawPie(box, static_cast<int>(std::lround(start)), static_cast<int>(std::lround(span)));
    start += span;
  }
  p_.setBrush(Qt::NoBrush);
}

void ChartPainter::DrawPolar(const ChartLayer& layer) {
  // X is the angle in degrees (anticlockwise from the right), Y the radius up to the y maximum.
  const double outer = std::max(std::fabs(f_.ymax), std::fabs(f_.ymin));
  const double R = std::min(data_.width(), data_.height()) / 2 - 14;
  if (R < 4 || !(outer > 0)) return;
  const QPointF c = data_.center();
  const QColor grid = ToQColor(chart_.look_.grid);
  p_.setRenderHint(QPainter::Antialiasing, true);
  p_.setPen(QPen(grid, 1));
  p_.setBrush(Qt::NoBrush);
  // The rings are ticks from 0 to the outer radius value over R pixels, about one per 40 pixels; a
  // ring at 0 is skipped.
  const auto rings = Ticks(chart_.axes_[1], 0, outer, R, 40);
  QFont font = AxisFont(chart_.axes_[1], false);
  p_.setFont(font);
  for (const Tick& t : rings) {
    if (t.value <= 0) continue;
    const double r = t.value / outer * R;
    p_.setPen(QPen(grid, 1));
    p_.drawEllipse(c, r, r);
    p_.setPen(ToQColor(chart_.look_.text));
    p_.drawText(QPointF(c.x() + 3, c.y() - r - 2), t.label);
  }
  p_.setPen(QPen(grid, 1));
  // Spokes are drawn every 30 degrees from the centre to the outer radius.
  for (int a = 0; a < 360; a += 30) {
    const double rad = a * M_PI / 180;
    p_.drawLine(c, QPointF(c.x() + R * std::cos(rad), c.y() - R * std::sin(rad)));
  }
  for (int k = 1; k <= layer.NumCurves(); ++k) {
    const Series s = SeriesOf(layer, k);
    const ChartCurve look = layer.StyleOf(k);
    p_.setPen(QPen(ToQColor(look.LineColour()), std::max(1, look.LineWidth()), PenStyleOf(look.LineStyle())));
    QPolygonF line;
    auto flush = [&] {
      if (DrawsLine(look) && line.size() > 1) p_.drawPolyline(line);
      if (DrawsMarker(look)) {
        const QImage& image = MarkerImage(look.MarkerStyle(), look.MarkerSize(), ToQColor(look.MarkerColour()));
        for (const QPointF& pt : line) p_.drawImage(pt - QPointF(image.width() / 2.0, image.height() / 2.0), image);
      }
      line.clear();
    };
    for (int i = 0; i < s.count; ++i) {
      if (Gap(s.x[i]) || Gap(s.y[i])) {
        flush();
        continue;
      }
      // The radius is clamped to twice the outer ring, so far values stay near the picture; each
      // gap ends the line and stamps the points gathered so far.
      const double rad = s.x[i] * M_PI / 180, r = std::clamp(s.y[i] / outer, -2.0, 2.0) * R;
      line << QPointF(c.x() + r * std::cos(rad), c.y() - r * std::sin(rad));
    }
    flush();
  }
}

void ChartPainter::DrawRadar(const ChartLayer& layer, bool filled) {
  // One spoke per point, clockwise from the top; the y range runs from the centre outwards.
  const int spokes = layer.NumPoints(1);
  const double R = std::min(data_.width(), data_.height()) / 2 - 14;
  // A radar needs at least 3 spokes, a radius of 4 pixels and a non-empty y range.
  if (spokes < 3 || R < 4 || !(f_.ymax > f_.ymin)) return;
  const QPointF c = data_.center();
  auto at = [&](int i, double r) {
    const double a = M_PI / 2 - 2 * M_PI * i / spokes;
    return QPointF(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
  };
  const QColor grid = ToQColor(chart_.look_.grid);
  p_.setRenderHint(QPainter::Antialiasing, true);
  p_.setBrush(Qt::NoBrush);
  p_.setPen(QPen(grid, 1));
  for (const Tick& t : Ticks(chart_.axes_[1], f_.ymin, f_.ymax, R, 40)) {
    QPolygonF ring;
    // Each tick becomes a ring drawn as a polygon through the spokes at that value's distance.
    for (int i = 0; i < spokes; ++i) ring << at(i, (t.value - f_.ymin) / (f_.ymax - f_.ymin) * R);
    p_.drawPolygon(ring);
  }
  for (int i = 0; i < spokes; ++i) p_.drawLine(c, at(i, R));
  // Fills first, then every outline, so no fill hides another curve's line.
  for (int pass = filled ? 0 : 1; pass < 2; ++pass)
    for (int k = 1; k <= layer.NumCurves(); ++k) {
      const ChartCurve look = layer.StyleOf(k);
      const QColor colour = ToQColor(look.LineColour());
      QPolygonF shape;
      for (int i = 0; i < spokes; ++i) {
        const double y = layer.Y(k, i + 1);
        // A missing value is placed at the centre. Others are scaled from ymin at the centre and
        // capped at 1.5 R; with y from 0 to 10, a 5 lies at 0.5 R.
        const double r = Gap(y) ? 0 : std::clamp((y - f_.ymin) / (f_.ymax - f_.ymin), 0.0, 1.5) * R;
        shape << at(i, r);
      }
      // Pass 0 fills each shape with no outline, and pass 1 outlines it without a fill; unfilled
      // radars run only pass 1.
      p_.setPen(pass == 0 ? QPen(Qt::NoPen) : QPen(colour, std::max(1, look.LineWidth())));
      p_.setBrush(pass == 0 ? QBrush(WithAlpha(colour, 50)) : QBrush(Qt::NoBrush));
      p_.drawPolygon(shape);
    }
  p_.setBrush(Qt::NoBrush);
}

}  // namespace platform
