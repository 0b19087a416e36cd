// Sampling capability: list positions of rates and durations, the limits the sensors in use set,
// the record mode derived from them and the rate and duration lists with their texts. Filling
// real combo boxes from these lists is left to ui/sampling_combos_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/string_table.h"
#include "quenvar/acquisition/sampling_capability.h"
#include "tests/quenvar/model/model_fixture.h"

namespace {

// The static makes the tables load once for the whole test binary. Three tables are expected, one
// for each language the tests switch to.
void LoadTexts(platform::Language language = platform::Language::English) {
  static const bool loaded = [] { return platform::LoadStringTables(":/quenvar/strings") == 3; }();
  ASSERT_TRUE(loaded);
  platform::SetLanguage(language);
}

// A sensor column of the default data set: id, sensor id and range.
struct Col {
  ObjectId id;
  int sensor;
  // Takes the scale as the sensor's range, which the capability reads as the gate mode for event
  // sensors.
  int scale = 0;
  // False makes a column that is not in sensor mode, which the capability must ignore.
  bool sensorColumn = true;
};

std::vector<SensorColumnFields> Columns(const std::vector<Col>& cols) {
  std::vector<SensorColumnFields> out;
  // The braces fill SensorColumnFields as {{column pointer, id}, is-sensor-column, sensor id,
  // scale}, with no real column behind it.
  for (const Col& c : cols) out.push_back({{nullptr, c.id}, c.sensorColumn, c.sensor, c.scale});
  return out;
}

// withIndices is passed through unchanged; with false the list positions are not filled in.
SamplingCapability CapabilityOf(const std::vector<Col>& cols, bool withIndices = true) {
  LoadTexts();
  SamplingCapability cap;
  GetSamplingCapability(cap, withIndices, Columns(cols));
  return cap;
}

std::vector<ObjectId> Ids(const std::vector<SensorColumnRef>& refs) {
  std::vector<ObjectId> ids;
  for (const auto& r : refs) ids.push_back(r.Id);
  return ids;
}

// The fields of the collection options that the derivation touches, with their defaults.
struct Options {
  // DeriveRecordMode reads and writes these members, so the struct stands in for the collection
  // options here with the same member names.
  int SensorColumnMode = 0;
  int RecordMode = 0;
  double DeltaT = 0.1;
  double MaxDuration = 30;
  int ConditionSensorColumnID = 0;
  int EventSensorColumnID = 0;
  int EventGateScale = 0;
};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Sensors of the table used below: 2 micro current (analog; 50/s, 20 s, 0.001..200000), 45
// humidity (digital; 2/s, 120 s, at most 2/s), 14 displacement (ultrasonic; 20/s, 90 s, 10..50/s),
// 82 illumination (digital; 50/s but at most 5/s), 42 photogate and 44 drop counter (event), 46
// light distribution (special, no rate of its own), 43 time difference (category 5).

TEST(RateIndexTest, FindsTheFastestListedRateNotAboveTheRate) {
  // RateIndex gives a position in the rate list. 99.6 still counts as 100 (position 21), but 99.4
  // and 9.99 fall to the entry below. A rate under the lowest entry gives 0, and anything past the
  // top, including infinity, gives 32. Zero, negative rates and NaN all give 22.
  const struct {
    double rate;
    int index;
  } cases[] = {
      {100, 21}, {2600, 26}, {0.0005, 0}, {0, 22},    {-5, 22},   {0.001, 0}, {200000, 32},
      {1e9, 32}, {99.6, 21}, {99.4, 20},  {kNaN, 22}, {kInf, 32}, {10, 12},   {9.99, 11},
  };
  for (const auto& c : cases) EXPECT_EQ(RateIndex(c.rate), c.index) << c.rate;
}

TEST(DurationIndexTest, FindsTheListedDurationTheValueReachesWithOnePercentToSpare) {
  const struct {
    double duration;
    int index;
  } cases[] = {
      {1.24, 8},   {29.8, 14}, {0.05, 31}, {0.1, 0}, {0.0995, 0}, {0.098, 31}, {172800, 30},
      {1e300, 30}, {kInf, 30}, {kNaN, 31}, {-1, 31}, {2.4, 9},    {2.6, 10},   {3600, 25},
  };
  for (const auto& c : cases) EXPECT_EQ(DurationIndex(c.duration), c.index) << c.duration;
}

// Without sensors the defaults are 100/s for 30 s over 0.01 to 2000000/s. One analog sensor allows
// up to 200000, two share the converter down to 5000, and three down to 2500. In the 45 + 14 case
// the lowest rate (10) ends up above the highest (2), and the default 2 is raised to 10. The last
// case holds sensor id 0, id 101 outside the catalogue, scales 3 and -1, and a non-sensor column,
// and none of them changes the defaults.
TEST(SamplingCapabilityTest, SensorsSetTheDefaultsAndLimits) {
  const struct {
    const char* what;
    std::vector<Col> cols;
    double rate, duration, lowest, highest;
  } cases[] = {
      {"no sensor column", {}, 100, 30, 0.01, 2000000},
      {"one analog sensor", {{10, 2}}, 50, 20, 0.01, 200000},
      {"two analog sensors share the converter", {{10, 2}, {11, 2}}, 50, 20, 0.01, 5000},
      {"three analog sensors", {{10, 2}, {11, 2}, {12, 2, 1}}, 50, 20, 0.01, 2500},
      {"the slowest default wins, with its duration", {{10, 2}, {11, 14}}, 20, 90, 10, 50},
      {"a default above the highest rate comes down to it", {{10, 82}}, 5, 60, 0.01, 5},
      {"a default below the lowest rate goes up to it", {{10, 45}, {11, 14}}, 10, 120, 10, 2},
      {"a special sensor has no rate limits of its own", {{10, 46}}, 2, 120, 0.01, 2000000},
      {"columns that do not count",
       {{10, 0}, {11, 101}, {12, 2, 3}, {13, 2, -1}, {14, 14, 0, false}},
       100,
       30,
       0.01,
       2000000},
  };
  for (const auto& c : cases) {
    const SamplingCapability cap = CapabilityOf(c.cols);
    EXPECT_DOUBLE_EQ(cap.DefaultRate, c.rate) << c.what;
    EXPECT_DOUBLE_EQ(cap.DefaultDuration, c.duration) << c.what;
    EXPECT_DOUBLE_EQ(cap.LowestRate, c.lowest) << c.what;
    EXPECT_DOUBLE_EQ(cap.HighestRate, c.highest) << c.what;
    // Each stored position must be the one RateIndex or DurationIndex gives for the stored value,
    // so values and positions never disagree.
    EXPECT_EQ(cap.DefaultRateIndex, RateIndex(c.rate)) << c.what;
    EXPECT_EQ(cap.DefaultDurationIndex, DurationIndex(c.duration)) << c.what;
    EXPECT_EQ(cap.LowestRateIndex, RateIndex(c.lowest)) << c.what;
    EXPECT_EQ(cap.HighestRateIndex, RateIndex(c.highest)) << c.what;
  }
}

// Columns are grouped by category, in input order within each group. AllColumns keeps the input
// order but drops column 23 (sensor id 0). GateMode takes the scale, 3, of the first event column
// (20).
TEST(SamplingCapabilityTest, ColumnsAreGroupedByCategoryInTheirOrder) {
  const SamplingCapability cap =
      CapabilityOf({{20, 42, 3}, {21, 2}, {22, 45}, {23, 0}, {24, 1}, {25, 46}, {26, 43}, {27, 14}, {28, 44}});
  EXPECT_EQ(Ids(cap.ColumnsByCategory[kCategoryAnalog]), (std::vector<ObjectId>{21, 24}));
  EXPECT_EQ(Ids(cap.ColumnsByCategory[kCategoryDigital]), (std::vector<ObjectId>{22}));
  EXPECT_EQ(Ids(cap.ColumnsByCategory[kCategorySpecial]), (std::vector<ObjectId>{25}));
  EXPECT_EQ(Ids(cap.ColumnsByCategory[kCategoryUltrasonic]), (std::vector<ObjectId>{27}));
  EXPECT_EQ(Ids(cap.ColumnsByCategory[kCategoryEvent]), (std::vector<ObjectId>{20, 28}));
  EXPECT_EQ(Ids(cap.ColumnsByCategory[kCategoryUncountedAnalog]), (std::vector<ObjectId>{26}));
  EXPECT_EQ(Ids(cap.AllColumns), (std::vector<ObjectId>{20, 21, 22, 24, 25, 26, 27, 28}));
  EXPECT_EQ(cap.GateMode, 3);
}

// Without indices the positions stay 0. Reusing a record clears the columns it held before, so an
// empty call leaves AllColumns empty and the no-sensor highest position.
TEST(SamplingCapabilityTest, IndicesAreLeftAloneUnlessAskedFor) {
  SamplingCapability cap = CapabilityOf({{10, 2}}, false);
  EXPECT_EQ(cap.DefaultRateIndex, 0);
  EXPECT_EQ(cap.HighestRateIndex, 0);
  // A record used before starts afresh.
  cap.AllColumns.push_back({nullptr, 99});
  GetSamplingCapability(cap, true, {});
  EXPECT_TRUE(cap.AllColumns.empty());
  EXPECT_EQ(cap.HighestRateIndex, RateIndex(2000000));
}

class DocumentCapabilityTest : public model_test::ModelTest {
 protected:
  TVarColumn* AddSensor(TVarSet* set, int sensor, int scale) {
    TVarColumn* column = AddColumn(set, L"Sensor", {}, CVM_SENSOR);
    column->ColumnSensorHWID = sensor;
    column->ColumnSensorScale = scale;
    return column;
  }
};

// Without a column list the document is read. Only sensor-mode columns of the default data set
// count: the time column, the data column with a sensor id, and the column in "Run 2" are all
// skipped. The current sensor and the gate together give a default of 50 and a highest rate of
// 10000.
TEST_F(DocumentCapabilityTest, ReadsTheSensorColumnsOfTheDefaultDataSetOnly) {
  LoadTexts();
  SamplingCapability cap;
  GetSamplingCapability(cap, true);  // no data set: the defaults
  EXPECT_DOUBLE_EQ(cap.DefaultRate, 100);
  EXPECT_TRUE(cap.AllColumns.empty());

  TVarSet* defaultSet = AddSet(2, L"Data Set");
  AddColumn(defaultSet, L"Time", {}, CVM_TIME, 3);
  TVarColumn* current = AddSensor(defaultSet, 2, 0);
  TVarColumn* gate = AddSensor(defaultSet, 42, 4);
  AddColumn(defaultSet, L"Entered", {}, CVM_DATA)->ColumnSensorHWID = 2;  // not a sensor column
  AddSensor(AddSet(0, L"Run 2"), 2, 0);                                   // not the default data set
  GetSamplingCapability(cap, true);
  ASSERT_EQ(cap.AllColumns.size(), 2u);
  EXPECT_EQ(cap.AllColumns[0].Column, current);
  EXPECT_EQ(cap.AllColumns[0].Id, current->ID);
  EXPECT_EQ(cap.ColumnsByCategory[kCategoryEvent].front().Column, gate);
  EXPECT_EQ(cap.GateMode, 4);
  EXPECT_DOUBLE_EQ(cap.DefaultRate, 50);
  EXPECT_DOUBLE_EQ(cap.HighestRate, 10000);
  EXPECT_EQ(cap.HighestRateIndex, RateIndex(10000));
}

// Each option row lists SensorColumnMode, RecordMode, DeltaT, MaxDuration, condition column, event
// column and gate scale. DeltaT becomes 1 / the default rate (2/s gives 0.5). A gate sets record
// mode 4 and the event column to the gate's id, and raises a rate below 200 to 200. Pair mode 6 is
// undone with one gate and taken with two. The condition column is the first column of the first
// category that has one, so digital 11 wins over ultrasonic 12, and it is 0 when only an uncounted
// column exists.
TEST(DeriveRecordModeTest, TheSensorsInUseChooseTheRecordMode) {
  struct Expect {
    int sensorColumnMode, recordMode;
    double deltaT, maxDuration;
    int condition, eventColumn, gateScale;
  };
  const struct {
    const char* what;
    std::vector<Col> cols;
    Options before;
    Expect after;
  } cases[] = {
      {"a special sensor takes over and changes nothing else",
       {{10, 2}, {11, 46}},
       {1, 2, 0.1, 10, 10, 7, 5},
       {1, 3, 1 / 2.0, 10, 10, 7, 5}},
      {"one gate: its events, a slow default sped up to 200, a pair mode undone",
       {{10, 2}, {11, 42}},
       {0, 0, 0.1, 10, 10, 0, 6},
       {1, 4, 1 / 200.0, 10, 10, 11, 0}},
      {"one gate keeps a single-gate mode", {{11, 42}}, {0, 1, 0.1, 10, 0, 0, 5}, {1, 4, 1 / 1000.0, 10, 0, 11, 5}},
      {"two gates take a pair mode", {{11, 42}, {12, 68}}, {0, 0, 0.1, 10, 0, 0, 2}, {1, 4, 1 / 1000.0, 10, 0, 11, 6}},
      {"a slow drop counter is sampled at 200 per second",
       {{13, 44}},
       {0, 0, 0.1, 10, 0, 0, 0},
       {1, 4, 1 / 200.0, 10, 0, 13, 0}},
      {"by time: event mode undone, condition column kept",
       {{10, 2}, {11, 45}},
       {1, 4, 0.1, 10, 11, 7, 5},
       {0, 0, 1 / 2.0, 120, 11, 7, 5}},
      {"by time: manual and condition modes stay", {{10, 2}}, {0, 2, 0.1, 10, 0, 0, 0}, {0, 2, 1 / 50.0, 20, 10, 0, 0}},
      {"by time: after a special experiment", {{10, 2}}, {0, 3, 0.1, 10, 0, 0, 0}, {0, 0, 1 / 50.0, 20, 10, 0, 0}},
      {"the condition column comes from the first category, not the first column",
       {{12, 14}, {11, 45}},
       {0, 0, 0.1, 10, 99, 0, 0},
       {0, 0, 1 / 10.0, 120, 11, 0, 0}},
      {"no condition candidate", {{14, 43}}, {0, 0, 0.1, 10, 14, 0, 0}, {0, 0, 1 / 50.0, 90, 0, 0, 0}},
      {"no sensor at all", {}, {0, 0, 0.1, 10, 5, 0, 0}, {0, 0, 1 / 100.0, 30, 0, 0, 0}},
  };
  // The list positions play no part in deriving the mode, so they are not asked for.
  for (const auto& c : cases) {
    const SamplingCapability cap = CapabilityOf(c.cols, false);
    Options o = c.before;
    DeriveRecordMode(cap, o);
    EXPECT_EQ(o.SensorColumnMode, c.after.sensorColumnMode) << c.what;
    EXPECT_EQ(o.RecordMode, c.after.recordMode) << c.what;
    EXPECT_DOUBLE_EQ(o.DeltaT, c.after.deltaT) << c.what;
    EXPECT_DOUBLE_EQ(o.MaxDuration, c.after.maxDuration) << c.what;
    EXPECT_EQ(o.ConditionSensorColumnID, c.after.condition) << c.what;
    EXPECT_EQ(o.EventSensorColumnID, c.after.eventColumn) << c.what;
    EXPECT_EQ(o.EventGateScale, c.after.gateScale) << c.what;
  }
}

// A default rate of 0 gives no period to invert, so the DeltaT already set is kept.
TEST(DeriveRecordModeTest, ARateThatGivesNoPeriodKeepsTheOldOne) {
  SamplingCapability cap;
  cap.DefaultRate = 0;
  Options o;
  o.DeltaT = 0.25;
  DeriveRecordMode(cap, o);
  EXPECT_EQ(o.DeltaT, 0.25);
}

std::vector<std::wstring> Texts(const ListItems& list) {
  std::vector<std::wstring> texts;
  for (const auto& item : list.Items) texts.push_back(item.Text);
  return texts;
}

// Sensors 2 and 14 allow 10 to 50/s. Each item's Data is its RateIndex position (12 to 16), and
// Selection is the item's place in this list, so 20/s selects 1. The full list stops at 200000/s
// even though the highest rate is 2000000.
TEST(RateListTest, OffersTheAllowedRatesWithTheirPositionsAndSelectsTheRate) {
  const SamplingCapability cap = CapabilityOf({{10, 2}, {11, 14}});  // 10 to 50 per second
  const ListItems list = RateListItems(cap, 20);
  EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"10 Samples/Second", L"20 Samples/Second", L"30 Samples/Second",
                                                    L"40 Samples/Second", L"50 Samples/Second"}));
  ASSERT_EQ(list.Items.size(), 5u);
  EXPECT_EQ(list.Items.front().Data, 12);
  EXPECT_EQ(list.Items.back().Data, 16);
  EXPECT_EQ(list.Selection, 1);

  EXPECT_EQ(RateListItems(cap, 1000).Selection, -1);  // not offered: nothing selected
  const ListItems all = RateListItems(CapabilityOf({}), 0.001);
  ASSERT_EQ(all.Items.size(), 30u);  // 0.01 up to 200000
  EXPECT_EQ(all.Items.front().Text, L"0.01 Samples/Second");
  EXPECT_EQ(all.Items.back().Text, L"200000 Samples/Second");
}

// At 1000/s, 20 s is 20000 samples and fits in 25000, while the next listed duration does not.
// Durations are offered up to 20 s, then "Not limited" with Data -1. Data is the DurationIndex
// position, and 10 s is selected at 12. English texts keep a trailing space.
TEST(DurationListTest, OffersWhatFitsTwentyFiveThousandSamplesThenNotLimited) {
  LoadTexts();
  const ListItems list = DurationListItems(10, 1000);
  EXPECT_EQ(Texts(list),
            (std::vector<std::wstring>{L"100 ms", L"125 ms", L"200 ms", L"250 ms", L"300 ms", L"400 ms", L"500 ms",
                                       L"1 Seconds ", L"1.25 Seconds ", L"2 Seconds ", L"2.5 Seconds ", L"5 Seconds ",
                                       L"10 Seconds ", L"20 Seconds ", L"Not limited"}));
  EXPECT_EQ(list.Selection, 12);
  EXPECT_EQ(list.Items[13].Data, 13);
  EXPECT_EQ(list.Items.back().Data, -1);

  // A rate of 0.001 bounds nothing, so all 32 items appear. A negative duration selects "Not
  // limited" at 31.
  const ListItems slow = DurationListItems(-1, 0.001);
  ASSERT_EQ(slow.Items.size(), 32u);
  EXPECT_EQ(slow.Selection, 31);
  const std::vector<std::wstring> texts = Texts(slow);
  EXPECT_EQ(std::vector<std::wstring>(texts.begin() + 17, texts.end() - 1),
            (std::vector<std::wstring>{L"1 Minutes ", L"1.5 Minutes ", L"2 Minutes ", L"3 Minutes ", L"5 Minutes ",
                                       L"10 Minutes ", L"20 Minutes ", L"30 Minutes ", L"1 Hours ", L"1.5 Hours ",
                                       L"2 Hours ", L"6 Hours ", L"24 Hours ", L"48 Hours "}));
}

TEST(DurationListTest, SelectionFollowsTheRateLimit) {
  LoadTexts();
  // At 200000/s, 0.1 s is 20000 samples and 0.125 s is 25000, but 0.2 s would be 40000, so only
  // those two and "Not limited" remain. At 1e6/s even 0.1 s is 100000, leaving just "Not limited".
  // A rate of 0 or below bounds nothing: all 32 items appear and 10 s stays selected at 12.
  const struct {
    const char* what;
    double duration, rate;
    std::size_t items;
    int selection;
  } cases[] = {
      {"a duration beyond the limit comes down to the last one offered", 3600, 1000, 15, 13},
      {"no duration: not limited", 0, 1000, 15, 14},
      {"a rate too fast for any duration offers only not limited", 10, 1e6, 1, 0},
      {"no valid rate bounds nothing", 10, 0, 32, 12},
      {"a negative rate bounds nothing", 10, -5, 32, 12},
      {"a rate at the top of the list", 0.1, 200000, 3, 0},
  };
  for (const auto& c : cases) {
    const ListItems list = DurationListItems(c.duration, c.rate);
    EXPECT_EQ(list.Items.size(), c.items) << c.what;
    EXPECT_EQ(list.Selection, c.selection) << c.what;
  }
}

TEST(DurationListTest, TextsFollowTheInterfaceLanguage) {
  // Item 12 is 10 s and the last item is "Not limited". Below, with one analog sensor the rate
  // list starts at position 0 of the table, so item 13 is 50/s. English is set again at the end so
  // later tests see English texts.
  LoadTexts(platform::Language::Vietnamese);
  const ListItems list = DurationListItems(10, 1000);
  EXPECT_EQ(list.Items[12].Text, L"10 giây ");
  EXPECT_EQ(list.Items.back().Text, L"Không giới hạn");
  const SamplingCapability cap = CapabilityOf({{10, 2}});
  LoadTexts(platform::Language::Chinese);
  EXPECT_EQ(RateListItems(cap, 50).Items[13].Text, L"50 次/秒");
  LoadTexts(platform::Language::English);
}

}  // namespace
