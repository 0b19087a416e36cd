// The meter's dial as numbers (ticks, labels, the needle and where it stops) and the control's
// cached dial; the voltage and current meters are rendered to PNG for a person to look at.
#include <gtest/gtest.h>

#include <QWidget>

#include <cmath>

#include "dravik/meter_control.h"
#include "tests/support/test_support.h"

using namespace platform;

namespace {

// The voltage dial: 0 to 20 V in 4 major steps of 5, each split into 2 minor parts, with ticks
// running from 210 degrees down to -30, a sweep of 240; the geometry tests below check this
// layout.
MeterSettings VoltageMeter() {
  MeterSettings s;
  s.majorTicks = 4;
  s.minorTicks = 2;
  s.minValue = 0;
  s.maxValue = 20;
  s.scaleDecimals = 0;
  s.startAngle = 210;
  s.endAngle = 330;
  s.valueDecimals = 2;
  s.units = L"V";
  return s;
}

// The voltage dial with only the range, the value decimals and the units changed, so 2000 mA full
// scale lands on the same angles as 20 V.
MeterSettings CurrentMeter() {
  MeterSettings s = VoltageMeter();
  s.maxValue = 2000;
  s.valueDecimals = 1;
  s.units = L"mA";
  return s;
}

// Straight-line distance from the dial's centre, used to check tick ends within the rounding to
// whole-pixel points.
double Distance(Point a, int cx, int cy) {
  return std::hypot(a.x - cx, a.y - cy);
}

}  // namespace

TEST(MeterGeometry, DravikVoltageDialHasNineTicksAndFiveLabelsThirtyDegreesApart) {
  const MeterLayout l = ComputeMeterLayout(VoltageMeter(), 210, 210);
  EXPECT_EQ(l.radius, 90);
  EXPECT_EQ(l.cx, 105);
  EXPECT_EQ(l.cy, 114);
  EXPECT_EQ(l.hubRadius, 4);
  EXPECT_EQ(l.ringWidth, 5);
  EXPECT_DOUBLE_EQ(l.sweep, 240);
  // 4 major steps times 2 minor parts give 8 intervals and so 9 ticks, 240 / 8 = 30 degrees apart.
  ASSERT_EQ(l.ticks.size(), 9u);
  for (std::size_t k = 0; k < l.ticks.size(); ++k) {
    EXPECT_DOUBLE_EQ(l.ticks[k].angle, 210 - 30.0 * k);
    // Every second tick, starting with the first, is major, because each major step holds 2 minor
    // parts.
    EXPECT_EQ(l.ticks[k].major, k % 2 == 0);
    EXPECT_NEAR(Distance(l.ticks[k].outer, l.cx, l.cy), 80, 0.8);
    // Major ticks reach 8 inward from the outer end (to 72) and minor ones 4 (to 76); the 0.8
    // allows for rounding to integer points.
    EXPECT_NEAR(Distance(l.ticks[k].inner, l.cx, l.cy), k % 2 == 0 ? 72 : 76, 0.8);
  }
  EXPECT_EQ(l.clip.size(), 9u);
  // One label per major tick, 20 / 4 = 5 apart, and the alignment follows the angle: left side at
  // 210 and 150, top centre at 90, and the right side mirrored at 30 and -30.
  struct Label {
    const wchar_t* text;
    double angle;
    unsigned align;
  } const labels[] = {{L"0", 210, TA_BOTTOM | TA_LEFT},
                      {L"5", 150, TA_BASELINE | TA_LEFT},
                      {L"10", 90, TA_TOP | TA_CENTER},
                      {L"15", 30, TA_BASELINE | TA_RIGHT},
                      {L"20", -30, TA_BOTTOM | TA_RIGHT}};
  ASSERT_EQ(l.labels.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(l.labels[k].text, labels[k].text);
    EXPECT_DOUBLE_EQ(l.labels[k].angle, labels[k].angle);
    EXPECT_EQ(l.labels[k].align, labels[k].align) << k;
  }
  // The top label hangs from its tick's inner end; the others sit half a line below theirs.
  EXPECT_EQ(l.labels[2].at, l.ticks[4].inner);
  EXPECT_EQ(l.labels[0].at.y, l.ticks[0].inner.y + l.labelHeight / 2);
  // For a 210 by 210 widget the value text's box is this fixed rectangle below the centre.
  EXPECT_EQ(l.valueBox, (Rect{60, 132, 150, 159}));
}

TEST(MeterGeometry, TheNeedleFollowsTheValueAndStopsAtTheEndsOfTheScale) {
  MeterSettings s = VoltageMeter();
  const MeterLayout l = ComputeMeterLayout(s, 210, 210);
  // The angle is 210 - 240 × value / 20, so 5 gives 150 and 10 gives 90; values under 0 or over
  // 20, even 1e308, stop at 210 or -30.
  struct Case {
    double value;
    double angle;
  } const cases[] = {{0, 210}, {10, 90}, {20, -30}, {5, 150}, {-3, 210}, {25, -30}, {1e308, -30}};
  for (const Case& c : cases) {
    s.value = c.value;
    const MeterNeedle n = ComputeNeedle(s, l);
    EXPECT_DOUBLE_EQ(n.angle, c.angle) << c.value;
  }
  // MeterValueText writes valueDecimals (2) places followed by the units, unaffected by the
  // needle's stop.
  s.value = 25;
  EXPECT_EQ(MeterValueText(s), L"25.00V");  // the text still tells the value itself

  s.value = 10;  // straight up: tip above the centre, tail below, bases either side
  const MeterNeedle up = ComputeNeedle(s, l);
  EXPECT_EQ(up.tip, (Point{105, 29}));  // 0.95 R = 85.5 above the centre, rounded
  EXPECT_EQ(up.tail, (Point{105, 114 + 15}));
  // The needle's base points lie level with the centre (y 114), one on each side of it.
  EXPECT_EQ(up.base1.y, 114);
  EXPECT_LT(up.base1.x, 105);
  EXPECT_GT(up.base2.x, 105);
  // At 90 degrees the shadow falls on base2; at 150 degrees, for the value 5, it falls on base1.
  EXPECT_FALSE(up.shadowOnBase1);
  s.value = 5;
  EXPECT_TRUE(ComputeNeedle(s, l).shadowOnBase1);
}

TEST(MeterGeometry, DegenerateSettingsGiveAPlainDialNotADivisionByZero) {
  MeterSettings s = VoltageMeter();
  // A zero range would divide by zero in the angle formula; the needle rests at the start angle
  // instead.
  s.maxValue = s.minValue;
  MeterLayout l = ComputeMeterLayout(s, 100, 100);
  EXPECT_DOUBLE_EQ(ComputeNeedle(s, l).angle, 210);
  // No major ticks, no minor parts, or a negative major count each leave the dial with no ticks
  // and no labels.
  for (auto [major, minor] : {std::pair{0, 2}, std::pair{4, 0}, std::pair{-1, 3}}) {
    s.majorTicks = major;
    s.minorTicks = minor;
    l = ComputeMeterLayout(s, 100, 100);
    EXPECT_TRUE(l.ticks.empty());
    EXPECT_TRUE(l.labels.empty());
  }
  // A zero-sized widget gives radius 0.
  l = ComputeMeterLayout(VoltageMeter(), 0, 0);
  EXPECT_EQ(l.radius, 0);
}

TEST(MeterControl, AValueRepaintsOverTheCachedDialAndAResizeRebuildsIt) {
  CMeter meter(nullptr);
  // CMeter is a MeterSettings, so the settings are assigned through that base before Reconstruct.
  static_cast<MeterSettings&>(meter) = VoltageMeter();
  meter.Reconstruct();
  meter.Widget()->resize(210, 210);
  meter.Widget()->show();
  meter.SetValue(10.0007);
  // The first picture is kept to compare with the one after the next value.
  QImage first = meter.Picture().copy();
  // DialBuilds counts how often the dial was built: once, for the first Picture.
  EXPECT_EQ(meter.DialBuilds(), 1);
  meter.SetValue(17.5);
  const QImage second = meter.Picture().copy();
  // A new value changes the image, but the dial is not built again: only the needle and text are
  // drawn over the cached dial.
  EXPECT_EQ(meter.DialBuilds(), 1);
  EXPECT_NE(first, second);
  meter.SetValue(17.5);  // the same value still repaints, from the cached dial
  meter.Picture();
  EXPECT_EQ(meter.DialBuilds(), 1);
  // A resize makes the next Picture build the dial a second time, at the new size.
  meter.Widget()->resize(160, 200);
  EXPECT_EQ(meter.Picture().size(), QSize(160, 200));
  EXPECT_EQ(meter.DialBuilds(), 2);
}

TEST(MeterControl, TheTwoMetersOfDravikRenderForALook) {
  const std::string folder = testing_support::ScreenshotFolder();
  struct Case {
    MeterSettings settings;
    double value;
    const char* name;
  } const cases[] = {{VoltageMeter(), 12.5071, "meter_voltage.png"},
                     {CurrentMeter(), 868.4, "meter_current.png"},
                     {CurrentMeter(), 2400, "meter_current_over.png"}};
  // The third case, 2400 mA on a 2000 mA dial, shows the needle held at the end of the scale.
  for (const Case& c : cases) {
    CMeter meter(nullptr);
    static_cast<MeterSettings&>(meter) = c.settings;
    meter.Widget()->resize(220, 220);
    meter.Widget()->show();
    meter.SetValue(c.value);
    const QImage picture = meter.Picture();
    // The image goes to the screenshot folder for a person to look at; save returns false when
    // writing fails.
    EXPECT_TRUE(picture.save(QString::fromStdString(folder + "/" + c.name)));
    // The needle's red is drawn, and the dial's blue ring.
    bool red = false, blue = false;
    // Every pixel is scanned, and one strongly red and one strongly blue pixel are each enough.
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const QColor p = picture.pixelColor(x, y);
        red |= p.red() > 200 && p.green() < 60 && p.blue() < 60;
        blue |= p.blue() > 200 && p.red() < 120 && p.green() < 120;
      }
    EXPECT_TRUE(red) << c.name;
    EXPECT_TRUE(blue) << c.name;
  }
}
