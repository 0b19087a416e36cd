// The sensor catalogue: for every id a collector can report in a byte, the kind of sensor it
// stands for, stated as the sets of ids each question picks. The sensor table's own entries and
// ranges are checked in sensor_table_test.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "quenvar/acquisition/protocol/sensor_catalogue.h"

namespace {

struct Question {
  const char* name;
  std::function<bool(int)> asks;
  std::set<int> ids;  // every other id from 0 to 255 answers no
};

}  // namespace

TEST(SensorCatalogue, EveryKindQuestionPicksItsIdsAndNoOthers) {
  const Question questions[] = {
      {"light gate", IsLightGateSensor, {42, 68}},
      {"event sensor", IsEventSensor, {42, 44, 68}},
      {"ultrasonic", IsUltrasonicSensor, {14, 15}},
      {"special experiment", IsSpecialExperimentSensor, {46, 47, 50, 51, 78, 79}},
      {"waveform meter", IsWaveformSensor, {9, 17, 26}},
      {"resistor kit", IsResistorKit, {99}},
      {"takes no column", [](int id) { return !SensorTakesColumn(id); }, {99, 100}},
  };
  for (const Question& q : questions)
    for (int id = 0; id <= 255; ++id) EXPECT_EQ(q.asks(id), q.ids.count(id) == 1) << q.name << ", id " << id;
}

TEST(SensorCatalogue, EveryIdHasTheCategoryItsCollectorInputIsConfiguredWith) {
  const std::set<int> digital = {45, 48, 49, 70, 81, 82, 85, 86, 91, 100};
  const std::set<int> special = {46, 47, 50, 51, 78, 79, 98};
  const std::set<int> ultrasonic = {14, 15};
  const std::set<int> event = {42, 44, 68};
  const std::set<int> uncounted = {43, 99};
  for (int id = 0; id <= 255; ++id) {
    SensorCategory expected = kCategoryAnalog;  // the analog sensors, the placeholders and unknown ids
    if (digital.count(id)) expected = kCategoryDigital;
    if (special.count(id)) expected = kCategorySpecial;
    if (ultrasonic.count(id)) expected = kCategoryUltrasonic;
    if (event.count(id)) expected = kCategoryEvent;
    if (uncounted.count(id)) expected = kCategoryUncountedAnalog;
    EXPECT_EQ(SensorCategoryOf(id), expected) << "id " << id;
  }
}

TEST(SensorCatalogue, IdsFromOutsideTheCatalogueHaveNoKind) {
  for (long long id : {-1LL, 101LL, 255LL, 65535LL, 1LL << 40}) {
    const SensorTraits& t = SensorTraitsOf(id);
    EXPECT_EQ(t.Category, kCategoryAnalog) << id;
    EXPECT_FALSE(t.LightGate || t.SpecialExperiment || t.WaveformMeter || t.ResistorKit) << id;
    EXPECT_TRUE(t.TakesColumn) << id;
  }
}
