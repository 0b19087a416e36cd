// Each special experiment end to end: the program on a simulated collector whose first input
// carries the special sensor; the experiment takes the window in place of the pages, shows what
// the sensor sends, refuses to end while the sensor is plugged in, and gives the pages back once
// it is pulled out; the light's wavelength read off a marked stripe and the oximeter's readings.
// What the dialogs do on the test clock is tests/quenvar/experiments'.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenuBar>

#include <QTest>
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "quenvar/acquisition/special_experiment_host.h"
#include "quenvar/experiments/ui/fixed_view.h"

#include "quenvar/experiments/ui/gm_dlg.h"
#include "quenvar/experiments/ui/light_dlg.h"
#include "quenvar/experiments/ui/spo2_dlg.h"
#include "quenvar/experiments/ui/station_dlg.h"
#include "tests/quenvar/app/end_to_end_fixture.h"
#include "tests/quenvar/experiments/light_stripes.h"

using namespace platform;
using testing_support::PumpUntil;

namespace {

struct Experiment {
  const char* name;
  int sensorId;
  // Whether the experiment shows what the simulator sends.
  bool (*shows)(CFixedXDlg& dialog);
};

bool StationShows(CFixedXDlg& dialog, const std::vector<std::wstring>& values) {
  const std::vector<std::wstring>& panels = dynamic_cast<CStationXDlg&>(dialog).PanelTexts();
  return panels.size() == values.size() + 1 && std::equal(values.begin(), values.end(), panels.begin() + 1);
}

const Experiment kExperiments[] = {
    {"WeatherStation", 78,
     [](CFixedXDlg& d) {
       return StationShows(d, {L"24.5", L"55.0", L"101.3"});
     }},
    {"EnvironmentStation", 79,
     [](CFixedXDlg& d) {
       return StationShows(d, {L"24.5", L"55.0", L"350", L"60.0"});
     }},
    // 600 a minute: ten pulses a second.
    {"RadiationCounter", 47,
     [](CFixedXDlg& d) {
       const std::deque<int>& buckets = dynamic_cast<CGMXDlg&>(d).Counter().Buckets();
       return !buckets.empty() && buckets.back() >= 20;
     }},
};

class SpecialExperimentTest : public end_to_end::EndToEndTest, public ::testing::WithParamInterface<Experiment> {
 protected:
  bool PagesShown() {
    return frame->GetHost() == nullptr && view->IsWindowVisible() && frame->MainWindow()->menuBar()->isVisible();
  }
};

TEST_P(SpecialExperimentTest, TheSensorTakesTheWindowShowsItsReadingsAndPullingItOutGivesThePagesBack) {
  const Experiment& e = GetParam();
  SimCollectorConfig config = end_to_end::Sensors({e.sensorId, 0, 0, 0});
  config.special.steady = true;
  config.special.countsPerMinute = 600;
  Connect(end_to_end::Transport::Pty, config);
  ASSERT_TRUE(WaitForSensorColumns({e.sensorId}));
  ASSERT_TRUE(PumpUntil([&] { return frame->GetHost() && frame->GetHost()->SensorId() == e.sensorId; }));
  EXPECT_EQ(Options().RecordMode, 3);
  EXPECT_FALSE(view->IsWindowVisible());
  EXPECT_FALSE(frame->ControlBarsVisible());
  CFixedXDlg* dialog = frame->GetHost()->GetDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return e.shows(*dialog); }, 8000));

  // Exit is refused while the sensor is in use.
  ClickDlgButton(dialog->GetSafeHwnd(), IDCANCEL);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{LoadString(124)});
  EXPECT_EQ(frame->GetHost()->GetDialog(), dialog);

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
