#pragma once
// The analog meter of Dravik's window: a dial with a shaded scale ring, major and minor ticks,
// scale labels, a needle, a shaded hub and the value as text. The dial's geometry is a pure
// function of the settings and the size (tests check it without drawing); the control draws the
// static parts once into a cached picture and the needle, hub and value over a copy of it.
#include <string>
#include <vector>

#include <QImage>

#include "platform/ui/dc.h"
#include "platform/ui/paint_window.h"

struct MeterSettings {
  std::wstring units = L"Volts";
  int valueDecimals = 1;  // decimals of the value text
  platform::ColorRef needleColor = platform::RGB(255, 0, 0);
  int scaleDecimals = 0;  // decimals of the scale labels
  double value = 50.0;
  double maxValue = 100.0;
  double minValue = 0.0;
  // The scale runs clockwise from startAngle to endAngle - 360, in degrees counted
  // counter-clockwise from the positive x axis, y up.
  int startAngle = 225;
  int endAngle = 315;
  int majorTicks = 10;  // labelled divisions
  int minorTicks = 5;   // tick intervals per division
};

struct MeterTick {
  double angle = 0;  // degrees
  platform::Point outer;
  platform::Point inner;
  bool major = false;
};

struct MeterLabel {
  std::wstring text;
  double angle = 0;
  platform::Point at;  // where TextOut writes it, with `align`
  unsigned align = 0;  // TA_*
};

struct MeterLayout {
  int radius = 0;
  int cx = 0;
  int cy = 0;
  int hubRadius = 0;
  int ringWidth = 0;  // f: the shaded ring is 2f wide
  double sweep = 0;   // degrees from the start of the scale to its end
  std::vector<MeterTick> ticks;
  std::vector<platform::Point> clip;  // the needle's clip: the outer ends of the ticks, in order
  platform::Rect valueBox;
  int labelHeight = 0;
  std::vector<MeterLabel> labels;
  int valueFontHeight = 0;
  platform::Point valueTextAt;  // the value text's top centre
};

struct MeterNeedle {
  double angle = 0;  // degrees, held to the scale
  platform::Point base1, tip, base2, tail;
  bool shadowOnBase1 = false;  // the needle points left of up: its shadow edge runs by base 1
};

// The dial of a client area `width` x `height`. Degenerate settings (no ticks, no range) give a
// dial without ticks or labels rather than a division by zero.
MeterLayout ComputeMeterLayout(const MeterSettings& settings, int width, int height);
MeterNeedle ComputeNeedle(const MeterSettings& settings, const MeterLayout& layout);
// The value text: "%.*lf%s" of the value with its decimals and units.
std::wstring MeterValueText(const MeterSettings& settings);

class CMeter : public platform::PaintWindow, public MeterSettings {
 public:
  explicit CMeter(platform::UiWindow* parent, int id = 0);

  // Shows a new value; the cached dial stays.
  void SetValue(double v);
  // After a setting changed, or the size: the dial is drawn anew at the next paint.
  void Reconstruct();
  // Whether the cached dial exists (tests see that a value alone does not rebuild it).
  bool HasCachedDial() const { return !background_.isNull(); }
  int DialBuilds() const { return builds_; }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  void OnPaint(platform::DC& dc) override;

 private:
  void BuildDial(const MeterLayout& layout, int width, int height);

  QImage background_;
  int builds_ = 0;
};
