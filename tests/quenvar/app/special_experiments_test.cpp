// Each special experiment end to end: the program on a simulated collector whose first input
// carries the special sensor; the experiment takes the window in place of the pages, shows what
// the sensor sends, is captured to a picture, refuses to end while the sensor is plugged in, and
// gives the pages back once it is pulled out, leaving to save only what it left in the document;
// the light's wavelength read off a marked stripe and the oximeter's and motion experiments'
// measurements.
// What the dialogs do on the test clock is tests/quenvar/experiments'.
#include <gtest/gtest.h>

#include <cmath>

#include <QMainWindow>
#include <QMenuBar>

#include <QTest>
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/ui/image.h"
#include "quenvar/acquisition/special_experiment_host.h"
#include "quenvar/experiments/ui/fixed_view.h"

#include "quenvar/experiments/ui/gm_dlg.h"
#include "quenvar/experiments/ui/light_dlg.h"
#include "quenvar/experiments/ui/motion_track_dlg.h"
#include "quenvar/experiments/ui/pendulum_dlg.h"
#include "quenvar/experiments/ui/projectile_dlg.h"
#include "quenvar/experiments/ui/spo2_dlg.h"
#include "quenvar/experiments/ui/station_dlg.h"
#include "quenvar/experiments/ui/two_dimen_base_dlg.h"
#include "quenvar/panes/table_spread.h"
#include "tests/quenvar/app/end_to_end_fixture.h"
#include "tests/quenvar/experiments/light_stripes.h"
#include "tools/collector_sim/motion_sensor.h"

using namespace platform;
using testing_support::PumpUntil;

namespace {

struct Experiment {
  const char* name;
  int sensorId;
  // The motion sensor's simulated movement and the chooser's button for the experiment; for the
  // other sensors, radio is 0 and the sensor's own dialog is the experiment.
  SimMotionKind motion;
  int radio;
  MotionKind kind;
  // Whether the experiment shows what the simulator sends.
  bool (*shows)(CFixedXDlg& dialog);
};

bool StationShows(CFixedXDlg& dialog, const std::vector<std::wstring>& values) {
  const std::vector<std::wstring>& panels = dynamic_cast<CStationXDlg&>(dialog).PanelTexts();
  return panels.size() == values.size() + 1 && std::equal(values.begin(), values.end(), panels.begin() + 1);
}
// A motion experiment shows the body's trail as it moves.
template <class Dlg>
bool TrailShows(CFixedXDlg& dialog) {
  return dynamic_cast<Dlg&>(dialog).Session().Trail().Size() >= 10;
}

constexpr SimMotionKind kStill = SimMotionKind::Circle;  // for the sensors that are not the motion's

const Experiment kExperiments[] = {
    {"WeatherStation", 78, kStill, 0, MotionKind::Projectile,
     [](CFixedXDlg& d) {
       return StationShows(d, {L"24.5", L"55.0", L"101.3"});
     }},
    {"EnvironmentStation", 79, kStill, 0, MotionKind::Projectile,
     [](CFixedXDlg& d) {
       return StationShows(d, {L"24.5", L"55.0", L"350", L"60.0"});
     }},
    // 600 a minute: ten pulses a second.
    {"RadiationCounter", 47, kStill, 0, MotionKind::Projectile,
     [](CFixedXDlg& d) {
       const std::deque<int>& buckets = dynamic_cast<CGMXDlg&>(d).Counter().Buckets();
       return !buckets.empty() && buckets.back() >= 20;
     }},
    {"LightDistribution", 46, kStill, 0, MotionKind::Projectile,
     [](CFixedXDlg& d) { return dynamic_cast<CLightDistributionXDlg&>(d).Redraws() > 0; }},
    {"Oximeter", 50, kStill, 0, MotionKind::Projectile,
     [](CFixedXDlg& d) {
       return dynamic_cast<CSpO2XDlg&>(d).Readouts() == std::vector<std::wstring>{L"72", L"98", L"36.5"};
     }},
    {"MotionProjectile", 51, SimMotionKind::Throw, CTwoDimenBaseXDlg::IDC_PROJECTILE, MotionKind::Projectile,
     TrailShows<CTwoDimensionalXDlg>},
    {"MotionPendulum", 51, SimMotionKind::Pendulum, CTwoDimenBaseXDlg::IDC_PENDULUM, MotionKind::Pendulum,
     TrailShows<CTwoDimenSpenXDlg>},
    {"MotionCentrifugal", 51, SimMotionKind::Circle, CTwoDimenBaseXDlg::IDC_CENTRIFUGAL, MotionKind::Centrifugal,
     TrailShows<CMotionTrackXDlg>},
    {"MotionComposition", 51, SimMotionKind::Composition, CTwoDimenBaseXDlg::IDC_COMPOSITION, MotionKind::Composition,
     TrailShows<CMotionTrackXDlg>},
};

// The motion references live as long as the process: each test starts them from zero, as a
// program does.
class FreshMotionTest : public end_to_end::EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    ResetMotionReferences();
  }
  void TearDown() override {
    EndToEndTest::TearDown();
    ResetMotionReferences();
  }
};

class SpecialExperimentTest : public FreshMotionTest, public ::testing::WithParamInterface<Experiment> {
 protected:
  void SetUp() override {
    FreshMotionTest::SetUp();
    OximeterStream::Shared().Reset();
  }
  bool PagesShown() {
    return frame->GetHost() == nullptr && view->IsWindowVisible() && frame->MainWindow()->menuBar()->isVisible();
  }
};

TEST_P(SpecialExperimentTest, TheSensorTakesTheWindowShowsItsReadingsIsCapturedAndPullingItOutGivesThePagesBack) {
  const Experiment& e = GetParam();
  SimCollectorConfig config = end_to_end::Sensors({e.sensorId, 0, 0, 0});
  config.special.steady = true;
  config.special.countsPerMinute = 600;
  Connect(end_to_end::Transport::Pty, config);
  if (e.radio != 0) {
    SimMotionConfig motion;
    motion.kind = e.motion;
    WithCollector([&](CollectorCore& c) { return c.SetEventSource(std::make_shared<SimMotionSensor>(motion)), 0; });
  }
  ASSERT_TRUE(WaitForSensorColumns({e.sensorId}));
  ASSERT_TRUE(PumpUntil([&] { return frame->GetHost() && frame->GetHost()->SensorId() == e.sensorId; }));
  EXPECT_EQ(Options().RecordMode, 3);
  EXPECT_FALSE(view->IsWindowVisible());
  EXPECT_FALSE(frame->ControlBarsVisible());
  ASSERT_TRUE(PumpUntil([&] { return frame->GetHost()->GetDialog() != nullptr; }));
  CFixedXDlg* dialog = frame->GetHost()->GetDialog();
  if (e.radio != 0) {
    auto* chooser = dynamic_cast<CTwoDimenBaseXDlg*>(dialog);
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(ClickDlgButton(chooser->GetSafeHwnd(), e.radio));
    dialog = chooser->Experiment(e.kind);
  }
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return e.shows(*dialog); }, 8000));

  // The window at its smallest, as the class sees it on the projector.
  frame->MainWindow()->resize(1016, 620);
  testing_support::PumpEvents();
  const QImage shot = frame->MainWindow()->grab().toImage();
  EXPECT_FALSE(shot.isNull());
  EXPECT_TRUE(SaveImageFile(shot, testing_support::ScreenshotFolder() + "/special_" + e.name + ".png"));

  // Exit is refused while the sensor is in use.
  ClickDlgButton(dialog->GetSafeHwnd(), IDCANCEL);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{LoadString(124)});
  EXPECT_NE(frame->GetHost(), nullptr);

  LoseCollector();
  EXPECT_TRUE(PumpUntil([&] { return PagesShown(); }, end_to_end::kReadyMs));
  EXPECT_NE(Options().RecordMode, 3);
  EXPECT_EQ(GetSpecialExperimentHost(), nullptr);
}

using SpecialExperimentExitTest = end_to_end::EndToEndTest;

TEST_F(SpecialExperimentExitTest, WithoutAutomaticDetectionExitAsksOnceTheSensorIsOutAndGivesThePagesBack) {
  Connect(end_to_end::Transport::Pty, end_to_end::Sensors({78, 0, 0, 0}));
  ASSERT_TRUE(WaitForSensorColumns({78}));
  ASSERT_TRUE(PumpUntil([&] { return frame->GetHost() && frame->GetHost()->GetDialog(); }));
  // As an experiment saved without automatic detection keeps its columns.
  doc->m_bAutoDetect = false;
  LoseCollector();
  ASSERT_TRUE(
      PumpUntil([&] { return SensorColumns().size() == 1 && SensorColumns()[0]->ColumnSensorChannelNumber < 0; },
                end_to_end::kReadyMs));
  ASSERT_NE(frame->GetHost(), nullptr) << "the experiment stays until the user leaves it";

  dialoghook::Answer(IDNO);
  ClickDlgButton(frame->GetHost()->GetDialog()->GetSafeHwnd(), IDCANCEL);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{LoadString(125)});
  ASSERT_NE(frame->GetHost(), nullptr);

  dialoghook::Answer(IDYES);
  ClickDlgButton(frame->GetHost()->GetDialog()->GetSafeHwnd(), IDCANCEL);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{LoadString(125)});
  EXPECT_EQ(frame->GetHost(), nullptr);
  EXPECT_TRUE(view->IsWindowVisible());
  EXPECT_TRUE(SensorColumns().empty());
}

// What the motion experiment leaves in the document once its sensor is pulled out: nothing in
// the untitled document the program started with, so quitting asks nothing; the rows typed in
// and saved before, which its columns moved into a data set of their own, are a change the quit
// asks to save.
struct Leaving {
  const char* name;
  std::vector<std::wstring> typed;  // into the page's table, then saved as a file
};

void PrintTo(const Leaving& leaving, std::ostream* out) {
  *out << leaving.name;
}

class LeavingTheExperimentTest : public FreshMotionTest, public ::testing::WithParamInterface<Leaving> {};

TEST_P(LeavingTheExperimentTest, QuittingAsksToSaveOnlyWhatTheExperimentLeftInTheDocument) {
  const Leaving& c = GetParam();
  Start();
  CTableSpread* sheet = Table()->Spread();
  for (std::size_t row = 0; row < c.typed.size(); ++row) {
    sheet->SetText(1, static_cast<int>(row) + 1, c.typed[row]);
    SendMessage(sheet->GetSafeHwnd(), WM_SHEET_EDIT_ENDED, 1, static_cast<LParam>(row) + 1);
  }
  if (!c.typed.empty()) {
    dialoghook::Answer(IDOK, FromUtf8(folder + "/typed.ruva"));
    Run(ID_FILE_SAVE_AS);
    ASSERT_FALSE(doc->IsModified());
  }
  EXPECT_TRUE(doc->m_bAutoDetect);

  pty = &Plug(end_to_end::Sensors({51, 0, 0, 0}));
  WithCollector([](CollectorCore& core) {
    SimMotionConfig throwing;
    throwing.kind = SimMotionKind::Throw;
    return core.SetEventSource(std::make_shared<SimMotionSensor>(throwing)), 0;
  });
  ASSERT_TRUE(PumpUntil([&] { return frame->GetHost() && frame->GetHost()->GetDialog(); }, end_to_end::kReadyMs));
  auto* chooser = dynamic_cast<CTwoDimenBaseXDlg*>(frame->GetHost()->GetDialog());
  ASSERT_NE(chooser, nullptr);
  auto* projectile = dynamic_cast<CTwoDimensionalXDlg*>(chooser->Experiment(MotionKind::Projectile));
  ASSERT_NE(projectile, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return projectile->Session().Trail().Size() >= 10; }, 8000));

  LoseCollector();
  ASSERT_TRUE(PumpUntil([&] { return frame->GetHost() == nullptr && SensorColumns().empty(); }, end_to_end::kReadyMs));
  testing_support::PumpEvents();
  const std::size_t sets = doc->Document.VarSets.size();
  EXPECT_EQ(sets, c.typed.empty() ? 1u : 2u);
  if (sets == 2) EXPECT_EQ(doc->Document.VarSets[1]->VarColumns.front()->GetCellText(0), c.typed.front());
  EXPECT_EQ(doc->IsModified(), !c.typed.empty());

  const Handle window = frame->GetSafeHwnd();
  dialoghook::Answer(IDNO);  // "Save changes to ...?", when it is asked
  SendMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
  EXPECT_EQ(Messages().size(), c.typed.empty() ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Documents, LeavingTheExperimentTest,
                         ::testing::Values(Leaving{"Untouched", {}}, Leaving{"TypedAndSaved", {L"1.5", L"2.5"}}),
                         [](const ::testing::TestParamInfo<Leaving>& info) { return std::string(info.param.name); });

// The position sensor, whose simulated motion the test chooses, and the chooser's experiments.
class MotionExperimentTest : public FreshMotionTest {
 protected:
  // The program with the sensor moving as `motion` says, its chooser showing `radio`'s experiment.
  template <class Dlg>
  Dlg* Start(const SimMotionConfig& motion, int radio, MotionKind kind) {
    Connect(end_to_end::Transport::Pty, end_to_end::Sensors({51, 0, 0, 0}));
    WithCollector([&](CollectorCore& c) { return c.SetEventSource(std::make_shared<SimMotionSensor>(motion)), 0; });
    if (!PumpUntil([&] { return frame->GetHost() && frame->GetHost()->GetDialog(); }, end_to_end::kReadyMs))
      return nullptr;
    auto* chooser = dynamic_cast<CTwoDimenBaseXDlg*>(frame->GetHost()->GetDialog());
    if (!chooser || !ClickDlgButton(chooser->GetSafeHwnd(), radio)) return nullptr;
    return dynamic_cast<Dlg*>(chooser->Experiment(kind));
  }
};

TEST_F(MotionExperimentTest, TheCentrifugalTrackRecordsTheSimulatedCircleWithinThreePercentOfItsRadius) {
  SimMotionConfig motion;
  motion.kind = SimMotionKind::Circle;
  motion.radius = 0.12;
  auto* track = Start<CMotionTrackXDlg>(motion, CTwoDimenBaseXDlg::IDC_CENTRIFUGAL, MotionKind::Centrifugal);
  ASSERT_NE(track, nullptr);
  // The live comet first, then a recording of more than one turn (a turn takes 2 s).
  ASSERT_TRUE(PumpUntil([&] { return track->Session().Trail().Size() >= 10; }, 8000));
  ASSERT_TRUE(ClickDlgButton(track->GetSafeHwnd(), CMotionTrackXDlg::IDC_START));
  ASSERT_TRUE(PumpUntil([&] { return track->Session().Record().Size() >= 150; }, 10000));
  const MotionRecord& record = track->Session().Record();
  // The points of the first whole turn: their centre, and their mean distance from it.
  std::size_t turn = 0;
  while (turn < record.Size() && record.t[turn] - record.t[0] < 2.0) ++turn;
  double cx = 0, cy = 0;
  for (std::size_t i = 0; i < turn; ++i) {
    cx += record.x[i] / static_cast<double>(turn);
    cy += record.y[i] / static_cast<double>(turn);
  }
  double radius = 0;
  for (std::size_t i = 0; i < turn; ++i)
    radius += std::hypot(record.x[i] - cx, record.y[i] - cy) / static_cast<double>(turn);
  EXPECT_NEAR(radius, motion.radius, 0.03 * motion.radius);
  EXPECT_TRUE(PumpUntil([&] { return track->Sheet()->GetMaxRows() >= 150; }, 2000)) << "the sheet lists the record";

  // Exit is refused while the sensor is in use, on the experiment's own button.
  ClickDlgButton(track->GetSafeHwnd(), IDCANCEL);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{LoadString(124)});
}

TEST_F(MotionExperimentTest, TheProjectileMeasuresTheSimulatedThrowsGravityWithinTwoPercent) {
  SimMotionConfig motion;
  motion.kind = SimMotionKind::Throw;
  auto* projectile = Start<CTwoDimensionalXDlg>(motion, CTwoDimenBaseXDlg::IDC_PROJECTILE, MotionKind::Projectile);
  ASSERT_NE(projectile, nullptr);
  // The origin where the body rests before each throw: its newest six points all there.
  const MotionTrail& trail = projectile->Session().Trail();
  auto resting = [&] {
    if (trail.Size() < 6) return false;
    for (std::size_t i = trail.Size() - 6; i < trail.Size(); ++i)
      if (!(std::fabs(trail.x[i] - 0.1) < 0.005 && std::fabs(trail.y[i] - 0.1) < 0.005)) return false;
    return true;
  };
  ASSERT_TRUE(PumpUntil(resting, 8000));
  ASSERT_TRUE(ClickDlgButton(projectile->GetSafeHwnd(), CMotionFrameXDlg::IDC_ORIGIN));
  ASSERT_TRUE(projectile->Session().CaptureArmed());
  // A throw every three seconds.
  ASSERT_TRUE(PumpUntil([&] { return !projectile->Session().Run(0).Empty(); }, 8000));
  EXPECT_NEAR(projectile->Session().Run(0).g, motion.gravity, 0.02 * motion.gravity);
}

TEST_F(MotionExperimentTest, ThePendulumsAnalysisGivesTheSimulatedLengthWithinTwoPercent) {
  SimMotionConfig motion;
  motion.kind = SimMotionKind::Pendulum;
  motion.length = 0.7;
  auto* pendulum = Start<CTwoDimenSpenXDlg>(motion, CTwoDimenBaseXDlg::IDC_PENDULUM, MotionKind::Pendulum);
  ASSERT_NE(pendulum, nullptr);
  const std::wstring prefix = GetDlgItemText(pendulum->GetSafeHwnd(), CTwoDimenSpenXDlg::IDC_LENGTH);
  // Three swings (1.68 s each) are enough to fit.
  const MotionTrail& trail = pendulum->Session().Trail();
  ASSERT_TRUE(PumpUntil([&] { return trail.Size() > 1 && trail.t.back() - trail.t.front() > 5.0; }, 10000));
  ASSERT_TRUE(ClickDlgButton(pendulum->GetSafeHwnd(), CTwoDimenSpenXDlg::IDC_ANALYSE));
  EXPECT_TRUE(Messages().empty());
  const std::wstring shown = GetDlgItemText(pendulum->GetSafeHwnd(), CTwoDimenSpenXDlg::IDC_LENGTH);
  ASSERT_EQ(shown.rfind(prefix, 0), 0u);
  EXPECT_NEAR(std::stod(shown.substr(prefix.size())), motion.length, 0.02 * motion.length);
}

TEST_F(MotionExperimentTest, AnExperimentsOwnExitEndsTheChooserAroundIt) {
  auto* track = Start<CMotionTrackXDlg>(SimMotionConfig(), CTwoDimenBaseXDlg::IDC_COMPOSITION, MotionKind::Composition);
  ASSERT_NE(track, nullptr);
  doc->m_bAutoDetect = false;
  LoseCollector();
  ASSERT_TRUE(
      PumpUntil([&] { return SensorColumns().size() == 1 && SensorColumns()[0]->ColumnSensorChannelNumber < 0; },
                end_to_end::kReadyMs));
  dialoghook::Answer(IDYES);
  ClickDlgButton(track->GetSafeHwnd(), IDCANCEL);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{LoadString(125)});
  EXPECT_EQ(frame->GetHost(), nullptr);
  testing_support::PumpEvents();
  EXPECT_TRUE(view->IsWindowVisible());
}

INSTANTIATE_TEST_SUITE_P(Each, SpecialExperimentTest, ::testing::ValuesIn(kExperiments),
                         [](const ::testing::TestParamInfo<Experiment>& info) { return std::string(info.param.name); });

using LightAndPulseTest = end_to_end::EndToEndTest;

// The experiment of `sensorId` once it has the window.
template <class Dlg>
Dlg* OpenedExperiment(CMainFrame* frame, int sensorId) {
  if (!PumpUntil([&] { return frame->GetHost() && frame->GetHost()->SensorId() == sensorId; }, end_to_end::kReadyMs))
    return nullptr;
  return dynamic_cast<Dlg*>(frame->GetHost()->GetDialog());
}

TEST_F(LightAndPulseTest, TheWavelengthReadOffAStripeMarkedOnTheSimulatedProfileIsTheLightsOwn) {
  SimCollectorConfig config = end_to_end::Sensors({46, 0, 0, 0});
  config.special.light.wavelength = 589;  // sodium light: stripes 11.78 mm apart
  Connect(end_to_end::Transport::Pty, config);
  auto* light = OpenedExperiment<CLightDistributionXDlg>(frame, 46);
  ASSERT_NE(light, nullptr);
  ASSERT_NE(light->Chart(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return light->Redraws() > 0; }, 8000));

  // The two bright stripes about the middle, as the chart shows them.
  ChartLayer& profile = *light->Chart()->Layer(1);
  std::uint8_t pixels[LightProfile::kPixels];
  for (int i = 0; i < LightProfile::kPixels; ++i) pixels[i] = static_cast<std::uint8_t>(profile.Y(1, i + 1));
  const std::vector<double> stripes = light_test::BrightStripes(pixels);
  ASSERT_GE(stripes.size(), 3u);
  std::size_t k = 0;
  while (k + 2 < stripes.size() && stripes[k + 1] > 0) ++k;
  int x0, x1, y0, y1;
  ASSERT_TRUE(profile.DataToPixel(stripes[k], 200, &x0, &y0));
  ASSERT_TRUE(profile.DataToPixel(stripes[k + 1], 50, &x1, &y1));

  // A left drag from one to the next, no key held.
  QWidget* chart = light->Chart();
  QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(x0, y0));
  QTest::mouseMove(chart, QPoint((x0 + x1) / 2, (y0 + y1) / 2));
  QTest::mouseMove(chart, QPoint(x1, y1));
  QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(x1, y1));
  ASSERT_TRUE(
      PumpUntil([&] { return light->GetDlgItem(CLightDistributionXDlg::IDC_WAVELENGTH)->GetWindowText() != L""; }));
  const std::wstring wavelength = light->GetDlgItem(CLightDistributionXDlg::IDC_WAVELENGTH)->GetWindowText();
  EXPECT_NEAR(std::stod(wavelength), 589, 589 * 0.02)
      << "stripe width " << ToUtf8(light->GetDlgItem(CLightDistributionXDlg::IDC_STRIPE)->GetWindowText());
}

TEST_F(LightAndPulseTest, TheOximetersReadingsBeatsAndAFingerOutShowFromTheSimulatedProbe) {
  OximeterStream::Shared().Reset();
  SimCollectorConfig config = end_to_end::Sensors({50, 0, 0, 0});
  config.special.steady = true;
  config.special.oximeter.pulse = 66;
  config.special.oximeter.spo2 = 97;
  config.special.oximeter.temperature = 36.8;
  config.special.oximeter.fingerOutEvery = 3;
  config.special.oximeter.fingerOutFor = 0.5;
  Connect(end_to_end::Transport::Pty, config);
  auto* oximeter = OpenedExperiment<CSpO2XDlg>(frame, 50);
  ASSERT_NE(oximeter, nullptr);
  const std::vector<std::wstring> readings = {L"66", L"97", L"36.8"};
  ASSERT_TRUE(PumpUntil([&] { return oximeter->Readouts() == readings; }, 8000));
  bool beat = false;
  for (int i = 0; i < oximeter->Ring().Filled(); ++i) beat = beat || (oximeter->Ring().At(i) & 0x80);
  EXPECT_TRUE(beat);
  EXPECT_TRUE(PumpUntil(
      [&] { return oximeter->GetDlgItem(CSpO2XDlg::IDC_STATUS)->GetWindowText() == LoadString(332) + L" "; }, 8000));
  EXPECT_EQ(OximeterStream::Shared().DroppedBytes(), 0u);
  EXPECT_EQ(OximeterStream::Shared().Overflows(), 0u);
}

}  // namespace
