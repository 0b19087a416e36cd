/*
 * Gives each StationQuantity its look (caption, unit, colour, chart range, table decimals) from a
 * table indexed by the enum, and builds the panel, chart and table texts from those looks and from
 * local times. StationHistory keeps its records in a vector in memory. A caller asks Due and then
 * calls Append, and Due picks the short or long interval by how many records are held.
 */
#include "quenvar/experiments/station_history.h"

#include <algorithm>
#include <ctime>

#include "platform/core/number_format.h"
#include "platform/core/string_table.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/string_ids.h"

namespace {

// The rows must follow StationQuantity's order, because LookOf indexes this array by the enum's
// value.
const StationQuantityLook kLooks[kStationQuantities] = {
    {kStringTempCaption, L" \u00B0C", 0x0000FF, -20, 50, 1},
    {kStringHumidityCaption, L" %RH", 0xFF0000, 0, 100, 1},
    {kStringPressureCaption, L" kPa", 0xFF0000, 50, 150, 1},
    {kStringIlluminanceCaption, L" Lux", 0x00FFFF, 0, 10000, 0},
    {kStringNoiseCaption, L" dB", 0xFFFF00, 30, 120, 1},
};

std::wstring LocalTimeText(StationClock::time_point t, const char* format) {
  const std::time_t seconds = StationClock::to_time_t(t);
  std::tm local{};
  // A time localtime_r cannot convert gives an empty text.
  if (!localtime_r(&seconds, &local)) return {};
  char text[32];
  // strftime returns 0 when the text does not fit 32 characters, which gives an empty text; each
  // byte is widened as it stands.
  const std::size_t n = std::strftime(text, sizeof text, format, &local);
  return std::wstring(text, text + n);
}

}  // namespace

const StationQuantityLook& LookOf(StationQuantity q) {
  return kLooks[q];
}

const std::vector<StationQuantity>& PanelQuantities(StationKind kind) {
  static const std::vector<StationQuantity> weather = {kStationTemperature, kStationHumidity, kStationPressure};
  static const std::vector<StationQuantity> environment = {kStationTemperature, kStationHumidity, kStationIlluminance,
                                                           kStationNoise};
  // Any kind other than Weather gets the environment list.
  return kind == StationKind::Weather ? weather : environment;
}

const std::vector<StationQuantity>& CurveQuantities(StationKind kind) {
  static const std::vector<StationQuantity> environment = {kStationNoise, kStationTemperature, kStationHumidity,
                                                           kStationIlluminance};
  // A weather station's curves follow its panels' order.
  return kind == StationKind::Weather ? PanelQuantities(kind) : environment;
}

std::wstring StationCaption(StationQuantity q) {
  return platform::LoadString(LookOf(q).captionId) + LookOf(q).unit;
}

std::wstring StationValueText(StationQuantity q, double value) {
  if (value == kNoStationValue) return L"--";
  // The 0.01 keeps a value just under a whole number from truncating down: 249.9999 shows 250.
  if (q == kStationIlluminance) return std::to_wstring(static_cast<long long>(value + 0.01));
  const std::string text = platform::FormatNumber(value, platform::NumberNotation::Fixed, 1);
  return std::wstring(text.begin(), text.end());
}

double StationPercent(StationQuantity q, double value) {
  if (value == kNoStationValue) return kNoValue;
  const StationQuantityLook& look = LookOf(q);
  // Temperature's range is -20 to 50, so 15 °C gives 35 * 100 / 70 = 50, and 60 °C is held to 50
  // °C and gives 100.
  return (std::clamp(value, look.low, look.high) - look.low) * 100 / (look.high - look.low);
}

std::wstring StationClockText(StationClock::time_point t) {
  return LocalTimeText(t, "%H:%M:%S");
}

std::wstring StationHistoryTimeText(StationClock::time_point t) {
  return LocalTimeText(t, "%m-%d %H:%M:%S");
}

std::wstring StationTableText(StationQuantity q, double value) {
  return value == kNoStationValue ? L"--" : FormatDoubleStr(value, LookOf(q).decimals);
}

bool StationHistory::Due(StationClock::time_point now) const {
  if (records_.empty()) return true;
  // Up to 60 records the next comes 2 s after the newest, so the 61st is taken after 2 s and each
  // later one after 120 s.
  return NewestOlderThan(now, records_.size() <= kDenseRecords ? kDenseInterval : kSparseInterval);
}

bool StationHistory::NewestOlderThan(StationClock::time_point now, StationClock::duration age) const {
  // A strict comparison: a record exactly `age` old does not count yet.
  return !records_.empty() && records_.back().Time < now - age;
}

void StationHistory::Append(StationClock::time_point now, const StationValues& values) {
  // Seconds are floored, so the table shows no fraction.
  records_.push_back({std::chrono::floor<std::chrono::seconds>(now), values});
}
