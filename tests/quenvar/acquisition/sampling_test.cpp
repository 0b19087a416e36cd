// How a collection's rows are chosen and written: the row limit, the row lists of the condition
// and event record modes on a channel's pending rows, and the engine's pull into the sensor and
// time columns of a real experiment, with grids filled by the test. Collections with simulated
// collectors are in collection_engine_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "quenvar/acquisition/event_timing.h"
#include "quenvar/acquisition/sampling.h"
#include "tests/quenvar/acquisition/engine_fixture.h"

using engine_test::EngineTest;

namespace {

// Marks a row or live value that holds no reading; event grids fill their rows with it between
// results.
constexpr double kNone = 1e308;

TCollectionOption Condition(int judge, int action, double value) {
  TCollectionOption o;
  o.RecordMode = RM_CONDITION;
  o.ConditionJudge = judge;
  o.ConditionAction = action;
  o.ConditionValue = value;
  return o;
}

std::vector<double> Rows(const TVarColumn& column) {
  return column.Values;
}

void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << "row " << i;
}

}  // namespace

// --- The row limit ------------------------------------------------------------------------------

TEST(RowLimit, FollowsTheDurationAndPeriodUpTo25000Rows) {
  // The limit is duration / period intervals, plus one when a sample is taken at zero, so 10 s at
  // 0.1 gives 101 or 100. 0.3 / 0.1 still gives 3 intervals (4 rows) although the quotient is
  // slightly under 3 in doubles. A zero or negative duration, or more than 25000 rows, gives
  // 25000.
  struct Case {
    double duration, period;
    bool atZero;
    std::uint32_t cap;
  } const cases[] = {
      {10, 0.1, true, 101},      {10, 0.1, false, 100},      {0, 0.1, true, 25000},    {-1, 0.1, true, 25000},
      {10, 0.0001, true, 25000}, {0.3, 0.1, true, 4},        {0.3, 0.0004, true, 751}, {0.25, 0.00001, false, 25000},
      {1, 0.1, true, 11},        {2.5, 0.0004, false, 6250},
  };
  for (const Case& c : cases) {
    TCollectionOption o;
    o.MaxDuration = c.duration;
    o.DeltaT = c.period;
    o.SampleAtZero = c.atZero;
    EXPECT_EQ(RowLimit(o), c.cap) << c.duration << " s at " << c.period;
  }
}

// --- Row lists ----------------------------------------------------------------------------------

TEST(ConditionRows, EachActionAndJudgeRecordsTheRowsItShould) {
  // A RowList is read as boundaries: the stretches between consecutive entries alternate dropped
  // and kept, starting with dropped, and rows after the last entry are left pending. For example,
  // {0, 0, 1, 2, 3, 5} keeps rows 0 and 2 and drops 1, 3 and 4. Judges 0/1/2 and actions 0/1/2 are
  // as the case names read. "Changed by" compares each row with the last recorded one: 1.0, then
  // 1.6, then 2.2.
  struct Case {
    const char* name;
    int judge, action;
    double value;
    std::vector<double> pending;
    std::uint32_t cap;
    RowList rows;
    std::uint32_t recorded;
    bool stop;
  } const cases[] = {
      {"changed by 0.5", 0, 0, 0.5, {1.0, 1.2, 1.6, 1.7, 2.2}, 100, {0, 0, 1, 2, 3, 4, 5, 5}, 3, false},
      {"record above 2 up to the cap", 1, 0, 2, {3, 1, 4, 5, 6}, 2, {0, 0, 1, 2, 3, 5}, 2, true},
      {"start above 2", 1, 1, 2, {1, 1, 3, 4}, 100, {0, 2, 4}, 2, false},
      {"start above 2, never met", 1, 1, 2, {1, 1, 1}, 100, {0, 3}, 0, false},
      {"start above 2 near the cap", 1, 1, 2, {1, 3, 4, 5}, 2, {0, 1, 3}, 2, true},
      {"stop below 0", 2, 2, 0, {5, 3, -1, 7}, 100, {0, 0, 3}, 3, true},
      {"stop below 0, not met", 2, 2, 0, {5, 3}, 100, {0, 0, 2}, 2, false},
      {"stop below 0, at the cap", 2, 2, 0, {5, 3, 1}, 2, {0, 0, 2}, 2, true},
      {"no such action", 1, 7, 0, {5}, 100, {0}, 0, false},
  };
  for (const Case& c : cases) {
    SensorChannel channel(0);
    channel.GridValues.assign(c.pending.begin(), c.pending.end());
    const RowSelection s = CheckCondition(channel, static_cast<std::uint32_t>(c.pending.size()), c.cap,
                                          Condition(c.judge, c.action, c.value));
    EXPECT_EQ(s.rows, c.rows) << c.name;
    EXPECT_EQ(s.first, 0u) << c.name;
    EXPECT_EQ(s.end, c.recorded) << c.name;
    EXPECT_EQ(channel.RecordedRows, c.recorded) << c.name;
    EXPECT_EQ(s.stop, c.stop) << c.name;
  }
}

// The start condition is met at row 1 (value 3), so rows 1 to 3 are kept and the channel goes on
// recording. The next pull keeps rows 0 to 2 whatever their values. With 3 + 3 rows the cap of 6
// is reached, so first is 3, end is 6 and the collection stops.
TEST(ConditionRows, AStartedCollectionRecordsEveryRowOfLaterPulls) {
  SensorChannel channel(0);
  const TCollectionOption o = Condition(1, 1, 2);
  channel.GridValues = {1, 3, 1, 1};
  EXPECT_EQ(CheckCondition(channel, 4, 6, o).rows, (RowList{0, 1, 4}));
  EXPECT_TRUE(channel.Recording);
  channel.GridValues = {0, 0, 0, 0};  // below the condition: recorded all the same
  const RowSelection s = CheckCondition(channel, 4, 6, o);
  EXPECT_EQ(s.rows, (RowList{0, 0, 3}));
  EXPECT_EQ(s.first, 3u);
  EXPECT_EQ(s.end, 6u);
  EXPECT_TRUE(s.stop);
}

// The first pull records 5 only. In the second, 5.9 differs by 0.9 and is dropped, 4.0 differs by
// exactly 1 and is kept, and 6.5 differs from 4.0 by 2.5 and is kept, so the reference becomes
// 6.5.
TEST(ConditionRows, ChangedComparesWithTheLastRecordedValueAcrossPulls) {
  SensorChannel channel(0);
  const TCollectionOption o = Condition(0, 0, 1);
  channel.GridValues = {5, 5.5};
  EXPECT_EQ(CheckCondition(channel, 2, 100, o).end, 1u);
  channel.GridValues = {5.9, 4.0, 6.5};
  EXPECT_EQ(CheckCondition(channel, 3, 100, o).rows, (RowList{0, 1, 2, 2, 3, 3}));
  EXPECT_DOUBLE_EQ(channel.ChangeReference, 6.5);
}

TEST(GateRows, EventRowsAreRecordedAndTheRestWaits) {
  struct Case {
    const char* name;
    int scale;
    std::vector<double> values;
    std::uint32_t n, cap, recordedBefore;
    RowList rows;
    bool stop;
  };
  // The grid holds 30 rows but only the first 10 are examined, so the result at row 7 is kept and
  // the rows from 8 on wait.
  std::vector<double> oneResult(30, kNone);
  oneResult[7] = 0.25;
  const Case cases[] = {
      {"one result in the rows examined", 0, oneResult, 10, 100, 0, {0, 7, 8}, false},
      {"two results", 1, {kNone, 0.5, kNone, 0.7, kNone}, 5, 100, 0, {0, 1, 2, 3, 4}, false},
      {"the cap stops at a result", 6, {0.1, 0.2, 0.3}, 3, 2, 0, {0, 0, 1, 1, 2}, true},
      {"the cap counts earlier rows", 4, {0.1, 0.2}, 2, 3, 2, {0, 0, 1}, true},
      {"no result", 5, {kNone, kNone}, 2, 100, 0, {0}, false},
      {"no such gate mode", 9, {0.1}, 1, 100, 0, {}, false},
  };
  for (const Case& c : cases) {
    SensorChannel channel(0);
    channel.GridValues.assign(c.values.begin(), c.values.end());
    channel.RecordedRows = c.recordedBefore;
    TCollectionOption o;
    o.RecordMode = RM_EVENT;
    o.EventGateScale = c.scale;
    const RowSelection s = SelectGateRows(channel, c.n, c.cap, o);
    EXPECT_EQ(s.rows, c.rows) << c.name;
    // Every kept stretch here is one row, so the recorded count is (entries - 1) / 2; {0, 7, 8}
    // records 1.
    EXPECT_EQ(s.end - s.first, (c.rows.size() > 1 ? (c.rows.size() - 1) / 2 : 0)) << c.name;
    EXPECT_EQ(s.stop, c.stop) << c.name;
  }
}

// The kept stretch runs from the first row of kind 2 to the second row of kind 3, inclusive. In
// "both carts through" that is rows 1 to 7, which are 7 rows, and the collection stops. After the
// first kind-3 row, recording goes on until the second.
TEST(GateRows, MomentumRecordsFromTheLeadingEdgeToTheSecondTrailingEdge) {
  struct Case {
    const char* name;
    std::vector<int> kinds;
    RowList rows;
    std::uint32_t recorded;
    bool stop;
  } const cases[] = {
      {"both carts through", {1, 2, 1, 3, 1, 2, 1, 3}, {0, 1, 8, 8}, 7, true},
      {"one cart so far", {1, 1, 2, 1, 3, 1}, {0, 2, 6}, 4, false},
      // A later leading edge in the same pull opens nothing: the collection has ended.
      {"a third cart after the end", {2, 3, 2, 3, 1, 2, 1}, {0, 0, 4, 7}, 4, true},
      {"nothing yet", {1, 1, 1}, {0, 3}, 0, false},
  };
  for (const Case& c : cases) {
    SensorChannel channel(0);
    channel.GridValues.assign(c.kinds.size(), 0.5);
    channel.GridKinds.assign(c.kinds.begin(), c.kinds.end());
    TCollectionOption o;
    o.RecordMode = RM_EVENT;
    o.EventGateScale = kMomentum;
    const RowSelection s = SelectGateRows(channel, static_cast<std::uint32_t>(c.kinds.size()), 25000, o);
    EXPECT_EQ(s.rows, c.rows) << c.name;
    EXPECT_EQ(s.end, c.recorded) << c.name;
    EXPECT_EQ(s.stop, c.stop) << c.name;
  }
}

// The first pull keeps rows 1 and 2 and leaves the segment open. The next pull keeps rows 0 to 2,
// up to its second kind-3 row, giving 3 rows, and stops.
TEST(GateRows, AMomentumSegmentOpenAtTheEndOfAPullGoesOnInTheNext) {
  SensorChannel channel(0);
  TCollectionOption o;
  o.RecordMode = RM_EVENT;
  o.EventGateScale = kMomentum;
  channel.GridValues.assign(3, 0.5);
  channel.GridKinds = {1, 2, 1};
  EXPECT_EQ(SelectGateRows(channel, 3, 25000, o).rows, (RowList{0, 1, 3}));
  channel.GridKinds = {3, 1, 3};
  const RowSelection s = SelectGateRows(channel, 3, 25000, o);
  EXPECT_EQ(s.rows, (RowList{0, 0, 3, 3}));
  EXPECT_EQ(s.end - s.first, 3u);
  EXPECT_TRUE(s.stop);
}

// --- Pulls into the columns ---------------------------------------------------------------------

// Channels bound to sensor columns of the experiment, with grids the test fills; no collector.
class PullTest : public EngineTest {
 protected:
  // A voltage sensor column bound to channel `index`.
  TVarColumn* Bind(int index, int sensorId = 3) {
    ObjectId id = 0;
    // AddSensorVar returns an empty message on success and gives the new column's id through `id`.
    EXPECT_EQ(doc->AddSensorVar(sensorId, id, index), L"");
    TVarColumn* column = FindVarColumn(id);
    engine->GetChannel(index)->Attach(column, false);
    return column;
  }
  SensorChannel& Channel(int index) { return *engine->GetChannel(index); }
  // The collection runs (state 1) and sampling has started at 100 s.
  void Start() {
    ASSERT_EQ(doc->StartCollection(), L"");
    engine->StartSampling(100.0);
  }
  TVarColumn& Time() { return *FindVarColumn(kTimeColumnId); }
  // Records by a condition on `column` at 0.1 s.
  void ConditionOn(const TVarColumn* column, int judge, int action, double value) {
    TCollectionOption o = Condition(judge, action, value);
    o.ConditionSensorColumnID = static_cast<int>(column->ID);
    o.DeltaT = 0.1;
    // Replaces the whole options record, so every field not set here returns to its default.
    Options() = o;
  }
};

// The first pull writes all 95 rows. The second offers 10 rows but takes only 5, up to the cap of
// 100. Each time is the row index times 0.1, so rows 95 to 99 get 9.5 to 9.9. The stop resets the
// start time to -1.
TEST_F(PullTest, ATimedPullStopsAtTheRowLimitWithTimesOnTheGrid) {
  TVarColumn* volts = Bind(0);
  Options().MaxDuration = 10;
  Options().DeltaT = 0.1;
  Options().SampleAtZero = false;  // cap 100
  Start();
  SensorChannel& c = Channel(0);
  for (int i = 0; i < 95; ++i) c.GridValues.push_back(i);
  engine->PullSamples();
  EXPECT_EQ(volts->GetCellCount(), 95);
  EXPECT_EQ(doc->CollectState, CollectState::Collecting);
  for (int i = 95; i < 105; ++i) c.GridValues.push_back(i);
  engine->PullSamples();
  EXPECT_EQ(volts->GetCellCount(), 100);
  EXPECT_EQ(Time().GetCellCount(), 100);
  ExpectNear(std::vector<double>(Time().Values.end() - 5, Time().Values.end()), {9.5, 9.6, 9.7, 9.8, 9.9});
  EXPECT_DOUBLE_EQ(volts->Values.back(), 99);
  EXPECT_EQ(doc->CollectState, CollectState::Idle) << "stopped by itself";
  EXPECT_FALSE(engine->Started());
  EXPECT_EQ(engine->StartTime(), -1);
  EXPECT_EQ(doc->RefreshRow, 0) << "the stop's refresh comes last";
}

// Only 2 rows are taken, the fewest any bound channel has. Channel 0 keeps its other 2 pending
// rows, and Base counts the 2 it has consumed.
TEST_F(PullTest, APullTakesOnlyTheRowsEveryBoundChannelHas) {
  TVarColumn* a = Bind(0);
  TVarColumn* b = Bind(3);
  Options().DeltaT = 0.1;
  Start();
  Channel(0).GridValues = {1, 2, 3, 4};
  Channel(3).GridValues = {5, 6};
  engine->PullSamples();
  EXPECT_EQ(Rows(*a), (std::vector<double>{1, 2}));
  EXPECT_EQ(Rows(*b), (std::vector<double>{5, 6}));
  ExpectNear(Rows(Time()), {0, 0.1});
  EXPECT_EQ(Channel(0).GridValues.size(), 2u);
  EXPECT_EQ(Channel(0).Base, 2u);
  EXPECT_EQ(doc->RefreshRow, 1);
  EXPECT_TRUE(doc->IsModified());
}

// The condition is met at row 2, so the start moves to 100 + 2 * 0.1 = 100.2 and times count from
// 0 there. Later pulls record rows below 2 as well.
TEST_F(PullTest, AStartConditionMovesTheStartToTheRowThatMetIt) {
  TVarColumn* volts = Bind(0);
  ConditionOn(volts, 1, 1, 2.0);
  Start();
  ASSERT_EQ(engine->ReferenceChannel(), &Channel(0));
  Channel(0).GridValues = {1, 1, 3, 4};
  engine->PullSamples();
  EXPECT_EQ(Rows(*volts), (std::vector<double>{3, 4}));
  ExpectNear(Rows(Time()), {0.0, 0.1});
  EXPECT_NEAR(engine->StartTime(), 100.2, 1e-9);
  Channel(0).GridValues = {0.5, 0.25};
  engine->PullSamples();
  EXPECT_EQ(Rows(*volts), (std::vector<double>{3, 4, 0.5, 0.25}));
  ExpectNear(Rows(Time()), {0.0, 0.1, 0.2, 0.3});
}

// The three dropped rows are consumed, so Base is 3. The row meeting the condition in the next
// pull is row 3, and the start becomes 100 + 3 * 0.1 = 100.3.
TEST_F(PullTest, RowsAConditionDropsAreConsumedNotSearchedAgain) {
  TVarColumn* volts = Bind(0);
  ConditionOn(volts, 1, 1, 2.0);
  Start();
  Channel(0).GridValues = {1, 1, 1};
  engine->PullSamples();
  EXPECT_TRUE(Channel(0).GridValues.empty());
  EXPECT_EQ(Channel(0).Base, 3u);
  EXPECT_EQ(volts->GetCellCount(), 0);
  EXPECT_EQ(Time().GetCellCount(), 0);
  Channel(0).GridValues = {5};
  engine->PullSamples();
  ExpectNear(Rows(Time()), {0.0});
  EXPECT_NEAR(engine->StartTime(), 100.3, 1e-9);
}

// The row holding -1 is the last one recorded; 7 and -2 after it are not written.
TEST_F(PullTest, AStopConditionRecordsTheRowThatMeetsItAndStops) {
  TVarColumn* volts = Bind(0);
  ConditionOn(volts, 2, 2, 0);
  Start();
  Channel(0).GridValues = {5, 3, -1, 7, -2};
  engine->PullSamples();
  EXPECT_EQ(Rows(*volts), (std::vector<double>{5, 3, -1}));
  EXPECT_EQ(doc->CollectState, CollectState::Idle);
  EXPECT_EQ(volts->GetCellCount(), 3) << "the stop's own pull records nothing after the condition";
}

TEST_F(PullTest, AnEventPullWritesEachResultAtTheRecordedRowAndHoldsTheLastRowsBack) {
  // A photogate, the event sensor, in gate mode 0 at 0.01 s: 20 rows are held back.
  TVarColumn* gate = Bind(0, 42);
  ASSERT_EQ(Options().RecordMode, RM_EVENT);
  ASSERT_EQ(Options().EventSensorColumnID, static_cast<int>(gate->ID));
  Options().DeltaT = 0.01;
  Options().EventGateScale = 0;
  Start();
  SensorChannel& c = Channel(0);
  ASSERT_TRUE(c.TriggerColumn);
  // With 30 rows and 20 held back, 10 rows are examined. The result at row 7 is written as cell 4
  // with time 7 * 0.01 = 0.07, and rows 0 to 7 are consumed, leaving 22 rows and a Base of 8.
  c.GridValues.assign(30, kNone);
  c.GridKinds.assign(30, kRowTick);
  c.GridValues[7] = 0.25;
  c.GridKinds[7] = kRowTrailing;
  doc->RefreshRow = 4;
  engine->PullSamples();
  ASSERT_EQ(gate->GetCellCount(), 5);
  EXPECT_EQ(gate->Values[4], 0.25);
  ASSERT_EQ(Time().GetCellCount(), 5);
  EXPECT_NEAR(Time().Values[4], 0.07, 1e-12);
  EXPECT_EQ(c.GridValues.size(), 22u);
  EXPECT_EQ(c.Base, 8u);
  EXPECT_EQ(doc->RefreshRow, 5);

  // At the stop nothing is held back any longer.
  c.GridValues[21] = 0.5;
  doc->StopCollection();
  EXPECT_EQ(gate->Values.back(), 0.5);
  ASSERT_EQ(Time().GetCellCount(), 6);
  EXPECT_NEAR(Time().Values[5], 0.29, 1e-12);
}

TEST_F(PullTest, MomentumEndsTheCollectionAfterTheSecondTrailingEdge) {
  TVarColumn* gate = Bind(0, 42);
  // With 2 rows held back, 8 of the 10 are examined, and their kinds keep rows 1 to 7. Times are
  // row index times 0.1 from the start, not restarted at the first kept row.
  Options().DeltaT = 0.1;  // 2 rows held back
  Options().EventGateScale = kMomentum;
  Start();
  SensorChannel& c = Channel(0);
  const std::vector<int> kinds = {1, 2, 1, 3, 1, 2, 1, 3, 1, 1};
  c.GridKinds.assign(kinds.begin(), kinds.end());
  for (int i = 0; i < 10; ++i) c.GridValues.push_back(i);
  engine->PullSamples();
  EXPECT_EQ(Rows(*gate), (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
  ExpectNear(Rows(Time()), {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7});
  EXPECT_EQ(doc->CollectState, CollectState::Idle);
}

TEST_F(PullTest, ACollectionWithARowLimitOfNoneStopsAtOnce) {
  TVarColumn* volts = Bind(0);
  // 0.01 s at 0.1 s gives 0 intervals and no zero sample, so the row limit is 0 and nothing is
  // written before the stop.
  Options().MaxDuration = 0.01;
  Options().DeltaT = 0.1;
  Options().SampleAtZero = false;
  Start();
  Channel(0).GridValues = {1, 2};
  engine->PullSamples();
  EXPECT_EQ(volts->GetCellCount(), 0);
  EXPECT_EQ(doc->CollectState, CollectState::Idle);
}

TEST_F(PullTest, ManualRecordingKeepsEachValueAtTheNextRow) {
  TVarColumn* volts = Bind(0);
  Options().RecordMode = RM_MANUAL;
  Start();
  SensorChannel& c = Channel(0);
  EXPECT_FALSE(c.Armed);
  // Each kept value goes to the next row, with time ValueTime - 100, the start of sampling.
  for (double v : {1.5, 2.5, 3.5}) {
    c.Value = v;
    c.ValueTime = 100 + v;
    engine->KeepSample();
  }
  EXPECT_EQ(Rows(*volts), (std::vector<double>{1.5, 2.5, 3.5}));
  ExpectNear(Rows(Time()), {1.5, 2.5, 3.5});
  EXPECT_EQ(doc->RefreshRow, 3);
}

TEST_F(PullTest, TheElapsedTimeFollowsTheReferenceChannelUntilTheStop) {
  Bind(0);
  Start();
  // The live time is ValueTime minus the 100 s start. The stop clears it to kNone.
  Channel(0).ValueTime = 102.5;
  engine->RefreshValues();
  EXPECT_DOUBLE_EQ(Time().LiveValue, 2.5);
  doc->StopCollection();
  EXPECT_EQ(Time().LiveValue, kNone);
}

TEST_F(PullTest, ASpecialExperimentLeavesTheGridsEmpty) {
  Bind(0);
  Options().RecordMode = RM_SPECIAL;
  Start();
  // In special-experiment mode a stored sample is not added to the grid.
  Channel(0).StoreSample(kRowSample, 100.5, 1.0);
  EXPECT_TRUE(Channel(0).GridValues.empty());
}
