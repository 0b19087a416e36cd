#pragma once
// The data blocks of the sensors that send their readings as bytes: what one block says, read from
// its bytes alone. The sensor channel calibrates, smooths and stores what comes out; the special
// sensors' blocks go to their experiment unread, and the environment unit's have a decoder of
// their own (event_timing.h).
#include <cstddef>
#include <cstdint>

// The displacement sensor sends a block of echo readings, the newest first, 20 ms apart.
constexpr double kEchoSpacingSeconds = 0.02;

// What a block says.
struct BlockReading {
  enum Status : int {
    kIgnored,  // the sensor's blocks carry no reading the channel takes
    kDropped,  // shorter than its decoder reads, of a wrong length, or without its marker
    kValue,    // `value`: the reading before calibration
    kEchoes,   // `echoes` echo readings, each EchoReading(bytes, k)
    kOxygen,   // `temperature` (degrees Celsius) and `saturation` of the optical oxygen unit
  };
  Status status = kIgnored;
  double value = 0;
  bool setsConverted = true;  // false: the value is calibrated, but the channel's Converted stays
  std::size_t echoes = 0;
  float temperature = 0;
  float saturation = 0;
};

// Reads one block of sensor `sensorId`, whose column measures in range `rangeIndex` (the digital
// illumination sensor scales by it).
BlockReading DecodeSensorBlock(int sensorId, int rangeIndex, const std::uint8_t* bytes, std::size_t byteCount);

// The k-th echo reading of a displacement block, and the distance it stands for in millimetres.
unsigned EchoReading(const std::uint8_t* bytes, std::size_t k);
double EchoMillimetres(unsigned reading);

// Relative humidity in percent from a humidity reading (sensor 45 and the environment unit).
double HumidityFromReading(unsigned reading);
