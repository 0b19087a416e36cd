#pragma once
// The raw blocks of the weather station (7 bytes: temperature, humidity, pressure) and of the
// environment station (12 bytes: temperature, humidity, noise, illuminance), and the readings a
// station keeps of them. A block of another length belongs to another sensor or is damaged: it is
// counted and never read.
#include <array>
#include <cstddef>
#include <cstdint>

// A reading before the station's first block; exactly this value shows "--".
constexpr double kNoStationValue = -100.0;

enum class StationKind { Weather, Environment };

enum StationQuantity : int {
  kStationTemperature,
  kStationHumidity,
  kStationPressure,
  kStationIlluminance,
  kStationNoise
};
constexpr int kStationQuantities = 5;

// The latest reading of every quantity, by StationQuantity; a quantity the station does not
// measure stays kNoStationValue.
using StationValues = std::array<double, kStationQuantities>;
StationValues NoStationValues();

// The bytes of one block of the station.
std::size_t StationBlockLength(StationKind kind);

// Degrees Celsius from the 14-bit reading in the top bits of a little-endian word, in floating
// point (0x6666 gives 25.998).
double StationTemperature(std::uint8_t low, std::uint8_t high);
// Per cent from the 14-bit reading in bytes low and high (its top two bits unused).
double StationHumidity(std::uint8_t low, std::uint8_t high);
// Kilopascals from the 20-bit reading in the top bits of three little-endian bytes; its two low
// bits are quarter pascals.
double StationPressure(const std::uint8_t* bytes);
// Decibels from the raw sound level, with the sensor's correction above 64.9 dB.
double StationNoise(std::uint16_t raw);

// Takes a station's blocks into its readings.
class StationInput {
 public:
  explicit StationInput(StationKind kind);

  // Decodes a block of exactly the station's length into the readings; anything else is
  // counted and ignored. True when taken.
  bool Feed(const std::uint8_t* bytes, std::size_t count);

  StationKind Kind() const { return kind_; }
  const StationValues& Values() const { return values_; }
  double Value(StationQuantity q) const { return values_[q]; }
  std::size_t Taken() const { return taken_; }
  std::size_t WrongLength() const { return wrongLength_; }

 private:
  StationKind kind_;
  StationValues values_;
  std::size_t taken_ = 0;
  std::size_t wrongLength_ = 0;
};
