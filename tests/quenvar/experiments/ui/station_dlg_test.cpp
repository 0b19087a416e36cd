// The weather and environment stations on the test clock: their panels, the history's cadence,
// the chart, clearing, the history table with its export, and their pictures in every language.
// What the readings and the cadence compute alone is tests/quenvar/experiments'.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "quenvar/experiments/ui/fixed_sheet_dlg.h"
#include "quenvar/experiments/ui/station_dlg.h"
#include "quenvar/panes/table_spread.h"
#include "tests/quenvar/experiments/ui/experiments_ui_fixture.h"

using namespace platform;
using namespace experiments_test;

namespace {

class StationTest : public ExperimentWindowTest {
 protected:
  CStationXDlg& Station() { return Experiment<CStationXDlg>(); }
  const StationHistory& History() { return Station().History(); }
  // The clock runs until the history holds `records`, half a second at a time.
  void RunUntilRecords(std::size_t records) {
    // Capped at 1000 steps, which is 500 seconds of test clock, so a stalled history fails the
    // assert instead of looping.
    for (int i = 0; i < 1000 && History().Size() < records; ++i) Advance(500);
    ASSERT_EQ(History().Size(), records);
  }
  static std::string ReadFile(const std::string& path) {
    // Opened in binary, so the file's CRLF line ends reach the comparison unchanged.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(StationTest, PanelsShowDashesUntilABlockAndItsReadingsFromTheNextTick) {
  struct Case {
    int sensorId;
    Block block;
    std::vector<std::wstring> values;  // the quantity panels, top down
  };
  // Weather (78) has three quantity panels and environment (79) has four, each after the clock
  // panel.
  const Case cases[] = {
      {78, WeatherBlock(), {L"26.0", L"50.0", L"101.2"}},
      {79, EnvironmentBlock(), {L"26.0", L"50.0", L"10000", L"80.7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sensorId);
    Host(c.sensorId);
    Advance(500);
    const std::vector<std::wstring>& panels = Station().PanelTexts();
    ASSERT_EQ(panels.size(), c.values.size() + 1);
    EXPECT_EQ(panels[0], StationClockText(WallClock()));
    for (std::size_t i = 1; i < panels.size(); ++i) EXPECT_EQ(panels[i], L"--");
    Feed(c.block);
    // panels refers to the dialog's own vector, so this sees its state after the block: still
    // dashes until the next tick.
    EXPECT_EQ(panels[1], L"--") << "the screen follows on the clock";
    Advance(500);
    EXPECT_EQ(std::vector<std::wstring>(panels.begin() + 1, panels.end()), c.values);
  }
}

TEST_F(StationTest, TheClockRecordsAtOnceThenEveryTwoSecondsThenEveryTwoMinutes) {
  Host(78);
  Advance(500);
  // The first tick records at once, with the time floored to whole seconds.
  ASSERT_EQ(History().Size(), 1u);
  EXPECT_EQ(History().Records().front().Time, std::chrono::floor<std::chrono::seconds>(WallClock()));
  RunUntilRecords(61);
  const auto& records = History().Records();
  // 61 records two seconds apart cover 120 seconds.
  for (std::size_t i = 1; i < records.size(); ++i)
    EXPECT_EQ(records[i].Time - records[i - 1].Time, std::chrono::seconds(2));
  // From now on two minutes apart.
  Advance(119000);
  EXPECT_EQ(History().Size(), 61u);
  Advance(1500);
  ASSERT_EQ(History().Size(), 62u);
  EXPECT_EQ(records[61].Time - records[60].Time, std::chrono::seconds(120));
}

TEST_F(StationTest, TheChartShowsTheHistoryAsPercentagesAndItsLastPointFollowsTheReadings) {
  Host(79);
  ChartControl* chart = Station().Chart();
  ASSERT_NE(chart, nullptr);
  Feed(EnvironmentBlock());
  RunUntilRecords(61);
  // Layer 1 holds four curves, and point 61 is the last under 1-based indexing.
  ChartLayer* layer = chart->Layer(1);
  ASSERT_EQ(layer->NumCurves(), 4);
  ASSERT_EQ(layer->NumPoints(1), 61);
  const auto& records = History().Records();
  // Minutes since the first record, noise first.
  EXPECT_DOUBLE_EQ(layer->X(1, 61), std::chrono::duration<double>(records[60].Time - records[0].Time).count() / 60);
  EXPECT_DOUBLE_EQ(chart->Axis("x")->Max(), layer->X(1, 61));
  // Noise is scaled over 30 to 120 dB: (80.737 − 30) × 100 / 90 ≈ 56.37. Temperature is scaled
  // over −20 to 50: (25.998 + 20) × 100 / 70 ≈ 65.71. Humidity is used as it is.
  EXPECT_NEAR(layer->Y(1, 61), (80.737 - 30) * 100 / 90, 0.001);
  EXPECT_NEAR(layer->Y(2, 61), (25.998 + 20) * 100 / 70, 0.001);
  EXPECT_NEAR(layer->Y(3, 61), 50.003, 0.001);
  EXPECT_DOUBLE_EQ(layer->Y(4, 61), 100);
  EXPECT_EQ(chart->Layer(1)->Curve(1)->LineColour(), 0xFFFF00u);

  // Quieter now: no record is due for two minutes, but the last point shows the new reading.
  Block quiet = EnvironmentBlock();
  quiet[8] = 0;
  Feed(quiet);
  Advance(3000);
  EXPECT_EQ(History().Size(), 61u);
  EXPECT_DOUBLE_EQ(layer->Y(1, 61), 0);  // 14 dB lies below the noise range
  // The record keeps its earlier noise value while the chart's last point shows the new one, so
  // that point does not come from the record.
  EXPECT_NEAR(History().Records().back().Values[kStationNoise], 80.737, 0.001);
}

TEST_F(StationTest, ClearingAsksThenLeavesOneRecordOfThatMoment) {
  Host(78);
  Feed(WeatherBlock());
  RunUntilRecords(4);
  // Answering No still shows the prompt exactly once and leaves the history alone.
  dialoghook::Answer(IDNO);
  ClickDlgButton(DialogHandle(), CStationXDlg::IDC_CLEAR);
  ASSERT_EQ(dialoghook::Shown().size(), 1u);
  EXPECT_EQ(dialoghook::Shown().front().text, FromUtf8("历史数据清除后无法恢复，确定要清除吗？"));
  EXPECT_EQ(History().Size(), 4u);

  Advance(300);
  dialoghook::Answer(IDYES);
  ClickDlgButton(DialogHandle(), CStationXDlg::IDC_CLEAR);
  ASSERT_EQ(History().Size(), 1u);
  // The one record left is stamped with the current second and carries the latest reading.
  EXPECT_EQ(History().Records().front().Time, std::chrono::floor<std::chrono::seconds>(WallClock()));
  EXPECT_NEAR(History().Records().front().Values[kStationTemperature], 25.998, 0.001);
  EXPECT_EQ(Station().Chart()->Layer(1)->NumPoints(1), 1);
}

TEST_F(StationTest, TheHistoryTableShowsTheLiveHistoryAndSavesItAsTabDelimitedText) {
  const std::string folder = testing_support::MakeTempFolder("history");
  Host(78);
  // This first record has no values, so its row shows dashes.
  Advance(500);  // before the first block: no reading yet
  Feed(WeatherBlock());
  RunUntilRecords(2);
  bool opened = false;
  // The hook runs while the history dialog is modal; an ASSERT inside it returns only from the
  // lambda.
  dialoghook::OnNextModal([&](Handle h) {
    opened = true;
    auto* dialog = dynamic_cast<CFixedSheetXDlg*>(FromHandle(h));
    ASSERT_NE(dialog, nullptr);
    TSpread* sheet = dialog->Sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->GetMaxCols(), 4);
    const std::vector<std::wstring> headers = {L"Time", L"Temp \u00B0C", L"RH %RH", L"Pressure kPa"};
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(sheet->GetText(c, kSheetHeaderRow1), headers[c - 1]);
    EXPECT_EQ(sheet->GetColWidth(1), 120);
    EXPECT_EQ(sheet->GetColWidth(2), 106);
    ASSERT_EQ(sheet->GetMaxRows(), 2);
    const StationRecord& first = History().Records()[0];
    EXPECT_EQ(sheet->GetText(1, 1), StationHistoryTimeText(first.Time));
    EXPECT_EQ(sheet->GetText(2, 1), L"--");
    EXPECT_EQ(sheet->GetText(2, 2), L"26.0");
    EXPECT_EQ(sheet->GetText(4, 2), L"101.2");

    Advance(2000);  // the station goes on meanwhile
    ASSERT_EQ(History().Size(), 3u);
    // The sheet is filled once and does not follow the history until Refresh is clicked.
    EXPECT_EQ(sheet->GetMaxRows(), 2);
    ClickDlgButton(h, CFixedSheetXDlg::IDC_REFRESH);
    EXPECT_EQ(sheet->GetMaxRows(), 3);

    const std::string path = folder + "/history.xls";
    dialoghook::Answer(IDOK, FromUtf8(path));
    ClickDlgButton(h, CFixedSheetXDlg::IDC_SAVE);
    EXPECT_EQ(dialoghook::Shown().back().kind, "save");
    // The header holds the captions in UTF-8, with the degree sign as C2 B0. Fields are separated
    // by tabs and lines end in CRLF, and a record with no reading gives three dashes.
    std::string expected =
        "Time\tTemp \xC2\xB0"
        "C\tRH %RH\tPressure kPa\r\n";
    for (const StationRecord& r : History().Records())
      expected += ToUtf8(StationHistoryTimeText(r.Time)) + "\t" +
                  (r.Values[kStationTemperature] == kNoStationValue ? "--\t--\t--" : "26.0\t50.0\t101.2") + "\r\n";
    EXPECT_EQ(ReadFile(path), expected);

    // Saving into a folder that does not exist shows string 202 as the only message.
    dialoghook::Answer(IDOK, FromUtf8(folder + "/missing/history.xls"));
    ClickDlgButton(h, CFixedSheetXDlg::IDC_SAVE);
    EXPECT_EQ(Messages(), std::vector<std::wstring>{LoadString(202)});
    ClickDlgButton(h, IDCANCEL);
  });
  ClickDlgButton(DialogHandle(), CStationXDlg::IDC_HISTORY);
  EXPECT_TRUE(opened);
}

TEST_F(StationTest, TheEnvironmentTableFollowsItsPanels) {
  Host(79);
  Feed(EnvironmentBlock());
  Advance(500);
  dialoghook::OnNextModal([&](Handle h) {
    TSpread* sheet = dynamic_cast<CFixedSheetXDlg*>(FromHandle(h))->Sheet();
    const std::vector<std::wstring> row = {L"Temp \u00B0C", L"RH %RH", L"Illum Lux", L"Noise dB"};
    // Time comes first, followed by the four quantity columns.
    ASSERT_EQ(sheet->GetMaxCols(), 5);
    for (int c = 2; c <= 5; ++c) {
      EXPECT_EQ(sheet->GetText(c, kSheetHeaderRow1), row[static_cast<std::size_t>(c - 2)]);
      EXPECT_GE(sheet->GetColWidth(c), 80);  // more where a caption needs it
    }
    EXPECT_EQ(sheet->GetText(4, 1), L"10000");
    EXPECT_EQ(sheet->GetText(5, 1), L"80.7");
  });
  ClickDlgButton(DialogHandle(), CStationXDlg::IDC_HISTORY);
}

TEST_F(StationTest, BothStationsAndTheirTablesRenderInEveryLanguageAndTheTabletLayout) {
  for (const testing_support::RenderCase& c : testing_support::RenderCases()) {
    SetLanguage(c.language);
    SetTabletLayout(c.tablet);
    for (int sensor : {78, 79}) {
      const std::string name = std::string(sensor == 78 ? "weather_" : "environment_") + c.name;
      Host(sensor);
      Advance(500);
      Feed(sensor == 78 ? WeatherBlock() : EnvironmentBlock());
      RunUntilRecords(30);
      testing_support::PumpEvents();
      Render(host->Widget(), name);
      // The history sheet is rendered from inside the modal hook, under the station's name with a
      // _history suffix.
      dialoghook::OnNextModal([&](Handle h) { Render(UiWindowFromHandle(h)->Widget(), name + "_history"); });
      ClickDlgButton(DialogHandle(), CStationXDlg::IDC_HISTORY);
    }
  }
}

}  // namespace
