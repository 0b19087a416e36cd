#pragma once
// Builds the ultrasonic position sensor's record groups for the motion tests.
#include <cmath>
#include <cstdint>
#include <vector>

namespace motion_test {

struct Record {
  std::uint8_t type;
  std::uint8_t channel;
  std::int64_t ticks;
};

inline void AppendRecord(std::vector<std::uint8_t>& bytes, const Record& r) {
  bytes.push_back(r.type);
  bytes.push_back(r.channel);
  const auto u = static_cast<std::uint64_t>(r.ticks);
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

inline std::vector<std::uint8_t> Group(const Record& emission, const Record& first, const Record& second) {
  std::vector<std::uint8_t> bytes;
  AppendRecord(bytes, emission);
  AppendRecord(bytes, first);
  AppendRecord(bytes, second);
  return bytes;
}

// The arrival delay in ticks of a distance, as the sensor would stamp it.
inline std::int64_t DelayTicks(double distance) {
  return std::llround((0.001449 + distance / 346.0) * 2e6);
}

// A well-formed group emitted at `seconds` for the distances a and b (m).
inline std::vector<std::uint8_t> GroupAt(double seconds, double a, double b) {
  const std::int64_t e = std::llround(seconds * 2e6);
  return Group({0, 1, e}, {0, 2, e + DelayTicks(a)}, {0, 3, e + DelayTicks(b)});
}

// The distances the decoder works out from whole ticks, for exact expectations.
inline double DistanceOf(std::int64_t delayTicks) {
  return (static_cast<double>(delayTicks) / 2e6 - 0.001449) * 346;
}

// The time stamp of record 0, 1 or 2 of a group.
inline std::int64_t TicksIn(const std::vector<std::uint8_t>& group, int record) {
  std::uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | group[static_cast<std::size_t>(10 * record + 2 + i)];
  return static_cast<std::int64_t>(u);
}

}  // namespace motion_test
