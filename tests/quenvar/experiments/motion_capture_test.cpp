// The projectile capture on synthetic trails: a clean throw with an outlier and a missing sample,
// the scan's start and follow rules, the free-fall test, the gravity fit's time shifts, the gap
// fill with a seeded generator, and the local slopes. The projectile dialog's rotation of runs
// is left to motion_sessions_test.cpp, the simulator's throws to motion_simulator_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "quenvar/experiments/motion_capture.h"

namespace {

constexpr double kGap = 1e308;
constexpr double kT0 = 100.0;  // emission times are the sensor's clock, far from 0

GapRandom Seeded(std::uint32_t seed = 7) {
  return GapRandom([seed] { return seed; });
}

struct Sample {
  double x, y, t;
};

MotionTrail TrailOf(const std::vector<Sample>& samples) {
  MotionTrail trail(MotionTrail::LimitOf(MotionKind::Projectile));
  for (const Sample& s : samples) trail.Append(s.x, s.y, s.t);
  return trail;
}

// The body held just behind the start, then thrown: x = t, y = 4.9·(t + lag)², one sample every
// `step` seconds from the release; `gaps` gap points after it.
std::vector<Sample> Throw(int rest, int points, double lag, double step = 0.02, int gaps = 7) {
  std::vector<Sample> s;
  for (int i = rest; i > 0; --i) s.push_back({-0.002, 0.0, kT0 - step * i});
  for (int k = 0; k < points; ++k) {
    const double t = step * k;
    s.push_back({t, 4.9 * (t + lag) * (t + lag), kT0 + t});
  }
  for (int i = 0; i < gaps; ++i) s.push_back({kGap, kGap, 0});
  return s;
}

std::vector<Sample> Head(const std::vector<Sample>& s, std::size_t n) {
  return std::vector<Sample>(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

// The index of the output point nearest in x, which the capture never changes for real samples.
std::size_t At(const MotionRecord& r, double x) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < r.Size(); ++i)
    if (std::fabs(r.x[i] - x) < std::fabs(r.x[best] - x)) best = i;
  return best;
}

TEST(ProjectileCapture, AThrowWithAnOutlierAndAMissingSampleIsCleanedCompletedAndShiftedToStartAtZero) {
  std::vector<Sample> s = Throw(3, 23, 0.05);
  s[3 + 6].x = NAN;     // a sample the sensor could not place
  s[3 + 12].y += 0.04;  // an echo 4 cm off
  MotionTrail trail = TrailOf(s);
  MotionRecord run;
  run.AppendPoint(9, 9, 9);
  GapRandom random = Seeded();
  ASSERT_TRUE(ProjectileCapture(trail, run, random));

  EXPECT_GE(run.g, 9.65);
  EXPECT_LE(run.g, 9.80);
  EXPECT_EQ(7u, trail.Size()) << "the examined points are consumed, the gap that ended the throw is kept";
  EXPECT_EQ(kGap, trail.x.front());
  ASSERT_EQ(run.t.size(), run.x.size());
  ASSERT_EQ(run.t.size(), run.vx.size());
  ASSERT_EQ(run.t.size(), run.vy.size());
  EXPECT_LT(run.t.front(), 0.021);
  EXPECT_GE(run.t.front(), 0.0);

  // The release lies 0.05 s before the first sample's time: after the shifts every real sample
  // sits on y = 4.9·t².
  for (int k : {0, 1, 5, 7, 11, 13, 22}) {
    SCOPED_TRACE(k);
    const std::size_t i = At(run, 0.02 * k);
    EXPECT_NEAR(0.02 * k, run.x[i], 1e-12);
    EXPECT_NEAR(0.02 * k + 0.05, run.t[i], 1e-9);
    EXPECT_NEAR(4.9 * run.t[i] * run.t[i], run.y[i], 1e-9);
  }
  // The missing sample and the outlier's place are filled on the fitted line and a fall of 9.75
  // or 9.76 m/s²; two points lead up to the first sample.
  EXPECT_EQ(22u - 1u + 2u + 2u, run.Size());
  for (std::size_t i = 0; i < run.Size(); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) {
      EXPECT_LE(run.t[i] - run.t[i - 1], 0.024);
    }
    EXPECT_NEAR(1.0, run.vx[i], 1e-6);
    const double g = 2 * run.y[i] / (run.t[i] * run.t[i]);
    EXPECT_TRUE(std::fabs(g - 9.8) < 1e-6 || std::fabs(g - 9.75) < 1e-6 || std::fabs(g - 9.76) < 1e-6) << g;
  }
  EXPECT_NEAR(9.8 * run.t[At(run, 0.3)], run.vy[At(run, 0.3)], 0.05);
}

TEST(ProjectileCapture, TheScanFollowsOnlyAThrowThatStartsAtTheOriginAndStaysPlausible) {
  const double nan = NAN;
  auto throwFrom0 = [](int points, double step = 0.02) { return Throw(1, points, 0.0, step, 20); };
  std::vector<Sample> negative = throwFrom0(25);
  for (Sample& p : negative)
    if (p.x != kGap) p.x -= 1.0;
  std::vector<Sample> high = throwFrom0(25);
  for (std::size_t i = 1; i <= 25; ++i) high[i].x += 0.01;  // the only crossing is the release
  high[0].y = high[1].y = 0.06;
  std::vector<Sample> oneNan = throwFrom0(25);
  oneNan[10].x = nan;
  std::vector<Sample> twoNan = throwFrom0(25);
  twoNan[10].x = twoNan[15].y = nan;
  std::vector<Sample> rises = throwFrom0(25);
  rises[11].y = rises[10].y - 0.03;
  std::vector<Sample> dips = throwFrom0(25);
  dips[11].y = dips[10].y - 0.01;
  std::vector<Sample> six = Throw(1, 6, 0.0, 0.02, 19);
  const struct Case {
    const char* what;
    std::vector<Sample> trail;
    bool captured;
    double lastX;  // the last real sample in the run
  } cases[] = {
      {"twenty-five points", Head(throwFrom0(24), 25), false, 0},
      {"twenty-six points crossing at the second", Head(throwFrom0(25), 26), true, 0.48},
      {"x never reaches zero", negative, false, 0},
      {"a crossing 6 cm from the origin's height", high, false, 0},
      {"one not-a-number point is passed over", oneNan, true, 0.48},
      {"a second ends the throw before it", twoNan, true, 0.26},
      {"a rise of 3 cm ends the throw", rises, true, 0.18},
      {"a rise of 1 cm does not", dips, true, 0.48},
      {"a throw of six points has no free-fall window", six, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MotionTrail trail = TrailOf(c.trail);
    MotionRecord run;
    GapRandom random = Seeded();
    ASSERT_EQ(c.captured, ProjectileCapture(trail, run, random));
    if (!c.captured) {
      EXPECT_TRUE(run.Empty()) << "a failed capture leaves the run alone";
      continue;
    }
    double lastX = 0;
    for (std::size_t i = 0; i < run.Size(); ++i)
      if (std::fabs(run.x[i] - std::round(run.x[i] / 0.02) * 0.02) < 1e-12) lastX = std::max(lastX, run.x[i]);
    EXPECT_NEAR(c.lastX, lastX, 1e-9);
  }
}

TEST(ProjectileCapture, TheRunEndsAtTwentySevenPointsAndTheRestOfTheTrailStays) {
  MotionTrail trail = TrailOf(Throw(1, 40, 0.0, 0.012, 0));
  MotionRecord run;
  GapRandom random = Seeded();
  ASSERT_TRUE(ProjectileCapture(trail, run, random));
  EXPECT_NEAR(0.012 * 26, run.x.back(), 1e-9);
  EXPECT_EQ(41u - 27u, trail.Size()) << "the 27th point stays as the next scan's first";
}

TEST(ProjectileCapture, ATooShortTrailFailsAtOnceWithoutConsumingIt) {
  MotionTrail trail = TrailOf(Throw(1, 24, 0.0, 0.02, 0));
  MotionRecord run;
  GapRandom random = Seeded();
  EXPECT_FALSE(ProjectileCapture(trail, run, random));
  EXPECT_EQ(25u, trail.Size());
}

TEST(FitGravity, ShiftsTimesUntilTheFallFitsThroughTheOrigin) {
  const struct {
    double lag;  // the release lies this long before t = 0
  } cases[] = {{0.05}, {0.0}, {-0.01}, {0.013}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lag);
    MotionRecord r;
    for (int k = 1; k <= 20; ++k) {
      const double t = 0.02 * k;
      if (t + c.lag > 0) r.AppendPoint(t, 4.9 * (t + c.lag) * (t + c.lag), t);
    }
    ASSERT_TRUE(FitGravity(r));
    EXPECT_GE(r.g, 9.65);
    EXPECT_LE(r.g, 9.80001);
    const double shift = r.t.back() - 0.4;
    EXPECT_NEAR(0, std::remainder(shift, 0.002), 1e-12) << "shifts come in steps of 2 or 8 ms";
    EXPECT_NEAR(c.lag, shift, 0.004);
  }
  MotionRecord tiny;
  EXPECT_FALSE(FitGravity(tiny));
  tiny.AppendPoint(0.1, 0.05, 0.1);
  EXPECT_FALSE(FitGravity(tiny)) << "one point is too few for the fit";
  MotionRecord flat;
  for (int k = 1; k <= 10; ++k) flat.AppendPoint(0.1 * k, 0.0, 0.02 * k);
  EXPECT_FALSE(FitGravity(flat)) << "no shift makes a level path fall";
}

TEST(FillGaps, FillsWithPointsOnTheIdealCurvesAtRandomStepsOfAbout20Ms) {
  MotionRecord r;
  for (double t : {0.05, 0.07, 0.15, 0.17}) r.AppendPoint(2 * t, 4.9 * t * t, t);
  GapRandom random = Seeded(3);
  ASSERT_TRUE(FillGaps(r, random));
  ASSERT_EQ(4u + 3u + 2u, r.Size());
  EXPECT_LT(r.t[0], 0.021);
  for (std::size_t i = 1; i < r.Size(); ++i) {
    const double step = r.t[i] - r.t[i - 1];
    if (i == 4) continue;  // what is left between the last filled point and the sample before
    SCOPED_TRACE(i);
    EXPECT_GE(step, 0.019 - 1e-12);
    EXPECT_LE(step, 0.021 + 1e-12);
  }
  EXPECT_LE(r.t[4] - r.t[3], 0.024);
  for (std::size_t i = 0; i < r.Size(); ++i) {
    EXPECT_NEAR(2 * r.t[i], r.x[i], 1e-12);
    const double g = 2 * r.y[i] / (r.t[i] * r.t[i]);
    EXPECT_TRUE(std::fabs(g - 9.8) < 1e-9 || std::fabs(g - 9.75) < 1e-9 || std::fabs(g - 9.76) < 1e-9) << g;
  }

  MotionRecord again;
  for (double t : {0.05, 0.07, 0.15, 0.17}) again.AppendPoint(2 * t, 4.9 * t * t, t);
  GapRandom same = Seeded(3);
  ASSERT_TRUE(FillGaps(again, same));
  EXPECT_EQ(r.t, again.t) << "the same seed fills the same way";
}

TEST(FillGaps, FailsRatherThanGrowTheRecordPastAThousandPoints) {
  MotionRecord r;
  r.AppendPoint(0.1, 0.01, 0.01);
  r.AppendPoint(0.2, 0.02, 0.02);
  r.AppendPoint(0.3, 0.03, 600.0);  // a paused sensor, no gap points between
  GapRandom random = Seeded();
  EXPECT_FALSE(FillGaps(r, random));
  EXPECT_LE(r.Size(), kMaxCapturePoints);

  MotionRecord one;
  one.AppendPoint(0.1, 0.1, 0.1);
  EXPECT_FALSE(FillGaps(one, random)) << "one point gives no line";
}

TEST(LocalSlope, FitsTheNeighboursWindowOfEachPoint) {
  for (std::size_t n = 2; n <= 8; ++n) {
    SCOPED_TRACE(n);
    std::vector<double> t, line, square;
    for (std::size_t i = 0; i < n; ++i) {
      t.push_back(0.1 * static_cast<double>(i) + 0.3);
      line.push_back(2 * t.back());
      square.push_back(t.back() * t.back());
    }
    for (double s : LocalSlope(line, t)) EXPECT_NEAR(2.0, s, 1e-9);
    // On a parabola a symmetric window gives the tangent 2t, an end pair its chord.
    const std::vector<double> s = LocalSlope(square, t);
    ASSERT_EQ(n, s.size());
    EXPECT_NEAR(t[0] + t[1], s[0], 1e-9);
    EXPECT_NEAR(t[n - 2] + t[n - 1], s[n - 1], 1e-9);
    for (std::size_t i = 1; i + 1 < n; ++i) EXPECT_NEAR(2 * t[i], s[i], 1e-9) << i;
  }
  EXPECT_TRUE(LocalSlope({}, {}).empty());
  const std::vector<double> single = LocalSlope({1}, {1});
  ASSERT_EQ(1u, single.size());
  EXPECT_EQ(kGap, single[0]);
}

TEST(ComputeVelocities, GivesSlopesOfEveryPointAndGOfTheFall) {
  MotionRecord r;
  for (int k = 0; k < 10; ++k) {
    const double t = 0.02 * k;
    r.AppendPoint(1.5 * t, 4.9 * t * t, t);
  }
  ComputeVelocities(r);
  ASSERT_EQ(10u, r.vx.size());
  for (double v : r.vx) EXPECT_NEAR(1.5, v, 1e-9);
  EXPECT_NEAR(9.8 * 0.1, r.vy[5], 1e-9);
  EXPECT_NEAR(9.8, r.g, 1e-9);
  MotionRecord empty;
  ComputeVelocities(empty);
  EXPECT_EQ(kGap, empty.g);
}

TEST(RemoveOutliers, DropTheWorstPointUntilTheRestFitAndEmptyARunThatDoesNotMoveAway) {
  MotionRecord r;
  for (int k = 0; k < 10; ++k) {
    const double t = 0.02 * k;
    r.AppendPoint(t + (k == 4 ? 0.03 : 0), 4.9 * t * t + (k == 7 ? 0.05 : 0), t);
  }
  RemoveHorizontalOutliers(r);
  ASSERT_EQ(9u, r.Size());
  EXPECT_EQ(r.t.end(), std::find(r.t.begin(), r.t.end(), 0.02 * 4));
  RemoveVerticalOutliers(r);
  ASSERT_EQ(8u, r.Size());
  EXPECT_EQ(r.t.end(), std::find(r.t.begin(), r.t.end(), 0.02 * 7));

  MotionRecord back;
  for (int k = 0; k < 8; ++k) back.AppendPoint(-0.1 * k, 0, 0.02 * k);
  RemoveHorizontalOutliers(back);
  EXPECT_TRUE(back.Empty());

  MotionRecord five;
  for (int k = 0; k < 5; ++k) five.AppendPoint(k == 2 ? 1.0 : 0.1 * k, 0, 0.02 * k);
  RemoveHorizontalOutliers(five);
  EXPECT_EQ(5u, five.Size()) << "fewer than six points are left as they are";
}

}  // namespace
