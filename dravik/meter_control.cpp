/*
 * Computes the analog meter's geometry as plain data and paints it. ComputeMeterLayout turns the
 * settings and the client size into radius, centre, ticks, labels and text positions, and
 * ComputeNeedle places the needle within that layout. CMeter is its own settings: each paint
 * recomputes the layout, rebuilds the cached dial picture only when it is missing or of another
 * size, draws it, then draws needle, hub and value text over it. SetValue only invalidates, while
 * Reconstruct and any resize empty the cache so that the next paint rebuilds the dial.
 */
#include "dravik/meter_control.h"

#include <algorithm>
#include <cmath>

#include "platform/core/number_format.h"

using platform::Point;

namespace {

constexpr double kPi = 3.14159265358979323846;

double Radians(double degrees) {
  return degrees * kPi / 180.0;
}

// std::lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
Point Round(double x, double y) {
  return Point{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

// The point at `radius` and `degrees` from the centre, y down on the screen.
Point AtAngle(const MeterLayout& l, double radius, double degrees) {
  // The sine is subtracted because angles count counter-clockwise with y up while screen y grows
  // downward: 90 degrees at radius 100 from a centre of (200, 200) gives (200, 100).
  return Round(l.cx + radius * std::cos(Radians(degrees)), l.cy - radius * std::sin(Radians(degrees)));
}

// Where a label stands and how it is aligned, by the angle of its tick, so that it sits inside
// the scale without touching the tick's end.
MeterLabel PlaceLabel(std::wstring text, double a, Point p, int h) {
  MeterLabel label;
  label.text = std::move(text);
  label.angle = a;
  using platform::TA_BASELINE;
  using platform::TA_BOTTOM;
  using platform::TA_CENTER;
  using platform::TA_LEFT;
  using platform::TA_RIGHT;
  using platform::TA_TOP;
  // Labels left of the top (above 100 degrees) are left-aligned, so their text runs in towards the
  // centre. Those right of it (80 and below) are right-aligned, and a label near the top (80 to
  // 100) hangs centred below its point. The nudges in fractions of the label height h keep the
  // text off the tick's end; the default scale's labels span 225 down to -45 degrees.
  if (a > 190) {
    label.align = TA_BOTTOM | TA_LEFT, label.at = {p.x, p.y + h / 2};
  } else if (a > 170) {
    label.align = TA_BASELINE | TA_LEFT, label.at = {p.x, p.y + h / 3};
  } else if (a > 135) {
    label.align = TA_BASELINE | TA_LEFT, label.at = {p.x, p.y + h / 2};
  } else if (a > 100) {
    label.align = TA_TOP | TA_LEFT, label.at = {p.x - h / 4, p.y - h / 8};
  } else if (a > 80) {
    label.align = TA_TOP | TA_CENTER, label.at = p;
  } else if (a > 45) {
    label.align = TA_BOTTOM | TA_RIGHT, label.at = {p.x + h / 3, p.y + h};
  } else if (a > 10) {
    label.align = TA_BASELINE | TA_RIGHT, label.at = {p.x, p.y + h / 2};
  } else if (a > -10) {
    label.align = TA_BASELINE | TA_RIGHT, label.at = {p.x, p.y + h / 3};
  } else {
    label.align = TA_BOTTOM | TA_RIGHT, label.at = {p.x, p.y + h / 2};
  }
  return label;
}

std::wstring Fixed(double v, int decimals) {
  // Decimals are clamped to 0..20 before formatting, and the narrow result is widened character by
  // character.
  const std::string s = platform::FormatNumber(v, platform::NumberNotation::Fixed, std::clamp(decimals, 0, 20));
  return std::wstring(s.begin(), s.end());
}

platform::FontDesc ArialOf(int height) {
  platform::FontDesc font;
  font.height = height;
  font.weight = platform::FW_NORMAL;
  font.pitchAndFamily = platform::FF_SWISS;
  font.faceName = L"Arial";
  return font;
}

}  // namespace

MeterLayout ComputeMeterLayout(const MeterSettings& s, int width, int height) {
  MeterLayout l;
  // The larger side sets the radius. A 210 x 150 client gives radius 9 * 210 / 21 = 90 and centre
  // (105, 84), the centre sitting a tenth of the radius below the middle; the hub radius is 4 and
  // the ring width 5.
  const int size = std::max(width, height);
  l.radius = 9 * size / 21;
  l.cx = width / 2;
  l.cy = height / 2 + l.radius / 10;
  l.hubRadius = l.radius / 20;
  l.ringWidth = l.radius / 18;
  // The scale runs clockwise from startAngle down to endAngle - 360, so the defaults 225 and 315
  // give 225 + 360 - 315 = 270 degrees.
  l.sweep = s.startAngle + 360 - s.endAngle;
  const int R = l.radius, f = l.ringWidth;
  const int tickOuter = R - 2 * f;
  const int majorInner = 8 * R / 10;

  // Tick angles go in whole hundredths of a degree, so that every tick lands on the same angle
  // however the sweep divides.
  const int intervals = s.majorTicks * s.minorTicks;
  if (s.majorTicks > 0 && s.minorTicks > 0) {
    // With the defaults the step is 270 * 100 / 50 = 540 hundredths. Ticks fall at 225.00, 219.60,
    // and so on down to last = -4500, which is -45.00, making 51 ticks of which every fifth, 11 in
    // all, is major. A step of zero, or a negative sweep, leaves the dial without ticks.
    const int step = static_cast<int>(l.sweep * 100 / intervals);
    const int last = (s.endAngle - 360) * 100;
    for (int k = 0, a = s.startAngle * 100; step > 0 && a >= last; ++k, a -= step) {
      MeterTick t;
      t.angle = a / 100.0;
      t.major = k % s.minorTicks == 0;
      t.outer = AtAngle(l, tickOuter, t.angle);
      // Minor ticks reach halfway between the outer end and the major ticks' inner radius: with R
      // = 90 and f = 5 they run from 80 in to 76, the major ones to 72.
      t.inner = AtAngle(l, t.major ? majorInner : (tickOuter + majorInner) / 2.0, t.angle);
      l.ticks.push_back(t);
      // The outer ends are kept in scale order, so that OnPaint can use them as a polygon that
      // cuts the needle off at the ticks' ends.
      l.clip.push_back(t.outer);
    }
  }

  // The value box is R wide, from R/5 to R/2 below the centre.
  l.valueBox = platform::Rect{l.cx - R / 2, l.cy + R / 5, l.cx + R / 2, l.cy + R / 2};
  l.labelHeight = R / 4;
  for (int k = 0; s.majorTicks > 0 && k <= s.majorTicks; ++k) {
    const std::size_t index = static_cast<std::size_t>(k) * static_cast<std::size_t>(s.minorTicks);
    // Without ticks (a zero step) no label is made, since a label needs its major tick's position.
    if (index >= l.ticks.size()) break;
    const MeterTick& tick = l.ticks[index];
    // Label values run evenly from minValue to maxValue: with the defaults, k = 3 labels tick 15
    // with "30". Each label stands at its major tick's inner end.
    const double v = s.minValue + (s.maxValue - s.minValue) * k / s.majorTicks;
    l.labels.push_back(PlaceLabel(Fixed(v, s.scaleDecimals), tick.angle, tick.inner, l.labelHeight));
  }
  l.valueFontHeight = R / 3;
  // With R = 90 the box runs from 102 to 129, its middle is 115 and the font is 30 high, so the
  // value text's top is at 115 + 20 = 135.
  l.valueTextAt = Point{l.cx, (l.valueBox.top + l.valueBox.bottom) / 2 + 2 * l.valueFontHeight / 3};
  return l;
}

MeterNeedle ComputeNeedle(const MeterSettings& s, const MeterLayout& l) {
  MeterNeedle n;
  const double range = s.maxValue - s.minValue;
  double a = s.startAngle;
  // The value maps linearly onto the sweep, clockwise: the default 50 gives 225 - 270 * 0.5 = 90
  // degrees, straight up. A zero range or a non-finite value leaves the needle at the start, and
  // the clamp pins values beyond either end of the scale to that end.
  if (range != 0 && std::isfinite(s.value)) a = s.startAngle - l.sweep * (s.value - s.minValue) / range;
  n.angle = std::clamp(a, static_cast<double>(s.endAngle - 360), static_cast<double>(s.startAngle));
  const double c = std::cos(Radians(n.angle)), sn = std::sin(Radians(n.angle));
  const double half = 10.0 * l.hubRadius / 8;  // half the needle's width at the hub
  const double R = l.radius;
  // The base points lie on the line through the centre perpendicular to the needle, half a width
  // to either side, and are truncated where the tip (at 95% of the radius) and the tail (a sixth
  // of the radius behind the centre) are rounded.
  n.base1 = Point{static_cast<int>(l.cx - sn * half), static_cast<int>(l.cy - c * half)};
  n.tip = Round(l.cx + c * 0.95 * R, l.cy - sn * 0.95 * R);
  n.base2 = Point{static_cast<int>(l.cx + sn * half), static_cast<int>(l.cy + c * half)};
  n.tail = Round(l.cx - c * R / 6, l.cy + sn * R / 6);
  n.shadowOnBase1 = n.angle > 90;
  return n;
}

std::wstring MeterValueText(const MeterSettings& s) {
  return Fixed(s.value, s.valueDecimals) + s.units;
}

CMeter::CMeter(platform::UiWindow* parent, int id) : PaintWindow(parent, id) {}

// Only the needle and value change, so the cached dial is kept and DialBuilds does not grow.
void CMeter::SetValue(double v) {
  value = v;
  Invalidate();
}

void CMeter::Reconstruct() {
  // An empty picture makes OnPaint's null check rebuild the dial at the next paint.
  background_ = QImage();
  Invalidate();
}

platform::LResult CMeter::WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) {
  // Every resize drops the cache before the base class sees the message.
  if (message == platform::WM_SIZE) Reconstruct();
  return PaintWindow::WindowProc(message, wParam, lParam);
}

void CMeter::BuildDial(const MeterLayout& l, int width, int height) {
  using namespace platform;
  background_ = QImage(width, height, QImage::Format_RGB32);
  ++builds_;
  DC dc(&background_);
  dc.FillSolidRect(Rect{0, 0, width, height}, GetSysColor(COLOR_BTNFACE));
  const int R = l.radius, f = l.ringWidth;
  // Each arc runs on its radius between the points at endAngle and startAngle, inside a square
  // centred on the dial.
  auto arc = [&](int radius) {
    dc.Arc(Rect{l.cx - radius, l.cy - radius, l.cx + radius, l.cy + radius}, AtAngle(l, radius, endAngle),
           AtAngle(l, radius, startAngle));
  };
  // A blue band around the radius, lighter towards its middle: wide dark strokes first, each
  // narrower one lighter over it.
  for (int n = f; n >= 1; --n) {
    // The widest pen (2f) is darkest: n = f gives 255 - 159 = 96, while with f = 5 the narrowest
    // gives 255 - 31 = 224.
    const int shade = 255 - 159 * n / f;
    dc.SelectPen(Pen{PS_SOLID, 2 * n, RGB(shade, shade, 255)});
    arc(R);
  }
  dc.SelectPen(Pen{PS_SOLID, 1, RGB(255, 255, 0)});
  // The yellow line lies at the major ticks' inner radius.
  arc(8 * R / 10);
  dc.SelectPen(Pen{PS_SOLID, 1, RGB(0, 0, 0)});
  for (const MeterTick& t : l.ticks) {
    dc.MoveTo(t.outer.x, t.outer.y);
    dc.LineTo(t.inner.x, t.inner.y);
  }
  dc.SelectFont(ArialOf(l.labelHeight));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
  for (const MeterLabel& label : l.labels) {
    dc.SetTextAlign(label.align);
    dc.TextOut(label.at.x, label.at.y, label.text);
  }
}

void CMeter::OnPaint(platform::DC& dc) {
  using namespace platform;
  const Rect client = GetClientRect();
  // An empty client area draws nothing and builds no dial.
  if (client.IsEmpty()) return;
  // The layout is recomputed on every paint because the needle needs it, but the dial is rebuilt
  // only when the cached picture is missing or of another size.
  const MeterLayout l = ComputeMeterLayout(*this, client.Width(), client.Height());
  if (background_.isNull() || background_.width() != client.Width() || background_.height() != client.Height())
    BuildDial(l, client.Width(), client.Height());
  dc.DrawImage(background_, client);

  const MeterNeedle n = ComputeNeedle(*this, l);
  const std::vector<Point> needle = {n.base1, n.tip, n.base2, n.tail};
  // Saving and restoring the context confines the tick-end clip to the needle's fill; a clip
  // polygon needs at least three points.
  const int saved = dc.SaveDC();
  if (l.clip.size() >= 3) dc.IntersectClipPolygon(l.clip);
  dc.SelectPen(Pen{PS_SOLID, 1, needleColor});
  dc.SelectBrush(Brush::Solid(needleColor));
  dc.Polygon(needle);
  dc.RestoreDC(saved);
  // Light from the upper left: the edge away from it is in shadow.
  const Point shadowSide = n.shadowOnBase1 ? n.base1 : n.base2;
  const Point lightSide = n.shadowOnBase1 ? n.base2 : n.base1;
  // The shadow edge is drawn twice as wide as the highlighted one.
  dc.SelectPen(Pen{PS_SOLID, 2, GetSysColor(COLOR_BTNSHADOW)});
  dc.Polyline({n.tip, shadowSide, n.tail});
  dc.SelectPen(Pen{PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)});
  dc.Polyline({n.tip, lightSide, n.tail});

  // The hub, from black at its edge to white at its centre.
  const int hub = l.hubRadius;
  dc.SelectBrush(Brush::Null());
  // Concentric circles run from 3/4 of the hub radius down to a point. With a hub of 4, r = 3
  // gives g = 0 (black) and r = 0 gives 255 (white); a zero hub draws none.
  for (int r = 3 * hub / 4; hub > 0 && r >= 0; --r) {
    const int g = 255 - r * 255 * 4 / (3 * hub);
    dc.SelectPen(Pen{PS_SOLID, 1, RGB(g, g, g)});
    dc.Ellipse(Rect{l.cx - r, l.cy - r, l.cx + r + 1, l.cy + r + 1});
  }

  dc.SelectFont(ArialOf(l.valueFontHeight));
  dc.SetBkMode(OPAQUE);
  dc.SetBkColor(GetSysColor(COLOR_BTNFACE));
  dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
  dc.SetTextAlign(TA_TOP | TA_CENTER);
  dc.TextOut(l.valueTextAt.x, l.valueTextAt.y, MeterValueText(*this));
}
