#pragma once
// Draws a chart control onto any painter: backgrounds, grid and axes, the curves of both layers
// by plot type, and the marker line. Private to the control.
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegion>
#include <QString>

#include <vector>

#include "platform/controls/chart_control.h"
#include "platform/ui/dc.h"

namespace platform {

// The stretches of a curve without a gap, in the order of its points, as its line is drawn:
// found once and extended as points are appended.
struct CurveRuns {
  struct Run {
    int from = 0;  // points from .. to - 1
    int to = 0;
    bool monotonic = true;  // X never falls
  };
  std::vector<Run> runs;
  int scanned = 0;      // points looked at
  bool ordered = true;  // every run monotonic, and each starts no lower in X than the last ended
  // Takes in the points from `scanned` to `count`.
  void Extend(const double* x, const double* y, int count);
};

// What the control keeps of its picture from one drawing to the next.
struct ChartPicture {
  std::vector<CurveRuns> runs;  // of layer 1's curves
  QRegion labels;               // where the axes' texts and tick marks lie
};

class ChartPainter {
 public:
  // `picture`, when given, is what the control keeps of its own picture; other renderings find
  // what they need anew.
  ChartPainter(ChartControl& chart, QPainter& painter, int width, int height, ChartPicture* picture = nullptr);
  void Paint();
  // Draws within `region` exactly what Paint draws there, for a picture that lacks points
  // appended to layer 1 there: of the curves only the points near the region are visited, so
  // the cost follows what is appended, not what is shown. False, with nothing drawn, when the
  // appended points change how a stretch of a curve is drawn (from column spans to strokes, or
  // back), which touches pixels beyond them: the picture must then be drawn whole.
  bool PaintRegion(const QRegion& region);

  struct Tick {
    double value;
    QString label;
  };
  // Ticks of an axis over a range drawn across `pixels`, about `spacing` pixels apart; without
  // `labels` their texts are left empty.
  static std::vector<Tick> Ticks(const ChartAxis& axis, double min, double max, double pixels, double spacing,
                                 bool labels = true);
  // How far beyond its points a curve's drawing reaches: its line's or its marker stamp's.
  static double Reach(const ChartCurve& look);
  static double LineReach(int width);

 private:
  // Arrays of one curve, with the shared X of data mode 1 resolved.
  struct Series {
    const double* x = nullptr;
    const double* y = nullptr;
    int count = 0;
  };
  Series SeriesOf(const ChartLayer& layer, int curve) const;
  // The runs of a curve of `layer`: kept ones for layer 1 when the painter was given them.
  CurveRuns& RunsOf(const ChartLayer& layer, int curve, const Series& s, CurveRuns& scratch);
  // Whether a run is drawn as column spans (many points a pixel column) rather than strokes.
  bool Dense(const Series& s, const CurveRuns::Run& run, const ChartCurve& look) const;
  // The points of a run to visit: all of it, or, while painting a region, those near it. A
  // patterned line is visited whole: its dashes count from where its stroke starts.
  std::pair<int, int> Visit(const Series& s, const CurveRuns::Run& run, bool whole = false) const;
  // Whether a rectangle of the chart reaches into what is being painted.
  bool Touches(const QRectF& r) const;
  // Touches, for an axis text or tick mark, which a whole drawing notes in the picture.
  bool Label(const QRectF& r);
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
  void DrawSeries(const Series& s, const ChartCurve& look, const CurveRuns& runs);
  void DrawSparseRun(const Series& s, int from, int to, const QPen& pen);
  void DrawDenseRun(const Series& s, int from, int to, int width, const QColor& colour);
  void DrawMarkers(const Series& s, const ChartCurve& look, const CurveRuns& runs);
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
  ChartPicture* picture_;
  // While painting a region: the region, and the pixel columns whose points are visited.
  bool partial_ = false;
  QRegion region_;
  double visitLeft_ = 0, visitRight_ = 0;
};

}  // namespace platform
