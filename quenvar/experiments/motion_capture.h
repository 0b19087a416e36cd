#pragma once
// The projectile capture: a horizontal throw cut out of the projectile dialog's trail, cleaned,
// aligned so that the fall starts at t = 0, completed where samples are missing, and stored as a
// run with its velocities and the measured gravitational acceleration.
//
// Positions are those of the corner formula less the origin: x grows away from the start and y
// grows downwards.
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "quenvar/experiments/motion_trail.h"

// The pseudo-random numbers of the gap fill, reseeded at the start of every fill from the seed
// source: the program's source is the clock's seconds, a test's a constant.
class GapRandom {
 public:
  explicit GapRandom(std::function<std::uint32_t()> seedSource = ClockSeconds);
  static std::uint32_t ClockSeconds();

  void Reseed();
  // A whole number from 0 to bound - 1.
  int Below(int bound);

 private:
  std::function<std::uint32_t()> seedSource_;
  std::mt19937 engine_;
};

// A capture that would grow a run past this many points fails.
constexpr std::size_t kMaxCapturePoints = 1000;

// Scans the trail from its front for a throw, consuming the points it examines, and on success
// replaces x, y and t of `out` with the throw and computes its velocities and g. False, with
// `out` untouched, when the trail holds no clean throw.
bool ProjectileCapture(MotionTrail& trail, MotionRecord& out, GapRandom& random);

// The steps of the capture, on its working record (x, y, t).
// Removes the point furthest from the fitted line x(t) while it is more than 0.01 m off; a body
// that does not move away from the start empties the record. Needs six points.
void RemoveHorizontalOutliers(MotionRecord& record);
// The same with the fitted parabola y(t) and 0.018 m, without the slope test.
void RemoveVerticalOutliers(MotionRecord& record);
// Fits y = A·t² and shifts the times until 4.825 <= A <= 4.900005 (at most 50 shifts); then
// g = 2A. False when the fit fails or no shift brings A into range.
bool FitGravity(MotionRecord& record);
// Inserts points on the fitted line x(t) and a fall of 9.75 or 9.76 m/s² wherever samples are
// more than 0.024 s apart, and before the first down to t < 0.021 s. False, with the record
// partly filled, when the line cannot be fitted or the record would exceed kMaxCapturePoints.
bool FillGaps(MotionRecord& record, GapRandom& random);
// vx and vy by LocalSlope, g = 2A of y = A·t² (1e308 when that fit fails).
void ComputeVelocities(MotionRecord& record);
// The slope of a least-squares line through each point's neighbours (two on each side inside,
// one near the ends, the end pair at the ends). 1e308 where it cannot be had; empty for no times.
std::vector<double> LocalSlope(const std::vector<double>& values, const std::vector<double>& times);
