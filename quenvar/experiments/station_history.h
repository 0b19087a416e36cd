#pragma once
// What a station shows and keeps of its readings: each quantity's caption, colour and range on
// the chart, the texts of the panels and of the history table, and the history itself, which
// takes a record at once, then every 2 s while it holds 60 or fewer, then every 2 minutes. The
// history lives in memory only and is never saved.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/colour.h"
#include "quenvar/experiments/station_packets.h"

using StationClock = std::chrono::system_clock;

struct StationQuantityLook {
  unsigned captionId;         // the caption's string
  const wchar_t* unit;        // written after the caption
  platform::ColorRef colour;  // of the panel's value and the chart's curve
  double low, high;           // the chart shows the quantity as a percentage of this range
  int decimals;               // in the history table
};
const StationQuantityLook& LookOf(StationQuantity q);

// The quantities of a station in the order of its panels (and of its history table's columns),
// and in the order of its chart's curves.
const std::vector<StationQuantity>& PanelQuantities(StationKind kind);
const std::vector<StationQuantity>& CurveQuantities(StationKind kind);

// "Temp °C": the caption in the current language and the unit.
std::wstring StationCaption(StationQuantity q);
// "--" for no reading yet, else one decimal (illuminance: whole lux).
std::wstring StationValueText(StationQuantity q, double value);
// The reading's place in the quantity's range, in per cent, held to 0 ... 100; 1e308 (a gap in
// the chart) for no reading.
double StationPercent(StationQuantity q, double value);
// Local times: "14:05:09" on the clock panel, "03-28 14:05:09" in the history table.
std::wstring StationClockText(StationClock::time_point t);
std::wstring StationHistoryTimeText(StationClock::time_point t);
// A reading in the history table: its decimals, or "--" for none.
std::wstring StationTableText(StationQuantity q, double value);

struct StationRecord {
  StationClock::time_point Time;  // whole seconds
  StationValues Values;
};

class StationHistory {
 public:
  // Records follow each other this far apart while the history holds at most kDenseRecords.
  static constexpr std::chrono::seconds kDenseInterval{2};
  static constexpr std::chrono::seconds kSparseInterval{120};
  static constexpr std::size_t kDenseRecords = 60;

  // Whether a record is due at `now`: at once in an empty history, else once the newest record
  // is older than the interval.
  bool Due(StationClock::time_point now) const;
  // Whether the newest record is older than `age` (false in an empty history).
  bool NewestOlderThan(StationClock::time_point now, StationClock::duration age) const;
  // Appends a record of `values` taken at `now` (kept to whole seconds).
  void Append(StationClock::time_point now, const StationValues& values);
  void Clear() { records_.clear(); }

  const std::vector<StationRecord>& Records() const { return records_; }
  bool Empty() const { return records_.empty(); }
  std::size_t Size() const { return records_.size(); }

 private:
  std::vector<StationRecord> records_;
};
