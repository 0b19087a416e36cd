// A picture of a chart with what the overlay and the boxes paint over it: a shaded marked
// range, a callout at a point, a fit box with its curve and a statistics box, written to
// screenshots/ beside this binary for a person to look at, with checks on what must be there.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <cmath>

#include "platform/core/string_table.h"
#include "platform/ui/image.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/model/ui/shared_font.h"
#include "tests/quenvar/panes/chart_host.h"

using namespace platform;
using panes_test::ChartHost;

namespace {

bool Near(QColor a, QColor b, int tolerance = 30) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// A box the size of its text, as the tools make them.
TGraphBox MakeBox(int type, bool anchored, RectI rect, ColorRef colour, const std::wstring& text) {
  TGraphBox b;
  b.Type = type;
  b.AnchorDot = anchored;
  const Size size = StringExtent(SharedFont(0), text);
  b.Rect = RectI{rect.left, rect.top, size.cx + 40, size.cy + 20};
  b.TextColor = colour;
  b.Text = text;
  return b;
}

}  // namespace

TEST(GraphRenderTest, AChartShowsItsMarkedRangeCalloutFitAndStatisticsBoxes) {
  ASSERT_EQ(LoadStringTables(":/quenvar/strings"), 3);
  SetLanguage(Language::English);
  ChartHost host;
  host.chart->Axis("x")->SetTitle(L"Time (s)");
  host.chart->Axis("y")->SetTitle(L"Temperature (°C)  Light (lx)");
  ChartLayer& data = *host.chart->Layer(1);
  data.SetNumCurves(2);
  const ColorRef colours[] = {RGB(214, 39, 40), RGB(31, 119, 180)};
  for (int c = 1; c <= 2; ++c) {
    ChartCurve* look = data.AddCurve(c);
    look->SetLineColour(colours[c - 1]);
    look->SetMarkerColour(colours[c - 1]);
    look->SetLineWidth(3);
    look->SetMarkerStyle(c == 1 ? 3 : 10);
  }
  data.SetNumPoints(1, 121);
  for (int p = 1; p <= 121; ++p) {
    const double t = (p - 1) * 0.5;
    data.SetX(1, p, t);
    data.SetY(1, p, 8 + 0.45 * t + 2 * std::sin(t / 3));
    data.SetY(2, p, 30 - 12 * std::exp(-t / 15));
  }
  host.copy.PlotXMin = 0;
  host.copy.PlotXMax = 60;

  TGraphBox callout = MakeBox(GB_CALLOUT, true, {20, 40, 230, 60}, RGB(0, 0, 0), L"Heater switched on");
  callout.DrawDot = true;
  const Size calloutText = StringExtent(SharedFont(0), LoadString(150) + L"(0000.0000, 0000.0000) \n" + callout.Text);
  callout.Rect.right = calloutText.cx + 40;
  callout.Rect.bottom = calloutText.cy + 20;
  callout.PosX = 12;
  callout.PosY = 8 + 0.45 * 12 + 2 * std::sin(4.0);
  TGraphBox fit = MakeBox(GB_CURVE_FIT, true, {30, 40, 270, 62}, RGB(140, 60, 160),
                          L"Linear fit for:\"Temperature(Y)-Time(X)\"\r\nResult:Y=0.45*X+8");
  fit.CurveEquation = "0.45*X+8";
  fit.Rect.left = -fit.Rect.right;  // left of and below its anchor
  fit.Rect.top = 2 * fit.Rect.bottom;
  fit.CurveMinX = 30;
  fit.CurveMaxX = 50;
  fit.CurveY1 = 0.45 * 30 + 8;
  fit.CurveY2 = 0.45 * 50 + 8;
  TGraphBox stats = MakeBox(GB_STATISTICS, true, {-290, 60, 270, 62}, RGB(0, 0, 0),
                            L"Statistics for: Run:Light\nmin: 18.00at 0.00 max: 26.53at 30.00\nsum: 1402.7 "
                            L"samples: 61 average:  23.00 ");
  stats.CurveMinX = 0;
  stats.CurveY1 = 18;
  stats.CurveMaxX = 30;
  stats.CurveY2 = 30 - 12 * std::exp(-2.0);
  stats.PosX = stats.PosY = kNoValue;
  stats.AnchorDot = false;
  stats.Rect.left = -(stats.Rect.right - 40) - 60;  // as the statistics tool places it
  for (const TGraphBox* b : {&callout, &fit, &stats}) host.copy.GraphBoxs.push_back(std::make_unique<TGraphBox>(*b));
  host.AttachBoxes();

  // Marked with Ctrl from x 30 to 50, y 10 to 30.
  host.overlay.OnMouseDown(kLeftButton, kChartCtrl, 400, 350);
  host.overlay.OnMouseMove(kChartCtrl, 600, 150);
  host.overlay.OnMouseUp(kChartCtrl, 600, 150);
  host.overlay.OnMouseMove(0, 250, 300);  // the readout
  ASSERT_TRUE(host.overlay.MarkedRangeValid());

  host.Show();
  testing_support::PumpEvents();
  const QImage shot = host.chart->grab().toImage();
  const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
  QDir().mkpath(folder);
  EXPECT_TRUE(SaveImageFile(shot, (folder + "/chart_overlay_boxes.png").toStdString()));

  // The range's edges in grey and its inside shaded; the boxes white with their close buttons.
  EXPECT_TRUE(Near(shot.pixelColor(400, 440), QColor(127, 127, 127), 10));
  EXPECT_TRUE(Near(shot.pixelColor(505, 335), QColor(240, 240, 240), 4));
  EXPECT_TRUE(Near(shot.pixelColor(305, 335), Qt::white, 2));
  const Rect box = host.views.At(2)->BoxRect();
  EXPECT_EQ(box.right, 800 - 20);
  EXPECT_EQ(box.Width(), stats.Rect.right);
  EXPECT_TRUE(Near(shot.pixelColor(box.right - 20, box.bottom - 6), Qt::white, 2));
  EXPECT_TRUE(Near(shot.pixelColor(host.views.At(0)->AnchorPixel().x, host.views.At(0)->AnchorPixel().y), Qt::black));
  // The fitted range drawn thick in the box's colour.
  int fx, fy;
  ASSERT_TRUE(data.DataToPixel(40, 0.45 * 40 + 8, &fx, &fy));
  EXPECT_TRUE(Near(shot.pixelColor(fx, fy), QColor(140, 60, 160), 60));
}
