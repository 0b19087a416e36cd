#pragma once
// The ultrasonic two-dimensional position sensor (sensor 51): its groups of emission and arrival
// records decoded into positions for the four motion experiments.
//
// A group is three 10-byte records (type, channel, signed 64-bit little-endian time stamp in
// 0.5 µs ticks): the emission (type 0, channel 1) and the pulse's arrival at two receivers 0.07 m
// apart (channel other than 1). Arrival delays become distances at 346 m/s; a jump filter
// compares each group with the last one accepted for the same experiment kind, kept for the life
// of the process so that a dialog made again continues where the last one stopped.
#include <cstddef>
#include <cstdint>
#include <functional>

enum class MotionKind { Projectile = 0, Pendulum = 1, Centrifugal = 2, Composition = 3 };
constexpr int kMotionKindCount = 4;

// Neither value is not-a-number nor the no-value marker 1e308.
bool IsValidPoint(double a, double b);

// The last accepted emission (s) and distances to receivers 1 and 2 (m) of one experiment kind.
struct MotionReference {
  double emission = 0;
  double a = 0;
  double b = 0;
};
// The kind's reference, shared by every dialog of that kind.
MotionReference& GetMotionReference(MotionKind kind);
// All four back to zero, as at program start; for tests.
void ResetMotionReferences();

// What the decoder did with the bytes it was given, added up over calls.
struct MotionDecodeCounters {
  std::uint64_t groups = 0;               // whole 30-byte groups examined
  std::uint64_t trailingBytes = 0;        // bytes after the last whole group, ignored
  std::uint64_t wrongRecords = 0;         // record types or channels that do not form a group
  std::uint64_t echoWindow = 0;           // emission 0.0205 to 0.0209 s after the reference
  std::uint64_t garbledTimes = 0;         // an arrival so far from its emission that ticks overflow
  std::uint64_t negativeDelays = 0;       // an arrival before the sensor's own delay
  std::uint64_t outOfRange = 0;           // a distance beyond 1.2 m
  std::uint64_t invalidDistances = 0;     // distances that fail IsValidPoint
  std::uint64_t jumps = 0;                // groups that failed the jump filter and became the reference
  std::uint64_t zeroDistances = 0;        // a distance of exactly 0 where the kind drops it
  std::uint64_t unresolvedPositions = 0;  // distances no triangle fits (acos outside [-1, 1])
  std::uint64_t accepted = 0;             // positions handed to the sink
};

// Where an accepted position goes: x and y in metres, e the emission time in seconds.
using MotionSink = std::function<void(double x, double y, double e)>;

// Decodes the whole groups of `count` bytes in order with the kind's parameters and reference,
// handing each accepted position to `sink`. Rejected groups are skipped silently and counted.
// The projectile and pendulum hand on a position that cannot be computed as not-a-number, as
// their trails expect; the centrifugal and composition kinds drop it.
void DecodeMotionRecords(MotionKind kind, const std::uint8_t* bytes, std::size_t count, const MotionSink& sink,
                         MotionDecodeCounters& counters);

// The sensor's geometry, shared with the simulator that must invert it.
constexpr double kMotionTicksPerSecond = 2000000.0;
constexpr double kMotionSensorDelay = 0.001449;  // s between the time stamps and the sound's travel
constexpr double kSpeedOfSound = 346.0;          // m/s
constexpr double kMotionBaseline = 0.07;         // m between the receivers
constexpr double kMotionAxisAngle = 0.78539815;  // rad between the baseline and the corner axes
constexpr double kMotionMaxDistance = 1.2;       // m

// The position from the distances a (receiver 1) and b (receiver 2): the corner form measures x
// and y along two perpendicular axes at 45 degrees to the baseline; the baseline form gives the
// offset along the baseline from its middle (positive towards receiver 2) and the distance from
// it. Not-a-number when no triangle has these sides.
void CornerPosition(double a, double b, double& x, double& y);
void BaselinePosition(double a, double b, double& x, double& y);
