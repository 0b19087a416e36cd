/*
 * Carries windows-style colours, fonts and a device context over to Qt. DC keeps drawing state of
 * its own: pen, brush, font, text and background colours, background mode, text alignment, current
 * point and save depth. Pen, brush and font are pushed to a QPainter as soon as they are selected;
 * colours, mode and alignment are read only when text is drawn. Without a painter, measuring still
 * works from the kept font and drawing calls do nothing. The destructor ends and deletes a painter
 * the DC made, or unwinds leftover saves on one it was given, then runs onEnd_.
 */
#include "platform/ui/dc.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRegion>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

// System colour references are resolved through the lookup passed in, so a caller can choose the
// live palette (GetSysColor) or the fixed table (FixedSysColor).
QColor ToQColor(ColorRef c, ColorRef (*sysColor)(int)) {
  if (IsSysColor(c)) c = sysColor(SysColorIndex(c));
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

ColorRef FromQColor(const QColor& c) {
  return RGB(c.red(), c.green(), c.blue());
}

ColorRef GetSysColor(int index) {
  // The palette is read at each call, so the answer follows the current theme. Indexes not listed
  // give black.
  const QPalette p = QApplication::palette();
  switch (index) {
    case COLOR_WINDOW:
      return FromQColor(p.color(QPalette::Base));
    case COLOR_WINDOWTEXT:
      return FromQColor(p.color(QPalette::WindowText));
    case COLOR_HIGHLIGHT:
      return FromQColor(p.color(QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT:
      return FromQColor(p.color(QPalette::HighlightedText));
    case COLOR_BTNFACE:
      return FromQColor(p.color(QPalette::Button));
    case COLOR_BTNSHADOW:
      return FromQColor(p.color(QPalette::Mid));
    case COLOR_GRAYTEXT:
      return FromQColor(p.color(QPalette::Disabled, QPalette::Text));
    case COLOR_BTNTEXT:
      return FromQColor(p.color(QPalette::ButtonText));
    case COLOR_BTNHIGHLIGHT:
      return FromQColor(p.color(QPalette::Light));
    case COLOR_3DDKSHADOW:
      return FromQColor(p.color(QPalette::Shadow));
    case COLOR_3DLIGHT:
      return FromQColor(p.color(QPalette::Midlight));
    case COLOR_INFOTEXT:
      return FromQColor(p.color(QPalette::ToolTipText));
    case COLOR_INFOBK:
      return FromQColor(p.color(QPalette::ToolTipBase));
    default:
      return RGB(0, 0, 0);
  }
}

// A table that ignores the palette. Indexes not listed give black.
ColorRef FixedSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_BTNHIGHLIGHT:
      return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
      return RGB(32, 32, 32);
    case COLOR_HIGHLIGHT:
      return RGB(33, 115, 210);
    case COLOR_BTNFACE:
      return RGB(240, 240, 240);
    case COLOR_BTNSHADOW:
      return RGB(160, 160, 160);
    default:
      return RGB(0, 0, 0);
  }
}

bool FontDesc::operator==(const FontDesc& o) const {
  return height == o.height && width == o.width && weight == o.weight && italic == o.italic &&
         underline == o.underline && strikeOut == o.strikeOut && pitchAndFamily == o.pitchAndFamily &&
         faceName == o.faceName;
}

QFont MakeFont(const FontDesc& d) {
  QFont f;
  const QString face = QString::fromStdWString(d.faceName);
  // The face name is used only when that family is installed. Otherwise the family bits, the high
  // nibble of pitchAndFamily, pick a generic serif, monospace or the application's sans family.
  if (!face.isEmpty() && QFontDatabase::hasFamily(face)) {
    f.setFamily(face);
  } else {
    switch (d.pitchAndFamily & 0xF0) {
      case FF_ROMAN:
        f.setStyleHint(QFont::Serif);
        f.setFamily(QStringLiteral("Serif"));
        break;
      case FF_MODERN:
        f.setStyleHint(QFont::Monospace);
        f.setFamily(QStringLiteral("Monospace"));
        break;
      default:
        f.setStyleHint(QFont::SansSerif);
        f.setFamily(QApplication::font().family());
        break;
    }
  }
  // A negative height is the em size in pixels, so both signs start from the magnitude.
  int pixels = d.height < 0 ? -d.height : d.height;
  // QFont::pixelSize is -1 when the application font was set in points, hence the fixed fallback.
  if (pixels == 0) pixels = QApplication::font().pixelSize() > 0 ? QApplication::font().pixelSize() : 13;
  f.setPixelSize(pixels);
  if (d.height > 0) {
    // A positive height is the whole cell: shrink the em until the cell fits.
    const QFontMetrics m(f);
    // Example: height 20 with a measured cell of 24 gives 20*20/24 = 16 px. The max keeps a tiny
    // result at 1.
    if (m.height() > 0) f.setPixelSize(std::max(1, pixels * pixels / m.height()));
  }
  // A weight of 600 or more is bold, 1 to 300 is light, and 0 or anything between is normal. For
  // example 700 is bold and 400 is normal.
  f.setWeight(d.weight >= 600 ? QFont::Bold : d.weight <= 300 && d.weight > 0 ? QFont::Light : QFont::Normal);
  f.setItalic(d.italic);
  f.setUnderline(d.underline);
  f.setStrikeOut(d.strikeOut);
  return f;
}

FontDesc DescribeFont(const QFont& f) {
  FontDesc d;
  int px = f.pixelSize();
  // A font set in points is converted at 96 dpi: 9 pt becomes 12 px, so height -12.
  if (px <= 0) px = static_cast<int>(std::lround(f.pointSizeF() * 96.0 / 72.0));
  d.height = -px;
  // Only bold or normal and FF_SWISS come back, so a light weight or a serif or monospace hint
  // does not survive MakeFont then DescribeFont.
  d.weight = f.bold() ? FW_BOLD : FW_NORMAL;
  d.italic = f.italic();
  d.underline = f.underline();
  d.strikeOut = f.strikeOut();
  d.pitchAndFamily = FF_SWISS;
  d.faceName = f.family().toStdWString();
  return d;
}

FontDesc SystemFont(SystemFontKind kind) {
  QFont f = QApplication::font();
  FontDesc d = DescribeFont(f);
  // Status and icon-title fonts are fixed at a 12 px em; the other kinds are the application font
  // unchanged.
  if (kind == SystemFontKind::Status || kind == SystemFontKind::IconTitle) d.height = -12;
  return d;
}

// ---------------------------------------------------------------------------------------------
DC::DC(QPaintDevice* device) : painter_(new QPainter(device)), ownsPainter_(true) {
  // The DC begins its own painter on the device and selects the application font, so its
  // measurements match what it draws.
  font_ = QApplication::font();
  painter_->setFont(font_);
  ApplyPen();
  ApplyBrush();
}

// A borrowed painter keeps its font, but its pen and brush are replaced by the DC's defaults.
DC::DC(QPainter* painter) : painter_(painter) {
  font_ = painter->font();
  ApplyPen();
  ApplyBrush();
}

// With no painter, text measuring works while every drawing call returns early.
DC::DC() : font_(QApplication::font()) {}

DC::~DC() {
  // A borrowed painter has any SaveDC levels still open restored before it goes back to its owner.
  // onEnd_ runs last, after painting has ended.
  if (ownsPainter_) {
    painter_->end();
    delete painter_;
  } else if (painter_) {
    while (saves_-- > 0) painter_->restore();
  }
  if (onEnd_) onEnd_();
}

void DC::ApplyPen() {
  if (!painter_) return;
  // A null pen becomes Qt::NoPen, so shapes are filled without an outline.
  if (pen_.style == PS_NULL) {
    painter_->setPen(Qt::NoPen);
    return;
  }
  QPen p(ToQColor(pen_.colour));
  // Widths of 0 or less are drawn one pixel wide.
  p.setWidth(std::max(1, pen_.width));
  switch (pen_.style) {
    case PS_DASH:
      p.setStyle(Qt::DashLine);
      break;
    case PS_DOT:
      p.setStyle(Qt::DotLine);
      break;
    case PS_DASHDOT:
      p.setStyle(Qt::DashDotLine);
      break;
    case PS_DASHDOTDOT:
      p.setStyle(Qt::DashDotDotLine);
      break;
    default:
      p.setStyle(Qt::SolidLine);
      break;
  }
  // Flat caps stop a line exactly at its end point; Qt's default square cap would reach half a
  // width past it.
  p.setCapStyle(Qt::FlatCap);
  p.setJoinStyle(Qt::MiterJoin);
  painter_->setPen(p);
}

void DC::ApplyBrush() {
  if (!painter_) return;
  // A null brush means no fill, so Rectangle, Polygon, Ellipse and Pie draw only their outlines.
  painter_->setBrush(brush_.null ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brush_.colour)));
}

Pen DC::SelectPen(const Pen& pen) {
  // The old pen is returned so a caller can select it back when done.
  Pen old = pen_;
  pen_ = pen;
  ApplyPen();
  return old;
}

Brush DC::SelectBrush(const Brush& brush) {
  Brush old = brush_;
  brush_ = brush;
  ApplyBrush();
  return old;
}

FontDesc DC::SelectFont(const FontDesc& font) {
  // The old font comes back as a description of the current QFont, so selecting it again yields
  // the rebuilt font, subject to DescribeFont's losses.
  FontDesc old = DescribeFont(font_);
  SelectFont(MakeFont(font));
  return old;
}

void DC::SelectFont(const QFont& font) {
  font_ = font;
  if (painter_) painter_->setFont(font_);
}

ColorRef DC::SetTextColor(ColorRef c) {
  // These setters only store the value and return the previous one; TextOut and DrawText read them
  // when drawing.
  std::swap(textColour_, c);
  return c;
}
ColorRef DC::SetBkColor(ColorRef c) {
  std::swap(bkColour_, c);
  return c;
}
int DC::SetBkMode(int mode) {
  std::swap(bkMode_, mode);
  return mode;
}
unsigned DC::SetTextAlign(unsigned align) {
  std::swap(textAlign_, align);
  return align;
}

void DC::MoveTo(int x, int y) {
  cursor_ = Point{x, y};
}

void DC::LineTo(int x, int y) {
  // The current point moves even when nothing is drawn, so the next LineTo continues from here.
  if (painter_ && pen_.style != PS_NULL) painter_->drawLine(cursor_.x, cursor_.y, x, y);
  cursor_ = Point{x, y};
}

void DC::Polyline(const std::vector<Point>& points) {
  // Fewer than two points draw nothing, and the current point is left alone.
  if (!painter_ || points.size() < 2) return;
  QPolygon poly;
  for (const Point& p : points) poly << QPoint(p.x, p.y);
  painter_->drawPolyline(poly);
}

void DC::Polygon(const std::vector<Point>& points) {
  if (!painter_ || points.size() < 2) return;
  QPolygon poly;
  for (const Point& p : points) poly << QPoint(p.x, p.y);
  painter_->drawPolygon(poly);
}

void DC::Rectangle(const Rect& r) {
  if (!painter_ || r.IsEmpty()) return;
  // With a one-pixel pen Qt's drawRect covers width+1 pixels, so one is taken off to keep the
  // outline inside r. Example: left 0, right 10 gives pixels 0 to 9.
  painter_->drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

void DC::RoundRect(const Rect& r, int ew, int eh) {
  if (!painter_ || r.IsEmpty()) return;
  painter_->save();
  painter_->setRenderHint(QPainter::Antialiasing);
  // The half-pixel offset centres the antialiased line on pixel rows. ew and eh are full ellipse
  // sizes and Qt wants radii, hence the halving. save and restore keep antialiasing from reaching
  // other calls.
  painter_->drawRoundedRect(QRectF(r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1), ew / 2.0, eh / 2.0);
  painter_->restore();
}

void DC::Ellipse(const Rect& r) {
  if (!painter_ || r.IsEmpty()) return;
  painter_->save();
  painter_->setRenderHint(QPainter::Antialiasing);
  painter_->drawEllipse(QRectF(r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1));
  painter_->restore();
}

namespace {
// Start angle and counter-clockwise span, in degrees, of the arc from `start` to `end` in `r`.
std::pair<double, double> ArcAngles(const Rect& r, Point start, Point end) {
  // y is subtracted the other way because screen y grows downward while Qt counts angles
  // counter-clockwise. Example: in (0,0,100,100), start (100,50) is 0°, end (50,0) is 90°, a span
  // of 90.
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  const double a0 = std::atan2(cy - start.y, start.x - cx) * 180.0 / M_PI;
  const double a1 = std::atan2(cy - end.y, end.x - cx) * 180.0 / M_PI;
  double span = a1 - a0;
  // A span of zero or less wraps round a full turn, so equal start and end points draw the whole
  // ellipse.
  if (span <= 0) span += 360.0;
  return {a0, span};
}
}  // namespace

void DC::Arc(const Rect& r, Point start, Point end) {
  if (!painter_ || r.IsEmpty()) return;
  const auto [a0, span] = ArcAngles(r, start, end);
  painter_->save();
  painter_->setRenderHint(QPainter::Antialiasing);
  // Qt takes angles in sixteenths of a degree; this call truncates the values while Pie rounds
  // them.
  painter_->drawArc(QRectF(r.left, r.top, r.Width(), r.Height()), static_cast<int>(a0 * 16),
                    static_cast<int>(span * 16));
  painter_->restore();
}

void DC::Pie(const Rect& r, Point start, Point end) {
  if (!painter_ || r.IsEmpty()) return;
  const auto [a0, span] = ArcAngles(r, start, end);
  painter_->save();
  painter_->setRenderHint(QPainter::Antialiasing);
  painter_->drawPie(QRectF(r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1),
                    static_cast<int>(std::lround(a0 * 16)), static_cast<int>(std::lround(span * 16)));
  painter_->restore();
}

void DC::FillSolidRect(const Rect& r, ColorRef colour) {
  if (painter_ && !r.IsEmpty()) painter_->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ToQColor(colour));
  // The background colour is stored even when nothing is painted, so later opaque text uses it.
  bkColour_ = colour;  // as the windows call does
}

void DC::FillRect(const Rect& r, const Brush& brush) {
  if (painter_ && !r.IsEmpty() && !brush.null)
    painter_->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ToQColor(brush.colour));
}

void DC::FrameRect(const Rect& r, const Brush& brush) {
  // The frame is four one-pixel strips inside r in the brush colour; the current pen is not used.
  // The right and bottom strips sit at right-1 and bottom-1.
  if (!painter_ || r.IsEmpty() || brush.null) return;
  const QColor c = ToQColor(brush.colour);
  painter_->fillRect(QRect(r.left, r.top, r.Width(), 1), c);
  painter_->fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), c);
  painter_->fillRect(QRect(r.left, r.top, 1, r.Height()), c);
  painter_->fillRect(QRect(r.right - 1, r.top, 1, r.Height()), c);
}

void DC::DrawFocusRect(const Rect& r) {
  if (!painter_ || r.IsEmpty()) return;
  // save and restore keep this pen, brush and composition mode from replacing the DC's selected
  // ones.
  painter_->save();
  QPen p(Qt::black);
  p.setStyle(Qt::DotLine);
  painter_->setPen(p);
  painter_->setBrush(Qt::NoBrush);
  painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter_->drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
  painter_->restore();
}

void DC::DrawImage(const QImage& image, const Rect& dest) {
  if (!painter_ || image.isNull() || dest.IsEmpty()) return;
  painter_->save();
  painter_->setRenderHint(QPainter::SmoothPixmapTransform);
  painter_->drawImage(QRect(dest.left, dest.top, dest.Width(), dest.Height()), image);
  painter_->restore();
}

void DC::DrawImage(const QImage& image, const Rect& dest, const Rect& source) {
  if (!painter_ || image.isNull() || dest.IsEmpty() || source.IsEmpty()) return;
  // The source is given in device-independent pixels and scaled to image pixels. Example: ratio 2
  // and source 10,10 20x20 read 20,20 40x40.
  const qreal ratio = image.devicePixelRatio();
  painter_->save();
  painter_->setRenderHint(QPainter::SmoothPixmapTransform);
  painter_->drawImage(QRectF(dest.left, dest.top, dest.Width(), dest.Height()), image,
                      QRectF(source.left * ratio, source.top * ratio, source.Width() * ratio, source.Height() * ratio));
  painter_->restore();
}

// It takes a colour with alpha rather than a ColorRef, fills it, and draws no outline.
void DC::FillRoundRect(const Rect& r, int ew, int eh, std::uint32_t argb) {
  if (!painter_ || r.IsEmpty()) return;
  painter_->save();
  painter_->setRenderHint(QPainter::Antialiasing);
  painter_->setPen(Qt::NoPen);
  painter_->setBrush(QColor::fromRgba(argb));
  painter_->drawRoundedRect(QRectF(r.left, r.top, r.Width(), r.Height()), ew / 2.0, eh / 2.0);
  painter_->restore();
}

Size DC::GetTextExtent(const std::wstring& text) const {
  // Measured from the kept font, so it works with no painter.
  const QFontMetrics fm(font_);
  return Size{fm.horizontalAdvance(QString::fromStdWString(text)), fm.height()};
}

int DC::GetTextHeight() const {
  return QFontMetrics(font_).height();
}

void DC::TextOut(int x, int y, const std::wstring& text) {
  if (!painter_) return;
  const QString s = QString::fromStdWString(text);
  const QFontMetrics fm(font_);
  const int w = fm.horizontalAdvance(s);
  int left = x;
  // Both bits are tested because TA_CENTER's bits include TA_RIGHT's. Example: width 40 at x 100
  // centred gives left 80.
  if ((textAlign_ & TA_CENTER) == TA_CENTER)
    left = x - w / 2;
  else if (textAlign_ & TA_RIGHT)
    left = x - w;
  int top = y;
  // TA_BASELINE likewise includes TA_BOTTOM's bit. A baseline point moves the top up by the
  // ascent, a bottom point by the full cell.
  if ((textAlign_ & TA_BASELINE) == TA_BASELINE)
    top = y - fm.ascent();
  else if (textAlign_ & TA_BOTTOM)
    top = y - fm.height();
  if (bkMode_ == OPAQUE) painter_->fillRect(QRect(left, top, w, fm.height()), ToQColor(bkColour_));
  painter_->save();
  painter_->setPen(ToQColor(textColour_));
  // Qt's drawText takes the baseline, hence top plus ascent.
  painter_->drawText(left, top + fm.ascent(), s);
  painter_->restore();
}

int DC::DrawText(const std::wstring& text, Rect* rect, unsigned format) {
  if (!rect) return 0;
  QString s = QString::fromStdWString(text);
  const QFontMetrics fm(font_);
  // Without DT_NOPREFIX, ampersands are taken as mnemonic marks and hidden.
  int flags = (format & DT_NOPREFIX) ? 0 : Qt::TextHideMnemonic;
  if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
  const bool single = (format & DT_SINGLELINE) != 0;
  // Single-line text turns newlines into spaces and drops carriage returns; multi-line text drops
  // only the carriage returns.
  if (single) {
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.remove(QLatin1Char('\r'));
    flags |= Qt::TextSingleLine;
  } else {
    s.remove(QLatin1Char('\r'));
  }
  if ((format & DT_WORDBREAK) && !single) flags |= Qt::TextWordWrap;

  // Only right and bottom are changed, and the height is returned; nothing is drawn even when
  // there is a painter.
  if (format & DT_CALCRECT) {
    int w = 0, h = 0;
    if (flags & Qt::TextWordWrap) {
      // The very tall bound leaves only the rectangle's width to limit wrapping; a width of 0 or
      // less is treated as 1.
      const QRect bound = fm.boundingRect(QRect(0, 0, std::max(1, rect->Width()), 1 << 20), flags, s);
      w = bound.width();
      h = std::max(fm.height(), bound.height());
    } else {
      // One cell height per line, as the windows text drawing counts.
      const QStringList lines = s.split(QLatin1Char('\n'));
      for (QString line : lines) {
        // Each & not followed by another goes, so "&File" measures as "File" and "&&" as "&".
        if (!(format & DT_NOPREFIX)) line.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        w = std::max(w, fm.horizontalAdvance(line));
      }
      // Example: "a\nbb" with a 16 px cell gives a height of 32.
      h = static_cast<int>(lines.size()) * fm.height();
    }
    rect->right = rect->left + w;
    rect->bottom = rect->top + h;
    return h;
  }

  if (format & DT_CENTER)
    flags |= Qt::AlignHCenter;
  else if (format & DT_RIGHT)
    flags |= Qt::AlignRight;
  else
    flags |= Qt::AlignLeft;
  // Vertical centring and bottom alignment apply only to single-line text.
  if (single && (format & DT_VCENTER))
    flags |= Qt::AlignVCenter;
  else if (single && (format & DT_BOTTOM))
    flags |= Qt::AlignBottom;
  else
    flags |= Qt::AlignTop;
  // Eliding applies only to single-line text, trimmed to the rectangle's width.
  if ((format & DT_END_ELLIPSIS) && single) s = fm.elidedText(s, Qt::ElideRight, rect->Width(), flags);
  const QRect r(rect->left, rect->top, rect->Width(), rect->Height());
  // Without a painter, one line's height is returned and nothing is drawn.
  if (!painter_) return fm.height();
  painter_->save();
  // The clip sits inside save and restore, so it lasts only for this call.
  if (!(format & DT_NOCLIP)) painter_->setClipRect(r, Qt::IntersectClip);
  QRect drawn = fm.boundingRect(r, flags, s);
  // An opaque background fills only the text's bounding box, not the whole rectangle.
  if (bkMode_ == OPAQUE) painter_->fillRect(drawn, ToQColor(bkColour_));
  painter_->setPen(ToQColor(textColour_));
  painter_->drawText(r, flags, s, &drawn);
  painter_->restore();
  return drawn.height();
}

void DC::IntersectClipRect(const Rect& r) {
  if (painter_) painter_->setClipRect(QRect(r.left, r.top, r.Width(), r.Height()), Qt::IntersectClip);
}

void DC::ExcludeClipRect(const Rect& r) {
  if (!painter_) return;
  // With no clip set, the whole device is the starting region, so the exclusion has something to
  // be cut from.
  QRegion region = painter_->hasClipping()
                       ? painter_->clipRegion()
                       : QRegion(QRect(0, 0, painter_->device()->width(), painter_->device()->height()));
  painter_->setClipRegion(region.subtracted(QRegion(r.left, r.top, r.Width(), r.Height())));
}

void DC::IntersectClipPolygon(const std::vector<Point>& points) {
  if (!painter_) return;
  QPolygon poly;
  for (const Point& p : points) poly << QPoint(p.x, p.y);
  // An existing clip is narrowed; otherwise the polygon becomes the clip.
  painter_->setClipRegion(QRegion(poly), painter_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void DC::RemoveClip() {
  if (painter_) painter_->setClipping(false);
}

// Returns the new depth, which is counted even without a painter so the destructor can unwind it.
int DC::SaveDC() {
  if (painter_) painter_->save();
  return ++saves_;
}

void DC::RestoreDC(int) {
  // Pops one saved level, and font_ is read back from the painter so text measuring follows the
  // restored font.
  if (painter_ && saves_ > 0) {
    painter_->restore();
    --saves_;
    font_ = painter_->font();
  }
}

}  // namespace platform
