// What the four motion dialogs drive without their windows: the tracks' modes, 500-point stop,
// thinning, origin and curves; the projectile's arming, capture on every tenth point, runs in
// rotation and chart views; the pendulum's analysis and curves. The capture's own rules are left
// to motion_capture_test.cpp, the simulator end to end to motion_simulator_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "quenvar/experiments/motion_pendulum.h"
#include "quenvar/experiments/motion_projectile.h"
#include "quenvar/experiments/motion_recording.h"
#include "quenvar/string_ids.h"
#include "tests/quenvar/experiments/motion_groups.h"

namespace {

constexpr double kGap = 1e308;
constexpr double kPi = 3.14159265358979323846;

class MotionSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMotionReferences(); }
  void TearDown() override { ResetMotionReferences(); }
};

// --- Centrifugal track and composition of motion ---

TEST_F(MotionSessionTest, RecordingStopsItselfAtTheFiveHundredthPoint) {
  MotionRecordingSession s(MotionKind::Centrifugal);
  EXPECT_EQ(MotionRecordingMode::Debug, s.Mode());
  EXPECT_TRUE(s.StartEnabled());
  EXPECT_FALSE(s.StopEnabled());
  EXPECT_FALSE(s.DebugEnabled());
  s.StartRecording();
  EXPECT_FALSE(s.StartEnabled());
  EXPECT_TRUE(s.StopEnabled());
  EXPECT_TRUE(s.DebugEnabled());
  for (int i = 0; i < 499; ++i) s.OnPosition(0.1, 0.2, 0.02 * i);
  EXPECT_EQ(MotionRecordingMode::Recording, s.Mode());
  s.OnPosition(0.1, 0.2, 10.0);
  EXPECT_EQ(500u, s.Record().Size());
  EXPECT_EQ(MotionRecordingMode::Stopped, s.Mode());
  EXPECT_FALSE(s.StopEnabled());
  EXPECT_TRUE(s.StartEnabled());

  s.OnPosition(0.3, 0.3, 10.02);
  EXPECT_EQ(500u, s.Record().Size()) << "the stopped mode drops points";
  EXPECT_TRUE(s.Trail().Empty());
  ASSERT_TRUE(s.Table().has_value());
  EXPECT_EQ(500u, s.Table()->rowCount) << "the record stays on show";
  EXPECT_EQ(500u, s.Curves()[0].size());

  s.DebugMode();
  s.OnPosition(0.3, 0.3, 11);
  EXPECT_EQ(1u, s.Trail().Size()) << "debug mode shows the live trail again";
  EXPECT_EQ(500u, s.Record().Size()) << "the record is kept until the next start";
  EXPECT_EQ(1u, s.Table()->rowCount);
  s.StartRecording();
  EXPECT_TRUE(s.Record().Empty());
}

// A 50 Hz stream of 100 points spans 1.98 s. Keeping 25 with every step above 0.075 s means
// roughly one point per 0.08 s, so about every fourth point.
TEST_F(MotionSessionTest, TheCompositionKeepsAboutOnePointIn4OfA50HzStream) {
  MotionRecordingSession s(MotionKind::Composition);
  s.StartRecording();
  for (int i = 0; i < 100; ++i) s.OnPosition(0.01 * i, 0.1, 3.0 + 0.02 * i);
  EXPECT_EQ(25u, s.Record().Size());
  for (std::size_t i = 1; i < s.Record().Size(); ++i) EXPECT_GT(s.Record().t[i] - s.Record().t[i - 1], 0.075);

  // The same stream fed to the centrifugal track shows that the thinning belongs to the
  // composition alone.
  MotionRecordingSession track(MotionKind::Centrifugal);
  track.StartRecording();
  for (int i = 0; i < 100; ++i) track.OnPosition(0.01 * i, 0.1, 3.0 + 0.02 * i);
  EXPECT_EQ(100u, track.Record().Size()) << "the centrifugal track keeps every point";
}

// With refresh off, no points are stored in either mode: the debug trail gets none, and the record
// gets none while recording.
TEST_F(MotionSessionTest, NothingIsStoredWhileTheRefreshBoxIsOff) {
  MotionRecordingSession s(MotionKind::Centrifugal);
  s.SetRefresh(false);
  s.OnPosition(0.1, 0.1, 1);
  EXPECT_TRUE(s.Trail().Empty());
  s.StartRecording();
  s.OnPosition(0.1, 0.1, 2);
  EXPECT_TRUE(s.Record().Empty());
}

// Twelve identical points in debug mode give the trail more than the six newest points the origin
// is taken from.
TEST_F(MotionSessionTest, TheCompositionsOriginIsSetInDebugModeAndSubtractedFromDecodedPoints) {
  MotionRecordingSession s(MotionKind::Composition);
  for (int i = 0; i < 12; ++i) s.OnPosition(0.2, 0.1, 0.02 * i);
  EXPECT_TRUE(s.OriginEnabled());
  // Setting the origin empties the trail and turns the button into its cancel form.
  ASSERT_TRUE(s.ToggleOrigin());
  EXPECT_TRUE(s.Trail().Empty());
  EXPECT_EQ(kStringCancelOriginPoint, s.Origin().ButtonStringId());
  s.StartRecording();
  // Once recording starts, the origin can no longer be changed.
  EXPECT_FALSE(s.OriginEnabled());

  // Two groups 0.02 s apart are sent in one packet. The decoder counts the first as a jump and
  // accepts only the second, so the record gains a single point.
  std::vector<std::uint8_t> bytes = motion_test::GroupAt(5.0, 0.3, 0.3);
  const std::vector<std::uint8_t> next = motion_test::GroupAt(5.02, 0.3, 0.3);
  bytes.insert(bytes.end(), next.begin(), next.end());
  s.OnSensorPacket(bytes.data(), bytes.size());
  ASSERT_EQ(1u, s.Record().Size());
  double x = 0, y = 0;
  // The expected position comes from the same 0.3 arguments that built the groups. The recorded
  // point must be that position minus the origin (0.2, 0.1).
  CornerPosition(motion_test::DistanceOf(motion_test::DelayTicks(0.3)),
                 motion_test::DistanceOf(motion_test::DelayTicks(0.3)), x, y);
  EXPECT_DOUBLE_EQ(x - 0.2, s.Record().x[0]);
  EXPECT_DOUBLE_EQ(y - 0.1, s.Record().y[0]);
  EXPECT_EQ(1u, s.Counters().jumps);
  EXPECT_EQ(1u, s.Counters().accepted);
}

// While capturing, the composition draws three curves from each point: the path itself, its
// projection onto the x axis (y = 0) and its projection onto the y axis (x = 0).
TEST_F(MotionSessionTest, TheCompositionDrawsThePathWithItsProjectionsWhileCapturing) {
  MotionRecordingSession s(MotionKind::Composition);
  s.StartRecording();
  s.OnPosition(0.2, 0.1, 1.0);
  const auto curves = s.Curves();
  ASSERT_EQ(3u, curves.size());
  EXPECT_EQ(0.2, curves[0][0].x);
  EXPECT_EQ(0.1, curves[0][0].y);
  EXPECT_EQ(0.2, curves[1][0].x);
  EXPECT_EQ(0.0, curves[1][0].y);
  EXPECT_EQ(0.0, curves[2][0].x);
  EXPECT_EQ(0.1, curves[2][0].y);
  // The axis ranges are fixed per experiment rather than fitted to the data: the composition's
  // differ from the centrifugal track's below.
  EXPECT_EQ(-0.05, s.Ranges().x.min);
  EXPECT_EQ(0.45, s.Ranges().y.max);
  s.DebugMode();
  EXPECT_EQ(1u, s.Curves().size()) << "debug mode draws only the trail";

  MotionRecordingSession track(MotionKind::Centrifugal);
  track.StartRecording();
  track.OnPosition(0.2, 0.1, 1.0);
  EXPECT_EQ(1u, track.Curves().size());
  EXPECT_EQ(0.6, track.Ranges().x.max);
  EXPECT_EQ(0.5, track.Ranges().y.max);
}

// The first tick after a real point only uses up its new-point flag. The second finds nothing new
// and adds 7 gaps (1 to 8). Those gaps count as new for one tick (still 8). The fourth tick adds 7
// more (15).
TEST_F(MotionSessionTest, TheRefreshTickFillsAQuietTrailWithGapsEverySecondTick) {
  MotionRecordingSession s(MotionKind::Centrifugal);
  s.OnPosition(0.1, 0.1, 1);
  s.OnRefreshTick();
  EXPECT_EQ(1u, s.Trail().Size());
  s.OnRefreshTick();
  EXPECT_EQ(8u, s.Trail().Size());
  s.OnRefreshTick();
  EXPECT_EQ(8u, s.Trail().Size());
  s.OnRefreshTick();
  EXPECT_EQ(15u, s.Trail().Size());
}

// --- Projectile motion ---

struct Sample {
  // One point as AppendTrailPoint receives it; gap points carry kGap in x and y.
  double x, y, t;
};

// One throw as the projectile dialog's trail receives it: the body held at the origin, released
// at `t0`, then out of the sensor's reach (gap points).
std::vector<Sample> ThrowAt(double t0, int rest = 15, int gaps = 14) {
  // For example, with the defaults a throw at t0 = 10 is 15 rest points from 9.70 s to 9.98 s,
  // then 23 falling points from 10.00 s to 10.44 s, then 14 gaps: 52 samples in all.
  std::vector<Sample> s;
  for (int i = rest; i > 0; --i) s.push_back({-0.002, 0.0, t0 - 0.02 * i});
  for (int k = 0; k < 23; ++k) {
    const double t = 0.02 * k;
    // y = 4.9·(t + 0.02)² is half of 9.8 times the squared time since t0 − 0.02. The capture tests
    // expect the fitted g within 0.06 of 9.75.
    s.push_back({t, 4.9 * (t + 0.02) * (t + 0.02), t0 + t});
  }
  // Gap samples carry time 0, as the trail's own gap points do.
  for (int i = 0; i < gaps; ++i) s.push_back({kGap, kGap, 0});
  return s;
}

// Returns how many of the samples made AppendTrailPoint report a capture.
int Feed(ProjectileSession& s, const std::vector<Sample>& samples) {
  int captures = 0;
  for (const Sample& p : samples) captures += s.AppendTrailPoint(p.x, p.y, p.t) ? 1 : 0;
  return captures;
}

ProjectileSession ArmedSession() {
  // Six still points at (0.3, 0.2) are enough for ToggleOrigin to take the origin from the newest
  // six. Setting the origin is what arms capture, as the disarming check after cancelling shows.
  ProjectileSession s(GapRandom([] { return 11u; }));
  for (int i = 0; i < 6; ++i) s.AppendTrailPoint(0.3, 0.2, 0.02 * i);
  EXPECT_TRUE(s.ToggleOrigin());
  return s;
}

// The 104 samples of two throws leave 53 points, the projectile trail's capacity. No run gains
// data while capture is unarmed.
TEST_F(MotionSessionTest, WithoutAnOriginTheProjectileNeverCaptures) {
  ProjectileSession s(GapRandom([] { return 1u; }));
  EXPECT_FALSE(s.CaptureArmed());
  EXPECT_EQ(0, Feed(s, ThrowAt(10)) + Feed(s, ThrowAt(20)));
  EXPECT_EQ(53u, s.Trail().Size()) << "an unarmed trail is only the live view";
  for (int i = 0; i < ProjectileSession::kRuns; ++i) EXPECT_TRUE(s.Run(i).Empty());
}

// Setting the origin empties the trail, so these 29 points are the whole trail.
TEST_F(MotionSessionTest, AnArmedTrailWithoutAThrowIsAnalysedEveryTenthPointAndStaysNear26Points) {
  ProjectileSession s = ArmedSession();
  // Analyses run at the 10th and 20th points, but the test expects them to remove nothing from so
  // short a trail.
  for (int i = 0; i < 29; ++i) s.AppendTrailPoint(-0.5, 0.0, 1 + 0.02 * i);
  EXPECT_EQ(29u, s.Trail().Size()) << "10 and 20 points are too few to consume";
  // The 30th point triggers an analysis that trims the trail to at most 26 points. After that,
  // further analyses every tenth point keep it between 20 and 30.
  s.AppendTrailPoint(-0.5, 0.0, 2);
  EXPECT_LE(s.Trail().Size(), 26u);
  for (int i = 0; i < 200; ++i) {
    s.AppendTrailPoint(-0.5, 0.0, 3 + 0.02 * i);
    EXPECT_GE(s.Trail().Size(), 20u);
    EXPECT_LE(s.Trail().Size(), 30u);
  }
  ASSERT_TRUE(s.CaptureArmed());
  // ToggleOrigin returns false when it cancels an origin rather than setting one.
  EXPECT_FALSE(s.ToggleOrigin());
  EXPECT_FALSE(s.CaptureArmed()) << "cancelling the origin disarms";
}

// Each throw starts 10 s after the last and is captured exactly once. The current run advances
// through the six runs and wraps from 5 back to 0 on the seventh throw.
TEST_F(MotionSessionTest, CapturedThrowsFillTheSixRunsInRotation) {
  ProjectileSession s = ArmedSession();
  std::vector<int> currents;
  for (int n = 0; n < 7; ++n) {
    ASSERT_EQ(1, Feed(s, ThrowAt(10.0 * (n + 1)))) << "throw " << n;
    currents.push_back(s.CurrentRun());
    EXPECT_NEAR(9.75, s.Run(s.CurrentRun()).g, 0.06);
  }
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 0}), currents);
  // The wrap overwrote run 0 with the seventh throw, which still holds more than 20 samples.
  EXPECT_GT(s.Run(0).t.size(), 20u);

  // Selecting run 2, which already holds data, does not make it the target: the next capture goes
  // to run 3. Selecting run 5 wraps the next capture to run 0.
  s.SelectRun(2);
  ASSERT_EQ(1, Feed(s, ThrowAt(100)));
  EXPECT_EQ(3, s.CurrentRun()) << "a run holding data is kept; the next one takes the throw";
  s.SelectRun(5);
  ASSERT_EQ(1, Feed(s, ThrowAt(110)));
  EXPECT_EQ(0, s.CurrentRun());
  ASSERT_TRUE(s.Table().has_value());
  // The table has one row per sample of the current run. Times are shifted so the run starts near
  // 0, not at the throw's absolute time.
  EXPECT_EQ(s.Run(0).Size(), s.Table()->rowCount);
  EXPECT_LT(s.Table()->rows[0].t, 0.021) << "a run's times start near 0";
}

// Without trailing gaps, the 38 samples may stop short of a tenth point. The gaps added by refresh
// ticks count as points, so within six ticks exactly one capture must happen.
TEST_F(MotionSessionTest, GapPointsFromTheRefreshTickCountTowardsTheTenthPoint) {
  ProjectileSession s = ArmedSession();
  const std::vector<Sample> one = ThrowAt(10, 15, 0);
  int captures = Feed(s, one);
  for (int tick = 0; tick < 6 && captures == 0; ++tick) captures += s.OnRefreshTick() ? 1 : 0;
  EXPECT_EQ(1, captures);
}

// A six-point run with x = t, y = 0.5·t and t from 0.1 to 0.6 s. The chart's ranges follow each
// view: fixed for the location view, the time span and the data's span for the s–t views, and
// rounded-up tops for the velocity views.
TEST(ProjectileViewChart, AppliesEachViewsAxisRules) {
  MotionRecord run;
  for (int k = 0; k < 6; ++k) {
    const double t = 0.1 + 0.1 * k;
    run.AppendPoint(t, 0.5 * t, t);
  }
  run.vx = {0.8, 0.9, 1.0, 1.1, 1.2, 1.3};
  run.vy = {0.1, 0.6, 1.2, 1.8, 2.4, 2.9};
  // Worked tops: the fastest vx is 1.3, doubled to 2.6, which rounds up to 3. The fastest vy is
  // 2.9, plus 0.2 is 3.1, which rounds up to 4.
  run.g = 9.7;
  const MotionTrail none(52);
  const struct {
    int view;
    AxisRange x, y;
  } cases[] = {
      {kViewLocation, {-0.1, 1.0}, {-0.1, 1.0}}, {kViewHorizontalST, {0, 0.6}, {0.1, 0.6}},
      {kViewVerticalST, {0, 0.6}, {0.05, 0.3}},  {kViewHorizontalVT, {0, 0.6}, {0, 3}},
      {kViewVerticalVT, {0, 0.6}, {0, 4}},       {kViewAcceleration, {0, 0.6}, {0, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    const ProjectileChart chart = ProjectileViewChart(run, c.view, none);
    EXPECT_NEAR(c.x.min, chart.ranges.x.min, 1e-12);
    EXPECT_NEAR(c.x.max, chart.ranges.x.max, 1e-12);
    EXPECT_NEAR(c.y.min, chart.ranges.y.min, 1e-12);
    EXPECT_NEAR(c.y.max, chart.ranges.y.max, 1e-12);
    EXPECT_EQ(6u, chart.curve1.size());
  }
  // The acceleration view's second curve is the two-point line g·t across the run's time span: 9.7
  // × 0.1 = 0.97 and 9.7 × 0.6 = 5.82.
  const ProjectileChart acceleration = ProjectileViewChart(run, kViewAcceleration, none);
  ASSERT_EQ(2u, acceleration.curve2.size());
  EXPECT_NEAR(0.1, acceleration.curve2[0].x, 1e-12);
  EXPECT_NEAR(0.97, acceleration.curve2[0].y, 1e-12);
  EXPECT_NEAR(0.6, acceleration.curve2[1].x, 1e-12);
  EXPECT_NEAR(5.82, acceleration.curve2[1].y, 1e-12);
  // GravityText prints g with six decimals.
  EXPECT_EQ(L"9.700000", GravityText(run.g));
  EXPECT_TRUE(ProjectileViewChart(run, kViewVerticalVT, none).curve2.empty());
}

TEST(ProjectileViewChart, TheVelocityChartsTopIsRoundedUpSoEveryPointIsOnTheChart) {
  // vx's top is twice its fastest, vy's its fastest plus 0.2, each rounded up to a whole number;
  // a positive bottom becomes 0, a negative one stays, and a run that only falls keeps its top.
  const struct {
    int view;
    double slowest, fastest;
    AxisRange y;
  } cases[] = {
      {kViewHorizontalVT, 0.5, 1.9, {0, 4}},         {kViewHorizontalVT, 0.2, 0.3, {0, 1}},
      {kViewHorizontalVT, 0.5, 1.5, {0, 3}},         {kViewHorizontalVT, -0.5, 0.2, {-0.5, 1}},
      {kViewVerticalVT, 0.5, 1.7, {0, 2}},           {kViewVerticalVT, 0.5, 1.9, {0, 3}},
      {kViewVerticalVT, 0.5, 0.8, {0, 1}},           {kViewAcceleration, -2.5, 1.7, {-2.5, 2}},
      {kViewAcceleration, -2.5, -0.4, {-2.5, -0.4}},
  };
  const MotionTrail none(52);
  // Worked cases: a horizontal 1.9 doubles to 3.8 and rounds up to 4, while 1.5 doubles to exactly
  // 3 and stays 3. A vertical 1.9 plus 0.2 is 2.1, which rounds up to 3.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << ", " << c.slowest << " to " << c.fastest);
    MotionRecord run;
    // Only the velocities matter here, so the three points' positions and times are arbitrary.
    for (int k = 0; k < 3; ++k) run.AppendPoint(0.1 * (k + 1), 0.1, 0.1);
    const double middle = (c.slowest + c.fastest) / 2;
    // vx and vy get the same three speeds, so one table of cases serves every velocity view.
    run.vx = run.vy = {c.slowest, middle, c.fastest};
    const ProjectileChart chart = ProjectileViewChart(run, c.view, none);
    EXPECT_DOUBLE_EQ(c.y.min, chart.ranges.y.min);
    EXPECT_DOUBLE_EQ(c.y.max, chart.ranges.y.max);
    for (const auto& point : chart.curve1) EXPECT_LE(point.y, chart.ranges.y.max);
  }
}

// A single sample still gets ranges with extent. vx 0.4 doubles to 0.8, giving a 0-to-1 axis. The
// lone y of 0.2 becomes 0.2 to 1.2. The time axis is also widened.
TEST(ProjectileViewChart, NeverLeavesAnAxisWithoutExtentAndShowsAnEmptyRunAsNoData) {
  MotionRecord slow;
  slow.AppendPoint(0.3, 0.2, 0.5);
  slow.vx = {0.4};
  slow.vy = {0.0};
  // This value of g is treated as unmeasured: no line is drawn and the text shows "--".
  slow.g = 1e308;
  const MotionTrail none(52);
  const ProjectileChart vx = ProjectileViewChart(slow, kViewHorizontalVT, none);
  EXPECT_EQ(0.0, vx.ranges.y.min);
  EXPECT_EQ(1.0, vx.ranges.y.max);
  const ProjectileChart st = ProjectileViewChart(slow, kViewVerticalST, none);
  EXPECT_DOUBLE_EQ(0.2, st.ranges.y.min);
  EXPECT_DOUBLE_EQ(1.2, st.ranges.y.max);
  EXPECT_GT(st.ranges.x.max, st.ranges.x.min);
  const ProjectileChart acc = ProjectileViewChart(slow, kViewAcceleration, none);
  EXPECT_TRUE(acc.curve2.empty()) << "no line for a g that was not measured";
  EXPECT_EQ(L"--", GravityText(slow.g));

  // An empty run still yields a chart in every view: one curve1 point whose y is kGap. The live
  // trail appears as curve2 in the location view.
  MotionTrail trail(52);
  trail.Append(0.1, 0.2, 1);
  const MotionRecord empty;
  for (int view = kViewLocation; view <= kViewAcceleration; ++view) {
    SCOPED_TRACE(view);
    const ProjectileChart chart = ProjectileViewChart(empty, view, trail);
    ASSERT_EQ(1u, chart.curve1.size());
    EXPECT_EQ(kGap, chart.curve1[0].y);
  }
  const ProjectileChart live = ProjectileViewChart(empty, kViewLocation, trail);
  ASSERT_EQ(1u, live.curve2.size());
  EXPECT_EQ(0.1, live.curve2[0].x) << "an empty run shows only the live trail";
  EXPECT_EQ(0.0, ProjectileViewChart(empty, kViewVerticalVT, trail).ranges.y.min);
  EXPECT_EQ(1.0, ProjectileViewChart(empty, kViewVerticalVT, trail).ranges.y.max);
}

// --- Simple pendulum ---

// x = amplitude·sin(2π t / period) at 50 Hz over `seconds`, from `t0`.
void Swing(PendulumSession& s, double period, double seconds, double t0 = 100, double amplitude = 0.05) {
  // The step count follows from 0.02·i < seconds, so 9 s gives about 450 points.
  for (int i = 0; 0.02 * i < seconds; ++i) {
    const double t = t0 + 0.02 * i;
    s.OnPosition(amplitude * std::sin(2 * kPi * t / period), 0.4, t);
  }
}

TEST_F(MotionSessionTest, ThePendulumsPeriodGivesItsLengthAndRefusalsKeepTheOldResult) {
  // 0.5585 m matches 9.8 × 1.5² / (4π²).
  EXPECT_NEAR(0.5585, PendulumLength(1.5), 0.0001);
  PendulumSession s;
  Swing(s, 1.5, 9);
  const PendulumResult first = s.Analyse();
  ASSERT_TRUE(first.ok);
  EXPECT_NEAR(1.5, first.period, 0.005);
  EXPECT_NEAR(0.5585, first.length, 0.5585 * 0.005);
  EXPECT_TRUE(s.Result().ok);

  // The period limits match the descriptions: 2.1 s gives 9.8 × 2.1² / (4π²) ≈ 1.10 m, above 1 m,
  // and 0.5 s gives ≈ 0.062 m, below 0.1 m. An offset of 0.2 with amplitude 0.05 keeps x between
  // 0.15 and 0.25, so it never crosses zero.
  const struct {
    const char* what;
    double period;
    double offset;
    unsigned message;
  } refusals[] = {
      {"x always positive", 1.5, 0.2, kStringNeedWholeWave},
      {"longer than a 1 m pendulum", 2.1, 0, kStringUnreasonableData},
      {"shorter than a 0.1 m pendulum", 0.5, 0, kStringUnreasonableData},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.what);
    // A fresh session for each refusal keeps earlier data from masking which message is given.
    PendulumSession other;
    for (int i = 0; i < 450; ++i) {
      const double t = 0.02 * i;
      other.OnPosition(r.offset + 0.05 * std::sin(2 * kPi * t / r.period), 0.4, t);
    }
    const PendulumResult refused = other.Analyse();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(r.message, refused.messageId);
    EXPECT_FALSE(other.Result().ok);
  }
  // A refusal on the first session leaves its result shown.
  Swing(s, 2.1, 9, 200);
  EXPECT_FALSE(s.Analyse().ok);
  EXPECT_NEAR(1.5, s.Result().period, 0.005);
}

TEST_F(MotionSessionTest, ThePendulumFitsOnlyTheLastEightSeconds) {
  PendulumSession s;
  // The first swing covers 100 to 102 s. The second runs from 102.5 s to about 110.38 s, so the
  // eight-second window starts after 102.38 s and excludes the first swing.
  Swing(s, 0.5, 2, 100, 0.02);  // older than 8 s before the newest point: passed over
  Swing(s, 1.2, 7.9, 102.5);
  const PendulumResult r = s.Analyse();
  ASSERT_TRUE(r.ok);
  EXPECT_NEAR(1.2, r.period, 0.005);
}

// The 9 s swing left the new-point flag set, so the first tick after ClearData only clears the
// flag and adds no gaps. The second tick adds the usual 7 gap points.
TEST_F(MotionSessionTest, ClearingThePendulumLeavesNothingToAnalyseAndNoGapsAtTheNextTick) {
  PendulumSession s;
  Swing(s, 1.5, 9);
  s.ClearData();
  s.OnRefreshTick();
  EXPECT_TRUE(s.Trail().Empty());
  EXPECT_EQ(kStringNeedWholeWave, s.Analyse().messageId);
  s.OnRefreshTick();
  EXPECT_EQ(7u, s.Trail().Size());
  EXPECT_EQ(kStringNeedWholeWave, s.Analyse().messageId);
}

TEST_F(MotionSessionTest, ThePendulumsCurvesShowTheNewestDotAndTheAgesOfEveryPoint) {
  PendulumSession s;
  // With no data, each curve is a single point at the gap value.
  EXPECT_EQ(kGap, s.StripCurve()[0].y);
  EXPECT_EQ(kGap, s.TimeCurve()[0].y);
  s.OnPosition(0.03, 0.4, 10.0);
  s.OnPosition(-0.02, 0.4, 10.5);
  // The strip holds only the newest position, drawn at height 0.
  ASSERT_EQ(1u, s.StripCurve().size());
  EXPECT_EQ(-0.02, s.StripCurve()[0].x);
  EXPECT_EQ(0.0, s.StripCurve()[0].y);
  // Each time-curve point is placed at its age relative to the newest point. The newest is at 0,
  // and the older point is 10.5 − 10.0 = 0.5 s old.
  const std::vector<CurvePoint> time = s.TimeCurve();
  ASSERT_EQ(2u, time.size());
  EXPECT_EQ(0.0, time[0].x);
  EXPECT_EQ(0.5, time[1].x);
  EXPECT_EQ(0.03, time[1].y);
  // The first tick uses up the new-point flag; the second appends gaps, so the newest point is a
  // gap.
  s.OnRefreshTick();
  s.OnRefreshTick();
  EXPECT_EQ(kGap, s.StripCurve()[0].y) << "no dot while the newest point is a gap";
  EXPECT_EQ(1.0, s.TimeCurve()[0].x);
  EXPECT_EQ(kGap, s.TimeCurve()[0].y);
  s.SetRefresh(false);
  s.OnPosition(0.01, 0.4, 11);
  // 2 real points plus 7 gaps make 9, and the point fed with refresh off is not added.
  EXPECT_EQ(9u, s.Trail().Size()) << "an unchecked Capture box drops points";
}

}  // namespace
