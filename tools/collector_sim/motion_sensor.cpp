#include "tools/collector_sim/motion_sensor.h"

#include <cmath>
#include <cstdlib>

namespace {

// The sensor's own constants, kept apart from the host's decoder so that a fault there is not
// mirrored here; the tests check that the two agree.
constexpr double kTicksPerSecond = 2000000.0;
constexpr std::uint64_t kEmissionTicks = 40000;  // one emission every 20 ms
constexpr double kDelay = 0.001449;              // s the sensor adds to every arrival
constexpr double kSound = 346.0;                 // m/s
constexpr double kBaseline = 0.07;               // m between the receivers
constexpr double kAxisAngle = 0.78539815;        // the corner axes' angle to the baseline
constexpr double kReach = 1.2;                   // m
constexpr double kPi = 3.14159265358979323846;

// The circular track's centre and period, the composed motion's cycle, the throw's start,
// speed and cycle, the pendulum's swing: chosen to keep every body within the sensor's reach.
constexpr double kCircleX = 0.3, kCircleY = 0.25, kCirclePeriod = 2.0;
constexpr double kComposedCycle = 4.0;
constexpr double kThrowX = 0.1, kThrowY = 0.1, kThrowSpeed = 1.0;
constexpr double kThrowRest = 1.5, kThrowFlight = 0.4, kThrowCycle = 3.0;
constexpr double kSwingAngle = 0.15, kBelowPivot = 0.45;

std::int64_t DelayTicks(double distance) {
  return std::llround((distance / kSound + kDelay) * kTicksPerSecond);
}

}  // namespace

const char kSimMotionUsage[] =
    "  --motion MOTION       what sensor 51 on input 1 reports: circle[:RADIUS] (a puck on a\n"
    "                        circular track, default 0.15 m), composition, pendulum[:LENGTH]\n"
    "                        (default 0.5 m) or throw (g 9.8)\n";

bool SimMotionPosition(const SimMotionConfig& config, double seconds, double& x, double& y) {
  switch (config.kind) {
    case SimMotionKind::Circle: {
      const double angle = 2 * kPi * seconds / kCirclePeriod;
      x = kCircleX + config.radius * std::cos(angle);
      y = kCircleY + config.radius * std::sin(angle);
      return true;
    }
    case SimMotionKind::Composition: {
      const double tau = std::fmod(seconds, kComposedCycle);
      x = 0.05 + 0.08 * tau;  // steady along x, accelerated along y
      y = 0.05 + 0.02 * tau * tau;
      return true;
    }
    case SimMotionKind::Pendulum: {
      const double angle = kSwingAngle * std::sin(std::sqrt(config.gravity / config.length) * seconds);
      x = config.length * std::sin(angle);
      y = kBelowPivot - config.length * (1 - std::cos(angle));
      return true;
    }
    case SimMotionKind::Throw: {
      const double tau = std::fmod(seconds, kThrowCycle);
      const double flight = tau - kThrowRest;
      x = kThrowX + kThrowSpeed * std::max(0.0, flight);
      y = kThrowY + 0.5 * config.gravity * std::max(0.0, flight) * std::max(0.0, flight);
      return flight <= kThrowFlight + 1e-9;
    }
  }
  return false;
}

bool SimMotionDistances(SimMotionKind kind, double x, double y, double& a, double& b) {
  // Receiver 1 at (0, 0), receiver 2 at (kBaseline, 0), the body at (u, v) in front of them.
  double u = 0, v = 0;
  if (kind == SimMotionKind::Pendulum) {
    u = x + kBaseline / 2;
    v = y;
  } else {
    u = ((y - x) / std::cos(kAxisAngle) + kBaseline) / 2;
    v = (x + y - kBaseline * std::cos(kAxisAngle)) / (2 * std::sin(kAxisAngle));
  }
  a = std::hypot(u, v);
  b = std::hypot(kBaseline - u, v);
  return v > 0 && a <= kReach && b <= kReach;
}

SimMotionSensor::SimMotionSensor(const SimMotionConfig& config) : config_(config), random_(config.seed) {}

void SimMotionSensor::Produce(CollectorCore& core, std::uint64_t deviceTime) {
  if (!started_) {
    started_ = true;
    start_ = next_ = deviceTime;
  }
  const int jitter = std::max(0, config_.jitterTicks);
  auto noise = [&] { return static_cast<std::int64_t>(random_() % (2u * jitter + 1)) - jitter; };
  // A packet carries at most 24 records: at long packet periods the older groups are lost, as
  // a collector's buffer would lose them.
  constexpr std::uint64_t kGroupsPerPacket = 8;
  if (deviceTime >= next_ + kGroupsPerPacket * kEmissionTicks)
    next_ += ((deviceTime - next_) / kEmissionTicks - (kGroupsPerPacket - 1)) * kEmissionTicks;
  for (; next_ <= deviceTime; next_ += kEmissionTicks) {
    double x = 0, y = 0, a = 0, b = 0;
    if (!SimMotionPosition(config_, static_cast<double>(next_ - start_) / kTicksPerSecond, x, y) ||
        !SimMotionDistances(config_.kind, x, y, a, b))
      continue;  // nothing comes back
    const auto e = static_cast<std::int64_t>(next_);
    SimScriptedEvent records[3] = {{0, 1, next_},
                                   {0, 2, static_cast<std::uint64_t>(e + DelayTicks(a) + noise())},
                                   {0, 3, static_cast<std::uint64_t>(e + DelayTicks(b) + noise())}};
    if (config_.damagedOneIn > 0 && random_() % static_cast<unsigned>(config_.damagedOneIn) == 0) {
      ++damaged_;
      switch (random_() % 3) {
        case 0:
          records[1 + random_() % 2].edge = 1;  // an arrival reported on the emission's channel
          break;
        case 1:
          records[0].input = 1;  // an emission of the wrong type
          break;
        default:
          records[2].deviceTime = ~std::uint64_t{0};  // a garbled stamp
          break;
      }
    }
    for (const SimScriptedEvent& r : records) core.QueueEvent(r);
  }
}

bool ParseSimMotion(const std::string& text, SimMotionConfig* config) {
  const std::size_t colon = text.find(':');
  const std::string name = text.substr(0, colon);
  double value = 0;
  if (colon != std::string::npos) {
    char* end = nullptr;
    value = std::strtod(text.c_str() + colon + 1, &end);
    if (end == text.c_str() + colon + 1 || *end != '\0') return false;
  }
  SimMotionConfig c = *config;
  if (name == "circle") {
    c.kind = SimMotionKind::Circle;
    if (colon != std::string::npos && !(value >= 0.01 && value <= 0.25)) return false;
    if (colon != std::string::npos) c.radius = value;
  } else if (name == "pendulum") {
    c.kind = SimMotionKind::Pendulum;
    if (colon != std::string::npos && !(value >= 0.05 && value <= 2.0)) return false;
    if (colon != std::string::npos) c.length = value;
  } else if (name == "composition" && colon == std::string::npos) {
    c.kind = SimMotionKind::Composition;
  } else if (name == "throw" && colon == std::string::npos) {
    c.kind = SimMotionKind::Throw;
  } else {
    return false;
  }
  *config = c;
  return true;
}
