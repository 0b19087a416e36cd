#pragma once
// What the sensors in use allow for a collection, the fixed lists of sampling rates and durations
// the collection options are chosen from, and the record mode that follows from the sensors.
//
// The rate and duration lists are constants; their positions are the item data of the rate and
// duration lists and the positions of the option page's sliders. A SamplingCapability is made
// afresh for every use; its column references are not owned. GUI thread only.
#include <array>
#include <cstddef>
#include <vector>

#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/model/object/broadcast.h"
#include "quenvar/model/text/list_items.h"

class TVarColumn;
class TVarSet;

// Samples per second, ascending.
inline constexpr std::array<double, 33> kSamplingRates = {
    0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2,  0.5,  1,    2,    5,     10,    20,    30,     40,    50,
    60,    70,    80,    90,   100,  200,  500, 1000, 2000, 2500, 5000, 10000, 20000, 50000, 100000, 200000};
// Seconds, ascending.
inline constexpr std::array<double, 31> kSamplingDurations = {
    0.1, 0.125, 0.2, 0.25, 0.3, 0.4, 0.5, 1,    1.25, 2,    2.5,  5,    10,    20,    30,    40,
    50,  60,    90,  120,  180, 300, 600, 1200, 1800, 3600, 5400, 7200, 21600, 86400, 172800};

// The position of the fastest listed rate not above `rate` (0 when there is none). Rates above 10
// get half a sample per second of slack, so 1 / DeltaT finds its entry despite rounding; a rate
// that is not above 0 counts as 200.
int RateIndex(double rate);
// The position of the shortest listed duration that `duration` reaches with 1 % to spare;
// durations above 2 s are first rounded to whole seconds. kSamplingDurations.size() (31) when
// `duration` is shorter than every entry.
int DurationIndex(double duration);

// A sensor column as the capability sees it: the column, its id and its sensor binding.
struct SensorColumnRef {
  TVarColumn* Column = nullptr;  // not owned
  ObjectId Id = 0;
};

// A column of the default data set, read by GetSamplingCapability.
struct SensorColumnFields {
  SensorColumnRef Ref;
  bool IsSensorColumn = false;  // ColumnVarMode is CVM_SENSOR
  int SensorId = 0;             // ColumnSensorHWID
  int Scale = 0;                // ColumnSensorScale, the range index
};

struct SamplingCapability {
  double DefaultDuration = 30;  // seconds
  double DefaultRate = 100;     // samples per second
  double LowestRate = 0.01;
  double HighestRate = 2000000;
  // Positions in the value lists; set only when asked for.
  int DefaultDurationIndex = 0;
  int DefaultRateIndex = 0;
  int LowestRateIndex = 0;
  int HighestRateIndex = 0;
  int GateMode = 0;  // range index of the last photogate or flat parabolic column
  std::array<std::vector<SensorColumnRef>, 6> ColumnsByCategory;  // by SensorType::Category
  std::vector<SensorColumnRef> AllColumns;
};

// The capability of the sensor columns among `columns` (the default data set's, in order): a
// column counts when it is a sensor column whose sensor id and range the table holds. Sensors
// without a sampling rate of their own (rate limits not above 0, the special experiments) leave
// the rate limits alone.
void GetSamplingCapability(SamplingCapability& cap, bool withIndices, const std::vector<SensorColumnFields>& columns,
                           const SensorSet& sensors = GetSensorSet());
// The same over the columns of a data set (null: no columns).
void GetSamplingCapability(SamplingCapability& cap, bool withIndices, const TVarSet* defaultSet);
// The same over the application document's default data set.
void GetSamplingCapability(SamplingCapability& cap, bool withIndices);

namespace sampling_detail {
bool ContainsColumn(const std::vector<SensorColumnRef>& list, ObjectId id);
// 1 / rate, or `otherwise` when the rate gives no period.
double PeriodOf(double rate, double otherwise);
}  // namespace sampling_detail

// Adjusts collection options (TCollectionOption or anything with its fields) to the sensors in
// use: a special-experiment sensor takes over (record mode 3), event sensors trigger by their
// events (record mode 4), anything else records by time with a condition column among the
// analog, digital and ultrasonic sensors.
template <class Options>
void DeriveRecordMode(const SamplingCapability& cap, Options& options) {
  const auto& special = cap.ColumnsByCategory[kCategorySpecial];
  const auto& events = cap.ColumnsByCategory[kCategoryEvent];
  if (!special.empty()) {
    options.RecordMode = 3;
    options.DeltaT = sampling_detail::PeriodOf(cap.DefaultRate, options.DeltaT);
    return;
  }
  if (!events.empty()) {
    options.SensorColumnMode = 1;
    options.RecordMode = 4;
    const double rate = cap.DefaultRate < 200 && cap.HighestRate > 200 ? 200 : cap.DefaultRate;
    options.DeltaT = sampling_detail::PeriodOf(rate, options.DeltaT);
    options.EventSensorColumnID = events.front().Id;
    if (events.size() == 1 && options.EventGateScale >= 6) options.EventGateScale = 0;
    if (events.size() >= 2 && options.EventGateScale < 6) options.EventGateScale = 6;
    return;
  }
  options.SensorColumnMode = 0;
  if (options.RecordMode == 3 || options.RecordMode == 4) options.RecordMode = 0;
  options.DeltaT = sampling_detail::PeriodOf(cap.DefaultRate, options.DeltaT);
  options.MaxDuration = cap.DefaultDuration;
  const std::vector<SensorColumnRef>* candidates[] = {&cap.ColumnsByCategory[kCategoryAnalog],
                                                      &cap.ColumnsByCategory[kCategoryDigital],
                                                      &cap.ColumnsByCategory[kCategoryUltrasonic]};
  const auto current = static_cast<ObjectId>(options.ConditionSensorColumnID);
  for (const auto* list : candidates)
    if (sampling_detail::ContainsColumn(*list, current)) return;
  options.ConditionSensorColumnID = 0;
  for (const auto* list : candidates)
    if (!list->empty()) {
      options.ConditionSensorColumnID = static_cast<decltype(options.ConditionSensorColumnID)>(list->front().Id);
      return;
    }
}

// The rate list: the listed rates from the capability's lowest-rate index to its highest-rate
// index, "<rate> Samples/Second" with the position as item data; selected the one RateIndex(rate)
// finds. Needs the capability's indices.
ListItems RateListItems(const SamplingCapability& cap, double rate);
// The duration list for a collection at `rate`: every listed duration that holds at most about
// 25000 samples, in hours, minutes, seconds or milliseconds, with its position as item data, then
// "Not limited" (item data -1). Selected: DurationIndex(duration), cut to the last offered entry,
// or "Not limited" for a duration not above 0.
ListItems DurationListItems(double duration, double rate);
