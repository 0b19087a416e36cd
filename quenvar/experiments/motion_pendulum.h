#pragma once
// The simple pendulum without its window: the trail of the bob's offset along the receivers'
// baseline, the strip and time curves, and the analysis that fits a sine to the last eight
// seconds and gives the period T and the length L = g·T²/(4π²).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "quenvar/experiments/motion_decoder.h"
#include "quenvar/experiments/motion_trail.h"

// The pendulum length (m) of a period (s), with g = 9.8 m/s².
double PendulumLength(double period);

struct PendulumResult {
  bool ok = false;
  unsigned messageId = 0;  // the refusal's string id when not ok
  double period = 0;       // s
  double length = 0;       // m
};

// The analysis of a trail (newest point last): the valid points at most 8 s older than the
// newest point, more than two sign changes of x among them, a sine fit, and a period between
// those of a 0.1 m and a 1 m pendulum.
PendulumResult AnalysePendulum(const MotionTrail& trail);

class PendulumSession {
 public:
  PendulumSession();

  // The sensor's bytes; every accepted position goes to OnPosition.
  void OnSensorPacket(const std::uint8_t* bytes, std::size_t count);
  // One decoded position: kept in the trail while refreshing.
  void OnPosition(double x, double y, double e);
  void SetRefresh(bool on) { refresh_ = on; }
  bool Refresh() const { return refresh_; }
  // The 160 ms tick: the new-point flag, or seven gap points.
  void OnRefreshTick();
  // Clear Data: empties the trail and sets its new-point flag, so the next tick adds no gaps.
  void ClearData();
  // Analysis: the refusal, or the new result, which stays until the next successful analysis.
  PendulumResult Analyse();
  // The last successful analysis (ok false while there was none).
  const PendulumResult& Result() const { return result_; }

  // The strip chart's one dot, (x, 0) of the newest point.
  std::vector<CurvePoint> StripCurve() const;
  // The time curve: (seconds before the newest point, x) for every point, newest first.
  std::vector<CurvePoint> TimeCurve() const;

  const MotionTrail& Trail() const { return trail_; }
  const MotionDecodeCounters& Counters() const { return counters_; }

 private:
  MotionTrail trail_;
  bool refresh_ = true;
  PendulumResult result_;
  MotionDecodeCounters counters_;
};
