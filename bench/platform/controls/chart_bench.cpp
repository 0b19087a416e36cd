// Drawing a recording at the row cap: 25000 points per curve, one curve and twelve, lines and
// markers, plus the cost of writing a pull of points into the layer.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>

#include "bench/support/widget_main.h"
#include "platform/controls/chart_control.h"

namespace {

constexpr int kPoints = 25000;

void Fill(platform::ChartControl& chart, int curves, int markerStyle) {
  platform::ChartLayer& layer = *chart.Layer(1);
  chart.SetHold(true);
  chart.Axis("x")->SetRange(0, kPoints / 100.0);
  chart.Axis("y")->SetRange(-curves - 2, curves + 2);
  layer.SetNumCurves(curves);
  layer.SetNumPoints(1, kPoints);
  for (int c = 1; c <= curves; ++c) {
    platform::ChartCurve* look = layer.AddCurve(c);
    look->SetLineWidth(3);  // what every column draws with
    look->SetMarkerStyle(markerStyle);
  }
  for (int p = 1; p <= kPoints; ++p) {
    const double t = p / 100.0;
    layer.SetX(1, p, t);
    for (int c = 1; c <= curves; ++c) layer.SetY(c, p, c - curves / 2.0 + std::sin(t * (0.5 + c * 0.1)) * 0.8);
  }
  chart.SetHold(false);
}

void Render(benchmark::State& state) {
  const int curves = static_cast<int>(state.range(0));
  const int marker = static_cast<int>(state.range(1));
  QWidget top;
  platform::ChartControl chart(&top, nullptr, 200);
  chart.resize(1200, 800);
  Fill(chart, curves, marker);
  QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    chart.Render(painter, 1200, 800);
  }
  state.SetItemsProcessed(state.iterations() * curves * kPoints);
}
// Curves, marker style (1 none, 2 circles).
BENCHMARK(Render)->Args({1, 1})->Args({12, 1})->Args({1, 2})->Args({12, 2})->Unit(benchmark::kMillisecond);

// A zoomed-in view: few points per pixel column, every segment stroked.
void RenderZoomed(benchmark::State& state) {
  QWidget top;
  platform::ChartControl chart(&top, nullptr, 200);
  chart.resize(1200, 800);
  Fill(chart, 12, 1);
  chart.Axis("x")->SetRange(100, 110);
  QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    chart.Render(painter, 1200, 800);
  }
}
BENCHMARK(RenderZoomed)->Unit(benchmark::kMillisecond);

// One collection pull written into a hidden chart: 10 rows of 12 curves.
void WritePull(benchmark::State& state) {
  QWidget top;
  platform::ChartControl chart(&top, nullptr, 200);
  platform::ChartLayer& layer = *chart.Layer(1);
  layer.SetNumCurves(12);
  layer.SetNumPoints(1, kPoints);
  int row = 0;
  for (auto _ : state) {
    chart.SetHold(true);
    for (int r = 0; r < 10; ++r, row = (row + 1) % kPoints) {
      layer.SetX(1, row + 1, row);
      for (int c = 1; c <= 12; ++c) layer.SetY(c, row + 1, c);
    }
    chart.SetHold(false);
  }
}
BENCHMARK(WritePull);

// A shown chart of twelve curves near the row cap: a whole redraw against a collection pull of
// ten rows per curve, both through the widget's repaint (the copy to the screen included).
struct ShownChart {
  QWidget top;
  platform::ChartControl chart{&top, nullptr, 200};
  ShownChart() {
    top.resize(1200, 800);
    chart.setGeometry(0, 0, 1200, 800);
    Fill(chart, 12, 1);
    chart.Axis("x")->SetRange(0, (kPoints + 2000) / 100.0);
    top.show();
    chart.show();
    QApplication::processEvents();
    chart.repaint();
  }
  void Pull(int from) {
    platform::ChartLayer& layer = *chart.Layer(1);
    chart.SetHold(true);
    layer.SetNumPoints(1, from + 10);
    for (int p = from + 1; p <= from + 10; ++p) {
      const double t = p / 100.0;
      layer.SetX(1, p, t);
      for (int c = 1; c <= 12; ++c) layer.SetY(c, p, c - 6 + std::sin(t * (0.5 + c * 0.1)) * 0.8);
    }
    chart.SetHold(false);  // asks to repaint where the new points are
    QApplication::processEvents();
  }
};

void FullRedraw(benchmark::State& state) {
  ShownChart shown;
  for (auto _ : state) {
    shown.chart.SetBackground(0xFFFFFF);  // a change: the chart draws anew
    QApplication::processEvents();
  }
  state.counters["drawn"] = shown.chart.FullPaints();
}
BENCHMARK(FullRedraw)->Unit(benchmark::kMillisecond);

void AppendedPull(benchmark::State& state) {
  ShownChart shown;
  int points = kPoints;
  for (auto _ : state) {
    if (points + 10 > kPoints + 2000) {
      state.PauseTiming();
      shown.chart.Layer(1)->SetNumPoints(1, kPoints);
      shown.chart.repaint();
      points = kPoints;
      state.ResumeTiming();
    }
    shown.Pull(points);
    points += 10;
  }
  state.counters["appended"] = shown.chart.AppendPaints();
  state.counters["drawn"] = shown.chart.FullPaints();
}
BENCHMARK(AppendedPull)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_support::RunWithWidgets(argc, argv);
}
