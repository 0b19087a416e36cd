// The drawing context, fonts, text measuring and fitting, pictures by extension, window capture,
// the retained client surface and the text clipboard. Dialog rendering is in render_test.cpp.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include "platform/ui/dc.h"
#include "platform/ui/image.h"
#include "platform/ui/paint_window.h"
#include "platform/ui/window_helpers.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace platform;

namespace {

// Shares the UI test fixture and adds nothing of its own.
class DrawingTest : public ui_testing::UiTest {};

TEST_F(DrawingTest, FitTextBoxTakesTheTighterSideAndCentresTheText) {
  struct Case {
    Size text;
    Rect in;
    Rect out;
    int height;
  } const cases[] = {
      {{200, 20}, {0, 0, 100, 100}, {0, 45, 100, 55}, -8},  // wide text: whole width
      {{20, 200}, {0, 0, 100, 100}, {45, 0, 55, 100}, -8},  // tall text: whole height
      {{100, 16}, {10, 10, 110, 26}, {10, 10, 110, 26}, -16},
      {{150, 16}, {0, 0, 75, 75}, {0, 33, 75, 41}, -8},
  };
  for (const Case& c : cases) {
    Rect r = c.in;
    int h = 0;
    ASSERT_TRUE(FitTextBox(c.text, &r, &h));
    EXPECT_EQ(r, c.out) << c.text.cx << "x" << c.text.cy;
    EXPECT_EQ(h, c.height) << c.text.cx << "x" << c.text.cy;
  }
  Rect r{0, 0, 10, 10};
  int h = 0;
  EXPECT_FALSE(FitTextBox(Size{0, 0}, &r, &h));  // an empty text would divide by zero
}

TEST_F(DrawingTest, FitFontToRectMeasuresAtSixteenPixels) {
  QImage image(200, 100, QImage::Format_RGB32);
  DC dc(&image);
  FontDesc font;
  // A negative height is a pixel character height, so -16 or lower means a font larger than the
  // starting 12.
  font.height = -12;
  font.pitchAndFamily = FF_SWISS;
  Rect r{0, 0, 200, 100};
  FitFontToRect(dc, &r, &font, L"12.34");
  // The text at the new height fills one side of the rectangle and stays inside the other.
  const QFontMetrics fm(MakeFont(font));
  const int w = fm.horizontalAdvance(QStringLiteral("12.34"));
  const int h = fm.height();
  EXPECT_LT(font.height, -16);
  // The 8-pixel slack allows for font metrics rounding past the measured fit.
  EXPECT_LE(w, 200 + 8);
  EXPECT_LE(h, 100 + 8);
  // Filling one side means reaching at least 85 percent of it: 170 of 200 wide, or 85 of 100 tall.
  EXPECT_TRUE(w >= 170 || h >= 85) << w << "x" << h;
  EXPECT_EQ(r.top + r.bottom, 100);  // centred
  Rect same = r;
  FontDesc unchanged = font;
  // An empty string must leave both the rectangle and the font exactly as they were.
  FitFontToRect(dc, &same, &unchanged, L"");
  EXPECT_EQ(same, r);
  EXPECT_EQ(unchanged.height, font.height);
}

TEST_F(DrawingTest, CalcRectMeasuresLinesAsTheTextDrawingDoes) {
  DC dc;
  FontDesc font;
  font.height = -14;
  dc.SelectFont(font);
  const int line = dc.GetTextHeight();
  const int wide = dc.GetTextExtent(L"Temperature").cx;
  // With DT_CALCRECT, DrawText draws nothing. It keeps left and top, resizes the rectangle to the
  // text, and returns the same height it gives the rectangle.
  struct Case {
    const wchar_t* text;
    unsigned flags;
    int width;
    int height;
  } const cases[] = {
      {L"Temperature", DT_CALCRECT, wide, line},
      {L"Temperature\nTemperature", DT_CALCRECT, wide, 2 * line},
      {L"Temperature\nTemperature", DT_CALCRECT | DT_SINGLELINE, -1, line},
      {L"", DT_CALCRECT, 0, line},
  };
  for (const Case& c : cases) {
    // The wide starting rectangle gives every case room, so only the text decides the result.
    Rect r{10, 20, 1034, 788};
    const int h = dc.DrawText(c.text, &r, c.flags);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    if (c.width >= 0) {
      EXPECT_EQ(r.Width(), c.width);
    }
    EXPECT_EQ(r.Height(), c.height);
    EXPECT_EQ(h, c.height);
  }
  const Size one = StringExtent(font, 101);
  const Size two = StringExtent(font, 117);
  EXPECT_GT(one.cx, 0);
  EXPECT_EQ(two.cy, 2 * one.cy);
}

TEST_F(DrawingTest, ColoursAreBlueGreenRedIntegers) {
  // Red sits in the low byte and blue in the third, so 0x12, 0x34, 0x56 packs to 0x563412.
  EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412u);
  EXPECT_EQ(ToQColor(RGB(255, 0, 0)), QColor(255, 0, 0));
  EXPECT_EQ(FromQColor(QColor(0, 0, 255)), 0xFF0000u);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}

TEST_F(DrawingTest, SystemColourSettingsResolveThroughTheChosenTable) {
  // Setting kSysColorFlag turns the low bits into a system colour index instead of red, green and
  // blue.
  const ColorRef buttonText = kSysColorFlag | COLOR_BTNTEXT;
  EXPECT_EQ(ToQColor(buttonText), ToQColor(GetSysColor(COLOR_BTNTEXT)));
  EXPECT_EQ(ToQColor(buttonText, FixedSysColor), QColor(32, 32, 32));
  EXPECT_EQ(ToQColor(kSysColorFlag | COLOR_HIGHLIGHT, FixedSysColor), QColor(33, 115, 210));
  // Plain colours ignore the chosen table.
  EXPECT_EQ(ToQColor(RGB(1, 2, 3), FixedSysColor), QColor(1, 2, 3));
}

TEST_F(DrawingTest, PensBrushesAndTextLandWhereTheyShould) {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    DC dc(&image);
    dc.FillSolidRect(Rect{0, 0, 10, 10}, RGB(255, 0, 0));
    const Pen old = dc.SelectPen(Pen{PS_SOLID, 1, RGB(0, 0, 255)});
    // SelectPen hands back the pen it replaces, and the default pen is black.
    EXPECT_EQ(old.colour, 0u);
    dc.SelectBrush(Brush::Null());
    dc.Rectangle(Rect{20, 0, 30, 10});
    dc.MoveTo(0, 20);
    dc.LineTo(39, 20);
  }
  EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(10, 5), QColor(255, 255, 255));  // right and bottom are exclusive
  EXPECT_EQ(image.pixelColor(20, 5), QColor(0, 0, 255));
  // The one-pixel outline of 20..30 covers columns 20 and 29, since the right edge is exclusive.
  EXPECT_EQ(image.pixelColor(29, 5), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(25, 5), QColor(255, 255, 255));  // the null brush leaves the inside
  // The line from (0,20) to (39,20) crosses column 30.
  EXPECT_EQ(image.pixelColor(30, 20), QColor(0, 0, 255));
}

TEST_F(DrawingTest, APartOfAPictureIsNamedInItsLogicalPixelsAtAnyDensity) {
  // Left half red, right half blue, at plain and double density.
  for (double ratio : {1.0, 2.0}) {
    // At ratio 2 the picture holds 40x20 device pixels but still measures 20x10 logical pixels.
    QImage picture(static_cast<int>(20 * ratio), static_cast<int>(10 * ratio), QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = picture.width() / 2; x < picture.width(); ++x) picture.setPixelColor(x, y, Qt::blue);
    picture.setDevicePixelRatio(ratio);
    QImage canvas(40, 10, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
      DC dc(&canvas);
      // The source rectangle is given in logical pixels, so 10..20 picks the blue half at both
      // ratios.
      dc.DrawImage(picture, Rect{0, 0, 40, 10}, Rect{10, 0, 20, 10});  // the right half, stretched
    }
    EXPECT_EQ(canvas.pixelColor(1, 5), QColor(Qt::blue)) << ratio;
    EXPECT_EQ(canvas.pixelColor(38, 5), QColor(Qt::blue)) << ratio;
  }
}

TEST_F(DrawingTest, ATranslucentRoundedFillBlendsWithWhatIsThere) {
  QImage canvas(20, 20, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    DC dc(&canvas);
    dc.FillRoundRect(Rect{0, 0, 20, 20}, 12, 12, 0x800000FFu);  // half-transparent blue
  }
  const QColor middle = canvas.pixelColor(10, 10);
  // Half coverage over white leaves the missing channel near 127 while blue stays full.
  EXPECT_NEAR(middle.red(), 127, 2);
  EXPECT_EQ(middle.blue(), 255);
  // With corner radius 12, the pixel at (0,0) lies outside the rounded corner and keeps the white.
  EXPECT_EQ(canvas.pixelColor(0, 0), QColor(Qt::white));  // the corner is round
}

TEST_F(DrawingTest, PicturesAreWrittenByTheirExtension) {
  QImage image(16, 8, QImage::Format_RGB32);
  image.fill(QColor(10, 200, 30));
  const std::string folder = testing_support::MakeTempFolder("img");
  struct Case {
    const char* name;
    bool written;
  } const cases[] = {{"a.png", true},  {"b.BMP", true},  {"c.jpg", true},
                     {"d.Jpeg", true}, {"e.gif", false}, {"f", false}};
  for (const Case& c : cases) {
    const std::string path = folder + "/" + c.name;
    EXPECT_EQ(SaveImageFile(image, path), c.written) << c.name;
    const QImage back = LoadImageFile(path);
    EXPECT_EQ(!back.isNull(), c.written) << c.name;
    if (c.written) {
      EXPECT_EQ(back.size(), image.size());
    }
  }
  // Only PNG is checked pixel for pixel, because JPEG may shift colours.
  EXPECT_EQ(LoadImageFile(folder + "/a.png").pixelColor(3, 3), QColor(10, 200, 30));
  // Saving into a folder that does not exist fails, not creating it.
  EXPECT_FALSE(SaveImageFile(image, folder + "/missing/x.png"));
  EXPECT_TRUE(LoadImageFile(folder + "/nothing.png").isNull());
}

// Paints the whole client area red, counts the paints and records each left-button press before
// passing it on.
class Painted : public PaintWindow {
 public:
  using PaintWindow::PaintWindow;
  int paints = 0;
  std::vector<std::pair<unsigned, LParam>> mouse;

 protected:
  void OnPaint(DC& dc) override {
    ++paints;
    dc.FillSolidRect(GetClientRect(), RGB(255, 0, 0));
  }
  LResult WindowProc(unsigned m, WParam w, LParam l) override {
    // Passing every message on to PaintWindow keeps its own handling intact while the presses are
    // logged.
    if (m == WM_LBUTTONDOWN) mouse.emplace_back(m, l);
    return PaintWindow::WindowProc(m, w, l);
  }
};

TEST_F(DrawingTest, TheClientSurfaceKeepsWhatWasDrawnOutsideAPaint) {
  Painted window(nullptr);
  window.Widget()->resize(40, 30);
  window.Widget()->show();
  {
    auto dc = window.GetDC();
    // Drawing through GetDC outside a paint must stay in the retained surface, which the capture
    // then shows as a green square over the red paint.
    dc->FillSolidRect(Rect{0, 0, 10, 10}, RGB(0, 255, 0));
  }
  QImage shot;
  ASSERT_TRUE(CaptureWindow(&shot, window.GetSafeHwnd()));
  EXPECT_EQ(shot.size(), QSize(40, 30));
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(0, 255, 0));
  EXPECT_EQ(shot.pixelColor(20, 20), QColor(255, 0, 0));
  const int paints = window.paints;
  // The paint count rises by one straight after Invalidate, so the repaint has already run when it
  // returns.
  window.Invalidate();
  EXPECT_EQ(window.Picture().pixelColor(5, 5), QColor(255, 0, 0));  // a full paint starts over
  EXPECT_EQ(window.paints, paints + 1);

  QMouseEvent press(QEvent::MouseButtonPress, QPointF(7, 9), QPointF(7, 9), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(window.Widget(), &press);
  ASSERT_EQ(window.mouse.size(), 1u);
  // The press position arrives packed in the LParam as client coordinates, 7 across and 9 down.
  EXPECT_EQ(GetXLParam(window.mouse[0].second), 7);
  EXPECT_EQ(GetYLParam(window.mouse[0].second), 9);

  QImage none;
  // A zero window handle makes the capture fail and leaves the target image null.
  EXPECT_FALSE(CaptureWindow(&none, 0));
  EXPECT_TRUE(none.isNull());
}

TEST_F(DrawingTest, TextGoesToTheClipboardAndBack) {
  // The accented letters and degree sign must survive the change from the narrow string given to
  // the wide string read back.
  EXPECT_EQ(CopyTextToClipboard("Nhiệt độ 23.5 °C"), 1);
  EXPECT_EQ(GetClipboardText(), L"Nhiệt độ 23.5 °C");
}

TEST_F(DrawingTest, FontsComeFromTheirDescription) {
  FontDesc d;
  d.height = -20;
  d.weight = FW_BOLD;
  // An unknown face name still yields a font with the asked size and weight.
  d.faceName = L"No Such Face";
  d.pitchAndFamily = FF_SWISS;
  const QFont f = MakeFont(d);
  EXPECT_EQ(f.pixelSize(), 20);
  EXPECT_TRUE(f.bold());
  // DescribeFont turns the font back into a description, so height and weight come back as they
  // were set.
  const FontDesc back = DescribeFont(f);
  EXPECT_EQ(back.height, -20);
  EXPECT_EQ(back.weight, FW_BOLD);
  FontDesc cell;
  cell.height = 20;  // a positive height is the whole cell
  // A positive height counts the whole line cell, so its metrics height may exceed 20 by at most
  // one pixel of rounding.
  EXPECT_LE(QFontMetrics(MakeFont(cell)).height(), 21);
}

}  // namespace
