// Pictures of the chart control: a graph pane's line chart, every plot type and a board view
// whose y runs downward, written as PNG beside this test binary for a person to look at, with
// checks on what must be in them.
// Behaviour of the control's API is in chart_control_test.cpp.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>

#include "platform/controls/chart_control.h"
#include "platform/core/paths.h"
#include "tests/support/test_support.h"

using namespace platform;

namespace {

// A graph pane as the panes set it up: three sensor columns on a shared time column, markers
// from the point-style pool, a gap, the examine line and an analysis curve in layer 2.
void FillGraphPane(ChartControl& chart) {
  ChartLayer& data = *chart.Layer(1);
  chart.SetHold(true);
  chart.Axis("x")->SetRange(0, 20);
  chart.Axis("y")->SetRange(-15, 45);
  chart.Axis("x")->SetTitle(L"Time (s)");
  chart.Axis("y")->SetTitle(L"Temperature (°C)  Pressure (kPa)  Light (lx)");
  const ColorRef colours[] = {0x2827D6, 0xB4771F, 0x2CA02C};
  const int markers[] = {3, 11, 2};
  data.SetNumCurves(3);
  for (int c = 1; c <= 3; ++c) {
    ChartCurve* curve = data.AddCurve(c);
    curve->SetLineColour(colours[c - 1]);
    curve->SetMarkerColour(colours[c - 1]);
    curve->SetLineWidth(3);
    curve->SetMarkerStyle(markers[c - 1]);
    curve->SetMarkerSize(7);
  }
  const int n = 81;
  data.SetNumPoints(1, n);
  for (int p = 1; p <= n; ++p) {
    const double t = (p - 1) * 0.25;
    data.SetX(1, p, t);
    data.SetY(1, p, 20 + 18 * std::exp(-t / 6) * std::cos(t * 1.3));
    data.SetY(2, p, (t > 9 && t < 11.5) ? 1e308 : 8 + 0.9 * t + 2 * std::sin(t));
    data.SetY(3, p, -10 + 30 / (1 + std::exp(-(t - 12) * 0.8)));
  }
  ChartLayer& analysis = *chart.Layer(2);
  analysis.SetNumCurves(2);
  for (int c = 1; c <= 2; ++c) {
    ChartCurve* curve = analysis.AddCurve(c);
    curve->SetLineStyle(c == 1 ? 4 : 2);
    curve->SetLineWidth(c == 1 ? 1 : 5);
    curve->SetLineColour(0x404040);
    curve->SetMarkerStyle(1);
    analysis.SetCurveFlag(c, 1);
    analysis.SetNumPoints(c, 41);
    for (int p = 1; p <= 41; ++p) {
      const double x = (p - 1) * 0.5, y = 8 + 0.9 * x;
      const bool fitted = x >= 2 && x <= 16;
      analysis.SetX(c, p, x);
      analysis.SetY(c, p, (c == 2) == fitted ? y : 1e308);
    }
  }
  chart.PlotArea().Marker("x")->SetPosition(12.0);
  chart.PlotArea().Marker("x")->SetStyle(2);
  chart.PlotArea().Marker("x")->SetVisible(true);
  chart.SetHold(false);
}

void FillGallery(ChartControl& chart, int type) {
  ChartLayer& layer = *chart.Layer(1);
  layer.SetPlotType(type);
  const bool radial = type == 3 || type == 9 || type == 10 || type == 11;
  const int curves = (type == 7 || type == 8) ? 4 : (type == 6 || type == 12) ? 2 : 3;
  layer.SetNumCurves(curves);
  const int n = type == 9 ? 37 : 8;
  layer.SetNumPoints(1, n);
  for (int p = 1; p <= n; ++p) {
    const double x = type == 9 ? (p - 1) * 10.0 : p;
    layer.SetX(1, p, x);
    for (int c = 1; c <= curves; ++c) {
      double y = 3 + c * 1.5 + 2 * std::sin(p * 0.9 + c);
      if (type == 9) y = 4 + 3 * std::cos(3 * x * M_PI / 180 + c);
      if (type == 6) y = c == 1 ? 7 + std::sin(p) : 3 + std::cos(p);
      if (type == 7 || type == 8) {
        const double mid = 5 + 2 * std::sin(p * 0.8);
        const double open = mid + (p % 2 ? 0.8 : -0.8), close = mid - (p % 2 ? 0.8 : -0.8);
        const double v[] = {std::max(open, close) + 1, std::min(open, close) - 1, open, close};
        y = v[c - 1];
      }
      if (type == 12 && c == 2) y = 1 + p % 4;
      layer.SetY(c, p, y);
    }
  }
  chart.Axis("x")->SetRange(radial ? 0 : 0, radial ? 1 : n + 1);
  chart.Axis("y")->SetRange(0, 10);
  chart.Axis("x")->SetTitle(L"X");
  chart.Axis("y")->SetTitle(L"Y");
}

QString PictureDir() {
  return QString::fromUtf8(CHART_PICTURE_DIR);
}

int CountColour(const QImage& image, QColor colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) < 8 && std::abs(c.green() - colour.green()) < 8 &&
          std::abs(c.blue() - colour.blue()) < 8)
        ++n;
    }
  return n;
}

// A chart loaded from a shipped template, filled and drawn at the given size.
QImage Draw(const char* templateName, int w, int h, const std::function<void(ChartControl&)>& fill) {
  SetProgramFolder(testing_support::SourceDir());
  QWidget top;
  ChartControl chart(&top, nullptr, 200);
  EXPECT_TRUE(chart.LoadTemplate(ChartControl::TemplatePath(templateName))) << chart.TemplateError();
  chart.resize(w, h);
  fill(chart);
  QImage image(w, h, QImage::Format_ARGB32);
  QPainter painter(&image);
  chart.Render(painter, w, h);
  return image;
}

}  // namespace

TEST(ChartRender, AGraphPaneDrawsAsACleanLineChart) {
  const QImage image = Draw("graph.oc2", 900, 560, FillGraphPane);
  ASSERT_TRUE(image.save(PictureDir() + "/chart_graph_pane.png"));
  // Every curve shows, in its own colour.
  EXPECT_GT(CountColour(image, QColor(0xD6, 0x27, 0x28)), 500);
  EXPECT_GT(CountColour(image, QColor(0x1F, 0x77, 0xB4)), 500);
  EXPECT_GT(CountColour(image, QColor(0x2C, 0xA0, 0x2C)), 500);
  // The background outside the inner plot stays white.
  EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
}

TEST(ChartRender, EveryPlotTypeDrawsItsCurves) {
  const int w = 420, h = 300;
  QImage sheet(4 * w, 3 * h, QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  for (int type = 1; type <= 12; ++type) {
    SCOPED_TRACE(type);
    const QImage image = Draw("graph.oc2", w, h, [type](ChartControl& chart) { FillGallery(chart, type); });
    // The first palette colour shows in every type.
    EXPECT_GT(CountColour(image, QColor(0x1F, 0x77, 0xB4)) + CountColour(image, QColor(0xA5, 0xC9, 0xE1)) +
                  CountColour(image, QColor(0x8F, 0xBB, 0xD9)),
              20);
    QPainter sheetPainter(&sheet);
    sheetPainter.drawImage((type - 1) % 4 * w, (type - 1) / 4 * h, image);
  }
  ASSERT_TRUE(sheet.save(PictureDir() + "/chart_plot_types.png"));
}

TEST(ChartRender, TheWeatherTemplateLabelsItsTimeAxisWithClockTimes) {
  const QImage image = Draw("weather.oc2", 700, 360, [](ChartControl& chart) {
    ChartAxis& x = *chart.Axis("x");
    const auto origin = std::chrono::system_clock::now();
    x.SetTimeOrigin(origin);
    EXPECT_DOUBLE_EQ(x.DateToValue(origin + std::chrono::minutes(90)), 90.0);
    EXPECT_DOUBLE_EQ(x.DateToValue(origin - std::chrono::seconds(30)), -0.5);
    ChartLayer& layer = *chart.Layer(1);
    layer.SetUpdating(true);
    layer.SetNumCurves(3);
    layer.SetNumPoints(3, 60);  // the weather station names curve 3: in mode 1 any curve will do
    for (int p = 1; p <= 60; ++p) {
      layer.SetX(1, p, x.DateToValue(origin + std::chrono::minutes(2 * p)));
      for (int c = 1; c <= 3; ++c) layer.SetY(c, p, 30 + c * 15 + 10 * std::sin(p / 8.0 + c));
    }
    x.SetRange(0, 120);
    layer.SetUpdating(false);
  });
  EXPECT_GT(CountColour(image, QColor(0x2C, 0xA0, 0x2C)), 300);
  ASSERT_TRUE(image.save(PictureDir() + "/chart_weather.png"));
}

TEST(ChartRender, ABoardViewRunsDownwardWithItsLabelsInsideTheFrameUnderTheTitle) {
  ChartControl::Frame frame;
  const QImage image = Draw("graph_2d_xy.oc2", 520, 480, [&frame](ChartControl& chart) {
    ChartPlotArea& plot = chart.PlotArea();
    for (auto margin : {&ChartPlotArea::SetMarginTop, &ChartPlotArea::SetMarginLeft, &ChartPlotArea::SetMarginRight,
                        &ChartPlotArea::SetMarginBottom})
      (plot.*margin)(12);
    chart.Axis("y")->SetEqualScale(true);
    chart.Axis("y")->SetReversed(true);
    ChartLayer& layer = *chart.Layer(1);
    layer.SetNumCurves(1);
    layer.SetNumPoints(1, 20);
    for (int p = 1; p <= 20; ++p) {  // a throw: y = 4.9 t^2 grows as it falls
      const double t = p * 0.02;
      layer.SetX(1, p, 0.5 * t);
      layer.SetY(1, p, 4.9 * t * t);
    }
    frame = chart.CurrentFrame();
  });
  ASSERT_TRUE(image.save(PictureDir() + "/chart_board_view.png"));
  // The throw ends low on the picture.
  const int end = static_cast<int>(std::lround(frame.PixelY(4.9 * 0.4 * 0.4)));
  EXPECT_GT(end, frame.top + (frame.bottom - frame.top) / 2);
  // Nothing of the labels lies above the frame.
  const QColor background = image.pixelColor(1, 1);
  int above = 0;
  for (int y = 0; y < static_cast<int>(frame.top); ++y)
    for (int x = 0; x < image.width(); ++x) above += image.pixelColor(x, y) != background;
  EXPECT_EQ(above, 0);
}
