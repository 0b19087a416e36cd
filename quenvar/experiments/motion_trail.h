#pragma once
// What the motion experiments keep of the positions: the trail of recent points with its gap
// points and origin, the recorded run, and the rows and curve points that their windows show.
#include <cstddef>
#include <optional>
#include <vector>

#include "quenvar/experiments/motion_decoder.h"

// The recent points of one dialog, oldest first. A gap point (1e308, 1e308, 0) marks a refresh
// tick without data.
class MotionTrail {
 public:
  // Before an append, a trail holding more than `limit` points loses its oldest.
  explicit MotionTrail(std::size_t limit) : limit_(limit) {}
  // The limit of the kind's dialog: 75 for the tracks, 52 for the projectile, 500 for the pendulum.
  static std::size_t LimitOf(MotionKind kind);

  void Append(double x, double y, double t);
  void AppendGap() { Append(kGapValue, kGapValue, 0); }
  // Empties the points; the new-point flag stays as it is.
  void Clear();
  void RemoveOldest();
  // The origin from the medians of the six newest x and y, gap points among them. Invalid values
  // (gaps, not-a-number) sort last; false, with nothing changed, with fewer than six points or
  // when the third or fourth sorted x or y is invalid.
  bool ComputeZeroPoint(double& x0, double& y0) const;

  std::size_t Size() const { return t.size(); }
  bool Empty() const { return t.empty(); }
  std::size_t Limit() const { return limit_; }

  static constexpr double kGapValue = 1e308;
  std::vector<double> x, y, t;
  bool newPoint = false;  // set by every append, cleared by the refresh tick

 private:
  std::size_t limit_;
};

// The refresh tick: clears the new-point flag, or, when no point came since the last tick,
// appends seven gap points through `appendGap` (which sets it again).
template <typename AppendGap>
void RefreshTick(MotionTrail& trail, AppendGap appendGap) {
  if (trail.newPoint) {
    trail.newPoint = false;
    return;
  }
  for (int i = 0; i < 7; ++i) appendGap();
}

// One recorded run. x, y and t have equal lengths; vx and vy are empty or as long as t.
struct MotionRecord {
  std::vector<double> x, y, t, vx, vy;
  double g = 1e308;  // m/s², 1e308 when not measured

  void AppendPoint(double px, double py, double pt);
  // Empties x, y and t; vx, vy and g keep their contents.
  void Clear();
  std::size_t Size() const { return t.size(); }
  bool Empty() const { return t.empty(); }
};

// The origin of the corner formula's positions; (0, 0) means none is set.
struct MotionOrigin {
  double x0 = 0;
  double y0 = 0;
  bool IsSet() const { return x0 != 0 || y0 != 0; }
  // The origin button: cancels a set origin, or sets it from the trail's newest six points; the
  // trail is emptied either way unless the trail is too short to give one. True when set after.
  bool Toggle(MotionTrail& trail);
  // The string id of the button's text: "Cancel Origin Point" while set, else "Set Origin Point".
  unsigned ButtonStringId() const;
};

struct MotionTableRow {
  double t, x, y;
};
// The data sheet's rows: `rowCount` rows, the first `rows.size()` written, the rest left blank.
struct MotionTable {
  std::size_t rowCount = 0;
  std::vector<MotionTableRow> rows;
};
// The newest valid points of the trail, at most five looked at, newest first, with times
// relative to the newest point (or to the newest valid one when the newest is a gap). Nothing
// (the sheet stays as it is) for an empty trail.
std::optional<MotionTable> TrailTable(const MotionTrail& trail);
// Every valid point of a record. Times are less the first t, or the first valid point's t when
// the first t is 0, when `relative`. Nothing for an empty record.
std::optional<MotionTable> RecordTable(const MotionRecord& record, bool relative);

struct CurvePoint {
  double x, y;
};
// A curve with no data: the single point (1, 1e308).
std::vector<CurvePoint> EmptyCurve();
// The trail as a short comet: at most five points, newest first; an invalid point i (from 1)
// becomes (i, 1e308), a gap in the curve.
std::vector<CurvePoint> TrailCurve(const MotionTrail& trail);
// A record's path: point i (from 1) is (x, y), or (i, 1e308) when invalid; the empty curve for an
// empty record.
std::vector<CurvePoint> RecordCurve(const MotionRecord& record);

struct AxisRange {
  double min, max;
};
struct ChartRanges {
  AxisRange x, y;
};
