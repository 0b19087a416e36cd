// A collection in each record mode through the program's own commands, with the graph and the
// table of the page showing every row; a collector lost in the middle of a collection (its cable
// pulled out, or its Wi-Fi connection dropped), and the window closed in the middle of one, keep
// every row recorded. The pulls' arithmetic and the
// engine alone are tests/quenvar/acquisition's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/text.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/model/page/graph_pane.h"
#include "quenvar/model/page/table_pane.h"
#include "quenvar/panes/table_spread.h"
#include "tests/quenvar/app/end_to_end_fixture.h"

using namespace platform;
using testing_support::PumpUntil;

namespace {

using end_to_end::Sensors;

// The value a reading takes through the first range of a sensor, within its bounds.
double Converted(int sensorId, int raw) {
  const SensorRange& r = *FindSensorType(sensorId)->FindRange(0);
  return std::min(std::max(r.Convert(raw, r.Lower, r.Upper, 0), r.Lower), r.Upper);
}

void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

class RecordModesTest : public end_to_end::EndToEndTest {
 protected:
  // The program with one collector carrying `sensor` on its first input, its column made.
  void StartWithSensor(int sensor) {
    Connect(end_to_end::Transport::Pty, Sensors({sensor, 0, 0, 0}));
    EXPECT_TRUE(WaitForSensorColumns({sensor}));
  }
  TVarColumn& Sensor() { return *SensorColumns().front(); }
  // The voltage sensor's input held at `raw` and read so by the program: no reading from before
  // is still on its way to meet a condition or fill a row.
  void HoldSignal(int raw) {
    SetSignal(0, raw);
    ASSERT_TRUE(PumpUntil([&] { return std::fabs(Engine().GetChannel(0)->Value - Converted(3, raw)) < 1e-9; }));
  }
  // Start Collection, and the collection under way once the collector has sent data.
  void StartCollection() {
    Run(ID_START_COLLECTION);
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(doc->CollectState, CollectState::Collecting);
    ASSERT_TRUE(PumpUntil([] { return Engine().Started(); }));
  }
  // The graph and the table show every row of the column, and nothing more.
  void ExpectGraphAndTableShow(const TVarColumn& column) {
    const int rows = column.GetCellCount();
    const TGraphPane* graph = dynamic_cast<const TGraphPane*>(Graph()->GetPane());
    const auto y = std::find(graph->PlotYColumnIDs.begin(), graph->PlotYColumnIDs.end(), column.ID);
    ASSERT_NE(y, graph->PlotYColumnIDs.end());
    EXPECT_EQ(Graph()->Chart()->Layer(1)->NumPoints(static_cast<int>(y - graph->PlotYColumnIDs.begin()) + 1), rows);
    const TTablePane* table = dynamic_cast<const TTablePane*>(Table()->GetPane());
    int sheetColumn = 0;
    for (std::size_t i = 0; i < table->TableColumns.size(); ++i)
      if (table->TableColumns[i].ColumnID == column.ID) sheetColumn = static_cast<int>(i) + 1;
    ASSERT_GT(sheetColumn, 0);
    if (rows > 0) {
      EXPECT_EQ(Table()->Spread()->GetText(sheetColumn, rows), column.GetCellText(rows - 1));
    }
    EXPECT_EQ(Table()->Spread()->GetText(sheetColumn, rows + 1), L"");
  }
  // Rows on the time grid, one after the other from 0.
  void ExpectRowsOnTheGrid(double period) {
    ASSERT_EQ(Time()->GetCellCount(), Sensor().GetCellCount());
    for (int r = 0; r < Time()->GetCellCount(); ++r) EXPECT_NEAR(Time()->Values[r], period * r, 1e-9) << r;
  }
};

TEST_F(RecordModesTest, ByTimeTheRowsComeAtTheRateUntilTheDurationIsReached) {
  StartWithSensor(3);
  RecordByTimeOnThePage(10, 1);
  HoldSignal(2500);
  StartCollection();
  ASSERT_TRUE(PumpUntil([&] { return Sensor().GetCellCount() >= 4; }));
  ExpectGraphAndTableShow(Sensor());
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(Sensor().GetCellCount(), 11);
  ExpectRowsOnTheGrid(0.1);
  for (double v : Sensor().Values) EXPECT_NEAR(v, Converted(3, 2500), 1e-9);
  ExpectGraphAndTableShow(Sensor());
}

TEST_F(RecordModesTest, ByHandEachRecordDataTakesOneRowUntilStop) {
  StartWithSensor(3);
  OnCollectionPage([](CCollectOptionXDlg& page) { Choose(page, CCollectOptionXDlg::IDC_MODE, RM_MANUAL); });
  EXPECT_EQ(Options().RecordMode, RM_MANUAL);
  EXPECT_FALSE(frame->QueryState(ID_RECORD_DATA).enabled);
  StartCollection();
  for (int i = 0; i < 3; ++i) {
    HoldSignal(1000 + 1000 * i);
    Run(ID_RECORD_DATA);
    ASSERT_EQ(Sensor().GetCellCount(), i + 1);
    EXPECT_NEAR(Sensor().Values[i], Converted(3, 1000 + 1000 * i), 1e-9);
    testing_support::PumpEvents();
    ExpectGraphAndTableShow(Sensor());
  }
  Run(ID_STOP_COLLECTION);
  EXPECT_EQ(doc->CollectState, CollectState::Idle);
  EXPECT_EQ(Sensor().GetCellCount(), 3);
  EXPECT_EQ(Time()->GetCellCount(), 3);
  EXPECT_FALSE(frame->QueryState(ID_RECORD_DATA).enabled);
}

TEST_F(RecordModesTest, AConditionStartsTheRecordingWhenTheSensorRisesAboveIt) {
  StartWithSensor(3);
  const double threshold = Converted(3, 2000);
  const ObjectId column = Sensor().ID;
  OnCollectionPage([&](CCollectOptionXDlg& page) {
    Choose(page, CCollectOptionXDlg::IDC_MODE, RM_CONDITION);
    ChooseTiming(page, 20, 1, false);
    Choose(page, CCollectOptionXDlg::IDC_CONDITION_COLUMN, static_cast<std::intptr_t>(column));
    ClickDlgButton(page.GetSafeHwnd(), CCollectOptionXDlg::IDC_GREATER);
    SetDlgItemText(page.GetSafeHwnd(), CCollectOptionXDlg::IDC_VALUE, std::to_wstring(threshold));
    ClickDlgButton(page.GetSafeHwnd(), CCollectOptionXDlg::IDC_START);
  });
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Options().RecordMode, RM_CONDITION);
  EXPECT_EQ(Options().ConditionSensorColumnID, static_cast<int>(column));
  EXPECT_EQ(Options().ConditionJudge, 1);   // above
  EXPECT_EQ(Options().ConditionAction, 1);  // starts the recording
  EXPECT_NEAR(Options().ConditionValue, threshold, 1e-6);
  HoldSignal(1000);
  StartCollection();
  PumpFor(400);
  EXPECT_EQ(Sensor().GetCellCount(), 0) << "nothing before the condition is met";
  SetSignal(0, 3000);
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(Sensor().GetCellCount(), 21);
  ExpectRowsOnTheGrid(0.05);
  for (double v : Sensor().Values) EXPECT_GT(v, threshold);
  ExpectGraphAndTableShow(Sensor());
}

TEST_F(RecordModesTest, APhotogateRecordsEachBlockingAsItHappens) {
  StartWithSensor(42);
  EXPECT_EQ(Options().RecordMode, RM_EVENT);
  ASSERT_EQ(doc->SetGateScale(0), L"");
  StartCollection();
  for (int blocking = 1; blocking <= 2; ++blocking) {
    WithCollector([&](CollectorCore& c) {
      const std::uint64_t now = c.DeviceTime(SimNowUs());
      c.QueueEvent({0, 1, now + 100000});                      // blocked 50 ms from now
      c.QueueEvent({0, 2, now + 100000 + 100000 * blocking});  // for 50 ms times the blocking's number
      return 0;
    });
    ASSERT_TRUE(PumpUntil([&] { return Sensor().GetCellCount() == blocking; }));
    EXPECT_NEAR(Sensor().Values.back(), 0.05 * blocking, 1e-6);
    testing_support::PumpEvents();
    ExpectGraphAndTableShow(Sensor());
  }
  Run(ID_STOP_COLLECTION);
  EXPECT_EQ(Sensor().GetCellCount(), 2);
  EXPECT_EQ(Time()->GetCellCount(), 2);
  EXPECT_LT(Time()->Values[0], Time()->Values[1]);
}

// A collector lost in the middle of a collection: its USB cable pulled out, or its Wi-Fi
// connection dropped.
class CollectorLostTest : public RecordModesTest, public ::testing::WithParamInterface<end_to_end::Transport> {};

TEST_P(CollectorLostTest, DuringACollectionLeavesEveryRowItSent) {
  Connect(GetParam(), Sensors({3, 0, 0, 0}));
  ASSERT_TRUE(WaitForSensorColumns({3}));
  RecordByTimeOnThePage(20, 30, false);
  SetSignal(0, 100, 1);  // one step of the converter per reading, 250 readings a second
  PumpFor(500);          // well under way before the start
  StartCollection();
  ASSERT_TRUE(PumpUntil([&] { return Sensor().GetCellCount() >= 20; }));
  const int before = Sensor().GetCellCount();
  // What is still on its way when the collector goes is lost with it, and on a loaded machine
  // that may be several packets: it goes once the program has what it had sent.
  const int lastSent = WithCollector([](CollectorCore& c) { return c.Signal(0); }) - 1;
  const SensorChannel& channel = *Engine().GetChannel(Sensor().ColumnSensorChannelNumber);
  ASSERT_TRUE(PumpUntil([&] { return channel.Value >= Converted(3, lastSent) - 1e-9; }));
  LoseCollector();
  ASSERT_TRUE(WaitUntilIdle(3000));
  EXPECT_TRUE(Messages().empty());
  ASSERT_GE(Sensor().GetCellCount(), before);
  EXPECT_EQ(Sensor().ColumnSensorHWID, 3) << "the column stays";
  ExpectRowsOnTheGrid(0.05);
  // Each row 0.05 s after the one before it: about 12.5 readings higher (a loaded machine
  // places a packet's readings a little off), none missing or repeated.
  const double step = Converted(3, 1001) - Converted(3, 1000);
  for (int r = 1; r < Sensor().GetCellCount(); ++r)
    EXPECT_NEAR(Sensor().Values[r] - Sensor().Values[r - 1], 12.5 * step, 6 * step) << r;
  // The rows reach the last reading the program had but for the part of a row not completed.
  EXPECT_LE(Converted(3, lastSent) - Sensor().Values.back(), 2 * 12.5 * step);
  ExpectGraphAndTableShow(Sensor());
  // The rows stay while the program finds the collector again, or goes on without it.
  const std::vector<double> kept = Sensor().Values;
  PumpFor(2000);
  EXPECT_EQ(SensorColumns().front()->Values, kept);
}

INSTANTIATE_TEST_SUITE_P(Transports, CollectorLostTest,
                         ::testing::Values(end_to_end::Transport::Pty, end_to_end::Transport::Tcp),
                         end_to_end::TransportName);

TEST_F(RecordModesTest, ClosingTheWindowDuringACollectionAsksAndSavesEveryRowOrGoesOnRecording) {
  StartWithSensor(3);
  RecordByTimeOnThePage(20, 30);
  StartCollection();
  ASSERT_TRUE(PumpUntil([&] { return Sensor().GetCellCount() >= 10; }));
  const Handle window = frame->GetSafeHwnd();
  dialoghook::Answer(IDCANCEL);  // "Save changes to Untitled?"
  SendMessage(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(doc->CollectState, CollectState::Collecting) << "a cancelled close leaves the recording running";

  const std::string path = folder + "/closed.ruva";
  dialoghook::Answer(IDYES);                 // save the changes
  dialoghook::Answer(IDOK, FromUtf8(path));  // as this file
  SendMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
  EXPECT_EQ(doc->CollectState, CollectState::Idle);
  const int recorded = Sensor().GetCellCount();
  Finish();

  StartWith({path});
  ASSERT_NE(Time(), nullptr);
  EXPECT_EQ(Time()->GetCellCount(), recorded);
  EXPECT_EQ(SensorColumns().front()->GetCellCount(), recorded);
}

}  // namespace
