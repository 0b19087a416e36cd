#pragma once
// Draws a chart control onto any painter: backgrounds, grid and axes, the curves of both layers
// by plot type, and the marker line. Private to the control.
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QString>

#include <vector>

#include "platform/controls/chart_control.h"
#include "platform/ui/dc.h"

namespace platform {

class ChartPainter {
 public:
  ChartPainter(ChartControl& chart, QPainter& painter, int width, int height);
  void Paint();
  // Draws the points of layer 1 that the picture under the painter lacks, joined to the last
  // point it shows.
  void PaintAppended();

  struct Tick {
    double value;
    QString label;
  };
  // Ticks of an axis over a range drawn across `pixels`, about `spacing` pixels apart.
  static std::vector<Tick> Ticks(const ChartAxis& axis, double min, double max, double pixels, double spacing);

 private:
  // Arrays of one curve, with the shared X of data mode 1 resolved.
  struct Series {
    const double* x = nullptr;
    const double* y = nullptr;
    int count = 0;
  };
  Series SeriesOf(const ChartLayer& layer, int curve) const;
  double Px(double x) const { return ax_ * x + bx_; }
  double Py(double y) const { return ay_ * y + by_; }
  QFont AxisFont(const ChartAxis& axis, bool title) const;
  bool Cartesian(int plotType) const;

  void DrawGridAndAxes();
  void DrawAxisLabels();
  QFontMetricsF BeginTitle(const ChartAxis& axis);  // sets the title's font and colour
  void DrawMarkerLine();
  void DrawLayer(const ChartLayer& layer);
  void DrawLines(const ChartLayer& layer);
  void DrawSeries(const Series& s, const ChartCurve& look);
  void DrawSparseRun(const Series& s, int from, int to, const QPen& pen);
  void DrawDenseRun(const Series& s, int from, int to, int width, const QColor& colour);
  void DrawMarkers(const Series& s, const ChartCurve& look);
  void DrawAreas(const ChartLayer& layer);
  void DrawBars(const ChartLayer& layer, bool stacked);
  void DrawHiLo(const ChartLayer& layer, int plotType);
  void DrawBubbles(const ChartLayer& layer);
  void DrawPie(const ChartLayer& layer);
  void DrawPolar(const ChartLayer& layer);
  void DrawRadar(const ChartLayer& layer, bool filled);
  double SlotWidth(const ChartLayer& layer) const;
  double Baseline() const;

  ChartControl& chart_;
  QPainter& p_;
  int width_, height_;
  ChartControl::Frame f_;
  QRectF data_;
  double ax_ = 1, bx_ = 0, ay_ = 1, by_ = 0;
};

}  // namespace platform
