#pragma once
// A sensor channel: one collector input bound to one sensor column of the default data set.
//
// The collector window hands it every reading of its input. The channel converts a reading
// through the sensor table (and smoothing, calibration and the range's bounds), keeps the latest
// value for the live display, and while a collection runs places each value on a time grid, one
// slot per sampling period since the start. The engine's pull takes rows from the front of the
// grids of all bound channels at once, writes some into the columns and drops the others.
//
// A plain record the engine owns twelve of; the engine, the status bar and the dialogs read and
// write its fields (the run state's among them). Reaches the document only through DocumentServices(). GUI thread only.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "quenvar/acquisition/collector.h"
#include "quenvar/acquisition/event_timing.h"
#include "quenvar/acquisition/moving_window.h"

class TVarColumn;
struct SensorType;
struct SensorRange;

// Which pending rows a pull records: an ascending list of row numbers from the first pending row,
// starting with 0. The segment from element k-1 to element k is dropped for odd k and recorded for
// even k; the last element is the number of rows consumed. 0, 3, 5, 9 drops rows 0-2, records 3-4
// and drops 5-8. Fewer than two elements: nothing.
using RowList = std::vector<unsigned>;

// A grid slot further ahead of the pending rows than this is no reading the collection can use
// (a collection records at most 25000 rows): it comes from a broken clock and is dropped.
constexpr std::uint64_t kMaxGridGap = 25000;

// What a channel did not take, and why.
struct ChannelCounters {
  std::uint64_t farReadings = 0;      // a time not on the grid: not a number, or too far ahead
  std::uint64_t shortBlocks = 0;      // shorter than its decoder reads, or of a wrong length or marker
  std::uint64_t unplacedRanges = 0;   // the column's range index is not one of the sensor's
  std::uint64_t hostlessPackets = 0;  // a special sensor's block while no experiment is open
};

// What a channel holds for the column bound to it: conversion, calibration, event timing and the
// grid. Binding a column and releasing one both start again from these initial values, in one
// place (SensorChannel::ResetRun); binding then sets the sampling period and timing of its
// collector.
struct ChannelRunState {
  double Value = 1e308;  // the current calibrated value
  double ValueTime = 0;  // seconds on the host clock; 0 for untimed readings
  bool Smoothing = false;
  MovingWindow Window;
  double Converted = 1e308;  // after the conversion routine, before gain and offset
  double Gain = 1.0;
  double Offset = 0.0;
  std::unique_ptr<EventTimer> Timer;
  std::unique_ptr<WaveformMeter> Meter;
  GateTimingRecord* PairTiming = nullptr;  // the program's one record, in the pair modes
  TVarColumn* TimeDiffColumn = nullptr;    // not owned
  std::deque<double> TimeDiffValues;
  bool Armed = false;
  std::deque<double> GridValues;
  std::deque<int> GridKinds;  // kept under gate placement
  std::uint32_t Base = 0;     // grid rows consumed since the start: the index of GridValues[0]
  double StartTime = 0;
  double Period = 0.1;
  bool Timed = true;
  bool TriggerColumn = false;
  bool GatePlacement = false;
  bool Recording = false;
  double ChangeReference = 0;
  std::uint32_t RecordedRows = 0;
  int TrailingEdges = 0;
};

class SensorChannel : public CollectorInput, public ChannelRunState {
 public:
  explicit SensorChannel(int index);
  ~SensorChannel();
  SensorChannel(const SensorChannel&) = delete;
  SensorChannel& operator=(const SensorChannel&) = delete;

  // Links this free channel to an input (both ways) and attaches the first unbound sensor column
  // of the default data set for the input's sensor, with broadcast. Without one it stays linked.
  void Bind(int input, CCollector* collector);
  // Clears the link both ways (the collector's slot, Collector and Input); the column stays.
  void Unlink();
  // Binds a column: the sensor type, the smoothing window, the event timing, the grid, and the
  // collector's range for the column (except for light gates). `broadcast` publishes
  // BC_SENSOR_CHANGED from the column.
  void Attach(TVarColumn* column, bool broadcast);
  // Releases the channel's column (or marks `column` unbound when the channel has none); the
  // calibration, timing and grid go with it. The channel stays linked.
  void Detach(TVarColumn* column, bool broadcast);

  // CollectorInput: the readings of the linked input.
  void ConvertSample(std::uint16_t raw, std::uint8_t variant, double time) override;
  void OnEvent(int type, double time) override;
  void DecodeBlock(std::uint16_t byteCount, const std::uint8_t* bytes, std::uint8_t kindByte, double time) override;

  // Places a value on the grid (`kind` a RowKind).
  void StoreSample(int kind, double time, double value);
  // A time difference of the two-gate modes: the "Time Diff" column's live value, and its grid.
  void StoreTimeDiff(int kind, double time, double value);
  // A new collection starting at `startTime` (seconds on the host clock).
  void Start(double startTime);
  // The column's live value follows Value (published only when it changed).
  void PublishLiveValue();
  // The smoothing window after a change of the sampling rate.
  void ReapplySmoothing();
  // The channel's side of a pull. A timed pull appends the recorded rows to the column and
  // publishes 0xC0 with `firstRow` and `rowCount`; an event pull writes the c-th recorded row at
  // the document's RefreshRow + c.
  void WriteRows(bool timed, const RowList& rows, int firstRow, int rowCount);
  void WriteTimeDiffRows(const RowList& rows, int firstRow, int rowCount, bool timed);

  // The sensor id of the linked input (0 when unlinked or beyond the collector's four inputs).
  int SensorId() const;
  const ChannelCounters& Counters() const { return counters_; }

  const int Index;
  CCollector* Collector = nullptr;  // not owned; null: the channel is free
  int Input = -1;
  TVarColumn* Column = nullptr;      // not owned
  const SensorType* Type = nullptr;  // from the sensor table, while a column is attached

 private:
  // The run state back to its initial values, the column's and type's with it.
  void ResetRun();
  // The range of the column's ColumnSensorScale, or null.
  const SensorRange* CurrentRange() const;
  void SetUpSmoothing(bool attaching);
  void SetUpEventTiming(const TVarColumn& column);
  // The "Time Diff" column while the registry still holds it, else null.
  TVarColumn* LiveTimeDiffColumn();
  // The grid slot of `time`; false when it lies before the start or is not a usable time.
  bool GridIndex(double time, std::uint64_t* index);
  // Gate placement of a value at grid index `i` into `values` (GridValues with GridKinds
  // alongside, or TimeDiffValues, which follows the grid's kinds).
  void PlaceGateRow(std::deque<double>& values, bool withKinds, std::uint64_t i, int kind, double value);
  // Value from `x` through gain, offset and the range's bounds; false when the column's range is
  // not one of the sensor's.
  bool Calibrate(double x);
  // The optical oxygen unit's reading, smoothed by the channel's window, in the column's range.
  void StoreOxygenReading(float temperature, float saturation, double time);
  void PublishLive(TVarColumn* column, double value);

  std::uint32_t timeDiffId_ = 0;
  ChannelCounters counters_;
};
