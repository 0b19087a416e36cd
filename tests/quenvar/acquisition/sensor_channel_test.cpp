// Sensor channels over a collector window and a stand-in document: binding and releasing columns,
// smoothing, conversion and calibration, the time grid (samples and gate events), starting by
// record mode, the pulls' row lists, events through the timers, the block decoders on byte
// fixtures, and the raw packets of special sensors reaching the host. The timers and formulas
// alone are tested in event_timing_test.cpp, the collector window in collector_window_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/timers.h"
#include "quenvar/acquisition/sensor_channel.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/acquisition/special_experiment_host.h"
#include "quenvar/model/data/column_palette.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/collection_option.h"
#include "quenvar/model/document/document.h"
#include "tests/quenvar/model/object/object_fixture.h"

using model_test::Received;
using model_test::Spy;

namespace {

// Sentinel for "no value" that the channel leaves in Converted, Value, LiveValue and placeholder
// grid slots. Tests compare against it with exact equality, so it must match the channel's own
// marker bit for bit.
constexpr double kNone = 1e308;

// Records the special sensors' raw blocks.
struct HostRecorder : SpecialExperimentHost {
  // Answer returned by HoldsExperiment. Clearing it mid-test makes the channel count later raw
  // blocks as hostless instead of delivering them.
  bool holds = true;
  // One delivered raw block: the kind byte the channel passed through, and a copy of its bytes.
  struct Packet {
    std::uint8_t kind;
    std::vector<std::uint8_t> bytes;
  };
  // Every delivered block, in arrival order. Tests check both count and content, so a duplicate
  // delivery would show up as an extra entry.
  std::vector<Packet> packets;
  bool HoldsExperiment() const override { return holds; }
  // Copies exactly `count` bytes into the packet. Equality with the test's own vector then proves
  // nothing was trimmed, padded or reordered.
  void OnSensorPacket(std::uint8_t kind, std::uint16_t count, const std::uint8_t* bytes) override {
    packets.push_back({kind, std::vector<std::uint8_t>(bytes, bytes + count)});
  }
};

// Fixture giving each test one document with one default variable set, one collector window and
// one channel numbered 4. Global ids, column pools, the flat-parabola guard and the gate timing
// record are reset around every test, so no state leaks between tests.
class ChannelTest : public ::testing::Test {
 protected:
  // The global resets run before the document is built, so the new set and its columns get ids
  // from kFirstFreeId on each run.
  void SetUp() override {
    platform::testclock::Enable(true);  // the collector's timers stay put; ticks are the test's
    // Id and pool state are process-wide. Without these resets, column ids and Spy ids would
    // depend on which tests ran earlier.
    NextID = kFirstFreeId;
    ResetColumnPools();
    doc = std::make_unique<CRuvaDocModel>();
    set = NewVarSet(kDefaultVarSetId, false);
    doc->Document.VarSets.push_back(set);
    // The guard and gate record are singletons that the channel's timers read, so they start clean
    // for every test.
    GetFlatParabolaGuard().Reset();
    GetGateTimingRecord().Reset(0);
  }
  void TearDown() override {
    // Some tests install a HostRecorder that lives on their stack. The host is cleared first so
    // nothing can call it after that test's frame is gone.
    SetSpecialExperimentHost(nullptr);
    doc.reset();
    while (!ObjectRegistry().empty()) delete ObjectRegistry().begin()->second;
    // Remaining registered objects (Spies, columns) are deleted one by one before the registry is
    // emptied, so none is leaked or freed twice.
    ClearObjectRegistry();
    NextID = kFirstFreeId;
    ResetColumnPools();
    platform::testclock::Enable(false);
  }

  // Appends a column to the default set and marks it as belonging to `sensorId` in range `scale`.
  // Columns are only matched to channels when Bind runs, not here.
  TVarColumn* AddColumn(int sensorId, int scale = 0, int mode = CVM_SENSOR) {
    TVarColumn* column = NewVarColumn(0, false);
    column->ColumnVarMode = mode;
    column->ColumnSensorHWID = sensorId;
    column->ColumnSensorScale = scale;
    set->VarColumns.push_back(column);
    return column;
  }
  // The collector reports its sensors and acknowledges its options (format 1 sends times).
  void Report(std::array<int, 4> ids, int format = 1, std::array<std::uint8_t, 4> variants = {}) {
    // The device-info frame carries four little-endian sensor ids and one variant byte per input.
    // Inputs left at id 0 report no sensor.
    CCommand info = CCommand::Make(CID_GETDEVINFO);
    std::uint8_t* f = info.GetBuffer();
    for (int i = 0; i < 4; ++i) {
      PutLeU16(f + kInfoSensorIdsAt + 2 * i, static_cast<std::uint16_t>(ids[i]));
      f[kInfoVariantsAt + i] = variants[i];
    }
    // The kind byte marks the reply as coming from this kind of collector, which the window needs
    // before it accepts the sensor list.
    f[kInfoKindAt] = kKindTrannet;
    collector.DispatchFrame(f, kCollectorFrameSize);
    // The options acknowledgement follows the info frame. Its format byte decides whether readings
    // carry times, so it must arrive before Bind for `Timed` to be set.
    COptionCommand ack;
    ack.GetBuffer()[kOptionFormatAt] = static_cast<std::uint8_t>(format);
    // Every input's acknowledged range is the character '0', not the number 0.
    for (int i = 0; i < 4; ++i) ack.GetBuffer()[kOptionRangesAt + i] = '0';
    collector.DispatchFrame(ack.GetBuffer(), kCollectorFrameSize);
  }
  // A channel bound to a new column of `sensorId` on input 1.
  TVarColumn* BindNew(int sensorId, int scale = 0) {
    // The column is created before the report, so Bind finds it as the first unbound column of
    // that sensor.
    TVarColumn* column = AddColumn(sensorId, scale);
    std::array<int, 4> ids{};
    ids[0] = sensorId;
    Report(ids);
    // Input 0 here is the collector's first input, the "input 1" of the comments.
    channel.Bind(0, &collector);
    return column;
  }
  // Armed on a grid starting at `start`, as a collection would be.
  void Arm(double start = 10.0) { channel.Start(start); }

  // The document's collection options are read by the channel on Bind, Start and ReapplySmoothing.
  // Tests must set them before the call they should affect.
  TCollectionOption& Options() { return doc->Document.CollectionOption; }

  std::unique_ptr<CRuvaDocModel> doc;
  TVarSet* set = nullptr;
  // Declared before `collector` because members are built in declaration order. The collector
  // takes this window's address at construction.
  platform::MessageWindow engineWindow;
  CCollector collector{&engineWindow, 0};
  // Channel number 4; a bound column's ColumnSensorChannelNumber becomes this number, and -1 once
  // released.
  SensorChannel channel{4};
};

// Copies the channel's deques into vectors so EXPECT_EQ can compare them with literal lists and
// print both on failure.
std::vector<double> Values(const std::deque<double>& q) {
  return std::vector<double>(q.begin(), q.end());
}
std::vector<int> Kinds(const std::deque<int>& q) {
  return std::vector<int>(q.begin(), q.end());
}

// --- Binding ------------------------------------------------------------------------------------

TEST_F(ChannelTest, BindingLinksBothWaysAndAttachesTheFirstUnboundColumnOfTheSensor) {
  // Three decoys come before the wanted column: a data-mode column of sensor 3, a sensor-3 column
  // already owned by channel 7, and a column of sensor 5. Bind must skip all three.
  AddColumn(3, 0, CVM_DATA);
  TVarColumn* bound = AddColumn(3);
  bound->ColumnSensorChannelNumber = 7;
  TVarColumn* other = AddColumn(5);
  TVarColumn* wanted = AddColumn(3, 2);
  // A Spy subscribed to the wanted column records the BC_SENSOR_CHANGED messages sent on attach
  // and detach.
  Spy* spy = NewObject<Spy>(0, OT_PANEVIEW, false);
  Subscribe(wanted->ID, spy->ID);
  Report({3, 0, 0, 0});

  channel.Bind(0, &collector);
  EXPECT_EQ(collector.GetInput(0), &channel);
  EXPECT_EQ(channel.Column, wanted);
  EXPECT_EQ(wanted->ColumnSensorChannelNumber, 4);
  EXPECT_EQ(other->ColumnSensorChannelNumber, -1);
  EXPECT_EQ(spy->Take(), (std::vector<Received>{{BC_SENSOR_CHANGED, 0, 0, wanted->ID}}));
  ASSERT_NE(channel.Type, nullptr);
  EXPECT_EQ(channel.Type->Id, 3);
  EXPECT_TRUE(channel.Timed);
  // The collector is set to measure in the column's range; it goes out with the next packet.
  EXPECT_EQ(collector.RequestedRanges()[0], 2);
  EXPECT_TRUE(collector.OptionsDirty());

  // A non-default gain lets the test show that detaching resets the calibration to 1.
  channel.Gain = 2;
  channel.Detach(nullptr, true);
  EXPECT_EQ(channel.Column, nullptr);
  EXPECT_EQ(wanted->ColumnSensorChannelNumber, -1);
  EXPECT_DOUBLE_EQ(channel.Gain, 1) << "the calibration goes with the column";
  EXPECT_EQ(channel.Collector, &collector) << "still linked";
  EXPECT_EQ(spy->Take(), (std::vector<Received>{{BC_SENSOR_CHANGED, 0, 0, wanted->ID}}));

  // Unlink is the second step after Detach. Detach releases only the column; Unlink severs the
  // collector link in both directions and sets the input to -1.
  channel.Unlink();
  EXPECT_EQ(collector.GetInput(0), nullptr);
  EXPECT_EQ(channel.Collector, nullptr);
  EXPECT_EQ(channel.Input, -1);
}

// Compares a channel reattached directly to another column against a freshly built channel, field
// by field. Every piece of per-column state must be back at its starting value.
TEST_F(ChannelTest, AttachingAnotherColumnStartsFromTheSameStateAsReleasingOne) {
  TVarColumn* first = BindNew(3);
  Options().RecordMode = RM_EVENT;
  Options().EventSensorColumnID = first->ID;
  Arm(0);
  // This sample puts a real reading in Converted. It also checks that Start with RM_EVENT on this
  // column set TriggerColumn and GatePlacement, so the reset has something to clear.
  channel.ConvertSample(2048, 0, 0.5);
  channel.Gain = 2;
  channel.Offset = 1;
  ASSERT_TRUE(channel.TriggerColumn && channel.GatePlacement);
  ASSERT_NE(channel.Converted, kNone);

  // Bound straight to another column of the sensor, without a release between.
  TVarColumn* second = AddColumn(3, 1);
  // Attach without a Detach before it must still release the first column, which the next two
  // expectations check.
  channel.Attach(second, false);
  EXPECT_EQ(first->ColumnSensorChannelNumber, -1);
  EXPECT_EQ(second->ColumnSensorChannelNumber, 4);
  // A never-bound channel serves as the reference state. Channel number 9 only keeps it apart from
  // the fixture's channel.
  SensorChannel released(9);
  for (const SensorChannel* c : {&channel, &released}) {
    SCOPED_TRACE(c == &channel ? "attached" : "released");
    EXPECT_DOUBLE_EQ(c->Gain, 1) << "one column's calibration is not another's";
    EXPECT_DOUBLE_EQ(c->Offset, 0);
    EXPECT_EQ(c->Converted, kNone) << "a zero must not take the other column's reading";
    EXPECT_EQ(c->Value, kNone);
    EXPECT_FALSE(c->Armed);
    EXPECT_FALSE(c->TriggerColumn);
    EXPECT_FALSE(c->GatePlacement);
    EXPECT_TRUE(c->GridValues.empty());
    EXPECT_EQ(c->Base, 0u);
  }
}

// Sensor 42 is treated as a light gate. Its column scale 4 is not sent as a measuring range: the
// collector keeps range 0.
TEST_F(ChannelTest, ALightGateKeepsTheCollectorsRangeAndAnUnknownSensorTakesNoReadings) {
  TVarColumn* gate = AddColumn(42, 4);
  Report({42, 200, 0, 0});
  channel.Bind(0, &collector);
  EXPECT_EQ(channel.Column, gate);
  EXPECT_EQ(collector.RequestedRanges()[0], 0) << "a gate's range is its timing mode";

  // A second channel takes input 1, which reports sensor id 200. The sensor table has no type for
  // that id, yet the column still binds.
  SensorChannel unknown(5);
  TVarColumn* column = AddColumn(200);
  unknown.Bind(1, &collector);
  EXPECT_EQ(unknown.Column, column);
  EXPECT_EQ(unknown.Type, nullptr);
  // Each entry point (sample, event, block) is driven once. With no type, none of them may store a
  // grid value or set a live value.
  unknown.Start(0);
  unknown.ConvertSample(100, 0, 1.0);
  unknown.OnEvent(kEventLeadingEdge, 1.0);
  const std::uint8_t block[2] = {1, 2};
  unknown.DecodeBlock(2, block, 0, 1.0);
  EXPECT_TRUE(unknown.GridValues.empty());
  EXPECT_EQ(unknown.Value, kNone);
}

// --- Smoothing ----------------------------------------------------------------------------------

struct SmoothingCase {
  const char* name;
  int sensor;
  double deltaT;
  bool option;
  // Expected Window capacity right after Bind.
  int onAttach;   // window capacity, 0: smoothing off
  // Expected capacity after ReapplySmoothing. Some cases differ from onAttach, showing the two
  // paths cap the window differently: 50 on attach versus 250 afterwards at 1 s and 10 s.
  int afterRate;  // after ReapplySmoothing at the same rate
};

// clang-format off
const SmoothingCase kSmoothingCases[] = {
    {"hundredHzHoldsTwo", 3, 0.01, true, 2, 2},
    {"tenHzHoldsTwentyFive", 3, 0.1, true, 25, 25},
    {"oneHzCappedAt50ButNotAfterARateChange", 3, 1, true, 50, 250},
    {"slowSecondsCappedAt250", 3, 10, true, 50, 250},
    {"fastRateIsTooFewToSmooth", 3, 0.001, true, 0, 0},
    {"optionOff", 3, 0.1, false, 0, 0},
    {"displacementSpansLess", 14, 0.1, true, 5, 5},
    {"notSmoothable", 9, 0.1, true, 0, 0},
    {"oxygenAlwaysTen", 91, 0.1, false, 10, 0},
};
// clang-format on

class Smoothing : public ChannelTest, public ::testing::WithParamInterface<SmoothingCase> {};

// DeltaT and the smoothing option are set before BindNew because Bind sizes the window from them.
// Sensor 91 keeps a window of 10 on attach even with the option off, but not after
// ReapplySmoothing.
TEST_P(Smoothing, TheWindowFollowsTheRate) {
  const SmoothingCase& c = GetParam();
  Options().DeltaT = c.deltaT;
  Options().Smoothing = c.option;
  BindNew(c.sensor);
  EXPECT_EQ(channel.Smoothing, c.onAttach > 0);
  if (c.onAttach > 0) {
    EXPECT_EQ(channel.Window.Capacity(), c.onAttach);
  }
  // ReapplySmoothing is run at an unchanged rate, so any difference from the attach result comes
  // from the method itself.
  channel.ReapplySmoothing();
  EXPECT_EQ(channel.Smoothing, c.afterRate > 0);
  if (c.afterRate > 0) {
    EXPECT_EQ(channel.Window.Capacity(), c.afterRate);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Smoothing, ::testing::ValuesIn(kSmoothingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Conversion ---------------------------------------------------------------------------------

struct ConvertCase {
  const char* name;
  int sensor;
  int scale;
  int scaleParam;
  double gain, offset;
  std::uint16_t raw;
  // Expected Converted before calibration. kNone here means the test computes it from the range's
  // own routine scaled by the range parameter.
  double converted;  // 1e308: the conversion routine of the range
  // Expected Value after gain, offset and clamping to the range's bounds.
  double value;
};

// Looks up the sensor's range in the global sensor set. `at` throws if the sensor is missing, and
// the result is dereferenced without a check, so callers pass only ranges that exist.
const SensorRange& RangeOf(int sensor, int scale) {
  return *GetSensorSet().at(sensor).FindRange(scale);
}
// The reference conversion: the range's routine applied with its own bounds and 0 as the last
// argument, with no smoothing or calibration.
double Routine(int sensor, int scale, double raw) {
  const SensorRange& r = RangeOf(sensor, scale);
  return r.Convert(raw, r.Lower, r.Upper, 0);
}
// Clamps to [Lower, Upper]. The channel applies this to non-meter values after calibration.
double Clamped(int sensor, int scale, double value) {
  const SensorRange& r = RangeOf(sensor, scale);
  return std::min(std::max(value, r.Lower), r.Upper);
}

// clang-format off
const ConvertCase kConvertCases[] = {
    {"voltage", 3, 0, 0, 1, 0, 1000, -10.7436, -10.7436},
    {"voltageClampedAbove", 3, 0, 0, 1, 0, 4095, 21.0, 20},
    {"calibrated", 3, 0, 0, 2, 1, 2000, -0.4872, 2 * -0.4872 + 1},
    {"calibratedClampedBelow", 3, 0, 0, 3, -2, 1000, -10.7436, -20},
    {"conductivityParam1000IsNeutral", 21, 1, 1000, 1, 0, 2000, kNone, kNone},
    {"conductivityParam500Halves", 21, 1, 500, 1, 0, 2000, kNone, kNone},
};
// clang-format on

class Conversion : public ChannelTest, public ::testing::WithParamInterface<ConvertCase> {};

// Smoothing is off so the single raw sample reaches the routine unaveraged. The test can then
// compare against Routine directly.
TEST_P(Conversion, ConvertsCalibratesAndClampsToTheRange) {
  const ConvertCase& c = GetParam();
  Options().Smoothing = false;
  TVarColumn* column = BindNew(c.sensor, c.scale);
  column->ColumnSensorScaleParam = c.scaleParam;
  channel.Gain = c.gain;
  channel.Offset = c.offset;
  // Time 12.5 is passed only to check that ValueTime takes the sample's time.
  channel.ConvertSample(c.raw, 0, 12.5);
  double converted = c.converted;
  double value = c.value;
  // Range-parameter cases: the scale factor is scaleParam / 1000. Param 1000 leaves the routine's
  // result unchanged; param 500 halves it before clamping.
  if (converted == kNone) {
    converted = Routine(c.sensor, c.scale, c.raw) * (c.scaleParam ? c.scaleParam / 1000.0 : 1.0);
    value = Clamped(c.sensor, c.scale, converted);
  }
  EXPECT_NEAR(channel.Converted, converted, 1e-4);
  EXPECT_NEAR(channel.Value, value, 1e-4);
  EXPECT_DOUBLE_EQ(channel.ValueTime, 12.5);
}

INSTANTIATE_TEST_SUITE_P(Cases, Conversion, ::testing::ValuesIn(kConvertCases),
                         [](const auto& info) { return std::string(info.param.name); });

// At DeltaT 0.01 the window holds 2 raw readings. The routine then sees their rounded mean, not
// two separately converted values.
TEST_F(ChannelTest, SmoothingAveragesTheRawReadingsBeforeTheRoutine) {
  Options().DeltaT = 0.01;  // a window of 2
  BindNew(3);
  channel.ConvertSample(1000, 0, 1);
  channel.ConvertSample(2001, 0, 2);
  EXPECT_NEAR(channel.Converted, Routine(3, 0, 1501), 1e-12) << "(1000 + 2001) / 2 + 0.5, truncated";
}

// Sensor 17 in range 1 has a meter. Its level is computed from a 250-reading window and is not
// clamped to the range.
TEST_F(ChannelTest, AMetersValueIsNeverClampedAndAMissingOneKeepsTheLast) {
  BindNew(17, 1);  // sound level, 30 to 140
  ASSERT_NE(channel.Meter, nullptr);
  channel.Value = 55;
  // 249 readings leave the window one short, so Value keeps the 55 set above.
  for (int i = 0; i < 249; ++i) channel.ConvertSample(2000, 0, 1);
  EXPECT_DOUBLE_EQ(channel.Value, 55) << "no level until the window is full";
  channel.ConvertSample(2000, 0, 1);
  EXPECT_NEAR(channel.Value, 20 * std::log10(5.0), 1e-12) << "13.98, below the range's 30";
}

// Range 9 is not among sensor 3's ranges. The sample is discarded, Value stays kNone, and the
// unplacedRanges counter goes up by one.
TEST_F(ChannelTest, ARangeTheSensorDoesNotHaveIsIgnoredAndCounted) {
  BindNew(3, 9);
  channel.ConvertSample(1000, 0, 1);
  EXPECT_EQ(channel.Value, kNone);
  EXPECT_EQ(channel.Counters().unplacedRanges, 1u);
}

// --- The grid: samples -------------------------------------------------------------------------

struct GridCase {
  const char* name;
  // Grid index of GridValues' first element; slots below it are already written out.
  std::uint32_t base;
  // GridValues before the call.
  std::vector<double> grid;
  double time;
  // GridValues after storing the value 7.
  std::vector<double> after;
  // Expected farReadings count.
  std::uint64_t far;
};

// 30000 slots past a start of 10.0 at a period of 0.1, the period these cases assume. Reaching
// this slot is counted as far and nothing is stored.
const double kFarAhead = 10.0 + 0.1 * 30000;

// clang-format off
const GridCase kGridCases[] = {
    {"roundsToTheNearestSlot", 0, {}, 10.26, {7, 7, 7, 7}, 0},
    {"firstSlot", 0, {}, 10.04, {7}, 0},
    {"beforeTheStart", 0, {}, 9.9, {}, 0},
    {"skippedSlotsTakeTheNewValue", 2, {}, 10.5, {7, 7, 7, 7}, 0},
    {"filledSlot", 0, {1, 2}, 10.1, {1, 2}, 0},
    {"consumedSlot", 3, {}, 10.1, {}, 0},
    {"nextSlot", 0, {1, 2}, 10.2, {1, 2, 7}, 0},
    {"absurdlyFarAheadIsDropped", 0, {1}, kFarAhead, {1}, 1},
    {"notATime", 0, {1}, std::numeric_limits<double>::quiet_NaN(), {1}, 1},
    {"infinite", 0, {1}, std::numeric_limits<double>::infinity(), {1}, 1},
    {"beyondEveryIndex", 0, {1}, 1e300, {1}, 1},
};
// clang-format on

class SamplePlacement : public ChannelTest, public ::testing::WithParamInterface<GridCase> {};

// Worked case, "roundsToTheNearestSlot": (10.26 - 10.0) / 0.1 = 2.6 rounds to slot 3. The empty
// grid is filled through slots 0 to 3, so four 7s are expected. With base 2 and time 10.5, slot 5
// lands at index 3. A slot below the base, or one already present, leaves the grid unchanged.
TEST_P(SamplePlacement, PutsAReadingInItsSlot) {
  const GridCase& c = GetParam();
  BindNew(3);
  Arm(10.0);
  // Base and grid contents are written directly after Arm, because Start clears both.
  channel.Base = c.base;
  channel.GridValues.assign(c.grid.begin(), c.grid.end());
  // kRowSample marks an ordinary reading; gaps before it are filled with the new value, not with
  // placeholders.
  channel.StoreSample(kRowSample, c.time, 7);
  EXPECT_EQ(Values(channel.GridValues), c.after);
  EXPECT_EQ(channel.Counters().farReadings, c.far);
}

INSTANTIATE_TEST_SUITE_P(Cases, SamplePlacement, ::testing::ValuesIn(kGridCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The report sends format 1, yet readings with time 0 leave Timed false. Each call then appends
// one value, instead of placing it by time, so three calls give three entries.
TEST_F(ChannelTest, UntimedReadingsAreAppendedWhateverThePeriod) {
  BindNew(3);
  Arm(10.0);
  channel.ConvertSample(1000, 0, 0);
  channel.ConvertSample(1000, 0, 0);
  channel.ConvertSample(1000, 0, 0);
  EXPECT_FALSE(channel.Timed);
  EXPECT_EQ(channel.GridValues.size(), 3u);
}

// Without Start, a sample still updates Value but is not stored in the grid.
TEST_F(ChannelTest, NothingReachesTheGridUnlessArmed) {
  BindNew(3);
  channel.ConvertSample(1000, 0, 10.5);
  EXPECT_TRUE(channel.GridValues.empty());
  EXPECT_NE(channel.Value, kNone) << "the live value follows all the same";
}

// --- The grid: gate events ---------------------------------------------------------------------

TEST_F(ChannelTest, GatePlacementPutsEventsInTheirSlotsAndPlaceholdersAround) {
  // With RM_EVENT pointing at this gate's own column, Start sets TriggerColumn and GatePlacement.
  // Events are then placed in slots, and kNone placeholders of kind 0 fill the gaps.
  BindNew(42);
  Options().RecordMode = RM_EVENT;
  Options().EventSensorColumnID = static_cast<int>(channel.Column->ID);
  Arm(0.0);
  ASSERT_TRUE(channel.TriggerColumn && channel.GatePlacement);
  // Trailing edge at 0.3 with period 0.1 and start 0 lands in slot 3. Slots 0 to 2 become
  // placeholders.
  channel.StoreSample(kRowTrailing, 0.3, 0.25);
  EXPECT_EQ(Values(channel.GridValues), (std::vector<double>{kNone, kNone, kNone, 0.25}));
  EXPECT_EQ(Kinds(channel.GridKinds), (std::vector<int>{0, 0, 0, kRowTrailing}));
  // Slot 1 holds only a placeholder, so the leading edge replaces it in place and the grid does
  // not grow.
  channel.StoreSample(kRowLeading, 0.1, 0.5);
  EXPECT_EQ(Values(channel.GridValues), (std::vector<double>{kNone, 0.5, kNone, 0.25})) << "fills its slot";
  // Ticks carry no value. Each only adds a placeholder for a slot that doesn't exist yet, so both
  // are dropped here.
  channel.StoreSample(kRowTick, 0.1, kNone);
  channel.StoreSample(kRowTick, 0.2, kNone);
  EXPECT_EQ(channel.GridValues.size(), 4u) << "a placeholder for a slot already there is dropped";
  // Slot 1 now holds a real event, so this one is appended at the end instead of overwriting it.
  channel.StoreSample(kRowTrailing, 0.1, 0.75);
  EXPECT_EQ(Values(channel.GridValues), (std::vector<double>{kNone, 0.5, kNone, 0.25, 0.75}))
      << "a taken slot: the event follows the rows";
  // Base 5 is above the slots of times 0.2 and 0.5. Unlike ordinary samples, gate events below the
  // base are still appended.
  channel.Base = 5;
  channel.GridValues.clear();
  channel.GridKinds.clear();
  channel.StoreSample(kRowTrailing, 0.2, 1.5);
  channel.StoreSample(kRowTrailing, 0.5, 2.5);
  EXPECT_EQ(Values(channel.GridValues), (std::vector<double>{1.5, 2.5})) << "late events still count";
  // 1e6 s is ten million slots ahead at this period; the event is counted as far and not stored.
  channel.StoreSample(kRowTrailing, 1e6, 3.5);
  EXPECT_EQ(channel.Counters().farReadings, 1u);
}

// --- Starting ----------------------------------------------------------------------------------

struct StartCase {
  const char* name;
  // Document record mode set before Start.
  int recordMode;
  // Whether the event and condition columns point at this channel's column (true) or at the unused
  // id 999 (false).
  bool pointsHere;
  // EventGateScale; for "momentumWaitsForItsEdge", kMomentum is the only value that leaves
  // Recording false at Start in RM_EVENT.
  int gateScale;
  // ConditionAction; 1 makes a condition start leave Recording false until later.
  int action;
  bool armed, trigger, gatePlacement, recording;
};

// clang-format off
const StartCase kStartCases[] = {
    {"byTime", RM_TIME, false, 0, 0, true, false, false, true},
    {"manualIsNotArmed", RM_MANUAL, false, 0, 0, false, false, false, false},
    {"eventColumn", RM_EVENT, true, kGateTiming, 0, true, true, true, true},
    {"momentumWaitsForItsEdge", RM_EVENT, true, kMomentum, 0, true, true, true, false},
    {"anotherEventColumn", RM_EVENT, false, kGateTiming, 0, true, false, false, true},
    {"conditionRecords", RM_CONDITION, true, 0, 0, true, true, false, true},
    {"conditionStartsLater", RM_CONDITION, true, 0, 1, true, true, false, false},
    {"specialExperiment", RM_SPECIAL, false, 0, 0, true, false, false, true},
};
// clang-format on

class Starting : public ChannelTest, public ::testing::WithParamInterface<StartCase> {};

// Every mode must reset the same state: grid, base, timer edges and live value, plus one
// BC_LIVE_VALUE message. The modes differ only in the four flags.
TEST_P(Starting, SetsTheGridUpForTheRecordMode) {
  const StartCase& c = GetParam();
  TVarColumn* column = BindNew(42);
  Options().DeltaT = 0.02;
  Options().RecordMode = c.recordMode;
  Options().EventGateScale = c.gateScale;
  Options().ConditionAction = c.action;
  // 999 is an id no column here has, so in those cases this channel is not the event or condition
  // column.
  const int id = c.pointsHere ? static_cast<int>(column->ID) : 999;
  Options().EventSensorColumnID = id;
  Options().ConditionSensorColumnID = id;
  // Stale grid contents, a base of 9 and one recorded edge are planted so the test can show Start
  // clears them.
  channel.GridValues = {1, 2};
  channel.Base = 9;
  // Feeding the timer directly leaves an edge time that Start must discard.
  channel.Timer->Process(kEventLeadingEdge, 1.0);
  // The Spy subscribes after the setup steps, so it records only what Start sends.
  Spy* spy = NewObject<Spy>(0, OT_PANEVIEW, false);
  Subscribe(column->ID, spy->ID);

  channel.Start(3.5);
  EXPECT_EQ(channel.Armed, c.armed);
  EXPECT_EQ(channel.TriggerColumn, c.trigger);
  EXPECT_EQ(channel.GatePlacement, c.gatePlacement);
  EXPECT_EQ(channel.Recording, c.recording);
  EXPECT_DOUBLE_EQ(channel.StartTime, 3.5);
  EXPECT_DOUBLE_EQ(channel.Period, 0.02);
  EXPECT_TRUE(channel.GridValues.empty());
  EXPECT_EQ(channel.Base, 0u);
  EXPECT_TRUE(channel.Timer->EdgeTimes.empty());
  EXPECT_EQ(column->LiveValue, kNone);
  EXPECT_EQ(spy->Take(), (std::vector<Received>{{BC_LIVE_VALUE, 0, 0, column->ID}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, Starting, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first publish follows a new reading and sends one BC_LIVE_VALUE message. The second sees an
// unchanged value and sends nothing.
TEST_F(ChannelTest, TheLiveValueIsPublishedOnlyWhenItChanged) {
  TVarColumn* column = BindNew(3);
  Spy* spy = NewObject<Spy>(0, OT_PANEVIEW, false);
  Subscribe(column->ID, spy->ID);
  channel.ConvertSample(1000, 0, 1);
  channel.PublishLiveValue();
  channel.PublishLiveValue();
  EXPECT_EQ(spy->Take(), (std::vector<Received>{{BC_LIVE_VALUE, 0, 0, column->ID}}));
  EXPECT_DOUBLE_EQ(column->LiveValue, channel.Value);
}

// --- Pulls -------------------------------------------------------------------------------------

struct PullCase {
  const char* name;
  bool timed;
  RowList rows;
  // Values the pull is expected to write, not indices.
  std::vector<double> written;  // timed: the column's rows; event pull: rows RefreshRow and on
  // GridValues left after the pull.
  std::vector<double> left;
  // Base after the pull, equal to the grid index just past the last row consumed.
  std::uint32_t base;
};

// clang-format off
const PullCase kPullCases[] = {
    {"dropTwoRecordTwo", true, {0, 2, 4}, {3, 4}, {5, 6}, 4},
    {"recordFromTheStart", true, {0, 0, 3}, {1, 2, 3}, {4, 5, 6}, 3},
    {"dropRecordDrop", true, {0, 3, 5, 6}, {4, 5}, {}, 6},
    {"nothing", true, {0}, {}, {1, 2, 3, 4, 5, 6}, 0},
    {"eventRowsAtTheRowPosition", false, {0, 1, 2, 4, 5}, {2, 5}, {6}, 5},
};
// clang-format on

class Pulls : public ChannelTest, public ::testing::WithParamInterface<PullCase> {};

// The row list is read as boundaries from 0 that alternate drop and record. For example {0, 2, 4}
// on {1..6} drops 1 and 2, records 3 and 4, leaves {5, 6} and moves the base to 4. A timed pull
// sends one 0xC0 message with the two trailing arguments, and only for lists of at least two
// entries. An event pull writes from doc->RefreshRow on and sends one message per row.
TEST_P(Pulls, RecordAndDropTheRowsTheListSays) {
  const PullCase& c = GetParam();
  TVarColumn* column = BindNew(3);
  Arm();
  channel.GridValues = {1, 2, 3, 4, 5, 6};
  // Row 7 is where an event pull starts writing. The column's first seven values come before it,
  // which is why sizes are checked against 7 plus the written count.
  doc->RefreshRow = 7;
  Spy* spy = NewObject<Spy>(0, OT_PANEVIEW, false);
  Subscribe(column->ID, spy->ID);
  channel.WriteRows(c.timed, c.rows, 20, 2);
  EXPECT_EQ(Values(channel.GridValues), c.left);
  EXPECT_EQ(channel.Base, c.base);
  const std::vector<Received> got = spy->Take();
  if (c.timed) {
    EXPECT_EQ(column->Values, c.written);
    const std::vector<Received> told = {{0xC0, 20, 2, column->ID}};
    EXPECT_EQ(got, c.rows.size() >= 2 ? told : std::vector<Received>{});
  } else {
    ASSERT_EQ(column->Values.size(), 7 + c.written.size());
    for (std::size_t r = 0; r < c.written.size(); ++r) EXPECT_DOUBLE_EQ(column->Values[7 + r], c.written[r]);
    EXPECT_EQ(got.size(), c.written.size()) << "one message per row";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Pulls, ::testing::ValuesIn(kPullCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One trailing event at 0.4 gives three placeholders and the event. Dropping two rows must drop
// the same two entries from GridKinds, so the event's kind stays aligned with its value.
TEST_F(ChannelTest, ATriggerColumnKeepsItsKindsInStepWithItsRows) {
  BindNew(42);
  Options().RecordMode = RM_EVENT;
  Options().EventSensorColumnID = static_cast<int>(channel.Column->ID);
  Arm(0);
  channel.StoreSample(kRowTrailing, 0.4, 0.25);
  channel.WriteRows(false, {0, 2}, 0, 0);
  EXPECT_EQ(channel.GridValues.size(), 3u);
  EXPECT_EQ(Kinds(channel.GridKinds), (std::vector<int>{0, 0, kRowTrailing}));
  EXPECT_EQ(channel.Base, 2u);
}

// --- Events through the channel ----------------------------------------------------------------

TEST_F(ChannelTest, AGateBlockingBecomesAnEventRowAndPlaceholders) {
  // At DeltaT 0.01 from start 1.0, the leading edge at 1.02 falls in slot 2 and the trailing edge
  // at 1.27 in slot 27. That makes 28 entries, and the blocking time 1.27 - 1.02 = 0.25 goes in
  // the last one.
  BindNew(42, kGateTiming);
  Options().DeltaT = 0.01;
  Options().RecordMode = RM_EVENT;
  Options().EventSensorColumnID = static_cast<int>(channel.Column->ID);
  Arm(1.0);
  // A packet tick at the start time reaches the channel before any edge, as a collector packet
  // would.
  channel.OnEvent(kEventPacketTick, 1.0);
  channel.OnEvent(kEventLeadingEdge, 1.02);
  channel.OnEvent(kEventTrailingEdge, 1.27);
  EXPECT_NEAR(channel.Value, 0.25, 1e-12);
  EXPECT_DOUBLE_EQ(channel.ValueTime, 1.27);
  ASSERT_EQ(channel.GridValues.size(), 28u);
  EXPECT_NEAR(channel.GridValues.back(), 0.25, 1e-12);
  EXPECT_EQ(channel.GridKinds.back(), kRowTrailing);
  EXPECT_EQ(channel.GridValues[2], kNone);
  EXPECT_EQ(channel.GridKinds[2], kRowLeading) << "the edge without a result is a placeholder";
  // All 28 entries except the last are kNone: 26 kind-0 fillers and the leading-edge placeholder.
  EXPECT_EQ(std::count(channel.GridValues.begin(), channel.GridValues.end(), kNone), 27);
}

// Sensor 44 without a trigger column: each trailing edge stores the value 1 even when no result
// comes out of the timer. A bounce thus adds a second row.
TEST_F(ChannelTest, WithoutTheTriggerAnEdgeWithoutAResultRepeatsTheValue) {
  BindNew(44);  // drop counter
  Arm(0);
  channel.OnEvent(kEventTrailingEdge, 0.05);
  channel.OnEvent(kEventTrailingEdge, 0.1);  // a bounce
  EXPECT_EQ(Values(channel.GridValues), (std::vector<double>{1, 1}));
}

// Sensor 68 swaps leading and trailing edges only while its guard allows. The tick records the
// guard's tick count, and the test clock is moved forward between edges to cross from the allowed
// window into the dropped one.
TEST_F(ChannelTest, TheFlatParabolicSensorsEdgesAreSwappedUnderItsGuard) {
  BindNew(68, kGateTiming);
  Arm(0);
  channel.OnEvent(kEventPacketTick, 0.0);  // takes the guard's tick count
  platform::testclock::Advance(1000);
  channel.OnEvent(kEventTrailingEdge, 1.0);  // becomes a leading edge
  channel.OnEvent(kEventLeadingEdge, 1.5);   // becomes a trailing edge: 0.5
  EXPECT_NEAR(channel.Value, 0.5, 1e-12);
  // 400 more ticks put the next pair outside the window the guard accepts, so neither edge adds a
  // row.
  platform::testclock::Advance(400);
  const std::size_t rows = channel.GridValues.size();
  channel.OnEvent(kEventTrailingEdge, 1.9);
  channel.OnEvent(kEventLeadingEdge, 2.0);
  EXPECT_EQ(channel.GridValues.size(), rows) << "both dropped";
}

// Smoothing is turned off after binding, and ReapplySmoothing applies the change. The echo then
// goes through the routine unaveraged.
TEST_F(ChannelTest, AnEchoBecomesADistanceConvertedLikeASample) {
  BindNew(14);
  Options().Smoothing = false;
  channel.ReapplySmoothing();
  Arm(0);
  // The leading edge is the send. The trailing edge 0.01 s later is the echo, and it is stored at
  // slot 10, which gives 11 grid entries.
  channel.OnEvent(kEventLeadingEdge, 1.0);
  EXPECT_TRUE(channel.GridValues.empty()) << "a send stores nothing";
  channel.OnEvent(kEventTrailingEdge, 1.01);
  EXPECT_NEAR(channel.Value, Clamped(14, 0, Routine(14, 0, 1710)), 1e-9) << "1.71 m as 1710 mm";
  EXPECT_EQ(channel.GridValues.size(), 11u);
}

// A gate-mode column with FixedVarType 1 is picked up at bind time as the channel's
// TimeDiffColumn, because the gate uses the grating scale.
TEST_F(ChannelTest, TwoGatesInTheGratingModeFeedTheTimeDifferenceColumn) {
  TVarColumn* diff = AddColumn(0, 0, CVM_GATE);
  diff->FixedVarType = 1;
  BindNew(42, kGrating);
  ASSERT_EQ(channel.TimeDiffColumn, diff);
  Options().RecordMode = RM_EVENT;
  Options().EventSensorColumnID = static_cast<int>(channel.Column->ID);
  Options().DeltaT = 0.1;
  Arm(0);
  // Two blockings, 1.0 to 1.2 and 2.0 to 2.4. The expected 1.1 equals both the mean of the
  // leading-edge gap (1.0) and trailing-edge gap (1.2), and the gap between the blockings'
  // midpoints, 1.1 and 2.2.
  for (const auto& [type, time] : std::vector<std::pair<int, double>>{
           {kEventLeadingEdge, 1.0}, {kEventTrailingEdge, 1.2}, {kEventLeadingEdge, 2.0}, {kEventTrailingEdge, 2.4}})
    channel.OnEvent(type, time);
  EXPECT_NEAR(diff->LiveValue, 1.1, 1e-12);
  ASSERT_FALSE(channel.TimeDiffValues.empty());
  EXPECT_NEAR(channel.TimeDiffValues.back(), 1.1, 1e-12);
  EXPECT_NEAR(channel.Value, 0.4, 1e-12) << "the gate's own blocking";
  // One timed pull records every grid row. The time-difference column must come out the same
  // length as the gate's column, padded where it has no value.
  channel.WriteRows(true, {0, 0, static_cast<unsigned>(channel.GridValues.size())}, 0, 0);
  EXPECT_EQ(diff->Values.size(), channel.Column->Values.size()) << "padded to the grid";
  EXPECT_NEAR(diff->Values.back(), 1.1, 1e-12);

  // The document deletes the column: the channel lets go instead of following a dead pointer.
  set->VarColumns.erase(std::find(set->VarColumns.begin(), set->VarColumns.end(), diff));
  // After the column is removed from the set and destroyed, the next blocking must make the
  // channel notice and clear TimeDiffColumn.
  DestroyObject(diff);
  channel.OnEvent(kEventLeadingEdge, 3.0);
  channel.OnEvent(kEventTrailingEdge, 3.2);
  EXPECT_EQ(channel.TimeDiffColumn, nullptr);
}

// --- Blocks ------------------------------------------------------------------------------------

std::vector<std::uint8_t> Le(std::uint32_t v, int bytes) {
  // Little-endian: low byte first. Asking for fewer bytes than the value needs drops its high
  // bytes, which the short-block cases use.
  std::vector<std::uint8_t> out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}
// Takes `a` by value, so the caller's vector is left as it was.
std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Builds a 13-byte reply: a 3-byte header, the two floats' raw bits little-endian, and a 2-byte
// trailer. The floats are copied bit for bit with memcpy.
std::vector<std::uint8_t> OxygenReply(float t, float s) {
  std::vector<std::uint8_t> r = {0x01, 0x03, 0x08};
  std::uint32_t bits;
  std::memcpy(&bits, &t, 4);
  r = Join(r, Le(bits, 4));
  std::memcpy(&bits, &s, 4);
  r = Join(r, Le(bits, 4));
  return Join(r, {0x98, 0x40});
}

struct BlockCase {
  const char* name;
  int sensor;
  int scale;
  std::vector<std::uint8_t> bytes;
  double value;  // 1e308: nothing stored, the block counted as unread
};

// clang-format off
const BlockCase kBlockCases[] = {
    {"humidity", 45, 0, Le(7224, 2), 10},
    {"humidityShort", 45, 0, {0x38}, kNone},
    {"frequency", 48, 0, Join({'F', 'Q'}, Le(123456, 4)), 123456},
    {"frequencyWrongMarker", 48, 0, Join({'F', 'X'}, Le(123456, 4)), kNone},
    {"frequencyShort", 48, 0, {'F', 'Q', 1, 2, 3}, kNone},
    {"carbonDioxide", 49, 0, Le(4200, 4), 4200},
    {"carbonDioxideShort", 49, 0, Le(4200, 3), kNone},
    {"dissolvedCarbonDioxide", 70, 0, Le(60000, 4), 50000},
    {"dust", 81, 0, Join(std::vector<std::uint8_t>(14, 0xAB), Le(25500, 4)), 25.5},
    {"dustOf17Bytes", 81, 0, std::vector<std::uint8_t>(17, 0), kNone},
    {"illuminationLux", 82, 0, Le(480, 2), 480},
    {"illuminationQuarter", 82, 1, Le(480, 2), 120},
    {"illuminationFine", 82, 2, Le(480, 2), 10},
    {"illuminationTooLong", 82, 0, Le(480, 3), kNone},
    {"digitalHumidity", 85, 0, Le(555, 2), 55.5},
    {"digitalTemperature", 86, 0, Le(100, 2), 25},
    {"digitalTemperatureShort", 86, 0, Le(100, 1), kNone},
    {"oxygenMgPerLitre", 91, 2, OxygenReply(25, 1), 8.2381},
    {"oxygenMolPerLitre", 91, 0, OxygenReply(25, 1), 8.2381 / 32000},
    {"oxygenTemperature", 91, 3, OxygenReply(25, 1), 25},
    {"oxygenShort", 91, 2, {0x01, 0x03, 0x08, 0, 0, 0xc8, 0x41, 0, 0, 0x80}, kNone},
};
// clang-format on

class Blocks : public ChannelTest, public ::testing::WithParamInterface<BlockCase> {};

// Arm(0) with the default period 0.1 places a block at time 0.52 in slot 5, so a decoded block
// leaves 6 grid entries. A block of the wrong length or marker stores nothing and adds one to
// shortBlocks.
TEST_P(Blocks, AreDecodedCalibratedAndStoredOrIgnoredAndCounted) {
  const BlockCase& c = GetParam();
  BindNew(c.sensor, c.scale);
  Arm(0);
  // An exactly sized copy, so a read past its end is caught by the address sanitizer.
  const std::vector<std::uint8_t> bytes = c.bytes;
  // The length passed is the copy's real size, so the decoder's length check is what keeps a short
  // block from being read past its end.
  channel.DecodeBlock(static_cast<std::uint16_t>(bytes.size()), bytes.data(), 0, 0.52);
  if (c.value == kNone) {
    EXPECT_TRUE(channel.GridValues.empty());
    EXPECT_EQ(channel.Counters().shortBlocks, 1u);
    return;
  }
  // Only the last entry holds the reading. Slots 0 to 4 were filled before it.
  ASSERT_EQ(channel.GridValues.size(), 6u);
  EXPECT_NEAR(channel.Value, c.value, std::fabs(c.value) * 1e-4);
  EXPECT_DOUBLE_EQ(channel.GridValues.back(), channel.Value);
  EXPECT_DOUBLE_EQ(channel.ValueTime, 0.52);
}

INSTANTIATE_TEST_SUITE_P(Cases, Blocks, ::testing::ValuesIn(kBlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sensor 86 blocks get the channel's gain and offset: 2 * 25 + 1 = 51. The oxygen unit's value
// ignores its gain of 2.
TEST_F(ChannelTest, BlocksAreCalibratedExceptTheOxygenUnits) {
  BindNew(86);
  channel.Gain = 2;
  channel.Offset = 1;
  const auto t = Le(100, 2);
  channel.DecodeBlock(2, t.data(), 0, 1);
  EXPECT_DOUBLE_EQ(channel.Converted, 25);
  EXPECT_DOUBLE_EQ(channel.Value, 51);

  // A second channel on input 1 binds to the sensor-91 column in range 2 added just before the new
  // report.
  SensorChannel oxygen(6);
  AddColumn(91, 2);
  Report({86, 91, 0, 0});
  oxygen.Bind(1, &collector);
  oxygen.Gain = 2;
  const auto reply = OxygenReply(25, 1);
  oxygen.DecodeBlock(13, reply.data(), 1, 1);
  EXPECT_NEAR(oxygen.Value, 8.2381, 1e-4);
  // The second reply differs only in its second float (0.5 instead of 1). The expected 0.75 factor
  // is the mean of the two.
  const auto second = OxygenReply(25, 0.5);
  oxygen.DecodeBlock(13, second.data(), 1, 2);
  EXPECT_NEAR(oxygen.Value, 8.2381 * 0.75, 1e-4) << "the unit's readings are averaged";
}

// Smoothing is off before BindNew, so the window is never built for these readings. DeltaT is set
// after binding but before Arm, which is where the period is taken.
TEST_F(ChannelTest, AnEchoBlockGivesReadings20MsApart) {
  Options().Smoothing = false;
  BindNew(14);
  Options().DeltaT = 0.02;
  Arm(1.0);
  const auto bytes = Join(Le(5000, 2), Le(6000, 2));  // 850 mm and 1020 mm
  // Two 16-bit readings arrive in one block stamped 1.1. The last reading, which sets Value, is
  // stamped 1.08.
  channel.DecodeBlock(4, bytes.data(), 0, 1.1);
  EXPECT_NEAR(channel.Value, Clamped(14, 0, Routine(14, 0, 1020)), 1e-9);
  EXPECT_DOUBLE_EQ(channel.ValueTime, 1.08);
  EXPECT_EQ(channel.GridValues.size(), 6u);
}

// --- Special experiments and the environment unit ----------------------------------------------

TEST_F(ChannelTest, ASpecialSensorsRawBlocksReachTheHostUnchanged) {
  // Declared before the block calls but installed only after the first one, so the first block
  // meets no host.
  HostRecorder host;
  BindNew(46);
  Arm(0);
  const std::vector<std::uint8_t> bytes = {9, 8, 7, 0, 255};
  // 0x42 is passed as the block kind; the host must see it unchanged.
  channel.DecodeBlock(5, bytes.data(), 0x42, 1);
  EXPECT_TRUE(channel.GridValues.empty());
  EXPECT_EQ(channel.Counters().hostlessPackets, 1u) << "no host yet";
  SetSpecialExperimentHost(&host);
  channel.DecodeBlock(5, bytes.data(), 0x42, 1);
  // A host that holds no experiment is treated as absent. This third block raises hostlessPackets
  // to 2 and is not delivered.
  host.holds = false;
  channel.DecodeBlock(5, bytes.data(), 0x43, 1);
  ASSERT_EQ(host.packets.size(), 1u);
  EXPECT_EQ(host.packets[0].kind, 0x42);
  EXPECT_EQ(host.packets[0].bytes, bytes);
  EXPECT_EQ(channel.Counters().hostlessPackets, 2u);
  EXPECT_TRUE(channel.GridValues.empty()) << "nothing is stored";
}

// A data packet through the collector window: the data block of input 1, and the event records of
// the 2-D motion sensor on input 1, go to the host as they came.
TEST_F(ChannelTest, TheCollectorsDecodingHandsSpecialPacketsToTheHost) {
  // The host is installed before binding, so the collector's own frame decoding delivers straight
  // to it.
  HostRecorder host;
  SetSpecialExperimentHost(&host);
  TVarColumn* column = AddColumn(47);
  Report({47, 0, 0, 0});
  channel.Bind(0, &collector);
  ASSERT_EQ(channel.Column, column);
  ASSERT_TRUE(collector.Streaming());

  // The packet is two frames: a header frame built from a CID_DATA command, then a payload frame
  // that holds the block bytes.
  std::vector<std::uint8_t> packet(2 * kCollectorFrameSize, 0);
  std::memcpy(packet.data(), CCommand::Make(CID_DATA).GetBuffer(), kCollectorFrameSize);
  PutLeU16(&packet[kPacketSensorIdsAt], 47);
  packet[kPacketFormatAt] = 1;
  packet[kPacketDataBlocksAt] = 1;
  // One data block of 7 bytes of kind 0x21, carried in the payload after the header.
  packet[kPacketBlockBytesAt] = 7;
  packet[kPacketBlockKindsAt] = 0x21;
  for (int i = 0; i < 7; ++i) packet[kCollectorFrameSize + i] = static_cast<std::uint8_t>(100 + i);
  collector.DispatchFrame(packet.data(), packet.size());
  ASSERT_EQ(host.packets.size(), 1u);
  EXPECT_EQ(host.packets[0].kind, 0x21);
  EXPECT_EQ(host.packets[0].bytes, (std::vector<std::uint8_t>{100, 101, 102, 103, 104, 105, 106}));

  // Sensor 51: its event records travel as one block of 10 bytes each, kind 0.
  channel.Detach(nullptr, false);
  // The channel is released and unlinked before rebinding, so input 0 is free for the motion
  // sensor's report.
  channel.Unlink();
  TVarColumn* motion = AddColumn(51);
  Report({51, 0, 0, 0});
  channel.Bind(0, &collector);
  ASSERT_EQ(channel.Column, motion);
  std::fill(packet.begin(), packet.end(), 0);
  std::memcpy(packet.data(), CCommand::Make(CID_DATA).GetBuffer(), kCollectorFrameSize);
  PutLeU16(&packet[kPacketSensorIdsAt], 51);
  packet[kPacketFormatAt] = 1;
  packet[kPacketEventBlocksAt] = 1;
  // Two event records. The expectations show them arriving at the host as one 20-byte block of
  // kind 0, in order.
  packet[kPacketEventRecordsAt] = 2;
  for (int i = 0; i < 20; ++i) packet[kCollectorFrameSize + i] = static_cast<std::uint8_t>(i);
  collector.DispatchFrame(packet.data(), packet.size());
  ASSERT_EQ(host.packets.size(), 2u);
  EXPECT_EQ(host.packets[1].kind, 0);
  ASSERT_EQ(host.packets[1].bytes.size(), 20u);
  EXPECT_EQ(host.packets[1].bytes[19], 19);
}

// Sensor 100 binds with no column at all. Its block writes to the shared environment reading,
// which is reset first so the first decode is seen to leave Received at 0.
TEST_F(ChannelTest, TheEnvironmentUnitNeedsNoColumnAndIgnoresAShortBlock) {
  Report({100, 0, 0, 0});
  channel.Bind(0, &collector);
  EXPECT_EQ(channel.Column, nullptr);
  GetEnvironmentReading() = EnvironmentReading();
  std::vector<std::uint8_t> block(kEnvironmentBlockSize, 0);
  block[0] = 0xC4;  // 25.00 degrees
  block[1] = 0x09;
  // A block one byte shorter than kEnvironmentBlockSize is rejected and counted in shortBlocks.
  // The full-size block after it sets the temperature.
  channel.DecodeBlock(static_cast<std::uint16_t>(block.size() - 1), block.data(), 0, 1);
  EXPECT_EQ(GetEnvironmentReading().Received, 0);
  EXPECT_EQ(channel.Counters().shortBlocks, 1u);
  channel.DecodeBlock(static_cast<std::uint16_t>(block.size()), block.data(), 0, 1);
  EXPECT_FLOAT_EQ(GetEnvironmentReading().Temperature, 25.0f);
}

}  // namespace
