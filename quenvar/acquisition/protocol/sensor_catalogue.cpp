/*
 * Gives every sensor id its SensorTraits from a compile-time table. The kKinds rows list only the
 * ids that differ from an analog sensor taking a column. BuildTraits spreads those rows into an
 * array indexed by id, and every other slot keeps the default traits. SensorTraitsOf checks the
 * range first, so any id, including negative or 16-bit ones, gets a valid reference.
 */
#include "quenvar/acquisition/protocol/sensor_catalogue.h"

#include <array>

namespace {

// What sets an id apart from an analog sensor that takes a column; ids not listed are that.
struct KindRow {
  int id;
  SensorTraits traits;
};

// Trait fields run in the order Category, LightGate, SpecialExperiment, WaveformMeter,
// ResistorKit, TakesColumn. All four helpers keep TakesColumn true, and only the resistor kit and
// environment rows clear it.
constexpr KindRow Kind(int id, SensorCategory category) {
  return {id, {category, false, false, false, false, true}};
}
constexpr KindRow LightGate(int id) {
  return {id, {kCategoryEvent, true, false, false, false, true}};
}
constexpr KindRow SpecialExperiment(int id) {
  return {id, {kCategorySpecial, false, true, false, false, true}};
}
constexpr KindRow Waveform(int id) {
  return {id, {kCategoryAnalog, false, false, true, false, true}};
}

// Every id here must be below kSensorIdCount, because BuildTraits indexes the array with it
// unchecked.
constexpr KindRow kKinds[] = {
    Waveform(kSensorRespiration),
    Kind(kSensorDisplacement, kCategoryUltrasonic),
    Kind(kSensorSplitDisplacement, kCategoryUltrasonic),
    Waveform(kSensorSound),
    Waveform(kSensorHeartRate),
    LightGate(kSensorPhotogate),
    Kind(43, kCategoryUncountedAnalog),  // time difference
    Kind(kSensorDropCounter, kCategoryEvent),
    Kind(kSensorHumidity, kCategoryDigital),
    SpecialExperiment(46),  // light intensity distribution
    SpecialExperiment(47),  // radiation
    Kind(kSensorFrequency, kCategoryDigital),
    Kind(kSensorCarbonDioxide, kCategoryDigital),
    SpecialExperiment(50),  // oxygen monitor
    SpecialExperiment(kSensorMotion2D),
    LightGate(kSensorFlatParabola),
    Kind(kSensorDissolvedCarbonDioxide, kCategoryDigital),
    SpecialExperiment(78),  // weather
    SpecialExperiment(79),  // environmental
    Kind(kSensorDust, kCategoryDigital),
    Kind(kSensorIllumination, kCategoryDigital),
    Kind(kSensorDigitalHumidity, kCategoryDigital),
    Kind(kSensorDigitalTemperature, kCategoryDigital),
    Kind(kSensorOxygenUnit, kCategoryDigital),
    Kind(98, kCategorySpecial),  // delivers blocks like the special sensors, but no experiment takes them
    {kSensorResistorKit, {kCategoryUncountedAnalog, false, false, false, true, false}},
    {kSensorEnvironment, {kCategoryDigital, false, false, false, false, false}},
};

constexpr std::array<SensorTraits, kSensorIdCount> BuildTraits() {
  std::array<SensorTraits, kSensorIdCount> traits{};
  // If an id appears twice, the later row wins.
  for (const KindRow& row : kKinds) traits[static_cast<std::size_t>(row.id)] = row.traits;
  return traits;
}

constexpr std::array<SensorTraits, kSensorIdCount> kTraits = BuildTraits();
// The default traits match those of an unlisted id, so an id of 255 or -1 acts like an unlisted
// one.
constexpr SensorTraits kNoKind{};

}  // namespace

const SensorTraits& SensorTraitsOf(long long id) {
  // The long long parameter lets packet, collector and file values be range-checked before
  // indexing.
  return id >= 0 && id < kSensorIdCount ? kTraits[static_cast<std::size_t>(id)] : kNoKind;
}
