// The radiation counter's running total into minute buckets, the minute clock on the 32-bit tick
// (late, stalled and wrapping), and the bands of a bar. The dialog that shows them is gm_dlg_test's.
#include <gtest/gtest.h>

#include <vector>

#include "quenvar/experiments/radiation_counter.h"

namespace {

std::vector<std::uint8_t> Total(int v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

TEST(RadiationCounting, IncreasesOfTheTotalGoToTheCurrentMinuteAndAFallAddsNothing) {
  struct Step {
    std::vector<std::uint8_t> block;
    int bucket;  // the newest bucket afterwards
  };
  const std::vector<Step> steps = {
      {Total(500), 0},              // the first total is only the reference
      {Total(512), 12},             //
      {Total(512), 12},             //
      {{0x01, 0x02, 0x03}, 12},     // not a total: counted, not read
      {Total(65534), 12 + 65022},   //
      {Total(3), 12 + 65022},       // the counter wrapped: that block's pulses are lost
      {Total(10), 12 + 65022 + 7},  //
      {Total(2), 12 + 65022 + 7},   // a counter reset alike
      {{}, 12 + 65022 + 7},         //
  };
  RadiationCounter counter;
  counter.Start(0);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    counter.Feed(steps[i].block.empty() ? nullptr : steps[i].block.data(), steps[i].block.size());
    EXPECT_EQ(counter.Buckets().back(), steps[i].bucket) << "step " << i;
  }
  EXPECT_EQ(counter.WrongLength(), 2u);
  EXPECT_EQ(counter.Backwards(), 2u);
  EXPECT_EQ(counter.Buckets().size(), 1u);
}

TEST(RadiationCounting, BlocksBeforeTheStartOnlySetTheReference) {
  RadiationCounter counter;
  const auto a = Total(100), b = Total(150);
  counter.Feed(a.data(), a.size());
  counter.Feed(b.data(), b.size());
  EXPECT_TRUE(counter.Buckets().empty());
  counter.Start(0);
  const auto c = Total(160);
  counter.Feed(c.data(), c.size());
  EXPECT_EQ(counter.Buckets().back(), 10);
}

TEST(RadiationMinuteClock, ABucketStartsForEveryWholeMinuteHoweverTheTicksFall) {
  struct Case {
    const char* what;
    std::uint32_t start;
    std::vector<std::uint32_t> ticks;  // milliseconds after the start
    std::vector<int> seconds;          // the label after each tick
    std::size_t buckets;
  };
  const Case cases[] = {
      {"on time", 1000, {1000, 2000, 59000, 60000, 61000}, {1, 2, 59, 0, 1}, 2},
      {"a little early or late", 1000, {59950, 60080, 119960}, {0, 0, 0}, 3},
      // A stalled program misses the tick of second 0: the minutes come all the same.
      {"a stall over two boundaries", 1000, {58000, 185500}, {58, 5}, 4},
      {"a stall of a quarter hour keeps ten", 1000, {900000}, {0}, 10},
      {"across the tick's wrap", 0xFFFFFFFFu - 30000, {30000, 60000, 90000}, {30, 0, 30}, 2},
  };
  for (const Case& c : cases) {
    RadiationCounter counter;
    counter.Start(c.start);
    for (std::size_t i = 0; i < c.ticks.size(); ++i)
      EXPECT_EQ(counter.OnTick(c.start + c.ticks[i]).seconds, c.seconds[i]) << c.what << " tick " << i;
    EXPECT_EQ(counter.Buckets().size(), c.buckets) << c.what;
  }
}

TEST(RadiationMinuteClock, TheOldestMinuteGoesOnceTenAreKept) {
  RadiationCounter counter;
  counter.Start(0);
  int total = 0;
  // A pulse a second for thirteen minutes, each just after the clock's tick.
  for (std::uint32_t second = 1; second < 13 * 60; ++second) {
    counter.OnTick(second * 1000);
    total += 1;
    const auto block = Total(total);
    counter.Feed(block.data(), block.size());
    ASSERT_LE(counter.Buckets().size(), RadiationCounter::kMaxBuckets);
  }
  // Minutes 3 to 12 stay, sixty pulses each.
  ASSERT_EQ(counter.Buckets().size(), 10u);
  for (int count : counter.Buckets()) EXPECT_EQ(count, 60);
}

TEST(RadiationBars, EachMinuteSplitsIntoItsBandsAndTheAxisGrowsPastItsTop) {
  struct Case {
    int count, safe, warning, over;
  };
  for (const Case& c : {Case{0, 0, 0, 0}, Case{12, 12, 0, 0}, Case{20, 20, 0, 0}, Case{21, 20, 1, 0},
                        Case{80, 20, 60, 0}, Case{95, 20, 60, 15}}) {
    const RadiationBands bands = BandsOf(c.count);
    EXPECT_EQ(bands.safe, c.safe) << c.count;
    EXPECT_EQ(bands.warning, c.warning) << c.count;
    EXPECT_EQ(bands.over, c.over) << c.count;
  }
  EXPECT_EQ(RadiationAxisMax({3, 101, 7}), 101);
  EXPECT_EQ(RadiationAxisMax({3, 150, 7}), 150);
  EXPECT_EQ(RadiationAxisMax({}), 101);
}

}  // namespace
