#pragma once
// What turns edge events and raw waveforms into values, and the decoders behind the block
// sensors: the gate and echo timers of a channel, the pair timing shared by two light gates, the
// sound-level and rate meters, the humidity table, the dissolved-oxygen formula and the
// environment unit's reading. Times are seconds on the host clock; 1e308 is "no value".
#include <cstddef>
#include <cstdint>
#include <deque>

#include "quenvar/acquisition/moving_window.h"
#include "quenvar/acquisition/protocol/data_packet.h"  // the event types

// RowKind: 0 a sample, 1 a packet tick (plain rows); 2 a leading edge, 3 a trailing edge or a
// timing result (event rows).
enum : int { kRowSample = 0, kRowTick = 1, kRowLeading = 2, kRowTrailing = 3 };

// The gate timing modes, which are the ranges of the light gates (sensors 42 and 68).
enum : int {
  kGateTiming = 0,
  kMotionTiming = 1,
  kDropCounter = 2,
  kMomentum = 3,
  kPendulum = 4,
  kGrating = 5,
  kGatePair = 6,
  kTimeDifferencePair = 7,
};

// A timer's outcome: a value and the row kind it goes in with.
struct TimingResult {
  bool has = false;
  double value = 1e308;
  int kind = 0;
};

// The edge timing of a channel: kind 0 a gate (mode = the gate timing mode), kind 1 the echo of an
// ultrasonic displacement sensor (mode 0 one sensor, the sound travels there and back; 1 split).
struct EventTimer {
  enum : int { kGate = 0, kEcho = 1 };
  int Kind = kGate;
  int Mode = 0;
  std::deque<double> EdgeTimes;
  std::deque<int> EdgeKinds;
  int Counter = 0;

  // Empties the queues and zeroes the counter.
  void Reset(int kind, int mode);
  void Clear();
  TimingResult Process(int type, double time);

 private:
  TimingResult Gate(int type, double time);
  TimingResult Echo(int type, double time);
  void Queue(double time, int kind);
  void DropOldest();
  void Empty();
};

// The one record that two light gates share in the pair modes: kind 0 the time between the
// middles of consecutive blockings, kind 1 the time from one gate's leading edge to the other's.
struct GateTimingRecord {
  int Kind = 0;
  double A1 = 1e308, A2 = 1e308, B1 = 1e308, B2 = 1e308;

  void Reset(int kind);
  void ClearTimes();
  TimingResult Update(int type, double time);
  TimingResult DifferenceUpdate(int type, double time);
};
GateTimingRecord& GetGateTimingRecord();

// The flat parabolic sensor (68) swaps its edges; a trailing edge within a second of the last one
// accepted is a bounce. One guard for the whole program, on the tick count (GetTickCount).
struct FlatParabolaGuard {
  bool Started = false;
  std::uint32_t Tick = 0;
  bool Pending = false;
  // The type to process, or 0 when the event is dropped.
  int Filter(int type);
  void Reset() { *this = FlatParabolaGuard(); }
};
FlatParabolaGuard& GetFlatParabolaGuard();

// A value from the raw waveform: kind 0 the sound level, 1 the heart rate, 2 the breathing rate.
struct WaveformMeter {
  enum : int { kSoundLevel = 0, kHeartRate = 1, kBreathing = 2 };
  int Kind = kSoundLevel;
  MovingWindow Window;
  double Last = 0;

  void Reset(int kind, int capacity);
  // The value for this sample, or 1e308 (window not yet full, no new rate this second, a rate out
  // of its bounds).
  double Feed(std::uint16_t raw, double time);

 private:
  double Rate() const;
};

// Dissolved oxygen in mg/L from the mean saturation reading and the temperature in degrees
// Celsius: the fresh-water oxygen solubility with the unit's single-precision roundings.
double DissolvedOxygen(double meanReading, float temperature);

// The collector's environment unit (sensor id 100), for the status bar and the acceleration
// indicator.
struct EnvironmentReading {
  int Received = 0;
  int Fresh = 0;
  float Temperature = 0, Humidity = 0, Pressure = 0;
  float AccelerationX = 0, AccelerationY = 0, AccelerationZ = 0;
  int SatelliteFix = 0;
  int EastWest = 0;
  double Longitude = 0;
  int NorthSouth = 0;
  double Latitude = 0;
};
EnvironmentReading& GetEnvironmentReading();
constexpr std::size_t kEnvironmentBlockSize = 26;
// Fills the environment reading; false (nothing changed) for a block shorter than 26 bytes.
bool DecodeEnvironmentBlock(const std::uint8_t* bytes, std::size_t count);
