#pragma once
// The ultrasonic two-dimensional position sensor (sensor 51) on a simulated collector: every
// 20 ms an emission record and the pulse's arrival at two receivers 0.07 m apart, as event
// records of input 1, for a body moving on a circular track, in a composed motion, on a pendulum
// or in a horizontal throw. A little timing noise and an occasional damaged group. Test support.
#include <cstdint>
#include <random>
#include <string>

#include "tools/collector_sim/collector_core.h"

enum class SimMotionKind { Circle, Composition, Pendulum, Throw };

struct SimMotionConfig {
  SimMotionKind kind = SimMotionKind::Circle;
  double radius = 0.15;    // m, of the circular track
  double length = 0.5;     // m, of the pendulum
  double gravity = 9.8;    // m/s², of the pendulum and the throw
  int jitterTicks = 2;     // each arrival stamp off by up to this many 0.5 µs ticks
  int damagedOneIn = 150;  // about one group in this many is damaged (0: none)
  std::uint32_t seed = 1;
};

// Where the body is `seconds` after the motion began, in the frame the experiment decodes into
// (the corner axes; for the pendulum the offset along the baseline and the distance from it);
// false while the sensor cannot hear it (the thrown body between landing and the next throw).
bool SimMotionPosition(const SimMotionConfig& config, double seconds, double& x, double& y);

// The distances from receivers 1 and 2 that the decoder turns into (x, y), inverting its
// formula exactly; false for a point the sensor cannot place (behind the baseline, beyond 1.2 m).
bool SimMotionDistances(SimMotionKind kind, double x, double y, double& a, double& b);

class SimMotionSensor : public SimEventSource {
 public:
  explicit SimMotionSensor(const SimMotionConfig& config);
  void Produce(CollectorCore& core, std::uint64_t deviceTime) override;

  // The device time of the first emission; the motion's seconds count from it.
  std::uint64_t Start() const { return start_; }
  std::uint64_t DamagedGroups() const { return damaged_; }

 private:
  SimMotionConfig config_;
  std::mt19937 random_;
  bool started_ = false;
  std::uint64_t start_ = 0;
  std::uint64_t next_ = 0;
  std::uint64_t damaged_ = 0;
};

// The --motion option: "circle[:RADIUS]", "composition", "pendulum[:LENGTH]" or "throw".
bool ParseSimMotion(const std::string& text, SimMotionConfig* config);
extern const char kSimMotionUsage[];
