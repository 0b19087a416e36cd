// Each special experiment end to end: the program on a simulated collector whose first input
// carries the special sensor; the experiment takes the window in place of the pages, shows what
// the sensor sends, refuses to end while the sensor is plugged in, and gives the pages back once
// it is pulled out. What the dialogs do on the test clock is tests/quenvar/experiments'.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenuBar>

#include "platform/core/string_table.h"
#include "quenvar/acquisition/special_experiment_host.h"
#include "quenvar/experiments/ui/fixed_view.h"
#include "quenvar/experiments/ui/gm_dlg.h"
#include "quenvar/experiments/ui/station_dlg.h"
#include "tests/quenvar/app/end_to_end_fixture.h"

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

}  // namespace
