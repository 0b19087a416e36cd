#pragma once
// The sensor table: what the program knows about every sensor id a collector can report.
//
// kSensorIdCount entries, ids 0 to 100, each at the position of its id; ids without a sensor hold
// placeholders. What kind of sensor an id is comes from the sensor catalogue. The table is built once, on first use, in
// the interface language of the run and is read-only from then on: entries and ranges keep their addresses, so callers
// hold plain pointers to them. Ids that come from outside (a collector may report 255 or 65535, a file any number) are
// looked up with Find, which refuses what the table does not hold.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "quenvar/acquisition/protocol/sensor_catalogue.h"
#include "quenvar/acquisition/sensor_conversion.h"

// Marks a calibration point the range does not have.
constexpr double kNoCalPoint = 1e308;

// One measuring range of a sensor.
struct SensorRange {
  SensorRange(SensorConvert convert, std::wstring quantity, std::wstring unit, std::wstring rangeText,
              std::wstring resolutionText, int decimals, double lower, double upper, double minRate, double maxRate,
              double defaultRate, double defaultDuration, double calPoint1, double calPoint2);

  bool HasCalPoint1() const { return CalPoint1 < kNoCalPoint; }
  bool HasCalPoint2() const { return CalPoint2 < kNoCalPoint; }
  // A sensor whose slowest rate is not above 0 cannot share a collection with another sensor.
  bool Shareable() const { return MinRate > 0; }

  std::wstring Quantity;   // a new sensor column is named after it
  std::wstring Unit;       // may be empty
  std::wstring RangeText;  // label in the range menu and the sensor information
  std::wstring ResolutionText;
  int Decimals;  // display precision of the column
  double Lower;  // column bounds; calibrated values are clamped to them
  double Upper;
  double MinRate;  // samples per second
  double MaxRate;
  double DefaultRate;
  double DefaultDuration;  // seconds
  double CalPoint1;        // kNoCalPoint: the range cannot be calibrated
  double CalPoint2;        // kNoCalPoint: no two-point calibration
  SensorConvert Convert;
};

// One entry of the table.
struct SensorType {
  // Derives ShortName: Name cut before the first " Sensor" (string 622, in the interface language).
  SensorType(int id, std::wstring name, std::wstring code, unsigned char listed, unsigned char smoothable,
             int category);

  // The range of a range index as a column or a file stores it; null outside the ranges.
  const SensorRange* FindRange(long long index) const;

  int Id;
  std::wstring Name;
  std::wstring Code;                // catalogue code, shown above Name in the sensor list
  unsigned char Listed;             // offered in the sensor list and the status bar
  unsigned char Smoothable;         // the collection's smoothing applies
  int Category;                     // the catalogue's SensorCategory of the id
  std::vector<SensorRange> Ranges;  // never empty; index 0 is the default range
  std::wstring ShortName;
};

class SensorSet {
 public:
  SensorSet() = default;
  SensorSet(SensorSet&&) = default;
  SensorSet& operator=(SensorSet&&) = default;
  SensorSet(const SensorSet&) = delete;
  SensorSet& operator=(const SensorSet&) = delete;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // The entry of a sensor id; throws std::out_of_range at or beyond size().
  const SensorType& at(std::size_t id) const { return *entries_.at(id); }
  // The entry of an id from a device or a file; null for anything the table does not hold.
  const SensorType* Find(long long id) const {
    return id >= 0 && static_cast<unsigned long long>(id) < entries_.size() ? entries_[id].get() : nullptr;
  }

 private:
  friend void BuildSensorSet(SensorSet& set);
  friend void ClearSensorSet(SensorSet& set);
  std::vector<std::unique_ptr<SensorType>> entries_;
};

// The program's table, built on the first call (after the interface language is chosen) and
// released at process exit. If the build fails, the error reaches the caller and the next call
// builds again.
const SensorSet& GetSensorSet();
// GetSensorSet().Find(id).
const SensorType* FindSensorType(long long id);

// Fills an empty table with the catalogue, texts in the current language; a table that holds any
// entry is left alone.
void BuildSensorSet(SensorSet& set);
// Deletes every entry. Clearing the program's table is for shutdown: it stays empty afterwards.
void ClearSensorSet(SensorSet& set);
void ClearSensorSet();
