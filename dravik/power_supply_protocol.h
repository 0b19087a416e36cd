#pragma once
// The power supply's wire protocol, with no port in sight: frames to send, the conversions between
// frame digits and volts or milliamperes, and the receive scan that cuts replies out of whatever
// pieces the port delivers. The connection (power_supply_connection.h) stands on it.
//
// Every frame either way is 14 ASCII bytes: "EU", a two-digit command, eight characters, "eu",
// no terminator. The supply echoes the probe and answers a poll with a measurement.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::size_t kSupplyFrameLength = 14;
using SupplyFrame = std::array<std::uint8_t, kSupplyFrameLength>;

SupplyFrame SupplyProbeFrame();  // "EU0000000000eu", echoed unchanged
SupplyFrame SupplyPollFrame();   // "EU0300000000eu", answered by a measurement

// The four-digit codes of the set commands: the whole part of the value scaled to the supply's
// 12-bit converter (20 V gives 2481, 2000 mA gives 3474), held to 0..9999 so that every digit
// stays a digit.
int VoltageToCode(double volts);
int CurrentToCode(double milliamps);
SupplyFrame SetVoltageFrame(double volts);      // "EU08nnnn0000eu"
SupplyFrame SetCurrentFrame(double milliamps);  // "EU09nnnn0000eu"

// A measurement's codes as volts (4095 gives 33 V) and milliamperes (4095 gives about 2357 mA).
double CodeToVoltage(int code);
double CodeToCurrent(int code);
// The top of the converter a measurement comes from: a code above it is no reading but noise.
constexpr int kSupplyMeasurementTop = 4095;

struct SupplyReply {
  enum class Kind { Measurement, ProbeEcho };
  Kind kind = Kind::Measurement;
  int voltageCode = 0;  // a measurement's two four-digit fields
  int currentCode = 0;
};

// What the scan met. Tests and a curious user read them; nothing is dropped without a count.
struct SupplyScanCounters {
  std::uint64_t bytesReceived = 0;
  std::uint64_t measurements = 0;
  std::uint64_t probeEchoes = 0;
  std::uint64_t framesIgnored = 0;    // well framed, but neither a measurement nor the echo
  std::uint64_t badMeasurements = 0;  // a measurement not of two codes within the converter's: line noise
  std::uint64_t bytesSkipped = 0;     // bytes that belonged to no frame
  std::uint64_t overflows = 0;        // reads that would have overfilled the buffer
  std::uint64_t bytesDropped = 0;     // bytes thrown away with an overfilled buffer
};

// The receive buffer of the supply's replies: 256 bytes, fed one port read at a time.
class SupplyFrameScanner {
 public:
  static constexpr std::size_t kBufferSize = 256;

  // Appends one read's bytes and cuts out the frames now complete, in order. A read that would
  // fill the buffer beyond 255 bytes empties it and is dropped (a port reads at most 128 at a
  // time, and at most 13 bytes wait between reads, so only a flood of noise gets there).
  void Feed(const std::uint8_t* data, std::size_t length, std::vector<SupplyReply>& replies);
  // Forgets what waits (a new port: its bytes do not continue the old one's).
  void Reset();
  std::size_t Waiting() const { return fill_; }
  const SupplyScanCounters& Counters() const { return counters_; }

 private:
  void Decode(const std::uint8_t* frame, std::vector<SupplyReply>& replies);

  std::array<std::uint8_t, kBufferSize> buffer_{};
  std::size_t fill_ = 0;
  std::size_t framed_ = 0;  // the end of the last frame found: bytes before it are no noise
  SupplyScanCounters counters_;
};
