// The trail of recent positions: capacities by experiment, gap points and the refresh tick, the
// origin from the newest six points, the origin button, and the trail's and a record's table
// rows and curves. The decoder is left to motion_decoder_test.cpp, the dialogs' sessions to
// their own tests.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quenvar/experiments/motion_trail.h"
#include "quenvar/string_ids.h"

namespace {

constexpr double kGap = 1e308;

// The trail holds 75 points; times are 0.02 s apart from t0.
MotionTrail TrailOf(const std::vector<double>& xs, const std::vector<double>& ys, double t0 = 1.0) {
  MotionTrail trail(75);
  for (std::size_t i = 0; i < xs.size(); ++i) trail.Append(xs[i], ys[i], t0 + 0.02 * static_cast<double>(i));
  return trail;
}

TEST(MotionTrail, KeepsAtMostOneMoreThanItsKindsLimitDroppingTheOldest) {
  const struct {
    MotionKind kind;
    std::size_t most;
  } cases[] = {{MotionKind::Centrifugal, 76},
               {MotionKind::Composition, 76},
               {MotionKind::Projectile, 53},
               {MotionKind::Pendulum, 501}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // The most points held is the kind's limit plus one, so the limits here are 75, 75, 52 and
    // 500.
    MotionTrail trail(MotionTrail::LimitOf(c.kind));
    for (std::size_t i = 0; i < c.most; ++i) trail.Append(0.1, 0.2, static_cast<double>(i));
    EXPECT_EQ(c.most, trail.Size());
    EXPECT_EQ(0.0, trail.t.front());
    // A point appended to a full trail drops the oldest one, so the size stays the same and the
    // front time moves from 0 to 1.
    trail.Append(0.1, 0.2, 1000);
    EXPECT_EQ(c.most, trail.Size());
    EXPECT_EQ(1.0, trail.t.front()) << "the oldest point went";
    EXPECT_EQ(1000.0, trail.t.back());
    EXPECT_EQ(trail.x.size(), trail.t.size());
    EXPECT_EQ(trail.y.size(), trail.t.size());
  }
}

TEST(MotionTrail, TheRefreshTickAddsSevenGapPointsOnlyAfterATickWithoutData) {
  MotionTrail trail(75);
  int gaps = 0;
  // RefreshTick calls the callback once per gap point, so gaps counts the points it appends.
  auto tick = [&] { RefreshTick(trail, [&] { trail.AppendGap(), ++gaps; }); };
  tick();
  EXPECT_EQ(7u, trail.Size()) << "a new trail has no new point";
  EXPECT_TRUE(trail.newPoint);
  EXPECT_EQ(kGap, trail.x.back());
  EXPECT_EQ(kGap, trail.y.back());
  EXPECT_EQ(0.0, trail.t.back());
  tick();
  EXPECT_EQ(7u, trail.Size()) << "the gaps themselves count as new once";
  EXPECT_FALSE(trail.newPoint);
  tick();
  // The third tick finds the flag already cleared and appends 7 more gaps.
  EXPECT_EQ(14u, trail.Size());
  trail.Append(0.1, 0.1, 3.0);
  // A real point sets the flag, so this tick only clears it: the trail grows by that one point, to
  // 15.
  tick();
  EXPECT_EQ(15u, trail.Size());
  // Fourteen gaps means two batches of 7.
  EXPECT_EQ(14, gaps);
  trail.Clear();
  EXPECT_TRUE(trail.Empty());
  EXPECT_FALSE(trail.newPoint) << "clearing leaves the flag";
}

TEST(MotionTrail, TheOriginIsTheMediansOfTheSixNewestPointsWhileAtMostTwoAreInvalid) {
  const double nan = NAN;
  const struct {
    const char* what;
    std::vector<double> xs, ys;
    bool ok;
    double x0, y0;
  } cases[] = {
      {"five points", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, false, 0, 0},
      {"the worked x values", {5, 1, 4, 2, 3, 6}, {0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, true, 3.5, 0.1},
      {"only the newest six count", {100, 100, 100, 5, 1, 4, 2, 3, 6}, {9, 9, 9, 1, 2, 3, 4, 5, 6}, true, 3.5, 3.5},
      {"two gap points", {kGap, 1, 2, kGap, 3, 4}, {kGap, 4, 3, kGap, 2, 1}, true, 3.5, 3.5},
      {"two not-a-number values", {nan, 1, 2, 3, nan, 4}, {1, 2, 3, 4, 5, 6}, true, 3.5, 3.5},
      {"three gap points", {kGap, 1, kGap, 2, kGap, 3}, {kGap, 1, kGap, 2, kGap, 3}, false, 0, 0},
      {"three invalid y only", {1, 2, 3, 4, 5, 6}, {nan, nan, kGap, 1, 2, 3}, false, 0, 0},
      {"negative values", {-0.3, -0.1, -0.2, -0.4, -0.5, -0.6}, {0, 0, 0, 0, 0, 0}, true, -0.35, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MotionTrail trail = TrailOf(c.xs, c.ys);
    // x0 and y0 start at −7, so a refusal must leave both outputs untouched.
    double x0 = -7, y0 = -7;
    EXPECT_EQ(c.ok, trail.ComputeZeroPoint(x0, y0));
    EXPECT_DOUBLE_EQ(c.ok ? c.x0 : -7, x0);
    EXPECT_DOUBLE_EQ(c.ok ? c.y0 : -7, y0);
  }
}

TEST(MotionOrigin, TheButtonSetsTheOriginFromTheTrailAndCancelsItAgain) {
  MotionTrail trail(75);
  MotionOrigin origin;
  for (int i = 0; i < 5; ++i) trail.Append(0.2, 0.3, i);
  EXPECT_FALSE(origin.Toggle(trail));
  EXPECT_EQ(5u, trail.Size()) << "too few points change nothing";
  EXPECT_EQ(kStringSetOriginPoint, origin.ButtonStringId());

  for (int i = 0; i < 7; ++i) trail.Append(0.1 + 0.01 * i, 0.05, 5 + i);
  EXPECT_TRUE(origin.Toggle(trail));
  // The newest six x values run from 0.11 to 0.16; their middle two, 0.13 and 0.14, average to
  // 0.135.
  EXPECT_NEAR(0.135, origin.x0, 1e-12);  // the newest six are 0.11 to 0.16
  EXPECT_EQ(0.05, origin.y0);
  EXPECT_TRUE(trail.Empty());
  EXPECT_EQ(kStringCancelOriginPoint, origin.ButtonStringId());

  trail.Append(1, 1, 20);
  // Cancelling zeroes the origin and empties the trail, even though the trail holds a new point.
  EXPECT_FALSE(origin.Toggle(trail));
  EXPECT_EQ(0.0, origin.x0);
  EXPECT_EQ(0.0, origin.y0);
  EXPECT_TRUE(trail.Empty());
  EXPECT_EQ(kStringSetOriginPoint, origin.ButtonStringId());

  for (int i = 0; i < 6; ++i) trail.Append(0, 0, i);
  // Six zero points are refused, and the trail is still emptied.
  EXPECT_FALSE(origin.Toggle(trail)) << "an origin at (0, 0) is no origin";
  EXPECT_TRUE(trail.Empty());
}

TEST(TrailTable, ShowsTheNewestValidPointsOfTheLastFiveRelativeToTheNewest) {
  EXPECT_FALSE(TrailTable(MotionTrail(75)).has_value()) << "an empty trail leaves the sheet alone";

  // Rows run newest first, timed relative to the newest point. Row 4 is the fifth newest: (3, 3)
  // at 1.04 − 1.12 = −0.08 s.
  const MotionTrail full = TrailOf({1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7});
  const auto rows = TrailTable(full);
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(5u, rows->rowCount);
  ASSERT_EQ(5u, rows->rows.size());
  EXPECT_EQ(7.0, rows->rows[0].x);
  EXPECT_EQ(0.0, rows->rows[0].t);
  EXPECT_NEAR(-0.08, rows->rows[4].t, 1e-12);
  EXPECT_EQ(3.0, rows->rows[4].y);

  // The last five entries are 2, 3, a gap, 4 and a gap. Only the three real points become rows,
  // and rowCount matches them.
  MotionTrail gappy = TrailOf({1, 2, 3}, {1, 2, 3});
  gappy.AppendGap();
  gappy.Append(4, 4, 2.0);
  gappy.AppendGap();
  const auto some = TrailTable(gappy);
  ASSERT_TRUE(some.has_value());
  EXPECT_EQ(3u, some->rowCount);
  ASSERT_EQ(3u, some->rows.size());
  EXPECT_EQ(0.0, some->rows[0].t) << "the newest valid point is the time reference";
  EXPECT_EQ(4.0, some->rows[0].x);
  // Row 1 is the point at 1.04 s, measured from the newest valid point at 2.0 s.
  EXPECT_NEAR(1.04 - 2.0, some->rows[1].t, 1e-12);
}

// rowCount is the record's length (4), while rows hold only the two valid points. In relative
// mode, row 1 is 10.7 − 10.5 = 0.2 s.
TEST(RecordTable, WritesEveryValidPointAndKeepsTheRecordsLengthAsTheRowCount) {
  MotionRecord record;
  EXPECT_FALSE(RecordTable(record, true).has_value());
  record.AppendPoint(NAN, 0.2, 0);  // a first t of 0 defers to the first valid point's
  record.AppendPoint(0.2, 0.3, 10.5);
  record.AppendPoint(NAN, 0.3, 10.6);
  record.AppendPoint(0.3, 0.4, 10.7);
  const auto relative = RecordTable(record, true);
  ASSERT_TRUE(relative.has_value());
  EXPECT_EQ(4u, relative->rowCount);
  ASSERT_EQ(2u, relative->rows.size());
  EXPECT_EQ(0.0, relative->rows[0].t);
  EXPECT_EQ(0.2, relative->rows[0].x);
  EXPECT_NEAR(0.2, relative->rows[1].t, 1e-12);
  const auto absolute = RecordTable(record, false);
  ASSERT_TRUE(absolute.has_value());
  EXPECT_EQ(10.7, absolute->rows[1].t);
}

TEST(TrailCurve, IsTheNewestFivePointsWithGapsForInvalidOnes) {
  // An empty trail still gives one point, at (1.0, gap value).
  const std::vector<CurvePoint> empty = TrailCurve(MotionTrail(75));
  ASSERT_EQ(1u, empty.size());
  EXPECT_EQ(1.0, empty[0].x);
  EXPECT_EQ(kGap, empty[0].y);

  MotionTrail trail = TrailOf({1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6});
  trail.AppendGap();
  // The curve holds the newest five entries, newest first. The trailing gap becomes (1.0, gap
  // value), and the fifth entry is the point (3, 3).
  const std::vector<CurvePoint> curve = TrailCurve(trail);
  ASSERT_EQ(5u, curve.size());
  EXPECT_EQ(1.0, curve[0].x);
  EXPECT_EQ(kGap, curve[0].y);
  EXPECT_EQ(6.0, curve[1].x);
  EXPECT_EQ(3.0, curve[4].y);

  MotionRecord record;
  record.AppendPoint(0.1, 0.2, 0);
  record.AppendPoint(NAN, 0.2, 0);
  // An invalid record point becomes a gap at x = 2.0, and valid points keep their x.
  const std::vector<CurvePoint> path = RecordCurve(record);
  ASSERT_EQ(2u, path.size());
  EXPECT_EQ(0.1, path[0].x);
  EXPECT_EQ(2.0, path[1].x);
  EXPECT_EQ(kGap, path[1].y);
}

TEST(MotionRecord, ClearingKeepsTheVelocitiesAndG) {
  MotionRecord record;
  record.AppendPoint(1, 2, 3);
  record.vx = {1};
  record.vy = {2};
  record.g = 9.7;
  // Clear empties the positions and times but leaves vx and g as they were.
  record.Clear();
  EXPECT_TRUE(record.Empty());
  EXPECT_TRUE(record.x.empty() && record.y.empty());
  EXPECT_EQ(1u, record.vx.size());
  EXPECT_EQ(9.7, record.g);
}

}  // namespace
