/*
 * Implements SensorChannel, the reading pipeline of one collector input. Bind and Attach tie it to
 * a collector input and a sensor column, and choose its smoothing window, event timer or waveform
 * meter. Readings from ConvertSample, OnEvent and DecodeBlock are calibrated and placed by
 * StoreSample on a time grid (GridValues, with GridKinds under gate placement and TimeDiffValues
 * for the pair-timing column). Start clears and arms that grid. Each pull then calls WriteRows
 * with a RowList, which moves recorded rows into the column, drops the rest and advances Base, so
 * grid slot i sits at GridValues[i - Base].
 */
#include "quenvar/acquisition/sensor_channel.h"

#include <algorithm>
#include <cmath>

#include "quenvar/acquisition/protocol/sensor_block.h"
#include "quenvar/acquisition/protocol/sensor_catalogue.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/acquisition/special_experiment_host.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/collection_option.h"
#include "quenvar/model/object/document_services.h"

namespace {

// Marks "no value": a grid slot without a reading, a meter without a new result, or a cleared live
// value.
constexpr double kNone = 1e308;
constexpr int kMaxWindowOnAttach = 50;
constexpr int kMaxWindow = 250;
constexpr int kOxygenWindow = 10;

// Every caller gets an object: without document services, a default-constructed option set is
// returned.
const TCollectionOption& Options() {
  if (IDocumentServices* doc = DocumentServices()) return doc->GetCollectionOption();
  static const TCollectionOption defaults;
  return defaults;
}

// C / (1 / DeltaT): the samples a smoothing window spans, C = 50.1 for the ultrasonic displacement
// sensors.
double SmoothingSpan(int sensorId) {
  // The span equals c × DeltaT. DeltaT 0.01 gives 2.5 samples (a window of 2), and an ultrasonic
  // sensor at 0.1 s gives 5.01 (a window of 5). A DeltaT of 0 gives a span of 0.
  const double c = IsUltrasonicSensor(sensorId) ? 50.1 : 250;
  return c / (1 / Options().DeltaT);
}

// Removes a pull's rows from the front of `queue`: dropped segments vanish, recorded ones go to
// `column`, appended (timed) or written at RefreshRow + c (event pull, with broadcast).
void WriteSegments(std::deque<double>& queue, const RowList& rows, bool timed, TVarColumn& column) {
  // In the list, odd positions are dropped and even positions recorded. Timed rows are appended to
  // the column; event rows are written one by one from RefreshRow on, counting across all recorded
  // runs.
  const int refreshRow = DocumentServices() ? DocumentServices()->GetRefreshRow() : 0;
  int recorded = 0;
  for (std::size_t k = 1; k < rows.size(); ++k) {
    // A non-increasing boundary pair counts as empty, and each count is cut to what the queue
    // still holds.
    const std::size_t count = std::min<std::size_t>(rows[k] > rows[k - 1] ? rows[k] - rows[k - 1] : 0, queue.size());
    if (k % 2 == 1) {
      queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
      continue;
    }
    if (timed) {
      column.Values.insert(column.Values.end(), queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
      queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
      continue;
    }
    for (std::size_t j = 0; j < count; ++j) {
      column.SetValue(true, queue.front(), refreshRow + recorded++);
      queue.pop_front();
    }
  }
}

}  // namespace

SensorChannel::SensorChannel(int index) : Index(index) {}

SensorChannel::~SensorChannel() = default;

// 0 when no collector is bound.
int SensorChannel::SensorId() const {
  return Collector ? Collector->SensorId(Input) : 0;
}

// Null unless both type and column are set, or when the type has no range for the column's scale.
const SensorRange* SensorChannel::CurrentRange() const {
  return Type && Column ? Type->FindRange(Column->ColumnSensorScale) : nullptr;
}

TVarColumn* SensorChannel::LiveTimeDiffColumn() {
  // The "Time Diff" column is the document's to delete; a pointer to it is only followed while
  // the registry still holds it under its id.
  if (TimeDiffColumn && FindVarColumn(timeDiffId_) != TimeDiffColumn) TimeDiffColumn = nullptr;
  return TimeDiffColumn;
}

// Sets the column's live value and broadcasts BC_LIVE_VALUE.
void SensorChannel::PublishLive(TVarColumn* column, double value) {
  column->LiveValue = value;
  PublishChange(column, BC_LIVE_VALUE, 0, 0);
}

// --- Binding ----------------------------------------------------------------------------------

void SensorChannel::Bind(int input, CCollector* collector) {
  // Registers with the collector's input, then attaches the first sensor column of the default set
  // that carries this sensor id and has no channel yet (channel number below 0). Without a default
  // set, or with sensor id 0, the channel stays unattached.
  Collector = collector;
  Input = input;
  if (collector) collector->SetInput(input, this);
  const int id = SensorId();
  IDocumentServices* doc = DocumentServices();
  TVarSet* set = doc ? doc->DefaultVarSet() : nullptr;
  if (!set || id == 0) return;
  for (TVarColumn* column : set->VarColumns) {
    if (column->ColumnVarMode == CVM_SENSOR && column->ColumnSensorChannelNumber < 0 &&
        column->ColumnSensorHWID == id) {
      Attach(column, true);
      return;
    }
  }
}

void SensorChannel::Unlink() {
  // The collector's input is cleared only while it still points at this channel, so a channel that
  // has since taken the input is not cut off.
  if (Collector && Collector->GetInput(Input) == this) Collector->SetInput(Input, nullptr);
  Collector = nullptr;
  Input = -1;
}

void SensorChannel::ResetRun() {
  // Resets every field of the ChannelRunState base by assigning a fresh one, then drops the column
  // and type binding.
  static_cast<ChannelRunState&>(*this) = ChannelRunState();
  Column = nullptr;
  Type = nullptr;
}

void SensorChannel::Attach(TVarColumn* column, bool broadcast) {
  if (!column) return;
  // The old column's channel number is released before ResetRun clears Column; afterwards there
  // would be no pointer left to it.
  if (Column && Column != column) Column->ColumnSensorChannelNumber = -1;
  ResetRun();
  // A collector may report an id the table does not hold: the channel then takes no readings.
  Type = FindSensorType(SensorId());
  // Type must be set before smoothing and event timing are chosen, since both switch on its id.
  SetUpSmoothing(true);
  SetUpEventTiming(*column);
  Period = Options().DeltaT;
  Timed = Collector ? Collector->TimeStamped() : true;
  Column = column;
  column->ColumnSensorChannelNumber = Index;
  if (broadcast) PublishChange(column, BC_SENSOR_CHANGED, 0, 0);
  // The collector measures in the column's range (a light gate's "range" is its timing mode).
  if (Collector && !IsLightGateSensor(column->ColumnSensorHWID) && Input >= 0 &&
      Input < static_cast<int>(kCollectorInputs)) {
    // New sampling settings go out only when this input's range differs, keeping the requested
    // rate. With ranges {0, 1, 0, …} and input 2 on scale 1, the collector gets {0, 1, 1, …}.
    std::array<int, kCollectorInputs> ranges = Collector->RequestedRanges();
    if (ranges[Input] != column->ColumnSensorScale) {
      ranges[Input] = column->ColumnSensorScale;
      Collector->SetSampling(Collector->RequestedRate(), ranges);
    }
  }
}

void SensorChannel::Detach(TVarColumn* column, bool broadcast) {
  // With no column of its own, the channel only clears the given column's binding. Otherwise it
  // releases its own column, whatever `column` is.
  if (!Column) {
    if (column) column->ColumnSensorChannelNumber = -1;
    return;
  }
  TVarColumn* own = Column;
  own->ColumnSensorChannelNumber = -1;
  ResetRun();
  // Told after the channel let go, so a listener finds the column unbound.
  if (broadcast) PublishChange(own, BC_SENSOR_CHANGED, 0, 0);
}

void SensorChannel::SetUpSmoothing(bool attaching) {
  const int id = Type ? Type->Id : 0;
  const bool smoothable = Options().Smoothing && Type && Type->Smoothable;
  // On attach the window is capped at 50 samples. A reapply acts only when smoothing is already
  // on, and then caps the window at 250.
  if (attaching) {
    Smoothing = false;
    // The oxygen unit always smooths over 10 readings, whatever the collection option says.
    if (id == kSensorOxygenUnit) {
      Smoothing = true;
      Window.Reset(kOxygenWindow);
      return;
    }
    const double span = SmoothingSpan(id);
    // No window for a non-smoothable type or a span under 2 samples; a NaN span fails this test
    // too.
    if (!smoothable || !(span >= 2)) return;
    Smoothing = true;
    Window.Reset(static_cast<int>(std::min<double>(span, kMaxWindowOnAttach)));
    return;
  }
  if (!Smoothing) return;
  Smoothing = false;
  const double span = SmoothingSpan(id);
  if (!smoothable || !(span >= 2)) return;
  Smoothing = true;
  // DeltaT 0.5 gives a span of 125: a window of 50 on attach, and 125 on a later reapply.
  Window.Reset(static_cast<int>(std::min<double>(span, kMaxWindow)));
}

void SensorChannel::ReapplySmoothing() {
  SetUpSmoothing(false);
}

void SensorChannel::SetUpEventTiming(const TVarColumn& column) {
  // Timers and meters persist in their unique_ptrs and are reset for reuse. Whatever this call
  // does not choose is destroyed at the end, so a channel holds only the timing its current sensor
  // and scale need.
  PairTiming = nullptr;
  TimeDiffColumn = nullptr;
  bool timer = false, meter = false;
  auto useTimer = [&](int kind, int mode) {
    if (!Timer) Timer = std::make_unique<EventTimer>();
    Timer->Reset(kind, mode);
    timer = true;
  };
  auto useMeter = [&](int kind, int capacity) {
    if (!Meter) Meter = std::make_unique<WaveformMeter>();
    Meter->Reset(kind, capacity);
    meter = true;
  };
  auto useTimeDiff = [&] {
    IDocumentServices* doc = DocumentServices();
    TimeDiffColumn = doc ? doc->FindTimeDiffColumn() : nullptr;
    timeDiffId_ = TimeDiffColumn ? TimeDiffColumn->ID : 0;
  };
  const int scale = column.ColumnSensorScale;
  switch (Type ? Type->Id : 0) {
    case kSensorRespiration:
      if (scale == 1) useMeter(WaveformMeter::kBreathing, 1400);
      break;
    case kSensorDisplacement:
      useTimer(EventTimer::kEcho, 0);
      break;
    case kSensorSplitDisplacement:
      useTimer(EventTimer::kEcho, 1);
      break;
    case kSensorSound:
      if (scale == 1) useMeter(WaveformMeter::kSoundLevel, 250);
      break;
    case kSensorHeartRate:
      if (scale == 1) useMeter(WaveformMeter::kHeartRate, 850);
      break;
    case kSensorPhotogate:
    case kSensorFlatParabola:
      useTimer(EventTimer::kGate, scale);
      // The grating and time-difference-pair scales share the gate timing record, in mode 0 and
      // mode 1. A pair column takes the Time Diff column only when it is the chosen event sensor
      // column.
      if (scale == kGrating) {
        PairTiming = &GetGateTimingRecord();
        PairTiming->Reset(0);
        useTimeDiff();
      } else if (scale == kTimeDifferencePair) {
        PairTiming = &GetGateTimingRecord();
        PairTiming->Reset(1);
        if (static_cast<ObjectId>(Options().EventSensorColumnID) == column.ID) useTimeDiff();
      }
      break;
    case kSensorDropCounter:
      useTimer(EventTimer::kGate, kDropCounter);
      break;
    default:
      break;
  }
  if (!timer) Timer.reset();
  if (!meter) Meter.reset();
}

// --- Readings ---------------------------------------------------------------------------------

void SensorChannel::ConvertSample(std::uint16_t raw, std::uint8_t variant, double time) {
  // A time within 1e-7 of zero means an unstamped reading, so the channel stores untimed.
  // ValueTime is updated even when nothing is converted afterwards.
  Timed = !(time > -1e-7 && time < 1e-7);
  ValueTime = time;
  if (!Column || !Type) return;
  const SensorRange* range = CurrentRange();
  if (!range) {
    ++counters_.unplacedRanges;
    return;
  }
  if (Meter) {
    // A meter's value is neither calibrated nor clamped; without one the last value stands.
    const double m = Meter->Feed(raw, time);
    if (m != kNone) Converted = Value = m;
  } else {
    double x = raw;
    // Smoothing averages raw counts before conversion, and the mean is rounded to the nearest
    // count.
    if (Smoothing) {
      Window.Push(raw);
      x = Window.Mean();
    }
    Converted = range->Convert(std::trunc(x + 0.5), range->Lower, range->Upper, variant);
    // ScaleParam is taken in thousandths: 500 halves the converted value.
    if (Type->Id == kSensorConductivity && Column->ColumnSensorScaleParam != 0)
      Converted *= Column->ColumnSensorScaleParam / 1000.0;
    Calibrate(Converted);
  }
  // When a meter returns kNone, Value still holds the previous reading, and that is what is
  // stored.
  StoreSample(kRowSample, time, Value);
}

bool SensorChannel::Calibrate(double x) {
  const SensorRange* range = CurrentRange();
  if (!range) {
    ++counters_.unplacedRanges;
    return false;
  }
  // With Gain 2, Offset 1 and a range of 0 to 10, x = 6 gives 13, which is stored as 10. Without a
  // range the method returns false and leaves Value untouched.
  Value = Gain * x + Offset;
  if (Value < range->Lower)
    Value = range->Lower;
  else if (Value > range->Upper)
    Value = range->Upper;
  return true;
}

void SensorChannel::OnEvent(int type, double time) {
  if (!Column || !Type) return;
  const int id = Type->Id;
  if (id == kSensorFlatParabola) {
    // The guard may rewrite the event type, or swallow the event by returning 0.
    type = GetFlatParabolaGuard().Filter(type);
    if (type == 0) return;
  }
  if (PairTiming) {
    const bool difference = Column->ColumnSensorScale == kTimeDifferencePair;
    TimingResult r;
    // DifferenceUpdate is used only while the Time Diff column is still live.
    if (difference && LiveTimeDiffColumn()) {
      r = PairTiming->DifferenceUpdate(type, time);
    } else {
      r = PairTiming->Update(type, time);
      if (difference) r.has = false;  // it only notes this gate's blocking for the other
    }
    if (r.has) {
      Converted = Value = r.value;
      ValueTime = time;
      StoreTimeDiff(r.kind, time, r.value);
    }
  }
  if (!Timer) return;
  const TimingResult r = Timer->Process(type, time);
  const bool echo = IsUltrasonicSensor(id);
  if (r.has && echo) {
    // The distance in millimetres, converted like a sample.
    ConvertSample(static_cast<std::uint16_t>(std::trunc(r.value * 1000)), 0, time);
  } else if (r.has) {
    // Other timer results are stored unconverted, under the kind the timer reports.
    Converted = Value = r.value;
    ValueTime = time;
    StoreSample(r.kind, time, r.value);
  } else if (!echo) {
    // Every tick and edge takes a grid row: a placeholder under gate placement.
    StoreSample(type, time, TriggerColumn ? kNone : Value);
  }
}

void SensorChannel::DecodeBlock(std::uint16_t byteCount, const std::uint8_t* bytes, std::uint8_t kindByte,
                                double time) {
  // An unattached channel still feeds environment blocks; a block the decoder refuses counts as
  // short.
  if (!Column || !Type) {
    if (SensorId() == kSensorEnvironment && !DecodeEnvironmentBlock(bytes, byteCount)) ++counters_.shortBlocks;
    return;
  }
  ValueTime = time;
  const int id = Type->Id;
  // Special-experiment packets go whole to the host. With no host holding an experiment, they are
  // only counted.
  if (IsSpecialExperimentSensor(id)) {
    SpecialExperimentHost* host = GetSpecialExperimentHost();
    if (host && host->HoldsExperiment())
      host->OnSensorPacket(kindByte, byteCount, bytes);
    else
      ++counters_.hostlessPackets;
    return;
  }
  const BlockReading block = DecodeSensorBlock(id, Column->ColumnSensorScale, bytes, byteCount);
  switch (block.status) {
    case BlockReading::kIgnored:
      return;
    case BlockReading::kDropped:
      ++counters_.shortBlocks;
      return;
    case BlockReading::kEchoes:
      // Echo k is dated k spacings before the block time. ConvertSample then overwrites Converted
      // and Value with the calibrated reading.
      for (std::size_t k = 0; k < block.echoes; ++k) {
        const unsigned echo = EchoReading(bytes, k);
        Converted = echo;
        Value = EchoMillimetres(echo);
        ConvertSample(static_cast<std::uint16_t>(std::trunc(Value)), 0,
                      time - kEchoSpacingSeconds * static_cast<double>(k));
      }
      return;
    case BlockReading::kOxygen:
      StoreOxygenReading(block.temperature, block.saturation, time);
      return;
    case BlockReading::kValue:
      if (block.setsConverted) Converted = block.value;
      // The value is stored only when a range exists to calibrate it against.
      if (Calibrate(block.value)) StoreSample(kRowSample, time, Value);
      return;
  }
}

void SensorChannel::StoreOxygenReading(float temperature, float saturation, double time) {
  Window.Push(saturation);  // the unit's smoothing, whatever the collection option says
  const double oxygen = DissolvedOxygen(Window.Mean(), temperature);
  // Scale 4 stores the previous Value unchanged; an unknown scale stores nothing.
  switch (Column->ColumnSensorScale) {
    case 0:
      Value = oxygen / 32000;  // mol/L
      break;
    case 1:
      Value = oxygen * 0.0001;  // percent by mass
      break;
    case 2:
      Value = oxygen;  // mg/L
      break;
    case 3:
      Value = temperature;
      break;
    case 4:
      break;
    default:
      return;
  }
  StoreSample(kRowSample, time, Value);
}

// --- The grid ---------------------------------------------------------------------------------

bool SensorChannel::GridIndex(double time, std::uint64_t* index) {
  // Rounds to the nearest slot: StartTime 10, Period 0.5 and time 11.2 give 2.4 + 0.5 = 2.9, which
  // is slot 2. A Period of 0 yields an infinite or NaN quotient and is counted as a far reading.
  const double f = (time - StartTime) / Period + 0.5;
  if (f < 0) return false;  // before the start
  if (!(f < 4294967296.0)) {
    // Not a number, or beyond every slot a grid index can name: a broken clock.
    ++counters_.farReadings;
    return false;
  }
  *index = static_cast<std::uint64_t>(f);
  return true;
}

void SensorChannel::StoreSample(int kind, double time, double value) {
  // Nothing is kept until Start arms the channel, and nothing in manual mode.
  if (!Armed) return;
  if (!Timed) {
    GridValues.push_back(value);
    return;
  }
  std::uint64_t i = 0;
  if (!GridIndex(time, &i)) return;
  const std::size_t n = GridValues.size();
  // A slot behind Base or already filled is ignored, so only the first reading of a slot counts.
  if (!(TriggerColumn && GatePlacement)) {
    if (i < Base) return;
    const std::uint64_t d = i - Base;
    if (d < n) return;  // the slot is filled
    // With 5 values and d = 8, slots 5 to 8 all take this value. A gap of kMaxGridGap or more is
    // refused and counted.
    if (d - n >= kMaxGridGap) {
      ++counters_.farReadings;
      return;
    }
    // The slots skipped since the previous reading take this value.
    GridValues.insert(GridValues.end(), static_cast<std::size_t>(d + 1 - n), value);
    return;
  }
  // Gate placement: late events still take their slot, or follow the rows already there.
  GridKinds.resize(std::max(GridKinds.size(), n), kRowSample);
  PlaceGateRow(GridValues, true, i, kind, value);
}

void SensorChannel::PlaceGateRow(std::deque<double>& values, bool withKinds, std::uint64_t i, int kind, double value) {
  auto append = [&](std::size_t count, double v, int k) {
    values.insert(values.end(), count, v);
    if (withKinds) GridKinds.insert(GridKinds.end(), count, k);
  };
  const std::size_t n = values.size();
  // Slots before Base, or Base itself once rows have been written, can no longer be placed, so the
  // event is appended after the existing rows.
  if (i < Base || (i == Base && Base != 0)) {
    append(1, value, kind);
    return;
  }
  const std::uint64_t d = i - Base;
  if (d >= n) {
    if (d - n >= kMaxGridGap) {
      ++counters_.farReadings;
      return;
    }
    // With 3 rows, Base 0 and slot 6, three kNone sample rows fill slots 3 to 5, and the event
    // lands in slot 6.
    append(static_cast<std::size_t>(d - n), kNone, kRowSample);  // slots without a reading
    append(1, value, kind);
    return;
  }
  if (kind <= kRowTick && value == kNone) return;  // a placeholder for a slot already there
  // A placeholder already in that slot (a sample or tick without a value) is replaced. Any other
  // occupant keeps its row, and the event is appended after the existing rows.
  if (d < GridKinds.size() && GridKinds[d] <= kRowTick && values[d] == kNone) {
    values[d] = value;
    if (withKinds) GridKinds[d] = kind;
    return;
  }
  append(1, value, kind);
}

void SensorChannel::StoreTimeDiff(int kind, double time, double value) {
  if (TVarColumn* diff = LiveTimeDiffColumn()) PublishLive(diff, value);
  // The live value is published for every result, but it is placed on the grid only in an armed,
  // timed collection with gate placement.
  if (!(Armed && Timed && TriggerColumn && GatePlacement)) return;
  std::uint64_t i = 0;
  if (GridIndex(time, &i)) PlaceGateRow(TimeDiffValues, false, i, kind, value);
}

void SensorChannel::Start(double startTime) {
  StartTime = startTime;
  GridValues.clear();
  TimeDiffValues.clear();
  GridKinds.clear();
  ChangeReference = 0;
  Base = 0;
  RecordedRows = 0;
  if (Timer) {
    Timer->Clear();
    // Timer channels begin the collection showing no value.
    Value = Converted = kNone;
    if (Column) PublishLive(Column, kNone);
  }
  if (PairTiming) {
    PairTiming->ClearTimes();
    if (TVarColumn* diff = LiveTimeDiffColumn()) PublishLive(diff, kNone);
  }
  Timed = Collector ? Collector->TimeStamped() : true;
  Armed = true;
  GatePlacement = false;
  const TCollectionOption& o = Options();
  const ObjectId id = Column ? Column->ID : 0;
  // Manual mode leaves the channel unarmed. The chosen event or condition column becomes the
  // trigger column, and every other channel records from the start.
  if (o.RecordMode == RM_MANUAL) {
    Armed = false;
  } else if (o.RecordMode == RM_EVENT && id != 0 && static_cast<ObjectId>(o.EventSensorColumnID) == id) {
    TriggerColumn = true;
    GatePlacement = true;
    // In momentum mode, recording waits for a leading edge; other gate scales record from the
    // start.
    Recording = o.EventGateScale != kMomentum;
  } else if (o.RecordMode == RM_CONDITION && id != 0 && static_cast<ObjectId>(o.ConditionSensorColumnID) == id) {
    TriggerColumn = true;
    // Action 1 (start collection) waits for the condition; other actions record from the start.
    Recording = o.ConditionAction != 1;
  } else {
    TriggerColumn = false;
    Recording = true;
  }
  Period = o.DeltaT;
  TrailingEdges = 0;
}

void SensorChannel::PublishLiveValue() {
  // Publishes only when the value has changed.
  if (Column && Column->LiveValue != Value) PublishLive(Column, Value);
}

// --- Pulls ------------------------------------------------------------------------------------

void SensorChannel::WriteRows(bool timed, const RowList& rows, int firstRow, int rowCount) {
  if (!Column || rows.size() < 2) return;
  if (LiveTimeDiffColumn()) {
    // TimeDiffValues is padded with kNone to the grid's length, so both queues drop and record the
    // same rows; the Time Diff rows are written first.
    if (TimeDiffValues.size() < GridValues.size()) TimeDiffValues.resize(GridValues.size(), kNone);
    WriteTimeDiffRows(rows, firstRow, rowCount, timed);
  }
  WriteSegments(GridValues, rows, timed, *Column);
  // Only timed writes publish a cell change here.
  if (timed) PublishChange(Column, BC_CELLS_REMOVED | BC_CELLS_CHANGED, firstRow, rowCount);
  // Base advances by the last boundary, the number of grid rows this pull consumed, so later slots
  // map onto the shortened queue.
  Base += rows.back();
  // GridKinds is trimmed from the front until it is the same length as the queue again.
  if (TriggerColumn)
    while (GridKinds.size() > GridValues.size()) GridKinds.pop_front();
}

void SensorChannel::WriteTimeDiffRows(const RowList& rows, int firstRow, int rowCount, bool timed) {
  TVarColumn* diff = LiveTimeDiffColumn();
  if (!diff || rows.size() < 2) return;
  WriteSegments(TimeDiffValues, rows, timed, *diff);
  if (timed) PublishChange(diff, BC_CELLS_REMOVED | BC_CELLS_CHANGED, firstRow, rowCount);
}
