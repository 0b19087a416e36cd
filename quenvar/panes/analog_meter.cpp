/*
 * Draws an analog dial meter. ComputeDialGeometry turns the area into pixel positions, and
 * ComputeDialNeedle turns the value into a needle triangle; neither needs a context. CAnalogMeter
 * draws the face and the needle into two off-screen images when the rectangle or the title
 * changes, and Present merges them onto the target. SetValue redraws only the needle image. For
 * printing, Draw paints straight into the context and marks the layers for drawing anew.
 */
#include "quenvar/panes/analog_meter.h"

#include <algorithm>
#include <cmath>

#include "quenvar/model/text/default_names.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/panes/alarm_mark.h"

using platform::DC;
using platform::Point;
using platform::Rect;

namespace {

// Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
int Round(double x) {
  return static_cast<int>(std::lround(x));
}

constexpr platform::ColorRef kWhite = 0xFFFFFF;

}  // namespace

DialGeometry ComputeDialGeometry(const Rect& area, double minimum, double maximum) {
  DialGeometry g;
  const int w = area.Width(), h = area.Height();
  g.width = w;
  g.height = h;
  // This is pi times 45/180, a half angle of pi/4 radians, so the whole scale spans 90 degrees.
  g.halfAngle = std::atan(1.0) * 4 * 45 / 180;
  const double a = g.halfAngle;
  g.cx = (area.left + area.right) / 2;
  // The pivot stands a fifth of the height above the bottom, and the title sits below it.
  g.cy = area.bottom - h / 5;
  // Example: the scale -10..10 gives 2*(pi/4)/20, about 0.0785 radians per unit; a scale of zero
  // width divides by zero here.
  g.radiansPerUnit = 2 * a / (maximum - minimum);
  // The radius is 60 percent of the width. A 200-pixel-wide area gives a radius of 120 and a pivot
  // radius of 120/40 = 3.
  const int r = 60 * w / 100;
  g.radius = r;
  g.pivotRadius = r / 40;
  const int cx = g.cx, cy = g.cy;
  // The ends lie at -halfAngle and +halfAngle from the vertical. The two angles are symmetric, so
  // rightEnd reuses leftEnd's y.
  g.leftEnd = Point{Round(cx - r * std::sin(a)), Round(cy - r * std::cos(a))};
  g.rightEnd = Point{Round(cx + r * std::sin(a)), g.leftEnd.y};
  const int xl = g.leftEnd.x, xr = g.rightEnd.x;
  // Each end label spans from the area's edge to three quarters of the way from its end point to
  // the centre. Vertically it runs from 3/20 of the height above the pivot to 1/20 below it.
  g.minLabel = Rect{area.left + 1, cy - 3 * h / 20, xl + 3 * (cx - xl) / 4, cy + h / 20};
  g.maxLabel = Rect{xr + 3 * (cx - xr) / 4, cy - 3 * h / 20, area.right - 1, cy + h / 20};
  // The value text fills the space above the top of the circle.
  g.valueText = Rect{area.left + 1, area.top + 1, area.right - 1, cy - r - 1};
  g.labelOffset = g.minLabel.Height() / 4;
  g.labelFontHeight = 4 * g.minLabel.Height() / 5;
  g.titleAt = Point{(area.left + area.right) / 2, area.bottom - 1};
  // The +1 makes the right and bottom edges exclusive, so the box covers 2r+1 pixels centred on
  // the pivot.
  g.circle = Rect{cx - r, cy - r, cx + r + 1, cy + r + 1};
  const double s = std::sin(a / 2), c = std::cos(a / 2);
  // The side ticks sit at half the half-angle, and the middle tick is vertical. Their inner ends
  // are at 46/50 of the radius, so each tick is 8 percent of the radius long.
  g.ticks[0][0] = Point{Round(cx - r * s), Round(cy - r * c)};
  g.ticks[0][1] = Point{Round(cx - 46 * r * s / 50), Round(cy - 46 * r * c / 50)};
  g.ticks[1][0] = Point{cx, cy - r};
  g.ticks[1][1] = Point{cx, cy - 46 * r / 50};
  g.ticks[2][0] = Point{Round(cx + r * s), Round(cy - r * c)};
  g.ticks[2][1] = Point{Round(cx + 46 * r * s / 50), Round(cy - 46 * r * c / 50)};
  const int p = g.pivotRadius;
  g.pivot = Rect{cx - p, cy - p, cx + p + 1, cy + p + 1};
  return g;
}

double DialNeedleAngle(double value, double minimum, double maximum, double halfAngle) {
  // No reading: the needle rests at the start of the scale, as a meter without power does.
  if (value == kNoValue) return -halfAngle;
  // A scale without width has no radians per unit: values up to the minimum sit at the left end
  // and the rest at the right.
  if (!(maximum != minimum)) return value <= minimum ? -halfAngle : halfAngle;
  // Example: the value 5 on -10..10 with halfAngle pi/4 gives 15*(pi/2)/20 - pi/4 = pi/8, half way
  // from the centre to the right end.
  const double angle = (value - minimum) * (2 * halfAngle / (maximum - minimum)) - halfAngle;
  // A NaN value, or infinities that cancel, rest at the left end like a missing reading.
  if (std::isnan(angle)) return -halfAngle;
  // Values past the scale stop at its ends.
  return std::clamp(angle, -halfAngle, halfAngle);
}

DialNeedle ComputeDialNeedle(const DialGeometry& g, double value, double minimum, double maximum) {
  DialNeedle n;
  n.angle = DialNeedleAngle(value, minimum, maximum, g.halfAngle);
  const double t = n.angle;
  const int r = g.radius, p = g.pivotRadius;
  // The angle runs clockwise from the vertical, so sin gives the x offset. Screen y grows
  // downward, so the tip's y is cy minus the cos term.
  n.tip = Point{Round(g.cx + r * std::sin(t)), Round(g.cy - r * std::cos(t))};
  // The base corners lie on the pivot circle, at right angles to the needle. mirror is base
  // reflected through the pivot centre, so the triangle's base is a diameter of the pivot.
  n.base = Point{Round(g.cx - p * std::cos(t)), Round(g.cy - p * std::sin(t))};
  n.mirror = Point{2 * g.cx - n.base.x, 2 * g.cy - n.base.y};
  return n;
}

CAnalogMeter::CAnalogMeter() = default;

platform::FontDesc CAnalogMeter::LabelFont(const DialGeometry& g) const {
  platform::FontDesc f;
  f.height = g.labelFontHeight;
  f.weight = platform::FW_NORMAL;
  f.pitchAndFamily = platform::FF_SWISS;
  f.faceName = DefaultFontFace;
  return f;
}

void CAnalogMeter::SetTitle(const std::wstring& title) {
  title_ = title;
  dirty_ = true;
}

void CAnalogMeter::Draw(DC& dc, const Rect& rect) {
  // The rectangle is compared before the empty check, so an empty rectangle still leaves the face
  // marked for redrawing.
  if (!(rect == target_)) dirty_ = true;
  if (rect.IsEmpty()) return;
  if (dirty_ || dc.IsPrinting()) {
    target_ = rect;
    dirty_ = false;
    // Paper gets both layers drawn straight into its context, in its own coordinates, with no
    // images and no Present.
    if (dc.IsPrinting()) {
      buffered_ = false;
      area_ = rect;
      const DialGeometry g = ComputeDialGeometry(area_, ScaleMin, ScaleMax);
      DrawFace(dc, g);
      DrawNeedle(dc, g);
      // The layers were not drawn for this rectangle: the next screen paint draws them anew.
      dirty_ = true;
      return;
    }
    buffered_ = true;
    // The layers are drawn at the origin of their own images, and Present places them at target_.
    area_ = Rect{0, 0, rect.Width(), rect.Height()};
    // Both images are made anew at the rectangle's size. Each DC below ends with its scope, before
    // Present reads the images.
    face_ = QImage(rect.Width(), rect.Height(), QImage::Format_RGB32);
    needle_ = QImage(rect.Width(), rect.Height(), QImage::Format_RGB32);
    const DialGeometry g = ComputeDialGeometry(area_, ScaleMin, ScaleMax);
    {
      DC face(&face_);
      DrawFace(face, g);
    }
    {
      DC needle(&needle_);
      DrawNeedle(needle, g);
    }
  }
  // An unchanged rectangle and title skip straight to merging the kept images.
  if (buffered_) Present(dc);
}

void CAnalogMeter::SetValue(DC& dc, bool alarm, double value) {
  // The comparison is exact, and an unchanged value returns before the alarm flag is updated.
  if (value == value_) return;
  // Kept even before the first Draw, so the first paint shows it.
  value_ = value;
  alarm_ = alarm;
  // If the layers don't exist yet, or the last Draw went to paper, there is no needle image to
  // redraw.
  if (!buffered_ || face_.isNull()) return;
  {
    DC needle(&needle_);
    // After a screen Draw, area_ is in layer coordinates, so the geometry matches the image.
    DrawNeedle(needle, ComputeDialGeometry(area_, ScaleMin, ScaleMax));
  }
  Present(dc);
}

void CAnalogMeter::DrawFace(DC& dc, const DialGeometry& g) {
  ++faceDraws_;
  dc.FillSolidRect(area_, kWhite);
  dc.SelectFont(LabelFont(g));
  dc.SetTextColor(DialColor);
  dc.SetBkMode(platform::TRANSPARENT);
  dc.SetTextAlign(platform::TA_BOTTOM | platform::TA_CENTER);
  {
    // A title wider than the dial is made smaller rather than cut at both sides.
    platform::FontDesc font = LabelFont(g);
    // Example: a 300-pixel title in a dial 200 pixels wide, with a 15-pixel font, has room 198 and
    // gets 15*198/300 = 9 pixels.
    const int wide = dc.GetTextExtent(title_).cx, room = g.width - 2;
    if (wide > room && room > 0) {
      font.height = std::max(1, font.height * room / wide);
      dc.SelectFont(font);
    }
    dc.TextOut(g.titleAt.x, g.titleAt.y, title_);
    // The label font is selected again so the end labels don't inherit a shrunken title font.
    dc.SelectFont(LabelFont(g));
  }
  dc.SetTextAlign(platform::TA_BASELINE | platform::TA_CENTER);
  const auto label = [&](const Rect& box, double x) {
    // Each end label is centred on its box, with its baseline labelOffset above the box's bottom.
    dc.TextOut((box.left + box.right) / 2, box.bottom - g.labelOffset, FormatDoubleStr(x, LabelDecimals));
  };
  label(g.minLabel, ScaleMin);
  label(g.maxLabel, ScaleMax);

  dc.SelectPen(platform::Pen{platform::PS_SOLID, 1, DialColor});
  dc.SelectBrush(platform::Brush::Solid(kWhite));
  // Drawn with the dial pen and a white brush, the pie outlines the scale between the two end
  // points.
  dc.Pie(g.circle, g.rightEnd, g.leftEnd);
  for (const auto& tick : g.ticks) {
    dc.MoveTo(tick[0].x, tick[0].y);
    dc.LineTo(tick[1].x, tick[1].y);
  }
  dc.SelectBrush(platform::Brush::Solid(DialColor));
  dc.Ellipse(g.pivot);
}

void CAnalogMeter::DrawNeedle(DC& dc, const DialGeometry& g) {
  ++needleDraws_;
  // On a layer, the whole image is painted white first so the previous needle and value go, and
  // white lets the face show in Present. On paper this clearing is skipped so the face stays.
  if (buffered_) {
    dc.SelectPen(platform::Pen{platform::PS_SOLID, 1, kWhite});
    dc.SelectBrush(platform::Brush::Solid(kWhite));
    dc.Rectangle(area_);
  }
  dc.SelectFont(LabelFont(g));
  dc.SetTextColor(TextColor);
  dc.SetBkMode(platform::TRANSPARENT);
  dc.SetTextAlign(platform::TA_BASELINE | platform::TA_CENTER);
  dc.TextOut((g.valueText.left + g.valueText.right) / 2, g.valueText.bottom - g.labelOffset,
             FormatDoubleStr(value_, ValuePrecision));

  const DialNeedle n = ComputeDialNeedle(g, value_, ScaleMin, ScaleMax);
  dc.SelectPen(platform::Pen{platform::PS_SOLID, 1, NeedleColor});
  dc.SelectBrush(platform::Brush::Solid(NeedleColor));
  // The polygon ends on the tip again to close the triangle.
  dc.Polygon({n.tip, n.base, n.mirror, n.tip});
  // The pivot over the needle in a fresh layer's pen and brush: a black ring filled white.
  dc.SelectPen(platform::Pen{platform::PS_SOLID, 1, 0});
  dc.SelectBrush(platform::Brush::Solid(kWhite));
  dc.Ellipse(g.pivot);
  // The alarm mark lives in the needle layer, so it appears and goes with each redraw of the
  // value.
  if (alarm_) DrawAlarmMark(dc, area_);
}

void CAnalogMeter::Present(DC& dc) {
  // Nothing is shown until a screen Draw has made both images.
  if (face_.isNull() || needle_.isNull()) return;
  // Where the needle layer is white the face shows; where the face is white the needle does.
  QImage shown(face_.size(), QImage::Format_RGB32);
  for (int y = 0; y < shown.height(); ++y) {
    const auto* f = reinterpret_cast<const QRgb*>(face_.constScanLine(y));
    const auto* n = reinterpret_cast<const QRgb*>(needle_.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(shown.scanLine(y));
    // Alpha is forced opaque. Where neither layer is white, the colour bits of both mix.
    for (int x = 0; x < shown.width(); ++x) out[x] = 0xFF000000u | ((~f[x] ^ n[x]) & 0x00FFFFFFu);
  }
  // The merged image is placed at target_'s top-left, in the caller's coordinates.
  dc.DrawImage(shown, Rect{target_.left, target_.top, target_.left + shown.width(), target_.top + shown.height()});
}
