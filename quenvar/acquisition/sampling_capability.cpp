/*
 * Works out what the sensor columns of the default data set allow. GetSamplingCapability looks
 * each column up in the sensor table, sorts the usable ones by category, and narrows the rate
 * limits and the default rate and duration. Its shorter overloads gather those columns from a data
 * set or from the document. RateIndex and DurationIndex map values to positions in the constant
 * lists, and the list builders turn those positions into choice lists.
 */
#include "quenvar/acquisition/sampling_capability.h"

#include <algorithm>
#include <cmath>

#include "platform/core/string_table.h"
#include "quenvar/acquisition/protocol/sensor_catalogue.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/object/document_services.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/string_ids.h"

namespace {

constexpr int kDurationCount = static_cast<int>(kSamplingDurations.size());
// A collection holds at most this many rows; no duration offered needs more at its rate.
constexpr double kMostSamples = 25000;

std::wstring WithUnit(double value, unsigned unitText) {
  return DoubleToWide(value) + platform::LoadString(unitText);
}

// Picks the largest unit the duration reaches: 5400 s shows as 1.5 with the hours text, 90 s as
// 1.5 minutes, and 0.125 s as 125 milliseconds.
std::wstring DurationText(double d) {
  if (d >= 3600) return WithUnit(d / 3600, kStringHours);
  if (d >= 60) return WithUnit(d / 60, kStringMinutes);
  if (d >= 1) return WithUnit(d, kStringSeconds);
  return WithUnit(d * 1000, kStringMilliseconds);
}

}  // namespace

int RateIndex(double rate) {
  if (rate > 10) rate += 0.5;
  // A NaN rate also fails this test and counts as 200.
  if (!(rate > 0)) rate = 200;
  for (int i = static_cast<int>(kSamplingRates.size()) - 1; i >= 0; --i)
    if (rate >= kSamplingRates[i]) return i;
  // Rates below 0.001 fall through to the first entry.
  return 0;
}

int DurationIndex(double duration) {
  // Rounded as a double: a huge or infinite duration must not pass through an integer.
  if (duration > 2) duration = std::trunc(duration + 0.5);
  for (int i = kDurationCount - 1; i >= 0; --i)
    if (kSamplingDurations[i] * 0.99 <= duration) return i;
  return kDurationCount;
}

void GetSamplingCapability(SamplingCapability& cap, bool withIndices, const std::vector<SensorColumnFields>& columns,
                           const SensorSet& sensors) {
  // Starting from the defaults means a call with no usable column returns them unchanged.
  cap = SamplingCapability{};
  bool first = true;
  for (const SensorColumnFields& column : columns) {
    if (!column.IsSensorColumn || column.SensorId == 0) continue;
    const SensorType* type = sensors.Find(column.SensorId);
    const SensorRange* range = type ? type->FindRange(column.Scale) : nullptr;
    // A column counts only when its sensor has a range for the column's scale and its category
    // indexes ColumnsByCategory; otherwise it appears in no list and affects no limit.
    if (!range || type->Category < 0 || type->Category >= static_cast<int>(cap.ColumnsByCategory.size())) continue;

    cap.ColumnsByCategory[type->Category].push_back(column.Ref);
    cap.AllColumns.push_back(column.Ref);
    // A later light-gate column overwrites GateMode, so the last one in column order wins.
    if (IsLightGateSensor(column.SensorId)) cap.GateMode = column.Scale;

    // The default rate and duration come as a pair from the usable column with the slowest default
    // rate. The first usable column seeds them, so the struct's default of 100 never competes.
    if (first || range->DefaultRate < cap.DefaultRate) {
      cap.DefaultRate = range->DefaultRate;
      cap.DefaultDuration = range->DefaultDuration;
    }
    first = false;
    // The special-experiment sensors carry -1 for "no rate of their own"; taken as a limit it
    // would make the default rate, and so the sampling period, negative.
    if (range->MaxRate > 0 && range->MaxRate < cap.HighestRate) cap.HighestRate = range->MaxRate;
    // LowestRate only rises, ending at the highest minimum among the columns.
    if (range->MinRate > cap.LowestRate) cap.LowestRate = range->MinRate;
  }

  // The collector shares its converter among the analog inputs.
  const std::size_t analog = cap.ColumnsByCategory[kCategoryAnalog].size();
  // Three analog columns cap the rate at 2500 and two at 5000; one or none leave it alone.
  if (analog >= 3)
    cap.HighestRate = std::min(cap.HighestRate, 2500.0);
  else if (analog == 2)
    cap.HighestRate = std::min(cap.HighestRate, 5000.0);

  // Moves the default rate into the limits. The upper limit is checked first, so if the limits
  // cross, HighestRate wins.
  if (cap.HighestRate < cap.DefaultRate)
    cap.DefaultRate = cap.HighestRate;
  else if (cap.DefaultRate < cap.LowestRate)
    cap.DefaultRate = cap.LowestRate;

  // Without withIndices, the index fields stay 0.
  if (withIndices) {
    cap.DefaultDurationIndex = DurationIndex(cap.DefaultDuration);
    cap.DefaultRateIndex = RateIndex(cap.DefaultRate);
    cap.LowestRateIndex = RateIndex(cap.LowestRate);
    cap.HighestRateIndex = RateIndex(cap.HighestRate);
  }
}

void GetSamplingCapability(SamplingCapability& cap, bool withIndices, const TVarSet* defaultSet) {
  std::vector<SensorColumnFields> columns;
  // Copies each column's mode, sensor id and scale into plain fields for the main overload; a null
  // set gives no columns and so the default capability.
  if (defaultSet)
    for (TVarColumn* column : defaultSet->VarColumns)
      columns.push_back({{column, column->ID},
                         column->ColumnVarMode == CVM_SENSOR,
                         column->ColumnSensorHWID,
                         column->ColumnSensorScale});
  GetSamplingCapability(cap, withIndices, columns);
}

void GetSamplingCapability(SamplingCapability& cap, bool withIndices) {
  // Without document services, the call sees no columns.
  IDocumentServices* doc = DocumentServices();
  GetSamplingCapability(cap, withIndices, doc ? doc->DefaultVarSet() : nullptr);
}

namespace sampling_detail {

bool ContainsColumn(const std::vector<SensorColumnRef>& list, ObjectId id) {
  return std::any_of(list.begin(), list.end(), [id](const SensorColumnRef& r) { return r.Id == id; });
}

double PeriodOf(double rate, double otherwise) {
  // Zero, negative, NaN and infinite rates all fall back to `otherwise`.
  return rate > 0 && std::isfinite(rate) ? 1 / rate : otherwise;
}

}  // namespace sampling_detail

ListItems RateListItems(const SamplingCapability& cap, double rate) {
  ListItems list;
  const int selected = RateIndex(rate);
  // The top index is clamped to the list, and the bottom one to 0.
  const int last = std::min(cap.HighestRateIndex, static_cast<int>(kSamplingRates.size()) - 1);
  for (int i = std::max(cap.LowestRateIndex, 0); i <= last; ++i) {
    // When the current rate's index lies outside the offered span, no item is selected here.
    if (i == selected) list.Selection = static_cast<int>(list.Items.size());
    list.Add(WithUnit(kSamplingRates[i], kStringSamplesPerSecond), i);
  }
  return list;
}

ListItems DurationListItems(double duration, double rate) {
  ListItems list;
  // -1 stands for "no duration limit".
  int selected = duration > 0 ? DurationIndex(duration) : -1;
  // Without a valid rate nothing bounds the duration.
  int last = rate > 0 ? DurationIndex(kMostSamples / rate) : kDurationCount - 1;
  // At a rate where even the shortest duration holds too many samples only "Not limited" is
  // offered; the bare index would stand for "all of them".
  if (last == kDurationCount) last = -1;
  // At 100 samples per second the bound is DurationIndex(250) = 20 (180 s, since 300 × 0.99
  // exceeds 250), so a selected 600 s (index 22) is cut back to 180 s.
  if (selected > last) selected = last;
  for (int i = 0; i <= last; ++i) {
    if (i == selected) list.Selection = static_cast<int>(list.Items.size());
    list.Add(DurationText(kSamplingDurations[i]), i);
  }
  // "Not limited" comes last. It is selected for a duration not above 0, and when no listed
  // duration is offered at all.
  if (selected == -1) list.Selection = static_cast<int>(list.Items.size());
  list.Add(platform::LoadString(kStringNotLimited), -1);
  return list;
}
