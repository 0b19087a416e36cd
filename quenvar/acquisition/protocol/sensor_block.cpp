/*
 * Reads one sensor data block into a BlockReading. LengthOf gives, per sensor id, the bytes its
 * decoder reads and whether the block must be exactly that long. DecodeSensorBlock first handles
 * echo blocks, then rejects blocks that are too short, the wrong length or missing their marker,
 * and finally reads the sensor's fields. Humidity readings go through a piecewise-linear table
 * that is also used on its own. Ids without a decoder come back as kIgnored.
 */
#include "quenvar/acquisition/protocol/sensor_block.h"

#include <cstring>

#include "quenvar/acquisition/protocol/collector_frame.h"
#include "quenvar/acquisition/protocol/sensor_catalogue.h"

namespace {

// The memcpy reinterprets the 32 bits as a float without breaking aliasing rules.
float GetLeF32(const std::uint8_t* p) {
  const std::uint32_t bits = GetLeU32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The bytes a sensor's decoder reads, and whether its block must be exactly that long.
struct BlockLength {
  std::size_t need;
  bool exact;
};

// Returns false for ids with no decoder, which leaves the reading kIgnored.
bool LengthOf(int sensorId, BlockLength* length) {
  switch (sensorId) {
    case kSensorHumidity:
      *length = {2, false};
      return true;
    case kSensorFrequency:
      *length = {6, false};
      return true;
    case kSensorCarbonDioxide:
    case kSensorDissolvedCarbonDioxide:
      *length = {4, false};
      return true;
    case kSensorDust:
      *length = {18, true};
      return true;
    case kSensorIllumination:
    case kSensorDigitalHumidity:
    case kSensorDigitalTemperature:
      *length = {2, true};
      return true;
    case kSensorOxygenUnit:
      *length = {11, false};  // the Modbus reply: floats at 3 and 7
      return true;
    default:
      return false;
  }
}

BlockReading Value(double value) {
  BlockReading r;
  r.status = BlockReading::kValue;
  r.value = value;
  return r;
}

}  // namespace

BlockReading DecodeSensorBlock(int sensorId, int rangeIndex, const std::uint8_t* bytes, std::size_t byteCount) {
  BlockReading r;
  // Echo blocks skip all length checks, and a trailing odd byte is ignored. For example, 7 bytes
  // give 3 echoes.
  if (sensorId == kSensorDisplacement) {
    r.status = BlockReading::kEchoes;
    r.echoes = byteCount / 2;
    return r;
  }
  BlockLength length{};
  if (!LengthOf(sensorId, &length)) return r;
  if (byteCount < length.need || (length.exact && byteCount != length.need) ||
      (sensorId == kSensorFrequency && (bytes[0] != 'F' || bytes[1] != 'Q'))) {
    r.status = BlockReading::kDropped;
    return r;
  }
  switch (sensorId) {
    case kSensorOxygenUnit:
      r.status = BlockReading::kOxygen;
      r.temperature = GetLeF32(bytes + 3);
      r.saturation = GetLeF32(bytes + 7);
      return r;
    case kSensorHumidity:
      return Value(HumidityFromReading(GetLeU16(bytes)));
    case kSensorFrequency:
      return Value(GetLeU32(bytes + 2));
    case kSensorCarbonDioxide:
    case kSensorDissolvedCarbonDioxide:
      return Value(GetLeU32(bytes));
    case kSensorDust:
      // The value sits at bytes 14 to 17 in thousandths. For example, 2500 gives 2.5.
      r = Value(GetLeU32(bytes + 14) / 1000.0);
      r.setsConverted = false;
      return r;
    case kSensorIllumination:
      // Range 1 scales by a quarter, range 2 by 1/48, and any other range by 1. For example, 480
      // in range 2 gives 10.
      return Value(GetLeU16(bytes) * (rangeIndex == 1 ? 0.25 : rangeIndex == 2 ? 1.0 / 48 : 1.0));
    case kSensorDigitalHumidity:
      return Value(GetLeU16(bytes) / 10.0);
    case kSensorDigitalTemperature:
      return Value(GetLeU16(bytes) * 0.25);
  }
  return r;
}

unsigned EchoReading(const std::uint8_t* bytes, std::size_t k) {
  return GetLeU16(bytes + 2 * k);
}

double EchoMillimetres(unsigned reading) {
  // For example, a reading of 1000 gives 170 mm.
  return static_cast<double>(reading) * 170 / 1000;
}

double HumidityFromReading(unsigned reading) {
  // Readings for 0, 10, ... 100 percent, and the slope of each segment as the unit gives it.
  static const unsigned kPoints[11] = {7351, 7224, 7100, 6976, 6853, 6728, 6600, 6468, 6330, 6186, 6033};
  static const double kSlopes[11] = {0,        0.078740157, 0.080645161, 0.080645161, 0.081300813, 0.08,
                                     0.078125, 0.075757576, 0.072463768, 0.069444444, 0.065359477};
  // Readings fall as humidity rises, so anything above the 0 percent point gives 0 and anything at
  // or below 6033 gives 100.
  if (reading > kPoints[0]) return 0;
  for (int k = 1; k <= 10; ++k)
    if (reading > kPoints[k]) return 10.0 * k - (reading - kPoints[k]) * kSlopes[k];
  return 100;
}
