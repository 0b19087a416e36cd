// The position sensor's decoder: the worked groups by experiment kind with the reference reset
// between cases, damaged groups counted, and both position formulas against plane geometry.
// The trail and the sessions that take the positions are left to motion_trail_test.cpp and the
// session tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "quenvar/experiments/motion_decoder.h"
#include "tests/quenvar/experiments/motion_groups.h"

namespace {

using motion_test::DelayTicks;
using motion_test::DistanceOf;
using motion_test::Group;
using motion_test::GroupAt;
using motion_test::TicksIn;

// One position as the decoder's callback delivers it, with e the group's emission time in seconds.
struct Point {
  double x, y, e;
};

struct Decoded {
  std::vector<Point> points;
  MotionDecodeCounters counters;
};

// Runs the decoder over the whole buffer and keeps every delivered point in order, together with
// the counters the decoder fills.
Decoded Decode(MotionKind kind, const std::vector<std::uint8_t>& bytes) {
  Decoded d;
  DecodeMotionRecords(
      kind, bytes.data(), bytes.size(),
      [&d](double x, double y, double e) {
        d.points.push_back({x, y, e});
      },
      d.counters);
  return d;
}

// Receiver 1 at (0, 0), receiver 2 at (0.07, 0), the point in front of the baseline.
void PlanePoint(double a, double b, double& u, double& v) {
  u = (a * a - b * b + 0.07 * 0.07) / (2 * 0.07);
  v = std::sqrt(a * a - u * u);
}

// The references are global and kept per kind between decoder calls, so each test clears them
// before and after itself and cannot depend on test order.
class MotionDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMotionReferences(); }
  void TearDown() override { ResetMotionReferences(); }
};

TEST_F(MotionDecoderTest, WorkedGroupsAreAcceptedSkippedOrDroppedAsTheirKindSays) {
  using C = MotionDecodeCounters;
  // 2,000,000 ticks make one second, the same scale DelayTicks and DistanceOf use.
  const std::int64_t t1 = 2000000;  // 1 s
  const std::int64_t d03 = DelayTicks(0.3);
  // This is the largest whole delay within 1.2 m: (1.2 / 346 + 0.001449) × 2e6 ≈ 9834.4 floors to
  // 9834. Then 9834 ticks gives about 1.19993 m and 9835 gives about 1.2001 m, which the two
  // asserts check.
  const std::int64_t limitTicks = static_cast<std::int64_t>(std::floor((1.2 / 346 + 0.001449) * 2e6));
  ASSERT_LE(DistanceOf(limitTicks), 1.2);
  ASSERT_GT(DistanceOf(limitTicks + 1), 1.2);
  const MotionReference near{0.98, 0.3, 0.3};  // 0.02 s earlier, same distances
  const struct Case {
    const char* what;
    MotionKind kind;
    MotionReference before;
    std::vector<std::uint8_t> bytes;
    std::size_t points;
    std::uint64_t C::*counter;
    bool becomesReference;
  } cases[] = {
      {"the worked group after a near reference", MotionKind::Composition, near,
       Group({0, 1, t1}, {7, 2, t1 + d03}, {7, 2, t1 + d03}), 1, &C::accepted, true},
      {"the first group after start fails the jump filter",
       MotionKind::Composition,
       {},
       GroupAt(1.0, 0.3, 0.3),
       0,
       &C::jumps,
       true},
      {"a second record on channel 1", MotionKind::Centrifugal, near,
       Group({0, 1, t1}, {0, 1, t1 + d03}, {0, 2, t1 + d03}), 0, &C::wrongRecords, false},
      {"a third record on channel 1", MotionKind::Centrifugal, near,
       Group({0, 1, t1}, {0, 2, t1 + d03}, {0, 1, t1 + d03}), 0, &C::wrongRecords, false},
      {"an emission of type 1", MotionKind::Projectile, near, Group({1, 1, t1}, {0, 2, t1 + d03}, {0, 3, t1 + d03}), 0,
       &C::wrongRecords, false},
      {"an emission 0.0207 s after the reference",
       MotionKind::Composition,
       {1.0 - 0.0207, 0.3, 0.3},
       GroupAt(1.0, 0.3, 0.3),
       0,
       &C::echoWindow,
       false},
      {"an emission 0.0204 s after the reference",
       MotionKind::Composition,
       {1.0 - 0.0204, 0.3, 0.3},
       GroupAt(1.0, 0.3, 0.3),
       1,
       &C::accepted,
       true},
      {"an emission 0.0210 s after the reference",
       MotionKind::Composition,
       {1.0 - 0.0210, 0.3, 0.3},
       GroupAt(1.0, 0.3, 0.3),
       1,
       &C::accepted,
       true},
      {"the longest delay within 1.2 m",
       MotionKind::Centrifugal,
       {0.98, 1.19, 1.19},
       Group({0, 1, t1}, {0, 2, t1 + limitTicks}, {0, 3, t1 + limitTicks}),
       1,
       &C::accepted,
       true},
      {"one tick beyond 1.2 m",
       MotionKind::Centrifugal,
       {0.98, 1.19, 1.19},
       Group({0, 1, t1}, {0, 2, t1 + limitTicks + 1}, {0, 3, t1 + limitTicks}),
       0,
       &C::outOfRange,
       false},
      {"an arrival before the sensor's delay", MotionKind::Projectile, near,
       Group({0, 1, t1}, {0, 2, t1 + 2897}, {0, 3, t1 + d03}), 0, &C::negativeDelays, false},
      {"a zero distance on the projectile",
       MotionKind::Projectile,
       {0.98, 0.0, 0.3},
       Group({0, 1, t1}, {0, 2, t1 + 2898}, {0, 3, t1 + d03}),
       0,
       &C::zeroDistances,
       true},
      {"a zero distance on the pendulum",
       MotionKind::Pendulum,
       {0.98, 0.3, 0.0},
       Group({0, 1, t1}, {0, 2, t1 + d03}, {0, 3, t1 + 2898}),
       0,
       &C::zeroDistances,
       true},
      {"an emission earlier than the reference",
       MotionKind::Pendulum,
       {1.01, 0.3, 0.3},
       GroupAt(1.0, 0.3, 0.3),
       0,
       &C::jumps,
       true},
      {"a step beyond the projectile's speed limit",
       MotionKind::Projectile,
       {0.98, 0.3, 0.3},
       GroupAt(1.0, 0.4, 0.4),
       0,
       &C::jumps,
       true},
      {"the same step within the track's limit",
       MotionKind::Centrifugal,
       {0.98, 0.3, 0.3},
       GroupAt(1.0, 0.4, 0.4),
       1,
       &C::accepted,
       true},
      {"a pause longer than the projectile's time step",
       MotionKind::Projectile,
       {0.9, 0.3, 0.3},
       GroupAt(1.0, 0.3, 0.3),
       0,
       &C::jumps,
       true},
      {"distances wider apart than the baseline on the composition",
       MotionKind::Composition,
       {0.98, 0.1, 0.3},
       GroupAt(1.0, 0.1, 0.3),
       0,
       &C::unresolvedPositions,
       true},
      {"the same distances on the projectile",
       MotionKind::Projectile,
       {0.98, 0.1, 0.3},
       GroupAt(1.0, 0.1, 0.3),
       1,
       &C::unresolvedPositions,
       true},
      {"arrival stamps that overflow against the emission", MotionKind::Composition, near,
       Group({0, 1, std::numeric_limits<std::int64_t>::min() + 5}, {0, 2, std::numeric_limits<std::int64_t>::max()},
             {0, 3, 0}),
       0, &C::garbledTimes, false},
  };
  // The table shows these rules. Arrivals on channel 7 pass, but a second or third record on
  // channel 1 does not. Emissions 0.0204 and 0.0210 s after the reference pass, while 0.0207 s
  // lands in echoWindow. A delay of 2897 ticks is below 0.001449 × 2e6 = 2898 and so negative,
  // while 2898 gives exactly distance 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Resetting inside the loop keeps one case's stored reference from judging the next case.
    ResetMotionReferences();
    GetMotionReference(c.kind) = c.before;
    const Decoded d = Decode(c.kind, c.bytes);
    EXPECT_EQ(1u, d.counters.groups);
    EXPECT_EQ(1u, d.counters.*c.counter);
    EXPECT_EQ(c.points, d.points.size());
    // Every delivered point counts as accepted. So the projectile case with unresolved distances
    // raises both unresolvedPositions and accepted, and still delivers its point.
    EXPECT_EQ(c.points, d.counters.accepted);
    const MotionReference after = GetMotionReference(c.kind);
    // In this table a group becomes the reference when it is accepted or rejected as a jump, a
    // zero distance or an unresolved position. Its distances come from arrival minus emission
    // ticks. Wrong records, echo window, out of range, negative delays and garbled times leave the
    // old reference.
    if (c.becomesReference) {
      EXPECT_DOUBLE_EQ(1.0, after.emission);
      EXPECT_EQ(DistanceOf(TicksIn(c.bytes, 1) - TicksIn(c.bytes, 0)), after.a);
      EXPECT_EQ(DistanceOf(TicksIn(c.bytes, 2) - TicksIn(c.bytes, 0)), after.b);
    } else {
      EXPECT_EQ(c.before.emission, after.emission);
      EXPECT_EQ(c.before.a, after.a);
      EXPECT_EQ(c.before.b, after.b);
    }
    // Only the decoded kind's reference may change; every other kind keeps the reset emission 0.
    for (int k = 0; k < kMotionKindCount; ++k) {
      if (k == static_cast<int>(c.kind)) continue;
      EXPECT_EQ(0.0, GetMotionReference(static_cast<MotionKind>(k)).emission) << "kind " << k;
    }
  }
}

TEST_F(MotionDecoderTest, TheWorkedGroupGivesEqualCoordinatesOnTheCornerAxes) {
  // A reference 0.02 s earlier with the same distances lets the group pass. Equal distances put u
  // at 0.035, where both corner coordinates equal (0.035 + v)/√2.
  GetMotionReference(MotionKind::Projectile) = {0.98, 0.3, 0.3};
  const Decoded d = Decode(MotionKind::Projectile, GroupAt(1.0, 0.3, 0.3));
  ASSERT_EQ(1u, d.points.size());
  EXPECT_EQ(d.points[0].x, d.points[0].y);
  EXPECT_EQ(1.0, d.points[0].e);
}

TEST_F(MotionDecoderTest, AGroupAcceptedAfterTheFirstIsJudgedAgainstItsPredecessor) {
  // With the references reset, the group at 5.0 s is counted as a jump yet stored, and the one at
  // 5.02 s is accepted against it. The 10 stray bytes count as trailingBytes, not as a group.
  std::vector<std::uint8_t> bytes = GroupAt(5.0, 0.3, 0.3);
  const std::vector<std::uint8_t> second = GroupAt(5.02, 0.3, 0.3);
  bytes.insert(bytes.end(), second.begin(), second.end());
  bytes.insert(bytes.end(), 10, 0xAB);  // a partial group after the last whole one
  const Decoded d = Decode(MotionKind::Centrifugal, bytes);
  EXPECT_EQ(2u, d.counters.groups);
  EXPECT_EQ(1u, d.counters.jumps);
  EXPECT_EQ(10u, d.counters.trailingBytes);
  ASSERT_EQ(1u, d.points.size());
  EXPECT_DOUBLE_EQ(5.02, d.points[0].e);
}

TEST_F(MotionDecoderTest, APacketOfFortyBytesIsOneGroup) {
  // A group is three 10-byte records, so 40 bytes hold one whole group and 10 left over.
  std::vector<std::uint8_t> bytes = GroupAt(1.0, 0.3, 0.3);
  const std::vector<std::uint8_t> more = GroupAt(1.02, 0.3, 0.3);
  bytes.insert(bytes.end(), more.begin(), more.begin() + 10);
  GetMotionReference(MotionKind::Composition) = {0.98, 0.3, 0.3};
  const Decoded d = Decode(MotionKind::Composition, bytes);
  EXPECT_EQ(1u, d.counters.groups);
  EXPECT_EQ(10u, d.counters.trailingBytes);
  EXPECT_EQ(1u, d.points.size());
}

TEST_F(MotionDecoderTest, PositionsMatchPlaneGeometryOnBothFormulas) {
  const struct {
    double a, b;
  } distances[] = {{0.3, 0.3}, {0.25, 0.28}, {0.6, 0.55}, {1.0, 1.02}, {0.1, 0.08}, {0.9, 0.9}};
  // Every pair differs by less than the 0.07 m baseline, so each has a plane point to compare both
  // formulas against.
  for (const auto& dist : distances) {
    SCOPED_TRACE(testing::Message() << "a " << dist.a << " b " << dist.b);
    double u = 0, v = 0;
    PlanePoint(dist.a, dist.b, u, v);
    double x = 0, y = 0;
    CornerPosition(dist.a, dist.b, x, y);
    // The axes' angle is 0.78539815, a few nanoradians off π/4.
    EXPECT_NEAR((0.07 - u + v) / std::sqrt(2.0), x, 1e-7);
    EXPECT_NEAR((u + v) / std::sqrt(2.0), y, 1e-7);
    BaselinePosition(dist.a, dist.b, x, y);
    // The baseline formula puts the origin halfway between the receivers, 0.035 m from receiver 1.
    EXPECT_NEAR(u - 0.035, x, 1e-12);
    EXPECT_NEAR(v, y, 1e-12);
  }
  double x = 0, y = 0;
  // Distances 0.2 m apart cannot meet across a 0.07 m baseline, and a zero distance gives no point
  // either; either way a coordinate comes out NaN.
  CornerPosition(0.1, 0.3, x, y);
  EXPECT_TRUE(std::isnan(x) || std::isnan(y));
  CornerPosition(0.0, 0.3, x, y);
  EXPECT_TRUE(std::isnan(x) || std::isnan(y));
}

TEST_F(MotionDecoderTest, TheReferenceOutlivesOneDecoderCallAndIsKeptPerKind) {
  // The first group after the reset is counted as a jump but becomes the pendulum's reference.
  // That lets the 2.02 s group of a separate call pass.
  Decode(MotionKind::Pendulum, GroupAt(2.0, 0.4, 0.4));
  EXPECT_EQ(2.0, GetMotionReference(MotionKind::Pendulum).emission);
  EXPECT_EQ(0.0, GetMotionReference(MotionKind::Projectile).emission);
  const Decoded later = Decode(MotionKind::Pendulum, GroupAt(2.02, 0.4, 0.4));
  EXPECT_EQ(1u, later.points.size());
  ResetMotionReferences();
  EXPECT_EQ(0.0, GetMotionReference(MotionKind::Pendulum).emission);
}

TEST(IsValidPoint, RefusesNotANumberAndTheNoValueMarker) {
  // A negative coordinate passes. NaN in x fails, and so does 1e308 in y or in both.
  EXPECT_TRUE(IsValidPoint(0, -3));
  EXPECT_FALSE(IsValidPoint(NAN, 0));
  EXPECT_FALSE(IsValidPoint(0, 1e308));
  EXPECT_FALSE(IsValidPoint(1e308, 1e308));
}

}  // namespace
