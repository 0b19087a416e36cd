#pragma once
// A drawing context over QPainter, with the calls the windows drawing code makes: pens, brushes
// and fonts selected in and out, colours as 0x00BBGGRR, text measured and drawn in rectangles
// with the DT_* flags, and the system colours.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QFont>

#include "platform/ui/geometry.h"

class QImage;
class QPaintDevice;
class QPainter;
class QColor;

namespace platform {

// System colours by their usual indices.
enum : int {
  COLOR_WINDOW = 5,
  COLOR_WINDOWTEXT = 8,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24,
};
// The desktop's colours (the application palette).
ColorRef GetSysColor(int index);
// A plain light desktop's colours, fixed: for controls that must look the same whatever the
// desktop's theme, where callers mix system colours with fixed ones.
ColorRef FixedSysColor(int index);

// A colour setting as Qt's colour; a system colour resolves through `sysColor`.
QColor ToQColor(ColorRef colour, ColorRef (*sysColor)(int) = GetSysColor);
ColorRef FromQColor(const QColor& colour);

// A font description: height in pixels (negative: the character height without the internal
// leading; positive: the whole cell), weight 400 normal and 700 bold, the face. A face that is
// not installed falls back by the family bits (FF_SWISS sans serif, FF_ROMAN serif, FF_MODERN
// fixed) to what the system has.
enum : int { FW_NORMAL = 400, FW_BOLD = 700 };
enum : int { FF_DONTCARE = 0, FF_ROMAN = 16, FF_SWISS = 32, FF_MODERN = 48, FF_SCRIPT = 64, FF_DECORATIVE = 80 };
struct FontDesc {
  int height = 0;
  int width = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int charSet = 0;  // ignored: every font here is Unicode
  int pitchAndFamily = 0;
  std::wstring faceName;
  bool operator==(const FontDesc& o) const;
};
QFont MakeFont(const FontDesc& desc);
FontDesc DescribeFont(const QFont& font);  // height as a negative pixel height

enum class SystemFontKind { Gui, IconTitle, Status, Message };
// The system's fonts (the icon-title font, the status-bar font, ...), described.
FontDesc SystemFont(SystemFontKind kind);

enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5 };
struct Pen {
  int style = PS_SOLID;
  int width = 1;
  ColorRef colour = 0;
};
struct Brush {
  bool null = false;
  ColorRef colour = RGB(255, 255, 255);
  static Brush Null() { return Brush{true, 0}; }
  static Brush Solid(ColorRef c) { return Brush{false, c}; }
};

enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : unsigned {
  DT_TOP = 0x0,
  DT_LEFT = 0x0,
  DT_CENTER = 0x1,
  DT_RIGHT = 0x2,
  DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8,
  DT_WORDBREAK = 0x10,
  DT_SINGLELINE = 0x20,
  DT_EXPANDTABS = 0x40,
  DT_TABSTOP = 0x80,
  DT_NOCLIP = 0x100,
  DT_CALCRECT = 0x400,
  DT_NOPREFIX = 0x800,
  DT_END_ELLIPSIS = 0x8000,
};
enum : unsigned { TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24 };

class DC {
 public:
  // Paints on `device` with a painter of its own.
  explicit DC(QPaintDevice* device);
  // Paints with a painter someone else owns (a paint event's).
  explicit DC(QPainter* painter);
  // A context that only measures (no device): text extents in its font.
  DC();
  ~DC();
  DC(const DC&) = delete;
  DC& operator=(const DC&) = delete;

  QPainter* Painter() const { return painter_; }
  // A context over a page for paper (or a picture that stands for one): drawing code that keeps
  // cached layers for the screen draws straight into it instead.
  void SetPrinting(bool on) { printing_ = on; }
  bool IsPrinting() const { return printing_; }
  // Runs when the context ends (a window's client DC updates the window).
  void OnEnd(std::function<void()> done) { onEnd_ = std::move(done); }

  Pen SelectPen(const Pen& pen);  // each answers what was selected before
  Brush SelectBrush(const Brush& brush);
  FontDesc SelectFont(const FontDesc& font);
  void SelectFont(const QFont& font);
  const QFont& CurrentFont() const { return font_; }
  ColorRef SetTextColor(ColorRef colour);
  ColorRef SetBkColor(ColorRef colour);
  int SetBkMode(int mode);
  unsigned SetTextAlign(unsigned align);

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Polyline(const std::vector<Point>& points);
  void Polygon(const std::vector<Point>& points);  // filled with the brush, outlined with the pen
  void Rectangle(const Rect& r);
  void RoundRect(const Rect& r, int ellipseWidth, int ellipseHeight);
  void Ellipse(const Rect& r);
  // An arc of the ellipse in `r`, counter-clockwise from the direction of `start` to `end`.
  void Arc(const Rect& r, Point start, Point end);
  // The same arc closed by two radii to the centre: filled with the brush, outlined with the pen.
  void Pie(const Rect& r, Point start, Point end);
  void FillSolidRect(const Rect& r, ColorRef colour);
  void FillRect(const Rect& r, const Brush& brush);
  void FrameRect(const Rect& r, const Brush& brush);
  void DrawFocusRect(const Rect& r);
  // The whole image scaled into `dest`.
  void DrawImage(const QImage& image, const Rect& dest);
  // A part of the image scaled into `dest`; `source` is in the image's logical pixels (its pixel
  // size over its device pixel ratio), so a picture made for twice the pixels draws the same part.
  void DrawImage(const QImage& image, const Rect& dest, const Rect& source);
  // A rounded rectangle filled with a colour that may be translucent (0xAARRGGBB), no outline.
  void FillRoundRect(const Rect& r, int ellipseWidth, int ellipseHeight, std::uint32_t argb);

  // Text at a point by the text alignment; in a rectangle by DT_* flags. With DT_CALCRECT only
  // measures: the rectangle's right and bottom grow or shrink to the text (a single or
  // unbroken text keeps its left and top); answers the text's height.
  void TextOut(int x, int y, const std::wstring& text);
  int DrawText(const std::wstring& text, Rect* rect, unsigned format);
  Size GetTextExtent(const std::wstring& text) const;
  int GetTextHeight() const;  // the font's cell height

  void IntersectClipRect(const Rect& r);
  void ExcludeClipRect(const Rect& r);
  // Keeps drawing inside the polygon (and inside any clip already set).
  void IntersectClipPolygon(const std::vector<Point>& points);
  void RemoveClip();
  int SaveDC();
  void RestoreDC(int saved);

 private:
  void ApplyPen();
  void ApplyBrush();

  QPainter* painter_ = nullptr;
  bool ownsPainter_ = false;
  Pen pen_;
  Brush brush_;
  QFont font_;
  ColorRef textColour_ = 0;
  ColorRef bkColour_ = RGB(255, 255, 255);
  int bkMode_ = OPAQUE;
  unsigned textAlign_ = TA_LEFT | TA_TOP;
  Point cursor_;
  int saves_ = 0;
  bool printing_ = false;
  std::function<void()> onEnd_;
};

}  // namespace platform
