#pragma once
// How a pull picks the rows it records from the pending rows of the sensor channels: the row
// limit of a collection, and the row lists of the condition-triggered and event-triggered record
// modes. Pure functions of a channel's grid and the collection options; the engine's pull
// (sensor_data_source.h) applies the lists. GUI thread only.
#include <cstdint>

#include "quenvar/acquisition/sensor_channel.h"

class TCollectionOption;

// The most rows a collection records: 25000, or MaxDuration / DeltaT (+ 1 with SampleAtZero)
// when that is fewer.
constexpr std::uint32_t kMaxCollectionRows = 25000;
std::uint32_t RowLimit(const TCollectionOption& options);

// What a pull records: `rows` (a RowList over the pending rows), the recorded-row count before
// (`first`) and after (`end`) the pull, and whether the collection ends with it.
struct RowSelection {
  RowList rows;
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  bool stop = false;
};

// Record mode 2: the rows among the first `avail` pending rows of the condition channel that the
// condition records, up to `cap` recorded rows. Advances the channel's RecordedRows, Recording
// and ChangeReference.
RowSelection CheckCondition(SensorChannel& channel, std::uint32_t avail, std::uint32_t cap,
                            const TCollectionOption& options);
// The first row from `from` below `avail` whose value meets the condition, or -1. "Changed"
// takes the row's value as its new reference.
long FindConditionRow(SensorChannel& channel, std::uint32_t from, std::uint32_t avail, std::uint32_t recorded,
                      const TCollectionOption& options);
// Record mode 4: the event rows among the first `n` pending rows of the event channel (the
// momentum gate mode: the rows from a leading edge to the second trailing edge). Advances the
// channel's RecordedRows, Recording and TrailingEdges.
RowSelection SelectGateRows(SensorChannel& channel, std::uint32_t n, std::uint32_t cap,
                            const TCollectionOption& options);
