// The meters' drawings without a window: the dial's geometry and needle angles as numbers, the
// dial's layers (a new value redraws only the needle, the same value nothing) and the digital
// value's cached layout. Both are rendered to PNG for a person to look at. The meter pane that
// owns them is dial_pane_test.cpp's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <cmath>

#include "platform/core/colour.h"
#include "platform/ui/dc.h"
#include "platform/ui/image.h"
#include "quenvar/panes/analog_meter.h"
#include "quenvar/panes/dial_value.h"

using platform::DC;
using platform::Point;
using platform::Rect;

namespace {

// mkpath also succeeds when the folder already exists, so each rendering test can call this.
std::string ShotFolder() {
  const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
  QDir().mkpath(folder);
  return folder.toStdString();
}

// RGB32 filled with white, so an untouched pixel reads 0xFFFFFF in the checks below.
QImage White(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// The checks read 0xFF as red, so the colour built by platform::RGB keeps red in its lowest byte.
platform::ColorRef Pixel(const QImage& image, Point p) {
  const QRgb c = image.pixel(p.x, p.y);
  return platform::RGB(qRed(c), qGreen(c), qBlue(c));
}

// Only exact matches count; anti-aliased edges in nearby shades are left out.
int CountPixels(const QImage& image, platform::ColorRef colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (Pixel(image, Point{x, y}) == colour) ++n;
  return n;
}

// Halfway from the pivot to the needle's tip on a -10 .. 10 scale.
Point HalfwayUp(const DialGeometry& g, double value) {
  // Integer midpoint between the pivot and the tip; being well inside the needle, it is inked
  // whatever the needle's angle.
  const DialNeedle n = ComputeDialNeedle(g, value, -10, 10);
  return Point{(n.tip.x + g.cx) / 2, (n.tip.y + g.cy) / 2};
}

}  // namespace

// The left end lies 120·sin 45° ≈ 84.85 from the centre, so it lands at 100 − 84.85 ≈ 15 and 160 −
// 84.85 ≈ 75. The top tick starts at cy − 120 = 40. The third case is the first moved by (40, 10),
// and every point moves with it.
TEST(DialGeometry, TheFaceFollowsTheAreaWithIntegerDivisionsAndRounding) {
  struct Case {
    Rect area;
    int cx, cy, radius, pivot;
    Point left, right;
    Rect minLabel, maxLabel, valueText;
    int labelOffset, fontHeight;
    Point ticks[3][2];
  } const cases[] = {
      {{0, 0, 200, 200},
       100,
       160,
       120,
       3,
       {15, 75},
       {185, 75},
       {1, 130, 78, 170},
       {122, 130, 199, 170},
       {1, 1, 199, 39},
       10,
       32,
       {{{54, 49}, {58, 58}}, {{100, 40}, {100, 50}}, {{146, 49}, {142, 58}}}},
      {{0, 0, 101, 101},
       50,
       81,
       60,
       1,
       {8, 39},
       {92, 39},
       {1, 66, 39, 86},
       {61, 66, 100, 86},
       {1, 1, 100, 20},
       5,
       16,
       {{{27, 26}, {29, 30}}, {{50, 21}, {50, 26}}, {{73, 26}, {71, 30}}}},
      // The same square elsewhere: everything moves with it.
      {{40, 10, 240, 210},
       140,
       170,
       120,
       3,
       {55, 85},
       {225, 85},
       {41, 140, 118, 180},
       {162, 140, 239, 180},
       {41, 11, 239, 49},
       10,
       32,
       {{{94, 59}, {98, 68}}, {{140, 50}, {140, 60}}, {{186, 59}, {182, 68}}}},
  };
  for (const Case& c : cases) {
    // The area's right edge (200, 101, 240) tells the cases apart in failure messages.
    SCOPED_TRACE(c.area.right);
    const DialGeometry g = ComputeDialGeometry(c.area, -10, 10);
    EXPECT_EQ(g.cx, c.cx);
    EXPECT_EQ(g.cy, c.cy);
    EXPECT_EQ(g.radius, c.radius);
    EXPECT_EQ(g.pivotRadius, c.pivot);
    EXPECT_EQ(g.leftEnd, c.left);
    EXPECT_EQ(g.rightEnd, c.right);
    EXPECT_EQ(g.minLabel, c.minLabel);
    EXPECT_EQ(g.maxLabel, c.maxLabel);
    EXPECT_EQ(g.valueText, c.valueText);
    EXPECT_EQ(g.labelOffset, c.labelOffset);
    EXPECT_EQ(g.labelFontHeight, c.fontHeight);
    for (int t = 0; t < 3; ++t) {
      EXPECT_EQ(g.ticks[t][0], c.ticks[t][0]) << "tick " << t;
      EXPECT_EQ(g.ticks[t][1], c.ticks[t][1]) << "tick " << t;
    }
    // The circle's box is exclusive on the right and bottom, hence the +1.
    EXPECT_EQ(g.circle, (Rect{c.cx - c.radius, c.cy - c.radius, c.cx + c.radius + 1, c.cy + c.radius + 1}));
    // The title's anchor is the area's horizontal middle, one pixel above its bottom edge.
    EXPECT_EQ(g.titleAt, (Point{(c.area.left + c.area.right) / 2, c.area.bottom - 1}));
  }
}

// The angle runs linearly from −45° at the scale's minimum to +45° at its maximum and is clamped
// at both ends. For example, 5 on −10..10 is three quarters along, so −45 + 0.75·90 = 22.5. On a
// reversed scale the first bound stays on the left. A scale with no width puts its value and
// anything below it on the left, and anything above it on the right.
TEST(DialGeometry, TheNeedleAngleFollowsTheScaleAndStaysOnIt) {
  const double pi = std::atan(1.0) * 4, a = pi / 4;
  struct Case {
    double min, max, value, degrees;
  } const cases[] = {
      {-10, 10, 0, 0},     {-10, 10, -10, -45}, {-10, 10, 10, 45},    {-10, 10, 25, 45},  {-10, 10, -25, -45},
      {-10, 10, 5, 22.5},  {0, 100, 75, 22.5},  {0, 100, 1e308, -45}, {10, -10, 10, -45}, {10, -10, -5, 22.5},
      {3, 3, 3, -45},      {3, 3, 2, -45},      {3, 3, 3.1, 45},      {3, 3, 1e308, -45}, {0, 100, 1e307, 45},
      {-10, 10, NAN, -45}, {3, 3, NAN, 45},
  };
  for (const Case& c : cases) {
    // The angle is compared in degrees to within 1e-9.
    EXPECT_NEAR(DialNeedleAngle(c.value, c.min, c.max, a) * 180 / pi, c.degrees, 1e-9)
        << c.min << ".." << c.max << " at " << c.value;
  }
}

// base and mirror are the needle's two foot points on either side of the pivot, 3 pixels out.
// Upright they sit at 97 and 103; at −10 the needle leans 45°, so the 3 pixels split into about 2
// on each axis.
TEST(DialGeometry, TheNeedlePointsFromThePivotToTheScale) {
  const DialGeometry g = ComputeDialGeometry(Rect{0, 0, 200, 200}, -10, 10);
  struct Case {
    double value;
    Point tip, base, mirror;
  } const cases[] = {
      {0, {100, 40}, {97, 160}, {103, 160}},
      {-10, {15, 75}, {98, 162}, {102, 158}},  // along the left end of the scale
      {10, {185, 75}, {98, 158}, {102, 162}},
      {99, {185, 75}, {98, 158}, {102, 162}},
  };
  for (const Case& c : cases) {
    const DialNeedle n = ComputeDialNeedle(g, c.value, -10, 10);
    EXPECT_EQ(n.tip, c.tip) << c.value;
    EXPECT_EQ(n.base, c.base) << c.value;
    EXPECT_EQ(n.mirror, c.mirror) << c.value;
  }
  // A scale without width: its minimum at the left end, anything above at the right end.
  const DialGeometry flat = ComputeDialGeometry(Rect{0, 0, 200, 200}, 5, 5);
  // The ends depend only on the area, so the flat dial's tips match the −10..10 dial's ends.
  EXPECT_EQ(ComputeDialNeedle(flat, 5, 5, 5).tip, g.leftEnd);
  EXPECT_EQ(ComputeDialNeedle(flat, 6, 5, 5).tip, g.rightEnd);
}

TEST(AnalogMeter, ANewValueRedrawsOnlyTheNeedleAndTheSameValueNothing) {
  CAnalogMeter meter;
  const Rect box{0, 0, 200, 200};
  QImage screen = White(200, 200);
  {
    // Each DC is scoped so that its painting is finished before the pixels are read.
    DC dc(&screen);
    meter.Draw(dc, box);
  }
  EXPECT_EQ(meter.FaceDraws(), 1);
  EXPECT_EQ(meter.NeedleDraws(), 1);
  const DialGeometry g = ComputeDialGeometry(box, -10, 10);
  // Value 0: the needle stands straight up; its tip region is red.
  EXPECT_EQ(Pixel(screen, Point{100, 60}), 0xFFu);
  // At 0 the needle runs from (100, 160) up to (100, 40), so (100, 60) is on it and (60, 100) is
  // not.
  EXPECT_EQ(Pixel(screen, Point{60, 100}), 0xFFFFFFu);
  {
    DC dc(&screen);
    meter.SetValue(dc, false, -8);
  }
  EXPECT_EQ(meter.FaceDraws(), 1);
  EXPECT_EQ(meter.NeedleDraws(), 2);
  // The old needle is erased while the face is not drawn again.
  EXPECT_EQ(Pixel(screen, Point{100, 60}), 0xFFFFFFu);  // gone from the top
  EXPECT_EQ(Pixel(screen, HalfwayUp(g, -8)), 0xFFu);
  {
    DC dc(&screen);
    meter.SetValue(dc, true, -8);  // the same value: nothing, the alarm stays off
  }
  EXPECT_EQ(meter.NeedleDraws(), 2);
  // A value equal to the current one is ignored entirely, including the alarm flag passed with it.
  EXPECT_FALSE(meter.Alarm());
  // The same rectangle again only shows the layers; a new title draws the face again.
  {
    DC dc(&screen);
    meter.Draw(dc, box);
    EXPECT_EQ(meter.FaceDraws(), 1);
    // A new title invalidates the face, so the next Draw paints it again even in the same
    // rectangle.
    meter.SetTitle(L"Force (N)");
    meter.Draw(dc, box);
    EXPECT_EQ(meter.FaceDraws(), 2);
  }
}

TEST(AnalogMeter, AValueSetBeforeTheFirstPaintIsShownByIt) {
  CAnalogMeter meter;
  QImage screen = White(200, 200);
  DC dc(&screen);
  meter.SetValue(dc, false, 8);
  // Before the first Draw nothing is painted, but the value is kept and the first Draw shows it.
  EXPECT_EQ(meter.NeedleDraws(), 0);
  meter.Draw(dc, Rect{0, 0, 200, 200});
  EXPECT_EQ(Pixel(screen, HalfwayUp(ComputeDialGeometry(Rect{0, 0, 200, 200}, -10, 10), 8)), 0xFFu);
}

TEST(AnalogMeter, PaperGetsFaceAndNeedleStraightAndTheScreenDrawsItsLayersAfterwards) {
  CAnalogMeter meter;
  QImage paper = White(300, 300);
  {
    DC dc(&paper);
    // When printing, face and needle go straight onto the paper in its coordinates: the centre is
    // at x 150 and the upright needle passes y 110.
    dc.SetPrinting(true);
    meter.Draw(dc, Rect{50, 50, 250, 250});
  }
  EXPECT_EQ(meter.FaceDraws(), 1);
  EXPECT_EQ(Pixel(paper, Point{150, 110}), 0xFFu);  // the needle, in the paper's coordinates
  QImage screen = White(200, 200);
  {
    DC dc(&screen);
    meter.Draw(dc, Rect{50, 50, 250, 250});
    // The printout leaves nothing cached for the screen, so this Draw paints the face again. The
    // needle count goes from 1 (paper) to 2 (this Draw) and then to 3 (SetValue).
    EXPECT_EQ(meter.FaceDraws(), 2);
    meter.SetValue(dc, false, 3);
    EXPECT_EQ(meter.NeedleDraws(), 3);
  }
}

TEST(AnalogMeter, TheAlarmMarkIsRedAtTheTopLeft) {
  CAnalogMeter meter;
  QImage screen = White(200, 200);
  DC dc(&screen);
  meter.Draw(dc, Rect{0, 0, 200, 200});
  const int before = CountPixels(screen.copy(0, 0, 40, 120), 0xFF);
  meter.SetValue(dc, true, 4);
  // The mark must add more than 100 red pixels inside the left strip, 40 wide and 120 high.
  EXPECT_GT(CountPixels(screen.copy(0, 0, 40, 120), 0xFF), before + 100);
}

TEST(DialValue, TheLayoutIsDrawnOnceAndValuesGoOverIt) {
  CDialValue value;
  value.SetNameUnits(L"Voltage", L"V");
  value.SetSample(L"100.7F");
  value.SetTitle(1, L"Trannet");
  value.TextColor = 0x0000C0;
  // The title adds the channel index plus one, and the units come in parentheses.
  EXPECT_EQ(value.Title(), L"Trannet-CH2");
  EXPECT_EQ(value.Units(), L"(V)");
  QImage screen = White(320, 240);
  DC dc(&screen);
  value.Draw(dc, Rect{0, 0, 320, 240});
  EXPECT_EQ(value.Layouts(), 1);
  EXPECT_FALSE(value.ValueRect().IsEmpty());
  const int inkBefore = CountPixels(screen, 0x0000C0);
  value.SetValue(dc, L"12.34", false);
  value.SetValue(dc, L"56.78", true);
  value.Draw(dc, Rect{0, 0, 320, 240});
  // SetValue paints over the cached layout; a Draw with the same rectangle and font does not lay
  // it out again.
  EXPECT_EQ(value.Layouts(), 1);
  EXPECT_GT(CountPixels(screen, 0x0000C0), inkBefore);
  value.SetFont(L"DejaVu Sans", false, true);
  value.Draw(dc, Rect{0, 0, 320, 240});
  // A font change lays out again, and so does a new rectangle on the next line.
  EXPECT_EQ(value.Layouts(), 2);
  value.Draw(dc, Rect{0, 0, 200, 240});
  EXPECT_EQ(value.Layouts(), 3);
  EXPECT_EQ(value.ValueText(), L"56.78");
  // The title without a channel is the text itself; no units show nothing.
  value.SetTitle(-1, L"");
  value.SetNameUnits(L"Count", L"");
  EXPECT_EQ(value.Title(), L"");
  EXPECT_EQ(value.Units(), L"");
}

// Only the writing of the files is checked; the pictures are for a person to judge. The scale is
// −20..110 and the value is 71.3 with the alarm on.
TEST(MeterRender, TheDialAndTheDigitalValueRenderForAPersonToLookAt) {
  {
    CAnalogMeter meter;
    meter.SetTitle(L"Temperature (°C)");
    meter.ScaleMin = -20;
    meter.ScaleMax = 110;
    meter.LabelDecimals = 0;
    meter.ValuePrecision = 1;
    QImage screen = White(260, 260);
    DC dc(&screen);
    meter.Draw(dc, Rect{0, 0, 260, 260});
    meter.SetValue(dc, true, 71.3);
    EXPECT_TRUE(platform::SaveImageFile(screen, ShotFolder() + "/analog_meter.png"));
  }
  {
    CDialValue value;
    value.SetTitle(1, L"Trannet");
    value.SetNameUnits(L"Voltage", L"V");
    value.SetSample(L"100.7F");
    value.TextColor = 0x00A000;
    QImage screen = White(320, 240);
    DC dc(&screen);
    value.SetValue(dc, L"3.27", false);
    value.Draw(dc, Rect{0, 0, 320, 240});
    EXPECT_TRUE(platform::SaveImageFile(screen, ShotFolder() + "/dial_value.png"));
  }
}
