#pragma once
// The analog dial of a meter pane: a 90-degree scale under a title, the two end values, the value
// as text and a red needle. Where everything goes is a pure function of the drawing area and the
// scale (ComputeDialGeometry, ComputeDialNeedle), so tests check it without drawing. On the screen
// the dial keeps two layers, the face and the needle, and shows NOT(face) XOR needle: a new value
// redraws only the needle layer. A context for paper gets both drawn straight into it.
#include <string>

#include <QImage>

#include "platform/ui/dc.h"

struct DialGeometry {
  int width = 0, height = 0;  // of the area
  int cx = 0, cy = 0;
  int radius = 0;
  int pivotRadius = 0;
  double halfAngle = 0;       // radians: the scale runs from -halfAngle to +halfAngle about the vertical
  double radiansPerUnit = 0;  // infinite (or NaN) when the scale has no width
  platform::Point leftEnd, rightEnd;
  platform::Rect minLabel, maxLabel, valueText;
  int labelOffset = 0;          // the labels' baselines stand this far above their rectangles' bottoms
  int labelFontHeight = 0;      // cell height in pixels
  platform::Point titleAt;      // bottom centre of the title
  platform::Rect circle;        // bounding box of the scale's pie
  platform::Point ticks[3][2];  // left, top and right tick: outer and inner end
  platform::Rect pivot;
};

// The face of the dial in `area` for the scale `minimum` .. `maximum`; integer divisions and
// half-away-from-zero rounding decide every pixel.
DialGeometry ComputeDialGeometry(const platform::Rect& area, double minimum, double maximum);

// The needle's angle in radians from the vertical, clockwise, held to the scale. A scale without
// width puts values at or below its minimum at the left end and the others at the right end; no
// value (1e308) rests at the left end.
double DialNeedleAngle(double value, double minimum, double maximum, double halfAngle);

struct DialNeedle {
  double angle = 0;
  platform::Point tip, base, mirror;  // the needle's triangle: tip, then the two base corners
};
DialNeedle ComputeDialNeedle(const DialGeometry& g, double value, double minimum, double maximum);

class CAnalogMeter {
 public:
  CAnalogMeter();

  // Paints the dial into `rect`. The face is drawn again only when the rectangle or the title
  // changed (or for paper); otherwise the layers are shown as they are.
  void Draw(platform::DC& dc, const platform::Rect& rect);
  // Shows a new value: the needle layer is drawn again and shown. An unchanged value draws
  // nothing (and keeps the alarm mark it had). Before the first Draw the value is only kept.
  void SetValue(platform::DC& dc, bool alarm, double value);
  // Marks the face for drawing anew.
  void SetTitle(const std::wstring& title);
  const std::wstring& Title() const { return title_; }
  // Nothing to redo: the dial's whites are fixed.
  void ResetBackground() {}

  double Value() const { return value_; }
  bool Alarm() const { return alarm_; }
  // How often the face and the needle were drawn (a test sees what a call cost).
  int FaceDraws() const { return faceDraws_; }
  int NeedleDraws() const { return needleDraws_; }

  platform::ColorRef DialColor = 0x808080;  // outline, ticks, pivot, title and end labels
  platform::ColorRef NeedleColor = 0xFF;
  platform::ColorRef TextColor = 0;  // the value text
  int LabelDecimals = 1;
  int ValuePrecision = 3;
  double ScaleMin = -10.0;
  double ScaleMax = 10.0;

 private:
  void DrawFace(platform::DC& dc, const DialGeometry& g);
  void DrawNeedle(platform::DC& dc, const DialGeometry& g);
  void Present(platform::DC& dc);
  platform::FontDesc LabelFont(const DialGeometry& g) const;

  std::wstring title_ = L"Volts";
  double value_ = 0;
  bool alarm_ = false;
  bool buffered_ = true;
  bool dirty_ = true;
  platform::Rect area_;    // in layer coordinates (or the paper's)
  platform::Rect target_;  // where the layers go
  QImage face_, needle_;
  int faceDraws_ = 0, needleDraws_ = 0;
};
