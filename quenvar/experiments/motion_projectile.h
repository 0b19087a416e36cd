#pragma once
// Projectile motion without its window: the live trail, the origin that arms the capture, the
// capture on every tenth trail point, six runs in rotation, and the six chart views' curves,
// ranges, titles and margins.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quenvar/experiments/motion_capture.h"
#include "quenvar/experiments/motion_decoder.h"
#include "quenvar/experiments/motion_trail.h"

// The chart views: 1 location, 2 horizontal S-T, 3 vertical S-T, 4 horizontal V-T,
// 5 vertical V-T, 6 vertical V-T with the fitted acceleration.
enum ProjectileView : int {
  kViewLocation = 1,
  kViewHorizontalST,
  kViewVerticalST,
  kViewHorizontalVT,
  kViewVerticalVT,
  kViewAcceleration,
};

class ProjectileSession {
 public:
  static constexpr int kRuns = 6;

  explicit ProjectileSession(GapRandom random = GapRandom());

  // The sensor's bytes; while refreshing, every accepted position goes, less the origin, to
  // AppendTrailPoint. True when a run was captured on the way.
  bool OnSensorPacket(const std::uint8_t* bytes, std::size_t count);
  // Appends to the trail and, while armed, runs the capture whenever the trail's length is a
  // multiple of ten: into the next run when the current one holds points (which then becomes
  // current), else into the current one. True when a run was captured.
  bool AppendTrailPoint(double x, double y, double t);
  // The 160 ms tick: the new-point flag, or seven gap points through AppendTrailPoint.
  bool OnRefreshTick();

  void SetRefresh(bool on) { refresh_ = on; }
  bool Refresh() const { return refresh_; }
  // The origin button: setting an origin arms the capture, cancelling it disarms it. True when
  // an origin is set after it.
  bool ToggleOrigin();
  bool CaptureArmed() const { return armed_; }

  // The combo box's selection (0 to 5).
  void SelectRun(int index);
  int CurrentRun() const { return current_; }
  const MotionRecord& Run(int index) const { return runs_[static_cast<std::size_t>(index)]; }

  // The data sheet: the current run's rows, or the trail's newest when the run is empty.
  std::optional<MotionTable> Table() const;

  const MotionTrail& Trail() const { return trail_; }
  const MotionOrigin& Origin() const { return origin_; }
  const MotionDecodeCounters& Counters() const { return counters_; }

 private:
  GapRandom random_;
  MotionTrail trail_;
  std::array<MotionRecord, kRuns> runs_;
  int current_ = 0;
  bool armed_ = false;
  bool refresh_ = true;
  MotionOrigin origin_;
  MotionDecodeCounters counters_;
};

// What one view draws of a run: curve 1 the run; curve 2 the trail's comet in the location view,
// the line v = g·t in the acceleration view, and no points in the others.
struct ProjectileChart {
  ChartRanges ranges;
  std::vector<CurvePoint> curve1, curve2;
};
ProjectileChart ProjectileViewChart(const MotionRecord& run, int view, const MotionTrail& trail);

struct ProjectileAxisTitles {
  const wchar_t* x;
  const wchar_t* y;
};
ProjectileAxisTitles ProjectileViewTitles(int view);

// The inner plot's margins in pixels; the location view also sets the y axis's property 16.
struct PlotMargins {
  int top, left, right, bottom;
};
PlotMargins ProjectileViewMargins(int view);

// The acceleration view's label value: g with six decimals, or "--" when g was not measured.
std::wstring GravityText(double g);
