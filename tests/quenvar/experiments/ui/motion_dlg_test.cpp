// The two-dimensional motion dialogs on the test clock, fed the sensor's groups through the host:
// the chooser, the tracks' modes, buttons, sheet and chart, the projectile's capture, runs and
// views, the pendulum's analysis, and their pictures in every language.
// What the sessions compute alone is tests/quenvar/experiments'; the simulator end to end is
// tests/quenvar/app/special_experiments_test.cpp's.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QScrollBar>

#include <chrono>
#include <cmath>
#include <string>

#include "platform/core/number_format.h"
#include "platform/core/paths.h"
#include "platform/core/string_table.h"
#include "quenvar/experiments/ui/motion_track_dlg.h"
#include "quenvar/experiments/ui/pendulum_dlg.h"
#include "quenvar/experiments/ui/projectile_dlg.h"
#include "quenvar/experiments/ui/two_dimen_base_dlg.h"
#include "quenvar/panes/table_spread.h"
#include "quenvar/string_ids.h"
#include "tests/quenvar/experiments/motion_groups.h"
#include "tests/quenvar/experiments/ui/experiments_ui_fixture.h"
#include "tools/collector_sim/motion_sensor.h"

using namespace platform;
using namespace experiments_test;

namespace {

// See stamps each group with seconds_ and then adds this step, which gives 50 groups per simulated
// second.
constexpr double kStep = 0.02;  // s between the sensor's emissions

class MotionDialogTest : public ExperimentWindowTest {
 protected:
  void SetUp() override {
    ExperimentWindowTest::SetUp();
    // Motion references are cleared in both SetUp and TearDown, so the first group a test sends
    // always becomes the decoder's reference instead of continuing another test's run.
    ResetMotionReferences();
    // The projectile's gap fill draws from a generator seeded with the calendar clock's seconds:
    // a fixed date gives every run the same points and the same pictures.
    testclock::SetWallClock(std::chrono::system_clock::time_point(std::chrono::seconds(1714557600)));
  }
  void TearDown() override {
    ExperimentWindowTest::TearDown();
    ResetMotionReferences();
  }

  // This is the host's dialog for sensor 51, the one that chooses between the four motion
  // experiments.
  CTwoDimenBaseXDlg& Chooser() { return Experiment<CTwoDimenBaseXDlg>(); }
  // The chooser's radio button of `kind` clicked; the experiment's dialog.
  template <class Dlg>
  Dlg& Choose(MotionKind kind) {
    // The array is indexed by the kind's integer value, so its order has to follow MotionKind's:
    // projectile, pendulum, centrifugal, composition.
    const int radio[] = {CTwoDimenBaseXDlg::IDC_PROJECTILE, CTwoDimenBaseXDlg::IDC_PENDULUM,
                         CTwoDimenBaseXDlg::IDC_CENTRIFUGAL, CTwoDimenBaseXDlg::IDC_COMPOSITION};
    EXPECT_TRUE(ClickDlgButton(Chooser().GetSafeHwnd(), radio[static_cast<int>(kind)]));
    // The dynamic_cast checks that the chosen experiment is of the dialog class the caller
    // expects.
    auto* dialog = dynamic_cast<Dlg*>(Chooser().Experiment(kind));
    EXPECT_NE(dialog, nullptr);
    return *dialog;
  }
  // Each call builds a fresh host, so the track starts with no trail and no record.
  CMotionTrackXDlg& Track(MotionKind kind) {
    Host(51);
    return Choose<CMotionTrackXDlg>(kind);
  }

  // The body at (x, y) of the corner axes (the pendulum's: along the baseline and away from it),
  // seen at the next emission; the first group of a run only becomes the decoder's reference.
  void See(double x, double y, SimMotionKind frame = SimMotionKind::Circle) {
    double a = 0, b = 0;
    // The body's position is turned into the sensor's two distances, a and b, in the given frame,
    // and the group carries the current seconds_.
    ASSERT_TRUE(SimMotionDistances(frame, x, y, a, b));
    Feed(motion_test::GroupAt(seconds_, a, b));
    seconds_ += kStep;
  }
  // This starts at 1 s for each test, since every test gets a new fixture.
  double seconds_ = 1.0;

  // The projectile's origin set where the body rests, at (ox, oy).
  CTwoDimensionalXDlg& ArmedProjectile(double ox, double oy) {
    Host(51);
    auto* projectile = dynamic_cast<CTwoDimensionalXDlg*>(Chooser().Experiment(MotionKind::Projectile));
    EXPECT_NE(projectile, nullptr);
    // Eight groups at rest: the first becomes the reference, and the rest give the resting
    // position where the origin button sets the origin.
    for (int i = 0; i < 8; ++i) See(ox, oy);
    EXPECT_TRUE(ClickDlgButton(projectile->GetSafeHwnd(), CMotionFrameXDlg::IDC_ORIGIN));
    return *projectile;
  }
  // A horizontal throw from the origin at 1 m/s, held there first, then out of the sensor's reach
  // (the tick's gap points) for a second.
  void Throw(double ox, double oy) {
    // Fifteen groups hold the body just beside the origin before it moves.
    for (int i = 0; i < 15; ++i) See(ox - 0.002, oy);
    for (int k = 0; k < 16; ++k) {
      const double t = kStep * k;
      // x grows at 1 m/s and y by 4.9·(t + step)², which is half of 9.8 m/s² times time squared.
      // At k = 15, t = 0.3 and y = oy + 4.9 × 0.1024 ≈ oy + 0.502.
      See(ox + t, oy + 4.9 * (t + kStep) * (t + kStep));
    }
    Advance(1000);
    // The clock moves a second with no groups, so ticks add gap points; seconds_ jumps by the same
    // second, so the next group's stamp agrees with the clock.
    seconds_ += 1;
  }
  static std::wstring Label(CMotionFrameXDlg& dialog) { return dialog.Overlay().labelText; }
  // A person picks a run in the combo box.
  static void Pick(CTwoDimensionalXDlg& dialog, int run) {
    QComboBox* runs = dialog.Item<ComboBoxControl>(CTwoDimensionalXDlg::IDC_RUNS)->Combo();
    runs->setCurrentIndex(run);
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
    // signal is emitted by hand as a person's pick would.
    emit runs->activated(run);
  }
  static int Selected(CTwoDimensionalXDlg& dialog) {
    return dialog.Item<ComboBoxControl>(CTwoDimensionalXDlg::IDC_RUNS)->GetCurSel();
  }

  // A pendulum swinging 0.1 m either side with this period for `seconds`.
  void Swing(double period, double seconds) {
    const double kPi = std::acos(-1.0);
    const double start = seconds_;
    while (seconds_ - start < seconds) {
      See(0.1 * std::sin(2 * kPi * (seconds_ - start) / period), 0.45, SimMotionKind::Pendulum);
      // About every eighth group the clock moves one refresh period, so the pendulum's redraw
      // ticks run during the swing.
      if (static_cast<int>((seconds_ - start) / kStep) % 8 == 0) Advance(CTwoDimenSpenXDlg::kRefreshMs);
    }
  }
  static double NumberAfter(const std::wstring& text, const std::wstring& prefix) {
    EXPECT_EQ(text.rfind(prefix, 0), 0u) << std::string(text.begin(), text.end());
    // A text that is only the prefix, as before any analysis, gives -1. The rfind at position 0
    // checks that the text starts with the prefix.
    return text.size() > prefix.size() ? std::stod(text.substr(prefix.size())) : -1;
  }

  static bool Enabled(CFixedXDlg& dialog, int id) { return dialog.GetDlgItem(id)->IsWindowEnabled(); }
  static ChartLayer& Curves(CMotionFrameXDlg& dialog) { return *dialog.Chart()->Layer(1); }
  static std::wstring Cell(CMotionFrameXDlg& dialog, int col, int row) { return dialog.Sheet()->GetText(col, row); }
  // The shown range holds the one asked for, about its centre (the location view keeps one scale
  // on both axes, so one of them shows more).
  static void ExpectShows(ChartAxis* axis, double min, double max) {
    // The centre must match to 1e-9 and the span must be at least the asked range; the range may
    // be wider but not shifted.
    EXPECT_NEAR((axis->Min() + axis->Max()) / 2, (min + max) / 2, 1e-9);
    EXPECT_GE(axis->Max() - axis->Min(), max - min - 1e-9);
  }
};

TEST_F(MotionDialogTest, TheChooserMakesEachExperimentWhenFirstChosenAndSendsTheBlocksToTheShownOneAlone) {
  Host(51);
  CTwoDimenBaseXDlg& chooser = Chooser();
  // The chooser opens on the projectile, and only that experiment exists until another kind is
  // chosen.
  EXPECT_EQ(chooser.CurrentKind(), static_cast<int>(MotionKind::Projectile));
  ASSERT_NE(chooser.Experiment(MotionKind::Projectile), nullptr);
  EXPECT_TRUE(chooser.Experiment(MotionKind::Projectile)->IsWindowVisible());
  EXPECT_EQ(chooser.Experiment(MotionKind::Pendulum), nullptr);
  EXPECT_EQ(chooser.Experiment(MotionKind::Centrifugal), nullptr);
  EXPECT_EQ(chooser.Experiment(MotionKind::Composition), nullptr);

  CMotionTrackXDlg& track = Choose<CMotionTrackXDlg>(MotionKind::Centrifugal);
  EXPECT_EQ(track.SensorId(), 51);
  // The chosen experiment takes exactly the rectangle of the chooser's placeholder control.
  EXPECT_EQ(track.GetRectInParent(), chooser.GetDlgItem(CTwoDimenBaseXDlg::IDC_PLACE)->GetRectInParent());
  EXPECT_TRUE(track.IsWindowVisible());
  for (int i = 0; i < 3; ++i) See(0.3, 0.2);
  // Three groups give two trail points, because the first only becomes the reference.
  EXPECT_EQ(track.Session().Trail().Size(), 2u);

  EXPECT_FALSE(chooser.Experiment(MotionKind::Projectile)->IsWindowVisible());
  CMotionTrackXDlg& composition = Choose<CMotionTrackXDlg>(MotionKind::Composition);
  EXPECT_FALSE(track.IsWindowVisible());
  EXPECT_TRUE(composition.IsWindowVisible());
  for (int i = 0; i < 3; ++i) See(0.3, 0.2);
  EXPECT_EQ(track.Session().Trail().Size(), 2u) << "a hidden experiment hears nothing";
  EXPECT_EQ(composition.Session().Trail().Size(), 2u);

  EXPECT_EQ(&Choose<CMotionTrackXDlg>(MotionKind::Centrifugal), &track) << "chosen again, with its data";
  EXPECT_EQ(track.Session().Trail().Size(), 2u);
  EXPECT_TRUE(track.IsWindowVisible());
  EXPECT_FALSE(composition.IsWindowVisible());

  // Escape on the chooser itself leaves nothing and asks nothing.
  SendMessage(chooser.GetSafeHwnd(), WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
  EXPECT_TRUE(Messages().empty());
  // The chooser stays the host's dialog.
  EXPECT_EQ(host->GetDialog(), &chooser);
}

TEST_F(MotionDialogTest, DebugModeShowsTheNewestFiveValidPointsInTheSheetAndAsAComet) {
  CMotionTrackXDlg& track = Track(MotionKind::Centrifugal);
  // Before a start, of the three mode buttons only Start is enabled.
  EXPECT_FALSE(Enabled(track, CMotionTrackXDlg::IDC_DEBUG));
  EXPECT_TRUE(Enabled(track, CMotionTrackXDlg::IDC_START));
  EXPECT_FALSE(Enabled(track, CMotionTrackXDlg::IDC_STOP));
  // Nine groups, x from 0.20 to 0.28: the first is the reference, which leaves eight trail points.
  for (int i = 0; i <= 8; ++i) See(0.2 + 0.01 * i, 0.1);
  ASSERT_EQ(track.Session().Trail().Size(), 8u);
  Advance(CMotionTrackXDlg::kRefreshMs);
  ASSERT_EQ(track.Sheet()->GetMaxRows(), 5);
  for (int r = 1; r <= 5; ++r) {
    SCOPED_TRACE(r);
    // Times are newest first and relative to the newest point: row 1 is 0.0000 and row r is
    // -0.02·(r - 1), so row 3 is -0.0400.
    EXPECT_EQ(Cell(track, 1, r), r == 1 ? L"0.0000" : L"-0.0" + std::to_wstring(2 * (r - 1)) + L"00");
    EXPECT_NEAR(std::stod(Cell(track, 2, r)), 0.28 - 0.01 * (r - 1), 1e-3);
    EXPECT_NEAR(std::stod(Cell(track, 3, r)), 0.1, 1e-3);
    EXPECT_EQ(Cell(track, 2, r).size() - Cell(track, 2, r).find(L'.'), 5u) << "four decimals";
  }
  ASSERT_EQ(Curves(track).NumCurves(), 1);
  ASSERT_EQ(Curves(track).NumPoints(1), 5);
  // The comet's first point is the newest, x 0.28, and its fifth is 0.24.
  EXPECT_NEAR(Curves(track).X(1, 1), 0.28, 1e-3);
  EXPECT_NEAR(Curves(track).X(1, 5), 0.24, 1e-3);

  // No data for a while: gap points every other tick, which the comet and the sheet pass over.
  Advance(2 * CMotionTrackXDlg::kRefreshMs);
  // 15 = the 8 real points + 7 gap points. The comet's first Y is the gap value 1e308.
  EXPECT_EQ(track.Session().Trail().Size(), 15u);
  EXPECT_EQ(Curves(track).Y(1, 1), 1e308);
  EXPECT_EQ(track.Sheet()->GetMaxRows(), 0) << "no row for a gap";
}

TEST_F(MotionDialogTest, RecordingStopsItselfAtTheFiveHundredthPointAndTheRecordStaysOnShow) {
  CMotionTrackXDlg& track = Track(MotionKind::Centrifugal);
  // One group first, so it becomes the reference and the recording's first group already counts.
  See(0.3, 0.25);
  ASSERT_TRUE(ClickDlgButton(track.GetSafeHwnd(), CMotionTrackXDlg::IDC_START));
  EXPECT_TRUE(Enabled(track, CMotionTrackXDlg::IDC_DEBUG));
  EXPECT_FALSE(Enabled(track, CMotionTrackXDlg::IDC_START));
  EXPECT_TRUE(Enabled(track, CMotionTrackXDlg::IDC_STOP));
  const double kPi = std::acos(-1.0);
  auto circle = [&](int i) { See(0.3 + 0.15 * std::cos(kPi * i * kStep), 0.25 + 0.15 * std::sin(kPi * i * kStep)); };
  for (int i = 0; i < 499; ++i) circle(i);
  EXPECT_EQ(track.Session().Mode(), MotionRecordingMode::Recording);
  circle(499);
  // The 500th recorded group ends the recording by itself.
  EXPECT_EQ(track.Session().Mode(), MotionRecordingMode::Stopped);
  EXPECT_EQ(track.Session().Record().Size(), 500u);
  EXPECT_TRUE(Enabled(track, CMotionTrackXDlg::IDC_START));
  EXPECT_FALSE(Enabled(track, CMotionTrackXDlg::IDC_STOP));
  EXPECT_TRUE(Enabled(track, CMotionTrackXDlg::IDC_DEBUG));
  EXPECT_EQ(track.Sheet()->GetMaxRows(), 500) << "the stop draws at once";
  EXPECT_EQ(Cell(track, 1, 1), L"0.0000");
  // The last row's time is 499 × 0.02 = 9.98 s after the first row.
  EXPECT_EQ(Cell(track, 1, 500), L"9.9800");
  EXPECT_EQ(Curves(track).NumPoints(1), 500);

  // Stopped: new packets change nothing; every redraw puts the track's area back.
  for (int i = 0; i < 10; ++i) See(0.1, 0.1);
  // The x axis is moved away on purpose; the next redraw has to put the track's range back.
  track.Chart()->Axis("x")->SetRange(-2, 2);
  Advance(CMotionTrackXDlg::kRefreshMs);
  EXPECT_EQ(track.Session().Record().Size(), 500u);
  EXPECT_EQ(track.Sheet()->GetMaxRows(), 500);
  EXPECT_EQ(Curves(track).NumPoints(1), 500);
  ExpectShows(track.Chart()->Axis("x"), -0.05, 0.6);
  ExpectShows(track.Chart()->Axis("y"), -0.05, 0.5);

  // Debug mode: the live comet again, the record kept for the next start.
  ASSERT_TRUE(ClickDlgButton(track.GetSafeHwnd(), CMotionTrackXDlg::IDC_DEBUG));
  for (int i = 0; i < 3; ++i) See(0.1, 0.1);
  Advance(CMotionTrackXDlg::kRefreshMs);
  EXPECT_EQ(Curves(track).NumPoints(1), 3);
  EXPECT_EQ(track.Sheet()->GetMaxRows(), 3);
  // The live comet shows the three new groups, and the record of 500 is kept beside it.
  EXPECT_EQ(track.Session().Record().Size(), 500u);
}

TEST_F(MotionDialogTest, UncheckingRefreshStopsTheTickAndDropsEveryPointEvenWhileRecording) {
  CMotionTrackXDlg& track = Track(MotionKind::Centrifugal);
  Advance(2 * CMotionTrackXDlg::kRefreshMs);
  // Two refresh periods with no data give seven gap points.
  EXPECT_EQ(track.Session().Trail().Size(), 7u) << "seven gap points every other tick";
  // This click unchecks Refresh.
  ASSERT_TRUE(ClickDlgButton(track.GetSafeHwnd(), CMotionFrameXDlg::IDC_REFRESH));
  Advance(10 * CMotionTrackXDlg::kRefreshMs);
  for (int i = 0; i < 3; ++i) See(0.3, 0.2);
  // With Refresh off, neither the ticks nor the three groups add anything to the trail.
  EXPECT_EQ(track.Session().Trail().Size(), 7u);
  ASSERT_TRUE(ClickDlgButton(track.GetSafeHwnd(), CMotionTrackXDlg::IDC_START));
  for (int i = 0; i < 3; ++i) See(0.3, 0.2);
  // Start while Refresh is off records nothing.
  EXPECT_TRUE(track.Session().Record().Empty());

  ASSERT_TRUE(ClickDlgButton(track.GetSafeHwnd(), CMotionFrameXDlg::IDC_REFRESH));
  for (int i = 0; i < 3; ++i) See(0.3, 0.2);
  // With Refresh checked again, all three groups are recorded; the reference is already set from
  // before.
  EXPECT_EQ(track.Session().Record().Size(), 3u);
}

TEST_F(MotionDialogTest, TheCompositionSetsItsOriginThinsItsRecordAndDrawsTheProjections) {
  CMotionTrackXDlg& composition = Track(MotionKind::Composition);
  const int origin = CMotionFrameXDlg::IDC_ORIGIN;
  // Thirteen resting groups, then the origin click takes (0.2, 0.1), switches the button's text to
  // cancelling, and empties the trail.
  for (int i = 0; i < 13; ++i) See(0.2, 0.1);
  ASSERT_TRUE(ClickDlgButton(composition.GetSafeHwnd(), origin));
  EXPECT_EQ(GetDlgItemText(composition.GetSafeHwnd(), origin), LoadString(kStringCancelOriginPoint));
  EXPECT_NEAR(composition.Session().Origin().x0, 0.2, 1e-3);
  EXPECT_NEAR(composition.Session().Origin().y0, 0.1, 1e-3);
  EXPECT_TRUE(composition.Session().Trail().Empty());

  ASSERT_TRUE(ClickDlgButton(composition.GetSafeHwnd(), CMotionTrackXDlg::IDC_START));
  // The origin cannot be changed while recording.
  EXPECT_FALSE(Enabled(composition, origin));
  // Every 0.02 s, along x steadily and along y faster and faster; one point in four is kept.
  for (int i = 0; i < 40; ++i) See(0.2 + 0.004 * i, 0.1 + 0.0002 * i * i);
  // One group in four is kept: i = 0, 4, …, 36, which makes 10 points.
  EXPECT_EQ(composition.Session().Record().Size(), 10u);
  Advance(CMotionTrackXDlg::kRefreshMs);
  ChartLayer& layer = Curves(composition);
  ASSERT_EQ(layer.NumCurves(), 3);
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(layer.NumPoints(c), 10) << c;
  const double x = layer.X(1, 10), y = layer.Y(1, 10);
  EXPECT_NEAR(x, 0.004 * 36, 1e-3);
  // The tenth kept point is i = 36, relative to the origin: x = 0.004 × 36 = 0.144 and y = 0.0002
  // × 36² = 0.2592.
  EXPECT_NEAR(y, 0.0002 * 36 * 36, 1e-3);
  EXPECT_EQ(layer.X(2, 10), x);
  EXPECT_EQ(layer.Y(2, 10), 0);
  EXPECT_EQ(layer.X(3, 10), 0);
  // Curve 2 is the projection onto the x axis (y = 0) and curve 3 is the projection onto the y
  // axis (x = 0), both at the same x and y as the path.
  EXPECT_EQ(layer.Y(3, 10), y);
  EXPECT_EQ(layer.Curve(2)->MarkerColour(), CMotionTrackXDlg::kProjectionColour);
  EXPECT_EQ(layer.Curve(3)->LineStyle(), 1) << "the projections are dots";
  ExpectShows(composition.Chart()->Axis("x"), -0.05, 0.45);
  ExpectShows(composition.Chart()->Axis("y"), -0.05, 0.45);

  ASSERT_TRUE(ClickDlgButton(composition.GetSafeHwnd(), CMotionTrackXDlg::IDC_DEBUG));
  // Debug mode drops the projections and leaves only the path curve.
  EXPECT_EQ(layer.NumCurves(), 1);
  EXPECT_TRUE(Enabled(composition, origin));
  ASSERT_TRUE(ClickDlgButton(composition.GetSafeHwnd(), origin));
  EXPECT_EQ(GetDlgItemText(composition.GetSafeHwnd(), origin), LoadString(kStringSetOriginPoint));
  EXPECT_FALSE(composition.Session().Origin().IsSet());
}

TEST_F(MotionDialogTest, TheOriginArmsTheProjectileAndEachThrowBecomesTheNextRunPickedAndShown) {
  Host(51);
  // The projectile exists as soon as the chooser opens, but it has no origin yet.
  auto& unarmed = *dynamic_cast<CTwoDimensionalXDlg*>(Chooser().Experiment(MotionKind::Projectile));
  Throw(0.1, 0.1);
  EXPECT_TRUE(unarmed.Session().Run(0).Empty()) << "without an origin no capture is tried";

  // References are cleared so the next host's first group becomes its reference again.
  ResetMotionReferences();
  CTwoDimensionalXDlg& projectile = ArmedProjectile(0.1, 0.1);
  EXPECT_EQ(GetDlgItemText(projectile.GetSafeHwnd(), CMotionFrameXDlg::IDC_ORIGIN),
            LoadString(kStringCancelOriginPoint));
  auto* armed = projectile.Item<ButtonControl>(CMotionFrameXDlg::IDC_CAPTURE_MOVEMENT);
  EXPECT_EQ(armed->GetCheck(), BST_CHECKED);
  // Once the origin is set, capture is checked and locked on.
  EXPECT_FALSE(armed->IsWindowEnabled());
  auto* runs = projectile.Item<ComboBoxControl>(CTwoDimensionalXDlg::IDC_RUNS);
  ASSERT_EQ(runs->GetCount(), 6);
  // There are six run slots, and their labels count from 1, so index 5 shows 6.
  EXPECT_EQ(runs->GetLBText(5), FormatText(LoadString(kStringRunIndex), {6}));

  Throw(0.1, 0.1);
  const MotionRecord& first = projectile.Session().Run(0);
  ASSERT_FALSE(first.Empty());
  EXPECT_NEAR(first.g, 9.8, 0.2);
  EXPECT_EQ(Selected(projectile), 0);
  EXPECT_EQ(projectile.Sheet()->GetMaxRows(), static_cast<int>(first.Size()));
  // The sheet shows the run's own time stamps, not times relative to the newest point.
  EXPECT_NEAR(std::stod(Cell(projectile, 1, 1)), first.t[0], 1e-4) << "a run's own times";
  ChartLayer& layer = Curves(projectile);
  EXPECT_EQ(layer.NumPoints(1), static_cast<int>(first.Size())) << "the location view draws the run";
  EXPECT_TRUE(projectile.Chart()->Axis("y")->EqualScale());
  // The throw falls on the screen as it fell on the board.
  int top = 0, bottom = 0, px = 0;
  ASSERT_TRUE(layer.DataToPixel(first.x.front(), first.y.front(), &px, &top));
  ASSERT_TRUE(layer.DataToPixel(first.x.back(), first.y.back(), &px, &bottom));
  // The location view's y axis is reversed, so the falling body ends more than 50 pixels lower on
  // screen than it started.
  EXPECT_GT(bottom, top + 50);

  Throw(0.1, 0.1);
  EXPECT_EQ(projectile.Session().CurrentRun(), 1);
  // A finished throw becomes the next run and is selected in the combo box.
  EXPECT_EQ(Selected(projectile), 1) << "the new run is picked";
  EXPECT_FALSE(projectile.Session().Run(1).Empty());

  // The acceleration view of the first run: vy against t, the line of its g, the label.
  Pick(projectile, 0);
  EXPECT_EQ(projectile.Session().CurrentRun(), 0);
  ASSERT_TRUE(ClickDlgButton(projectile.GetSafeHwnd(), CTwoDimensionalXDlg::IDC_VIEW_ACCELERATION));
  EXPECT_EQ(projectile.View(), kViewAcceleration);
  EXPECT_EQ(projectile.Chart()->Axis("y")->Title(), L"V(m/s)");
  EXPECT_FALSE(projectile.Chart()->Axis("y")->EqualScale());
  EXPECT_FALSE(projectile.Chart()->Axis("y")->Reversed());
  EXPECT_EQ(projectile.Chart()->PlotArea().MarginLeft(), 52);
  EXPECT_EQ(projectile.Chart()->PlotArea().MarginBottom(), 52);
  EXPECT_EQ(layer.NumPoints(2), 2);
  // Curve 2 is the straight line vy = g·t through the origin, drawn from two points.
  EXPECT_NEAR(layer.Y(2, 2), layer.X(2, 2) * first.g, 1e-9);
  EXPECT_EQ(Label(projectile), FormatText(LoadString(kStringGravityLabel), {GravityText(first.g)}));
  EXPECT_EQ(projectile.Overlay().labelAnchor, (Point{20, 20}));
  // A run that holds nothing has no g: the label says so.
  Pick(projectile, 4);
  EXPECT_EQ(Label(projectile), FormatText(LoadString(kStringGravityLabel), {L"--"}));
  // An empty run shows the gravity label with "--" in place of g, and its first point is the gap
  // value 1e308.
  EXPECT_EQ(layer.Y(1, 1), 1e308);

  // The timer redraws only the location view; the other views keep their axes.
  ASSERT_TRUE(ClickDlgButton(projectile.GetSafeHwnd(), CTwoDimensionalXDlg::IDC_VIEW_HORIZONTAL_VT));
  EXPECT_TRUE(Label(projectile).empty());
  // The horizontal v-t view shows no label and no g line.
  EXPECT_EQ(layer.NumPoints(2), 0);
  ASSERT_TRUE(ClickDlgButton(projectile.GetSafeHwnd(), CTwoDimensionalXDlg::IDC_VIEW_LOCATION));
  EXPECT_TRUE(projectile.Chart()->Axis("y")->EqualScale());
  EXPECT_TRUE(projectile.Chart()->Axis("y")->Reversed());
  // Back in the location view, equal scale and the reversed y axis return, and the left margin
  // drops from 52 to 12.
  EXPECT_EQ(projectile.Chart()->PlotArea().MarginLeft(), 12);
  ExpectShows(projectile.Chart()->Axis("x"), -0.1, 1.0);
  EXPECT_EQ(layer.CurveFlag(2), 0);

  // Cancelling the origin disarms: the box is unchecked again.
  ASSERT_TRUE(ClickDlgButton(projectile.GetSafeHwnd(), CMotionFrameXDlg::IDC_ORIGIN));
  EXPECT_EQ(armed->GetCheck(), BST_UNCHECKED);
  // Cancelling the origin also unchecks capture and disarms it.
  EXPECT_FALSE(projectile.Session().CaptureArmed());
}

TEST_F(MotionDialogTest, ThePendulumsAnalysisShowsTheLengthOfItsPeriodOrSaysWhyItCannot) {
  Host(51);
  auto& pendulum = Choose<CTwoDimenSpenXDlg>(MotionKind::Pendulum);
  ASSERT_NE(pendulum.TimeChart(), nullptr);
  const std::wstring period = GetDlgItemText(pendulum.GetSafeHwnd(), CTwoDimenSpenXDlg::IDC_PERIOD);
  // The texts before any analysis are kept as prefixes; NumberAfter reads the value the analysis
  // appends after them.
  const std::wstring length = GetDlgItemText(pendulum.GetSafeHwnd(), CTwoDimenSpenXDlg::IDC_LENGTH);
  Swing(1.5, 9);
  ASSERT_TRUE(ClickDlgButton(pendulum.GetSafeHwnd(), CTwoDimenSpenXDlg::IDC_ANALYSE));
  EXPECT_TRUE(Messages().empty());
  EXPECT_NEAR(NumberAfter(GetDlgItemText(pendulum.GetSafeHwnd(), CTwoDimenSpenXDlg::IDC_PERIOD), period), 1.5, 0.01);
  const std::wstring shown = GetDlgItemText(pendulum.GetSafeHwnd(), CTwoDimenSpenXDlg::IDC_LENGTH);
  // 0.5585 is 9.8 × 1.5² / (4π²).
  EXPECT_NEAR(NumberAfter(shown, length), 0.5585, 0.005);

  // The strip shows the newest offset as one dot; the time curve every point, newest first.
  Advance(CTwoDimenSpenXDlg::kRefreshMs);
  ChartLayer& strip = *pendulum.StripChart()->Layer(1);
  ChartLayer& time = *pendulum.TimeChart()->Layer(1);
  ASSERT_EQ(strip.NumPoints(1), 1);
  EXPECT_EQ(strip.Y(1, 1), 0);
  // The strip shows the newest x offset as one dot at y 0.
  EXPECT_NEAR(strip.X(1, 1), pendulum.Session().Trail().x.back(), 1e-12);
  EXPECT_EQ(time.NumPoints(1), static_cast<int>(pendulum.Session().Trail().Size()));
  // The time curve starts at 0 with the newest point.
  EXPECT_EQ(time.X(1, 1), 0);

  // Cleared: no whole wave; a period beyond a metre's pendulum: unreasonable. The result stays.
  ASSERT_TRUE(ClickDlgButton(pendulum.GetSafeHwnd(), CTwoDimenSpenXDlg::IDC_CLEAR));
  ASSERT_TRUE(ClickDlgButton(pendulum.GetSafeHwnd(), CTwoDimenSpenXDlg::IDC_ANALYSE));
  // After Clear the trail holds no whole wave, so analysing shows only this message.
  EXPECT_EQ(Messages(), std::vector<std::wstring>{LoadString(kStringNeedWholeWave)});
  Swing(2.1, 9);
  ASSERT_TRUE(ClickDlgButton(pendulum.GetSafeHwnd(), CTwoDimenSpenXDlg::IDC_ANALYSE));
  EXPECT_EQ(Messages(), std::vector<std::wstring>{LoadString(kStringUnreasonableData)});
  // A failed analysis leaves the earlier length on show.
  EXPECT_EQ(GetDlgItemText(pendulum.GetSafeHwnd(), CTwoDimenSpenXDlg::IDC_LENGTH), shown);

  // Capture unchecked: the charts stand still and new positions are dropped.
  ASSERT_TRUE(ClickDlgButton(pendulum.GetSafeHwnd(), CTwoDimenSpenXDlg::IDC_REFRESH));
  const std::size_t held = pendulum.Session().Trail().Size();
  const int drawn = time.NumPoints(1);
  Swing(1.5, 1);
  Advance(10 * CTwoDimenSpenXDlg::kRefreshMs);
  EXPECT_EQ(pendulum.Session().Trail().Size(), held);
  EXPECT_EQ(time.NumPoints(1), drawn);
}

TEST_F(MotionDialogTest, WithoutTheirChartTemplatesTheExperimentsStayStillAndEveryButtonIsSafe) {
  const std::string program = ProgramFolder();
  // An empty program folder means the chart templates are not found, so none of the experiments
  // gets a chart.
  SetProgramFolder(testing_support::MakeTempFolder("no_utils"));
  Host(51);
  auto& projectile = *dynamic_cast<CTwoDimensionalXDlg*>(Chooser().Experiment(MotionKind::Projectile));
  CMotionTrackXDlg& composition = Choose<CMotionTrackXDlg>(MotionKind::Composition);
  auto& pendulum = Choose<CTwoDimenSpenXDlg>(MotionKind::Pendulum);
  EXPECT_EQ(projectile.Chart(), nullptr);
  EXPECT_EQ(composition.Chart(), nullptr);
  EXPECT_EQ(pendulum.StripChart(), nullptr);
  for (CFixedXDlg* dialog : {static_cast<CFixedXDlg*>(&projectile), static_cast<CFixedXDlg*>(&composition),
                             static_cast<CFixedXDlg*>(&pendulum)}) {
    const int buttons[] = {CMotionFrameXDlg::IDC_REFRESH,
                           CMotionFrameXDlg::IDC_ORIGIN,
                           CMotionTrackXDlg::IDC_START,
                           CMotionTrackXDlg::IDC_DEBUG,
                           CTwoDimensionalXDlg::IDC_VIEW_ACCELERATION,
                           CTwoDimenSpenXDlg::IDC_ANALYSE,
                           CTwoDimenSpenXDlg::IDC_CLEAR};
    // Every button id is clicked on every dialog; the result is ignored, since an id may not
    // belong to that dialog.
    for (int id : buttons) ClickDlgButton(dialog->GetSafeHwnd(), id);
  }
  // This drains whatever messages the clicks raised, without checking them.
  Messages();
  for (int i = 0; i < 5; ++i) See(0.1 * std::sin(i), 0.45, SimMotionKind::Pendulum);
  Advance(10 * CMotionFrameXDlg::kRefreshMs);
  // Without a chart, ticks add no gap points and the composition's trail stays empty.
  EXPECT_EQ(composition.Session().Trail().Size(), 0u) << "no tick adds gap points";
  // The program folder is restored for the tests that follow.
  SetProgramFolder(program);
}

TEST_F(MotionDialogTest, TheTracksRenderInEveryLanguageAndTheTabletLayout) {
  const double kPi = std::acos(-1.0);
  for (const testing_support::RenderCase& c : testing_support::RenderCases()) {
    SetLanguage(c.language);
    SetTabletLayout(c.tablet);
    // Each language gets a fresh host, so references are cleared again.
    ResetMotionReferences();
    CMotionTrackXDlg& track = Track(MotionKind::Centrifugal);
    See(0.3, 0.25);
    ClickDlgButton(track.GetSafeHwnd(), CMotionTrackXDlg::IDC_START);
    // 120 groups move halfway round a circle of radius 0.15 m, π·0.02 radians per group.
    for (int i = 0; i < 120; ++i) See(0.3 + 0.15 * std::cos(kPi * i * kStep), 0.25 + 0.15 * std::sin(kPi * i * kStep));
    Advance(CMotionTrackXDlg::kRefreshMs);
    testing_support::PumpEvents();
    Render(host->Widget(), std::string("motion_centrifugal_") + c.name);

    CMotionTrackXDlg& composition = Choose<CMotionTrackXDlg>(MotionKind::Composition);
    See(0.05, 0.05);
    ClickDlgButton(composition.GetSafeHwnd(), CMotionTrackXDlg::IDC_START);
    // x grows at 0.08 m/s and y by 0.02·t², over 150 groups.
    for (int i = 0; i < 150; ++i) See(0.05 + 0.08 * i * kStep, 0.05 + 0.02 * (i * kStep) * (i * kStep));
    Advance(CMotionTrackXDlg::kRefreshMs);
    testing_support::PumpEvents();
    Render(host->Widget(), std::string("motion_composition_") + c.name);
    // The record overflows the sheet: its scroll bar stands beside the last column, and the
    // sheet ends with a whole row.
    TSpread& sheet = *composition.Sheet();
    const QScrollBar* bar = sheet.verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const int columns = sheet.GetColWidth(1) + sheet.GetColWidth(2) + sheet.GetColWidth(3);
    // The scroll bar's left edge sits exactly at the sum of the three column widths.
    EXPECT_EQ(bar->mapTo(&sheet, QPoint(0, 0)).x(), columns);
    // The viewport's height is a whole number of rows.
    EXPECT_EQ(sheet.viewport()->height() % sheet.GetRowHeight(1), 0);
  }
}

TEST_F(MotionDialogTest, TheProjectileAndThePendulumRenderInEveryLanguageAndTheTabletLayout) {
  for (const testing_support::RenderCase& c : testing_support::RenderCases()) {
    SetLanguage(c.language);
    SetTabletLayout(c.tablet);
    ResetMotionReferences();
    CTwoDimensionalXDlg& projectile = ArmedProjectile(0.1, 0.1);
    Throw(0.1, 0.1);
    // Six groups after the throw give the location view a live comet beside the run.
    for (int i = 0; i < 6; ++i) See(0.3 + 0.02 * i, 0.3);  // the live comet
    Advance(CTwoDimensionalXDlg::kRefreshMs);
    testing_support::PumpEvents();
    Render(host->Widget(), std::string("motion_projectile_") + c.name);
    // The same run is also drawn in the acceleration view.
    ClickDlgButton(projectile.GetSafeHwnd(), CTwoDimensionalXDlg::IDC_VIEW_ACCELERATION);
    testing_support::PumpEvents();
    Render(host->Widget(), std::string("motion_projectile_acceleration_") + c.name);

    CTwoDimenSpenXDlg& pendulum = Choose<CTwoDimenSpenXDlg>(MotionKind::Pendulum);
    Swing(1.5, 9);
    // The swing is analysed before rendering, so the period and length boxes hold values in the
    // picture.
    ClickDlgButton(pendulum.GetSafeHwnd(), CTwoDimenSpenXDlg::IDC_ANALYSE);
    Advance(CTwoDimenSpenXDlg::kRefreshMs);
    testing_support::PumpEvents();
    Render(host->Widget(), std::string("motion_pendulum_") + c.name);
  }
}

}  // namespace
