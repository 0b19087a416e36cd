// The chart control on the offscreen platform: templates, axes and ranges, the data of both
// layers with gaps, conversions and the hit test, the hold flag, appended points painted where
// they lie and exactly as a whole drawing, and the notifications.
// Speed lives in bench/chart_bench.cpp; the rendered pictures are written beside this binary.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/controls/chart_control.h"
#include "platform/core/paths.h"
#include "tests/support/test_support.h"

using namespace platform;
using testing_support::PumpEvents;
using testing_support::PumpUntil;

namespace {

class Host : public MessageWindow {
 public:
  std::vector<ChartNotify> events;
  QRegion painted;  // what the after-paint notices said was painted
  std::function<void(QPainter&)> paintOverlay;

  int Count(unsigned code) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](auto& e) { return e.code == code; }));
  }
  const ChartNotify* Last(unsigned code) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->code == code) return &*it;
    return nullptr;
  }
  LResult WindowProc(unsigned m, WParam w, LParam l) override {
    if (m != WM_NOTIFY) return 0;
    auto* n = reinterpret_cast<ChartNotify*>(l);
    EXPECT_EQ(w, n->id);
    if (n->code == kChartAfterPaint && paintOverlay) paintOverlay(*n->painter);
    if (n->code == kChartAfterPaint && n->region) painted += *n->region;
    events.push_back(*n);
    events.back().painter = nullptr;
    events.back().region = nullptr;
    return 0;
  }
};

class ChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolder(testing_support::SourceDir());
    top = std::make_unique<QWidget>();
    top->resize(800, 500);
    chart = new ChartControl(top.get(), &host, 200);
    ASSERT_TRUE(chart->LoadTemplate(ChartControl::TemplatePath("graph.oc2"))) << chart->TemplateError();
    chart->setGeometry(0, 0, 800, 500);
  }
  void TearDown() override { top.reset(); }

  // Inner plot of graph.oc2 at 800 x 500: plot area 4..796 x 4..496 less the margins.
  Host host;
  std::unique_ptr<QWidget> top;
  ChartControl* chart = nullptr;
};

std::string WriteTemplate(const std::string& text) {
  const std::string path = testing_support::MakeTempFolder("tpl") + "/t.oc2";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

QColor Pixel(const QImage& image, double x, double y) {
  return image.pixelColor(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

bool Near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

}  // namespace

TEST_F(ChartTest, EveryShippedTemplateLoadsWithItsOwnSettings) {
  struct Case {
    const char* name;
    int layer1Mode;
    bool timeAxis;
    double xmax;
  };
  const Case cases[] = {{"graph.oc2", 1, false, 100},
                        {"weather.oc2", 1, true, 1440},
                        {"graph_2d_xy.oc2", 2, false, 1.0},
                        {"spen_x.oc2", 2, false, 0.4},
                        {"spen_x_t.oc2", 2, false, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartControl fresh(top.get(), &host, 201);
    ASSERT_TRUE(fresh.LoadTemplate(ChartControl::TemplatePath(c.name))) << fresh.TemplateError();
    EXPECT_EQ(fresh.Layer(1)->DataMode(), c.layer1Mode);
    EXPECT_EQ(fresh.Layer(2)->DataMode(), 2);
    EXPECT_EQ(fresh.Axis("x")->IsTimeAxis(), c.timeAxis);
    EXPECT_DOUBLE_EQ(fresh.Axis("x")->Max(), c.xmax);
    EXPECT_FALSE(fresh.Axis("y2")->Visible());
  }
}

TEST_F(ChartTest, AMissingOrDamagedTemplateFailsAndChangesNothing) {
  const std::string good = "quenvar-chart 1\n[axis x]\nmin = 5\nmax = 6\n";
  const struct {
    const char* what;
    std::string text;
  } damaged[] = {
      {"empty", ""},
      {"foreign header", "chart 2\n[axis x]\nmin = 5\n"},
      {"unknown section", "quenvar-chart 1\n[axis z]\nmin = 5\n"},
      {"unknown key", "quenvar-chart 1\n[axis x]\nminimum = 5\n"},
      {"not a number", "quenvar-chart 1\n[axis x]\nmin = five\n"},
      {"trailing junk", "quenvar-chart 1\n[axis x]\nmin = 5kg\n"},
      {"plot type out of range", "quenvar-chart 1\n[layer 1]\ntype = 13\n"},
      {"bad colour", "quenvar-chart 1\n[chart]\nbackground = #12345\n"},
      {"curves out of order", "quenvar-chart 1\n[curve 1 2]\ncolour = #FF0000\n"},
      {"key before a section", "quenvar-chart 1\nmin = 5\n"},
      {"unclosed section", "quenvar-chart 1\n[axis x\n"},
      {"damage after good lines", good + "[layer 1]\nmode = 3\n"},
      {"too large", "quenvar-chart 1\n" + std::string(70000, '#') + "\n"},
  };
  chart->Axis("x")->SetRange(-3, 3);
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.what);
    EXPECT_FALSE(chart->LoadTemplate(WriteTemplate(d.text)));
    EXPECT_FALSE(chart->TemplateError().empty());
    EXPECT_DOUBLE_EQ(chart->Axis("x")->Min(), -3);
  }
  EXPECT_FALSE(chart->LoadTemplate(ChartControl::TemplatePath("no_such.oc2")));
  // Refused at the limit, not read whole first: this file never ends.
  EXPECT_FALSE(chart->LoadTemplate("/dev/zero"));
  EXPECT_NE(chart->TemplateError().find("too large"), std::string::npos);
  EXPECT_TRUE(chart->LoadTemplate(WriteTemplate(good)));
  EXPECT_DOUBLE_EQ(chart->Axis("x")->Min(), 5);
}

TEST_F(ChartTest, AxesAnswerByNameAndIndexAndKeepTheirSettings) {
  EXPECT_EQ(chart->Axis("x"), chart->Axis(1));
  EXPECT_EQ(chart->Axis("y"), chart->Axis(2));
  EXPECT_EQ(chart->Axis("y2"), chart->Axis(3));
  EXPECT_EQ(chart->Axis("z"), nullptr);
  EXPECT_EQ(chart->Axis(4), nullptr);
  EXPECT_EQ(chart->Layer(3), nullptr);
  EXPECT_EQ(chart->PlotArea().Marker("y"), nullptr);

  ChartAxis& y = *chart->Axis("y");
  y.SetRange(-2.5, 7.25);
  y.SetTitle(L"Nhiệt độ (°C)  Áp suất (kPa)");
  y.SetFont(L"DejaVu Sans", 163);
  y.SetTickSpacing(0.05);
  EXPECT_DOUBLE_EQ(y.Min(), -2.5);
  EXPECT_DOUBLE_EQ(y.Max(), 7.25);
  EXPECT_EQ(y.Title(), L"Nhiệt độ (°C)  Áp suất (kPa)");
  EXPECT_EQ(y.FontCharset(), 163);
  EXPECT_DOUBLE_EQ(y.TickSpacing(), 0.05);
}

TEST_F(ChartTest, PixelsAndDataConvertBothWaysOverTheInnerPlot) {
  ChartPlotArea& area = chart->PlotArea();
  EXPECT_EQ(area.Left(), 4);
  EXPECT_EQ(area.Width(), 792);
  EXPECT_EQ(area.Height(), 492);
  chart->Axis("x")->SetRange(0, 10);
  chart->Axis("y")->SetRange(-1, 1);
  ChartLayer& layer = *chart->Layer(1);
  const int left = area.Left() + area.MarginLeft();
  const int top = area.Top() + area.MarginTop();
  const int right = area.Left() + area.Width() - area.MarginRight();
  const int bottom = area.Top() + area.Height() - area.MarginBottom();

  int px = 0, py = 0;
  ASSERT_TRUE(layer.DataToPixel(0, -1, &px, &py));
  EXPECT_EQ(px, left);
  EXPECT_EQ(py, bottom);
  ASSERT_TRUE(layer.DataToPixel(10, 1, &px, &py));
  EXPECT_EQ(px, right);
  EXPECT_EQ(py, top);

  const double halfPixelX = 10.0 / (right - left) / 2, halfPixelY = 2.0 / (bottom - top) / 2;
  for (double x : {0.0, 0.37, 5.0, 9.99})
    for (double y : {-1.0, -0.123, 0.5, 1.0}) {
      ASSERT_TRUE(layer.DataToPixel(x, y, &px, &py));
      double bx = 0, by = 0;
      ASSERT_TRUE(layer.PixelToData(px, py, &bx, &by));
      EXPECT_NEAR(bx, x, halfPixelX + 1e-12);
      EXPECT_NEAR(by, y, halfPixelY + 1e-12);
    }
  // A gap, or a value no pixel can hold, has no pixel.
  EXPECT_FALSE(layer.DataToPixel(1e308, 0, &px, &py));
  EXPECT_FALSE(layer.DataToPixel(1e250, 0, &px, &py));
  // An empty axis range converts nothing.
  chart->Axis("x")->SetRange(3, 3);
  double bx = 0;
  EXPECT_FALSE(layer.PixelToData(100, 100, &bx, nullptr));
  EXPECT_FALSE(layer.DataToPixel(3, 0, &px, &py));
}

TEST_F(ChartTest, EqualScaleWidensOneAxisSoAUnitIsAsLongOnBoth) {
  chart->Axis("x")->SetRange(-0.1, 1.0);
  chart->Axis("y")->SetRange(-0.1, 1.0);
  chart->Axis("y")->SetEqualScale(true);
  ChartLayer& layer = *chart->Layer(1);
  int x0, y0, x1, y1;
  ASSERT_TRUE(layer.DataToPixel(0, 0, &x0, &y0));
  ASSERT_TRUE(layer.DataToPixel(0.5, 0.5, &x1, &y1));
  EXPECT_NEAR(x1 - x0, y0 - y1, 1);
  // The wide chart shows more of x, centred on what was asked; y stays.
  EXPECT_LT(chart->Axis("x")->Min(), -0.1);
  EXPECT_NEAR(chart->Axis("x")->Min() + chart->Axis("x")->Max(), 0.9, 1e-9);
  EXPECT_DOUBLE_EQ(chart->Axis("y")->Min(), -0.1);
}

TEST_F(ChartTest, DataModeOneSharesXAndOnePointCountAndGrowsWithGaps) {
  ChartLayer& layer = *chart->Layer(1);
  layer.SetNumCurves(3);
  layer.SetNumPoints(2, 4);  // any curve names the layer's count in mode 1
  EXPECT_EQ(layer.NumPoints(1), 4);
  EXPECT_EQ(layer.NumPoints(3), 4);
  layer.SetX(3, 2, 7.5);
  EXPECT_DOUBLE_EQ(layer.X(1, 2), 7.5);
  layer.SetY(2, 2, 1.25);
  EXPECT_DOUBLE_EQ(layer.Y(2, 2), 1.25);
  EXPECT_DOUBLE_EQ(layer.Y(1, 2), 1e308);
  EXPECT_DOUBLE_EQ(layer.Y(3, 4), 1e308);
  // Out of range reads a gap and writes nothing.
  EXPECT_DOUBLE_EQ(layer.Y(4, 1), 1e308);
  EXPECT_DOUBLE_EQ(layer.Y(1, 5), 1e308);
  EXPECT_DOUBLE_EQ(layer.X(1, 0), 1e308);
  layer.SetY(1, 5, 3.0);
  EXPECT_EQ(layer.NumPoints(1), 4);
  // Shrinking curves keeps the others; growing adds gaps.
  layer.SetNumCurves(2);
  layer.SetNumCurves(5);
  EXPECT_DOUBLE_EQ(layer.Y(2, 2), 1.25);
  EXPECT_DOUBLE_EQ(layer.Y(5, 2), 1e308);
  EXPECT_EQ(layer.NumPoints(5), 4);
  layer.SetNumPoints(1, -3);
  EXPECT_EQ(layer.NumPoints(1), 0);
}

TEST_F(ChartTest, DataModeTwoGivesEveryCurveItsOwnPoints) {
  ChartLayer& layer = *chart->Layer(2);
  ASSERT_EQ(layer.DataMode(), 2);
  layer.SetNumCurves(2);
  layer.SetNumPoints(1, 3);
  layer.SetNumPoints(2, 2);
  layer.SetX(1, 3, 1.0);
  layer.SetX(2, 1, 2.0);
  EXPECT_EQ(layer.NumPoints(1), 3);
  EXPECT_EQ(layer.NumPoints(2), 2);
  EXPECT_DOUBLE_EQ(layer.X(1, 3), 1.0);
  EXPECT_DOUBLE_EQ(layer.X(2, 1), 2.0);
  EXPECT_DOUBLE_EQ(layer.X(1, 1), 1e308);
  layer.SetCurveFlag(2, 1);
  EXPECT_EQ(layer.CurveFlag(2), 1);
  EXPECT_EQ(layer.CurveFlag(1), 0);
}

TEST_F(ChartTest, TheCurveCollectionAddsByIndexAndKeepsEachLook) {
  ChartLayer& layer = *chart->Layer(1);
  EXPECT_EQ(layer.CurveCount(), 0);
  ChartCurve* first = layer.AddCurve(1);
  first->SetLineColour(0x0000FF);
  first->SetLineWidth(3);
  first->SetMarkerStyle(11);
  ChartCurve* before = layer.AddCurve(1);
  before->SetLineStyle(1);
  EXPECT_EQ(layer.CurveCount(), 2);
  EXPECT_EQ(layer.Curve(1), before);
  EXPECT_EQ(layer.Curve(2), first);
  EXPECT_EQ(layer.Curve(2)->LineColour(), 0x0000FFu);
  EXPECT_EQ(layer.Curve(3), nullptr);
  // A data curve beyond the collection still has a look, from the template's defaults.
  EXPECT_EQ(layer.StyleOf(7).LineWidth(), 2);
}

TEST_F(ChartTest, HitTestFindsThePointOfCurveOneNearestInX) {
  chart->Axis("x")->SetRange(0, 10);
  chart->Axis("y")->SetRange(0, 10);
  ChartLayer& layer = *chart->Layer(1);
  layer.SetNumCurves(1);
  layer.SetNumPoints(1, 6);
  const double xs[] = {0, 2, 4, 1e308, 8, 10};
  for (int p = 1; p <= 6; ++p) {
    layer.SetX(1, p, xs[p - 1]);
    layer.SetY(1, p, 5);
  }
  struct Case {
    double x;
    int point;
  };
  // 6.1 is nearer 8 than 4 because the gap point never matches.
  for (const Case& c : {Case{0.4, 1}, Case{2.9, 2}, Case{3.2, 3}, Case{6.1, 5}, Case{9.6, 6}}) {
    int px, py;
    ASSERT_TRUE(layer.DataToPixel(c.x, 9.9, &px, &py));
    EXPECT_EQ(layer.HitTest(px, py, 1), c.point) << c.x;
  }
  const ChartControl::Frame f = chart->CurrentFrame();
  EXPECT_EQ(layer.HitTest(static_cast<int>(f.left) - 3, 100, 1), 0);
  EXPECT_EQ(layer.HitTest(100, static_cast<int>(f.bottom) + 3, 1), 0);
  EXPECT_EQ(layer.HitTest(100, 100, 2), 0);
  layer.SetNumPoints(1, 0);
  EXPECT_EQ(layer.HitTest(100, 100, 1), 0);
}

TEST_F(ChartTest, AGapAt1e308BreaksTheLineAndDrawsNoMarker) {
  chart->Axis("x")->SetRange(0, 10);
  chart->Axis("y")->SetRange(0, 10);
  ChartLayer& layer = *chart->Layer(1);
  layer.SetNumCurves(1);
  ChartCurve* look = layer.AddCurve(1);
  look->SetLineColour(0x0000FF);  // red
  look->SetLineWidth(3);
  layer.SetNumPoints(1, 11);
  for (int p = 1; p <= 11; ++p) {
    layer.SetX(1, p, p - 1);
    layer.SetY(1, p, (p == 6) ? 1e308 : 5.0);
  }
  QImage image(800, 500, QImage::Format_ARGB32);
  {
    QPainter painter(&image);
    chart->Render(painter, 800, 500);
  }
  int px, py;
  auto at = [&](double x) {
    EXPECT_TRUE(layer.DataToPixel(x, 5, &px, &py));
    return Pixel(image, px, py);
  };
  const QColor red(255, 0, 0);
  EXPECT_TRUE(Near(at(2.5), red));
  EXPECT_TRUE(Near(at(8.5), red));
  EXPECT_FALSE(Near(at(4.5), red));  // point 5 to the gap
  EXPECT_FALSE(Near(at(5.0), red));
  EXPECT_FALSE(Near(at(5.5), red));  // the gap to point 7
}

TEST_F(ChartTest, TheHoldFlagAndTheUpdateFlagGatherChangesIntoOneRepaint) {
  top->show();
  chart->show();
  ASSERT_TRUE(PumpUntil([&] { return host.Count(kChartAfterPaint) > 0; }));
  ChartLayer& layer = *chart->Layer(1);

  const struct {
    const char* what;
    std::function<void(bool)> bracket;
  } brackets[] = {{"hold flag", [&](bool on) { chart->SetHold(on); }},
                  {"update flag", [&](bool on) { layer.SetUpdating(on); }}};
  for (const auto& b : brackets) {
    SCOPED_TRACE(b.what);
    host.events.clear();
    b.bracket(true);
    layer.SetNumCurves(2);
    layer.SetNumPoints(1, 1000);
    for (int p = 1; p <= 1000; ++p) {
      layer.SetX(1, p, p / 10.0);
      layer.SetY(2, p, std::sin(p / 50.0) * 40 + 50);
    }
    chart->Axis("x")->SetRange(0, 100);
    PumpEvents();
    EXPECT_EQ(host.Count(kChartAfterPaint), 0);
    b.bracket(false);
    ASSERT_TRUE(PumpUntil([&] { return host.Count(kChartAfterPaint) > 0; }));
    PumpEvents();
    EXPECT_EQ(host.Count(kChartAfterPaint), 1);
  }
  // Clearing a flag when nothing changed repaints nothing.
  host.events.clear();
  chart->SetHold(true);
  chart->SetHold(false);
  PumpEvents();
  EXPECT_EQ(host.Count(kChartAfterPaint), 0);
}

// Points appended to curves of one look. Each pull must repaint only the bounds of its new
// segments (widened by the pen and the markers), and the screen must then show exactly what a
// whole drawing of the same data shows: no pixel left stale, none missing.
struct AppendCase {
  const char* name;
  int lineStyle;  // 1 none, 2 solid, 4 dashed
  int lineWidth;
  int markerStyle;  // 1 none
  double perPixel;  // points a pixel column: above 2 a line is drawn as column spans, else stroked
  bool gaps;        // a gap now and then in the new points
  double wave;      // how fast the curves rise and fall: slow ones put markers on one pixel
};

const AppendCase kAppendCases[] = {
    {"ManyPointsAPixelColumn", 2, 3, 1, 10, false, 0.013}, {"WideColumnSpansWithGaps", 2, 7, 1, 6, true, 0.013},
    {"WideStrokesWithGaps", 2, 7, 1, 0.5, true, 0.013},    {"ThinStrokes", 2, 1, 1, 0.7, false, 0.02},
    {"MarkersAndStrokes", 2, 2, 3, 0.3, false, 0.013},     {"MarkersAlone", 1, 1, 13, 0.5, true, 0.013},
    {"MarkersOnOnePixel", 1, 1, 10, 8, false, 0.0004},     {"DashedStrokes", 4, 3, 1, 0.5, false, 0.013},
};

class AppendedPoints : public ChartTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendedPoints, RepaintOnlyTheirSegmentsBoundsAndLeaveTheScreenAsAWholeDrawing) {
  const AppendCase& c = GetParam();
  ChartLayer& layer = *chart->Layer(1);
  // The last point lands near the right edge, the points as dense as the case asks.
  const double span = (chart->CurrentFrame().right - chart->CurrentFrame().left) * c.perPixel;
  chart->Axis("x")->SetRange(std::max(0.0, 2200 - 0.9 * span), 2200 + 0.1 * span);
  chart->Axis("y")->SetRange(-2, 2);
  constexpr int kCurves = 3;
  layer.SetNumCurves(kCurves);
  for (int k = 1; k <= kCurves; ++k) {
    ChartCurve* look = layer.AddCurve(k);
    look->SetLineStyle(c.lineStyle);
    look->SetLineWidth(c.lineWidth);
    look->SetMarkerStyle(c.markerStyle);
  }
  // The curves cross one another, so a curve drawn later covers an earlier one here and there.
  const auto y = [&](int k, int p) {
    if (c.gaps && p % 37 == k * 5) return kChartNoValue;
    return (k - 2) * 0.3 + 1.2 * std::sin(p * c.wave * (k + 1));
  };
  auto write = [&](int from, int to) {  // points from..to (1-based)
    chart->SetHold(true);
    layer.SetNumPoints(1, to);
    for (int p = from; p <= to; ++p) {
      layer.SetX(1, p, p);
      for (int k = 1; k <= kCurves; ++k) layer.SetY(k, p, y(k, p));
    }
    chart->SetHold(false);
  };
  write(1, 2000);
  top->show();
  chart->show();
  ASSERT_TRUE(PumpUntil([&] { return host.Count(kChartAfterPaint) > 0; }));
  const int whole = chart->FullPaints();
  const ChartControl::Frame f = chart->CurrentFrame();
  const QRect data(QPoint(static_cast<int>(f.left), static_cast<int>(f.top)),
                   QPoint(static_cast<int>(f.right), static_cast<int>(f.bottom)));

  for (int pull = 0; pull < 8; ++pull) {
    SCOPED_TRACE(pull);
    const int first = 2001 + pull * 25;
    const int last = first + 24;
    host.painted = QRegion();
    const int appends = chart->AppendPaints();
    write(first, last);
    ASSERT_TRUE(PumpUntil([&] { return chart->AppendPaints() > appends; }));
    PumpEvents();
    EXPECT_EQ(chart->FullPaints(), whole);
    // What was painted: the bounds of every new segment, from the last point shown, and of every
    // new point after a gap; and not much more.
    const QRegion region = host.painted;
    QRegion segments;
    for (int k = 1; k <= kCurves; ++k) {
      for (int p = first; p <= last; ++p) {
        int ax = 0, ay = 0, bx = 0, by = 0;
        if (!layer.DataToPixel(layer.X(1, p), layer.Y(k, p), &bx, &by)) continue;
        if (!layer.DataToPixel(layer.X(1, p - 1), layer.Y(k, p - 1), &ax, &ay)) ax = bx, ay = by;
        segments += QRect(QPoint(std::min(ax, bx), std::min(ay, by)), QPoint(std::max(ax, bx), std::max(ay, by)));
      }
    }
    const int reach = std::max(c.lineWidth, c.markerStyle > 1 ? 11 : 0) / 2 + 4;
    QRegion widened;
    for (const QRect& r : segments) widened += r.adjusted(-reach, -reach, reach, reach);
    EXPECT_TRUE((segments & data).subtracted(region).isEmpty()) << "a new segment left unpainted";
    EXPECT_TRUE(region.subtracted(widened).isEmpty()) << "painted beyond the new segments";
    EXPECT_LT(region.boundingRect().width(), data.width() / 4);
  }

  // The screen against a whole drawing of the same data, pixel for pixel.
  const QImage shown = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QImage fresh(shown.size(), QImage::Format_RGB32);
  {
    QPainter painter(&fresh);
    chart->Render(painter, fresh.width(), fresh.height());
  }
  int differing = 0;
  for (int py = 0; py < shown.height(); ++py)
    for (int px = 0; px < shown.width(); ++px) differing += shown.pixel(px, py) != fresh.pixel(px, py);
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Looks, AppendedPoints, ::testing::ValuesIn(kAppendCases),
                         [](const ::testing::TestParamInfo<AppendCase>& info) { return info.param.name; });

TEST_F(ChartTest, PointsThatChangeHowAStretchIsDrawnOrPointsAlreadyShownDrawTheChartAnew) {
  ChartLayer& layer = *chart->Layer(1);
  chart->Axis("x")->SetRange(0, 100);
  chart->Axis("y")->SetRange(-2, 2);
  layer.SetNumCurves(1);
  layer.AddCurve(1)->SetLineWidth(3);
  auto write = [&](int from, int to, double step) {
    chart->SetHold(true);
    layer.SetNumPoints(1, to);
    for (int p = from; p <= to; ++p) {
      layer.SetX(1, p, 10 + (p - from) * step + (from > 1 ? 60 : 0));
      layer.SetY(1, p, std::sin(p * 0.7));
    }
    chart->SetHold(false);
  };
  write(1, 10, 5);  // ten points far apart: strokes
  top->show();
  chart->show();
  ASSERT_TRUE(PumpUntil([&] { return chart->FullPaints() > 0; }));
  int whole = chart->FullPaints();
  write(11, 4000, 0.002);  // crowded at the end: the stretch turns to column spans
  ASSERT_TRUE(PumpUntil([&] { return chart->FullPaints() > whole; }));
  PumpEvents();
  const QImage shown = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QImage fresh(shown.size(), QImage::Format_RGB32);
  {
    QPainter painter(&fresh);
    chart->Render(painter, fresh.width(), fresh.height());
  }
  EXPECT_EQ(shown, fresh);

  // Changing a point the picture already shows draws the chart anew; so does a held paint not.
  whole = chart->FullPaints();
  layer.SetY(1, 5, 1.9);
  ASSERT_TRUE(PumpUntil([&] { return chart->FullPaints() > whole; }));
  const int before = chart->FullPaints();
  chart->SetHold(true);
  layer.SetY(1, 6, -1.9);
  host.events.clear();
  chart->Invalidate();
  ASSERT_TRUE(PumpUntil([&] { return host.Count(kChartAfterPaint) > 0; }));
  EXPECT_EQ(chart->FullPaints(), before);
  chart->SetHold(false);
  ASSERT_TRUE(PumpUntil([&] { return chart->FullPaints() > before; }));
}

TEST_F(ChartTest, InputReachesTheParentAsNotificationsWithTheCodesHostsUse) {
  top->show();
  chart->show();
  PumpEvents();
  host.events.clear();
  QTest::mousePress(chart, Qt::LeftButton, Qt::ControlModifier, QPoint(120, 80));
  QTest::mouseMove(chart, QPoint(130, 90));
  QTest::mouseRelease(chart, Qt::RightButton, Qt::ShiftModifier, QPoint(131, 91));
  QTest::mouseDClick(chart, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
  QTest::keyPress(chart, Qt::Key_Control);
  QTest::keyRelease(chart, Qt::Key_Control);
  QTest::keyPress(chart, Qt::Key_Escape, Qt::AltModifier);

  const ChartNotify* down = host.Last(kChartMouseDown);
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->from, chart->GetSafeHwnd());
  EXPECT_EQ(down->id, 200u);
  EXPECT_EQ(down->button, 1);
  EXPECT_EQ(down->shift, 2);
  EXPECT_EQ(host.events.front().code, kChartMouseDown);
  EXPECT_EQ(host.events.front().x, 120);
  EXPECT_EQ(host.events.front().y, 80);
  const ChartNotify* up = host.Last(kChartMouseUp);
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->button, 2);
  EXPECT_EQ(up->shift, 1);
  EXPECT_EQ(up->x, 131);
  ASSERT_NE(host.Last(kChartMouseMove), nullptr);
  EXPECT_EQ(host.Last(kChartMouseMove)->x, 130);
  const ChartNotify* dbl = host.Last(kChartDoubleClick);
  ASSERT_NE(dbl, nullptr);
  EXPECT_EQ(dbl->x, 50);

  std::vector<ChartNotify> keys;
  for (auto& e : host.events)
    if (e.code == kChartKeyDown || e.code == kChartKeyUp) keys.push_back(e);
  // Ctrl down and up, then Alt down (the test sends the modifier's own key first) and Escape.
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].key, 0x11);
  EXPECT_EQ(keys[0].shift, 2);  // Ctrl is held once its own key is down
  EXPECT_EQ(keys[1].code, kChartKeyUp);
  EXPECT_EQ(keys[1].shift, 0);
  EXPECT_EQ(keys[2].key, 0x12);
  EXPECT_EQ(keys[3].key, 0x1B);
  EXPECT_EQ(keys[3].shift, 4);
}

TEST_F(ChartTest, ResizingSendsTheLayoutNoticeAndAfterPaintLetsTheHostDraw) {
  top->show();
  chart->show();
  PumpEvents();
  host.events.clear();
  chart->resize(640, 420);
  const ChartNotify* layout = host.Last(kChartLayout);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->width, 640);
  EXPECT_EQ(layout->availableSize, 420);

  // What the host paints in the after-paint notice lies over the chart.
  host.paintOverlay = [](QPainter& p) { p.fillRect(QRect(10, 10, 20, 20), QColor(0, 200, 0)); };
  const QImage shot = chart->grab().toImage();
  EXPECT_EQ(shot.pixelColor(20, 20), QColor(0, 200, 0));
  // Rendering into a picture sends no notice: the host paints its overlay there itself.
  host.events.clear();
  QImage image(300, 200, QImage::Format_ARGB32);
  QPainter painter(&image);
  chart->Render(painter, 300, 200);
  EXPECT_EQ(host.Count(kChartAfterPaint), 0);
}

TEST_F(ChartTest, DestroyingTheHostFirstLeavesTheChartQuiet) {
  auto owner = std::make_unique<Host>();
  auto widget = std::make_unique<QWidget>();
  auto* c = new ChartControl(widget.get(), owner.get(), 5001);
  const Handle h = c->GetSafeHwnd();
  owner.reset();  // destroys the chart's handle with it
  EXPECT_FALSE(IsWindow(h));
  c->resize(100, 100);  // no parent window to tell, nothing to crash
  widget.reset();
}
