/*
 * Decodes station blocks into readings. StationInput checks each block's length against its kind,
 * decodes the raw fields with the free decoders and stores each reading by quantity. A quantity
 * the station lacks keeps its no-reading value. Separate counters tally the blocks taken and the
 * blocks turned away.
 */
#include "quenvar/experiments/station_packets.h"

#include <cmath>

namespace {
constexpr std::size_t kWeatherBytes = 7;
constexpr std::size_t kEnvironmentBytes = 12;
}  // namespace

StationValues NoStationValues() {
  StationValues values;
  values.fill(kNoStationValue);
  return values;
}

std::size_t StationBlockLength(StationKind kind) {
  return kind == StationKind::Weather ? kWeatherBytes : kEnvironmentBytes;
}

double StationTemperature(std::uint8_t low, std::uint8_t high) {
  // A raw value of 0 gives -40 °C and the 14-bit top, 16383, gives 125 °C.
  const unsigned t = static_cast<unsigned>(low | (high << 8)) >> 2;
  return (t * 16500 / 16383.0 - 4000) / 100;
}

double StationHumidity(std::uint8_t low, std::uint8_t high) {
  // The mask drops the high byte's top two bits.
  const unsigned h = ((high & 0x3Fu) << 8) + low;
  return h * 100 / 16383.0;
}

double StationPressure(const std::uint8_t* bytes) {
  const unsigned v = (static_cast<unsigned>(bytes[2]) << 16 | static_cast<unsigned>(bytes[1]) << 8 | bytes[0]) >> 4;
  // v >> 2 is whole pascals and v & 3 is quarters: v >> 2 = 101000 with v & 3 = 2 gives 101000.5
  // Pa, or 101.0005 kPa.
  return ((v >> 2) + (v & 3u) * 0.25) / 1000;
}

double StationNoise(std::uint16_t raw) {
  double level = 20 * std::log10(20.0 * raw + 5);
  // A level of 86 dB becomes 86 + 21 * 45 / 21 = 131 dB.
  if (level > 64.9) level += (level - 65) * 45 / 21;
  return level;
}

StationInput::StationInput(StationKind kind) : kind_(kind), values_(NoStationValues()) {}

bool StationInput::Feed(const std::uint8_t* bytes, std::size_t count) {
  if (!bytes || count != StationBlockLength(kind_)) {
    ++wrongLength_;
    return false;
  }
  values_[kStationTemperature] = StationTemperature(bytes[0], bytes[1]);
  values_[kStationHumidity] = StationHumidity(bytes[2], bytes[3]);
  if (kind_ == StationKind::Weather) {
    values_[kStationPressure] = StationPressure(bytes + 4);
  } else {
    // Bytes 4 to 7 carry nothing the station shows.
    values_[kStationNoise] = StationNoise(static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8)));
    // Illuminance is the raw little-endian word in lux.
    values_[kStationIlluminance] = bytes[10] | (bytes[11] << 8);
  }
  ++taken_;
  return true;
}
