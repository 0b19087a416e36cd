// The sensor status bar and its sensor buttons over a real experiment and engine, with simulated
// collectors plugged and unplugged: the buttons it makes, their captions and drags, the
// right-hand controls by record mode and display, the rate and duration lists, the environment
// reading and its indicator, and renders. A drop on a graph pane is main_frame_test.cpp's.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/timers.h"
#include "platform/ui/drag_drop.h"
#include "quenvar/acquisition/event_timing.h"
#include "quenvar/acquisition/sampling_capability.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/acquisition/ui/sensor_status_bar.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/object/object_ids.h"
#include "tests/quenvar/acquisition/ui/acquisition_window_fixture.h"

using namespace platform;
using testing_support::PumpUntil;

namespace {

using namespace dialog_test::sensor;
using dialog_test::kReady;

using Bar = CSensorStatusBar;

class SensorStatusBarTest : public dialog_test::AcquisitionWindowTest {
 protected:
  void TearDown() override {
    // The bar was built over host and doc, so it is destroyed before the base fixture's tear-down
    // rather than after it.
    bar.reset();
    // The drag runner and the environment reading are set through free functions and outlive the
    // bar, so both are put back here; a later test would otherwise see an earlier test's runner or
    // reading.
    SetDragRunner(nullptr);
    GetEnvironmentReading() = EnvironmentReading{};
    AcquisitionWindowTest::TearDown();
  }
  // Width is the bar's starting width in pixels, 1000 unless a test asks for more or less.
  // ApplyTheme runs straight after Create, so the captions and positions the tests read are those
  // of the styled bar.
  Bar& Open(int width = 1000) {
    bar = std::make_unique<Bar>(host.get(), doc.get());
    EXPECT_TRUE(bar->Create(width));
    bar->ApplyTheme();
    return *bar;
  }
  // The buttons' captions in order.
  std::vector<std::wstring> Captions() const {
    std::vector<std::wstring> texts;
    for (const auto& b : bar->SensorButtons()) texts.push_back(b->GetWindowText());
    return texts;
  }
  // Finds the button bound to a column id, or nullptr when there is none. A live sensor's button
  // has column id 0, so a lookup with 0 would find such a button.
  const CSensorVarBtn* ButtonOf(ObjectId column) const {
    for (const auto& b : bar->SensorButtons())
      if (b->ColumnId() == column) return b.get();
    return nullptr;
  }
  // The dialog control ids of the right-hand controls the bar reports as shown, in its
  // left-to-right order. The record-mode cases compare against these lists.
  std::vector<int> ShownIds() const {
    std::vector<int> ids;
    for (const Control* c : bar->ShownControls()) ids.push_back(c->GetDlgCtrlID());
    return ids;
  }
  // Publishes a change on the document object rather than on a column. Option and column-set
  // changes reach the bar this way.
  void Publish(int code) { PublishChange(&doc->Document, code); }
  std::unique_ptr<Bar> bar;
};

TEST_F(SensorStatusBarTest, WithoutACollectorOneDisabledMessageStandsBeforeEveryColumn) {
  Open();
  // A fresh document has the two columns X and Y. Each gets an enabled button after the disabled
  // device message.
  ASSERT_EQ(Captions(), (std::vector<std::wstring>{L"No device connected", L"X", L"Y"}));
  EXPECT_FALSE(bar->SensorButtons()[0]->IsWindowEnabled());
  EXPECT_TRUE(bar->SensorButtons()[1]->IsWindowEnabled());
  // A sensor column comes first, the time column the document made with it among the others.
  const TVarColumn* voltage = AddSensor(kVoltage);
  std::vector<std::wstring> expected{L"No device connected", L"Voltage:Voltage(V)"};
  // The expected captions are rebuilt from the document's columns, so they hold whatever
  // non-sensor columns came along with AddSensor. Only the time column's caption is written out
  // here.
  for (const TVarColumn* column : Defaults().VarColumns)
    if (column->ColumnVarMode != CVM_SENSOR)
      expected.push_back(column->ID == kTimeColumnId ? L"Time: Time(s)" : column->VarObjectName);
  EXPECT_EQ(Captions(), expected);
  EXPECT_NE(ButtonOf(voltage->ID), nullptr);
}

TEST_F(SensorStatusBarTest, AfterANewOrReopenedDocumentTheButtonsFollowItsColumnsThoughTheIdsAreTheOldOnes) {
  // The experiment is saved with X renamed and the document is then reset. The reopened case can
  // then tell the loaded column by its Distance caption.
  const std::wstring file =
      QString::fromStdString(testing_support::MakeTempFolder("bar") + "/Quãng đường.ruva").toStdWString();
  FindVarColumn(kDefaultColumnXId)->VarObjectName = L"Distance";
  ASSERT_TRUE(doc->Document.SaveExperiment(file));
  doc->Document.NewDocument();
  Open();
  struct Case {
    const char* name;
    std::function<void()> replace;
    std::wstring first;
  } const cases[] = {
      {"new document", [&] { doc->Document.NewDocument(); }, L"X"},
      {"reopened file",
       [&] {
         ASSERT_TRUE(doc->Document.LoadExperiment(file));
         // After loading, the test publishes the column-set, collect-state and options flags so
         // the bar rebuilds from the loaded columns.
         Publish(BC_VARSETS | BC_COLLECT_STATE | BC_OPTIONS);
       },
       L"Distance"},
  };
  for (const Case& c : cases) {
    c.replace();
    ASSERT_EQ(Captions(), (std::vector<std::wstring>{L"No device connected", c.first, L"Y"})) << c.name;
    // The column under the old id is another object: its changes reach its button.
    TVarColumn* column = FindVarColumn(kDefaultColumnXId);
    column->VarObjectName = L"Height";
    PublishChange(column, BC_NAME_CHANGED);
    EXPECT_EQ(Captions()[1], L"Height") << c.name;
  }
}

TEST_F(SensorStatusBarTest, TheBarFollowsCollectorsAndSensorsPluggedAndUnplugged) {
  Open();
  PtyCollector& empty = Plug(dialog_test::Collector({0, 0, 0, 0}));
  // An empty collector turns the message into No sensor connected. PumpUntil keeps processing
  // events until the condition holds or the kReady wait runs out.
  ASSERT_TRUE(PumpUntil([&] { return Captions().front() == L"No sensor connected"; }, kReady));
  EXPECT_FALSE(bar->SensorButtons().front()->IsWindowEnabled());
  Unplug(empty);
  ASSERT_TRUE(PumpUntil([&] { return Captions().front() == L"No device connected"; }, kReady));

  Plug(dialog_test::Collector({kVoltage, 0, 0, 0}));
  DeviceChange();
  // Automatic detection is not turned off in this test, so plugging the voltage sensor makes a
  // column. The wait covers both the column and its button.
  ASSERT_TRUE(PumpUntil([&] { return !SensorColumns().empty() && ButtonOf(SensorColumns().front()->ID); }, kReady));
  const ObjectId column = SensorColumns().front()->ID;
  // Once bound, the caption names the input: the collector's first slot shows as CH1.
  ASSERT_TRUE(PumpUntil([&] { return ButtonOf(column)->GetWindowText().find(L"Voltage(CH1):Voltage") == 0; }));
  EXPECT_NE(Captions().front(), L"No device connected");
  EXPECT_NE(Captions().front(), L"No sensor connected");
}

TEST_F(SensorStatusBarTest, UnpluggingTakesTheSensorAway) {
  Open();
  PtyCollector& device = Plug(dialog_test::Collector({kVoltage, 0, 0, 0}));
  ASSERT_TRUE(PumpUntil([&] { return !SensorColumns().empty() && ButtonOf(SensorColumns().front()->ID); }, kReady));
  Unplug(device);
  ASSERT_TRUE(
      PumpUntil([&] { return Captions().front() == L"No device connected" && SensorColumns().empty(); }, kReady));
  // After the unplug no button keeps a sensor id, and the sensor column is gone too.
  for (const auto& b : bar->SensorButtons()) EXPECT_EQ(b->SensorId(), 0) << b->GetWindowText();
}

TEST_F(SensorStatusBarTest, ALiveSensorWithoutAColumnHasAButtonThatMakesIt) {
  // With automatic detection off, a plugged sensor gets no column. Instead it gets a live button
  // whose caption ends in +.
  doc->m_bAutoDetect = false;
  Open();
  // The environment unit is no sensor a person adds: it has no button.
  Plug(dialog_test::Collector({kVoltage, 100, 0, 0}));
  ASSERT_TRUE(PumpUntil([&] { return Captions().front() == L"Voltage Sensor+"; }, kReady));
  ASSERT_EQ(Captions(), (std::vector<std::wstring>{L"Voltage Sensor+", L"X", L"Y"}));
  const CSensorVarBtn& live = *bar->SensorButtons().front();
  EXPECT_TRUE(live.IsWindowEnabled());
  EXPECT_EQ(live.SensorId(), kVoltage);
  // Column id 0 marks the button as one for a live sensor that has no column yet.
  EXPECT_EQ(live.ColumnId(), 0u);

  // A click on the live button makes the column and binds it to the channel, so the caption then
  // names CH1.
  Click(bar.get(), live.GetDlgCtrlID());
  ASSERT_EQ(SensorColumns().size(), 1u);
  const TVarColumn* column = SensorColumns().front();
  EXPECT_GE(column->ColumnSensorChannelNumber, 0) << "bound to the live channel";
  ASSERT_NE(ButtonOf(column->ID), nullptr);
  EXPECT_EQ(Captions().front().find(L"Voltage(CH1):Voltage"), 0u) << Captions().front();
  // The click raised no message box.
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SensorStatusBarTest, WhileCollectingTheButtonsShowLiveValuesAndTheListsRest) {
  Open();
  PtyCollector& device = Plug(dialog_test::Collector({kVoltage, 0, 0, 0}));
  // The simulator's first channel sends the raw value 3000.
  device.With([](CollectorCore& c) { c.SetSignal(0, 3000); });
  ASSERT_TRUE(PumpUntil(
      [&] { return !SensorColumns().empty() && SensorColumns().front()->ColumnSensorChannelNumber >= 0; }, kReady));
  const TVarColumn* column = SensorColumns().front();
  EXPECT_TRUE(bar->GetDlgItem(Bar::IDC_RATE)->IsWindowEnabled());
  // An empty string from StartCollection means collection started. While collecting, the rate and
  // duration lists are disabled.
  ASSERT_EQ(doc->StartCollection(), L"");
  EXPECT_FALSE(bar->GetDlgItem(Bar::IDC_RATE)->IsWindowEnabled());
  EXPECT_FALSE(bar->GetDlgItem(Bar::IDC_DURATION)->IsWindowEnabled());
  // The value the simulator sends, through the range's routine, reaches the caption.
  const SensorRange& range = *FindSensorType(kVoltage)->FindRange(0);
  // The expected value follows the same route as the bar: the range's Convert maps raw 3000
  // between Lower and Upper, the result is clamped to the range, and it is formatted with the
  // column's decimal places.
  const double value = std::clamp(range.Convert(3000, range.Lower, range.Upper, 0), range.Lower, range.Upper);
  const std::wstring shown = L"=" + FormatDoubleStr(value, column->VarObjectPrecisionDecimal) + L"(V)";
  ASSERT_TRUE(PumpUntil([&] { return ButtonOf(column->ID)->GetWindowText().find(shown) != std::wstring::npos; }))
      << ButtonOf(column->ID)->GetWindowText();
  doc->StopCollection();
  EXPECT_TRUE(bar->GetDlgItem(Bar::IDC_RATE)->IsWindowEnabled());
  EXPECT_TRUE(bar->GetDlgItem(Bar::IDC_DURATION)->IsWindowEnabled());
}

TEST_F(SensorStatusBarTest, ButtonsThatDoNotFitAreHiddenUntilTheBarWidens) {
  // At 1600 pixels every button fits, the four extra columns included.
  Open(1600);
  for (const wchar_t* name : {L"Pressure", L"Distance", L"Height", L"Mass"}) {
    // Each new plain column is pushed into the document's default var set. The single
    // BC_SET_COLUMNS publish afterwards makes the bar rebuild its buttons.
    TVarColumn* column = NewVarColumn(0, true);
    column->VarObjectName = name;
    Defaults().VarColumns.push_back(column);
  }
  Publish(BC_SET_COLUMNS);
  const auto shown = [&] {
    return std::count_if(bar->SensorButtons().begin(), bar->SensorButtons().end(),
                         [](const auto& b) { return b->IsWindowVisible(); });
  };
  const auto all = static_cast<long>(bar->SensorButtons().size());
  EXPECT_EQ(shown(), all);
  // At 700 pixels some buttons must hide, but at least one stays visible.
  bar->MoveWindow(Rect{0, 0, 700, bar->BarHeight()});
  const long narrow = shown();
  EXPECT_LT(narrow, all);
  EXPECT_GT(narrow, 0);
  // Every button shown ends before the collection setup.
  const int setup = bar->ShownControls().front()->GetRectInParent().left;
  for (const auto& b : bar->SensorButtons())
    if (b->IsWindowVisible()) {
      EXPECT_LE(b->GetRectInParent().right, setup - 4);
    }
  bar->MoveWindow(Rect{0, 0, 1600, bar->BarHeight()});
  EXPECT_EQ(shown(), all);
}

TEST_F(SensorStatusBarTest, TheRightHandControlsFollowTheRecordModeFromTheRightEdge) {
  const TVarColumn* voltage = AddSensor(kVoltage);
  Open();
  // The voltage column's id is the condition column in two cases, and those show control 1236,
  // whose text is the column's name. With 4711, an id no column has, 1236 stays hidden.
  const int condition = static_cast<int>(voltage->ID);
  struct Case {
    int mode;
    int conditionColumn;
    std::wstring label;
    std::vector<int> shown;
  } const cases[] = {
      {RM_TIME, 0, L"Time Based Collection", {1234, 1317, 1233, 32788, 1134}},
      {RM_MANUAL, 0, L"Manual Recording", {1234, 32788, 1134}},
      {RM_CONDITION, condition, L"Triggering by Condition", {1234, 1317, 1233, 1236, 32788, 1134}},
      {RM_CONDITION, 4711, L"Triggering by Condition", {1234, 1317, 1233, 32788, 1134}},
      {RM_SPECIAL, 0, L"Special Experiment Mode", {1234, 32788, 1134}},
      {RM_EVENT, condition, L"Triggering by Events", {1234, 1236, 32788, 1134}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    TCollectionOption& o = Options();
    // The condition and event column ids are both set from the case, so the condition and event
    // modes read the same column.
    o.RecordMode = c.mode;
    o.ConditionSensorColumnID = c.conditionColumn;
    o.EventSensorColumnID = c.conditionColumn;
    Publish(BC_OPTIONS);
    EXPECT_EQ(ShownIds(), c.shown);
    EXPECT_EQ(Text(bar.get(), Bar::IDC_MODE_LABEL), c.label);
    // The hidden side is checked as well: any listed id missing from the case's shown list must be
    // invisible.
    for (int id : {1234, 1236, 1317, 1233, 32788, 1134, 1135, 1136})
      EXPECT_EQ(Visible(bar.get(), id), std::count(c.shown.begin(), c.shown.end(), id) > 0) << id;
    if (std::count(c.shown.begin(), c.shown.end(), 1236)) {
      EXPECT_EQ(Text(bar.get(), 1236), L"Voltage");
    }
    // Placed from the right: 8 pixels margin, 4 between, left to right in order.
    int right = bar->GetClientRect().right - 8;
    // The walk runs from the last shown control leftwards. Each expected right edge is the
    // previous control's left edge minus 4, starting 8 pixels in from the client's right.
    for (auto it = bar->ShownControls().rbegin(); it != bar->ShownControls().rend(); ++it) {
      EXPECT_EQ((*it)->GetRectInParent().right, right) << (*it)->GetDlgCtrlID();
      right = (*it)->GetRectInParent().left - 4;
    }
  }
}

TEST_F(SensorStatusBarTest, ChoosingARateOrADurationSetsTheOptions) {
  AddSensor(kVoltage);
  Open();
  ComboBoxControl* rates = bar->Item<ComboBoxControl>(Bar::IDC_RATE);
  ComboBoxControl* durations = bar->Item<ComboBoxControl>(Bar::IDC_DURATION);
  // ItemWithData looks the entry up by the rate's index stored as item data, so the test does not
  // depend on the list's order.
  const int twenty = ItemWithData(rates, RateIndex(20));
  ASSERT_GE(twenty, 0);
  Choose(rates, twenty);
  // Twenty samples per second give a DeltaT of 1/20 = 0.05 seconds.
  EXPECT_DOUBLE_EQ(Options().DeltaT, 1 / 20.0);
  SamplingCapability cap;
  // The expected duration comes from the capability's DefaultDuration, mapped through
  // DurationIndex into kSamplingDurations.
  GetSamplingCapability(cap, true);
  EXPECT_DOUBLE_EQ(Options().MaxDuration,
                   kSamplingDurations[static_cast<std::size_t>(DurationIndex(cap.DefaultDuration))])
      << "a new rate takes the sensors' default duration";
  EXPECT_EQ(rates->GetCurSel(), ItemWithData(rates, RateIndex(20)));

  // The last duration entry is Not limited, which is stored as a MaxDuration of -1.
  Choose(durations, durations->GetCount() - 1);
  EXPECT_EQ(durations->GetLBText(durations->GetCount() - 1), L"Not limited");
  EXPECT_EQ(Options().MaxDuration, -1);
  EXPECT_EQ(durations->GetCurSel(), durations->GetCount() - 1);
}

TEST_F(SensorStatusBarTest, TheEnvironmentReadingTakesOverOnceItArrivesAndTheSwitchGoesBack) {
  // The test clock replaces real time. Advancing it by kEnvironmentMs drives the bar's periodic
  // environment check deterministically.
  collector_test::TestClockScope clock;
  Open();
  EnvironmentReading& reading = GetEnvironmentReading();
  // Received and Fresh are both set, so the next check sees a new reading.
  reading.Received = 1;
  reading.Fresh = 1;
  reading.Temperature = 21.5f;
  reading.Humidity = 40.0f;
  reading.Pressure = 101325.0f;
  reading.SatelliteFix = 3;
  reading.EastWest = 'E';
  reading.Longitude = 105.8;
  reading.NorthSouth = 'N';
  reading.Latitude = 21.0;
  // The first tick with a fresh reading hides the setup controls and shows the environment
  // controls and the switch. It also clears Fresh to 0, which is why the next tick changes
  // nothing.
  testclock::Advance(Bar::kEnvironmentMs);
  EXPECT_FALSE(bar->SetupShown());
  EXPECT_EQ(ShownIds(), (std::vector<int>{1135, 1136, 1134}));
  EXPECT_EQ(Text(bar.get(), Bar::IDC_SWITCH), L"<");
  EXPECT_EQ(reading.Fresh, 0);
  // The switch goes back to the setup controls, and its caption flips from < to >.
  Click(bar.get(), Bar::IDC_SWITCH);
  EXPECT_TRUE(bar->SetupShown());
  EXPECT_EQ(Text(bar.get(), Bar::IDC_SWITCH), L">");
  // Only a fresh reading switches, and only once.
  testclock::Advance(Bar::kEnvironmentMs);
  EXPECT_TRUE(bar->SetupShown());

  struct Case {
    int fix;
    std::wstring text;
  } const cases[] = {
      {0, L"T:21.5℃ HUM:40.0%RH Press:101325.0Pa E:105.80000 N:21.00000 Accel. of G:"},
      {1, L"T:21.5℃ HUM:40.0%RH Press:101325.0Pa GPS:No Star Longitude:-- Latitude:-- Accel. of G:"},
      {2, L"T:21.5℃ HUM:40.0%RH Press:101325.0Pa GPS:2D Star E:105.80000 N:21.00000 Accel. of G:"},
      {3, L"T:21.5℃ HUM:40.0%RH Press:101325.0Pa GPS:3D Star E:105.80000 N:21.00000 Accel. of G:"},
  };
  // SatelliteFix picks the GPS wording. 0 leaves out the GPS part, 1 shows No Star with -- for
  // both coordinates, and 2 and 3 name a 2D or 3D fix with five-decimal coordinates.
  for (const Case& c : cases) {
    reading.SatelliteFix = c.fix;
    bar->UpdateEnvironmentText();
    EXPECT_EQ(Text(bar.get(), Bar::IDC_ENVIRONMENT), c.text) << c.fix;
  }
  // The hemisphere letters are copied from EastWest and NorthSouth as they stand.
  reading.EastWest = 'W';
  reading.NorthSouth = 'S';
  bar->UpdateEnvironmentText();
  EXPECT_NE(Text(bar.get(), Bar::IDC_ENVIRONMENT).find(L"W:105.80000 S:21.00000 Accel. of G:"), std::wstring::npos);
  // With Received at 0 the whole text becomes the no-data message, whatever the other fields hold.
  reading.Received = 0;
  bar->UpdateEnvironmentText();
  EXPECT_EQ(Text(bar.get(), Bar::IDC_ENVIRONMENT), L"No experimental environment data. ");
}

// --- the sensor buttons --------------------------------------------------------------------------

class SensorButtonTest : public SensorStatusBarTest {
 protected:
  // This host only counts the rebuild and layout requests the buttons send it, so the tests can
  // tell which change asks for which.
  struct Host : SensorButtonHost {
    void RebuildSensorButtons() override { ++rebuilds; }
    void LayoutControls() override { ++layouts; }
    int rebuilds = 0, layouts = 0;
  };
  // Makes a shown button with control id 1 over the window host, 190 by 24 pixels at (10, 10), for
  // the given sensor and column. Column 0 makes a live-sensor button.
  std::unique_ptr<CSensorVarBtn> Button(int sensorId, ObjectId column) {
    auto b = std::make_unique<CSensorVarBtn>(host.get(), 1, &buttonHost);
    b->SetSensorId(sensorId);
    b->SetColumn(column);
    b->MoveWindow(Rect{10, 10, 200, 34});
    b->ShowWindow(SW_SHOW);
    return b;
  }
  Host buttonHost;
};

TEST_F(SensorButtonTest, CaptionsNameTheSensorTheInputAndTheLiveValue) {
  TVarColumn* voltage = AddSensor(kVoltage);
  voltage->VarObjectPrecisionDecimal = 2;
  TVarColumn& time = *FindVarColumn(kTimeColumnId);
  time.VarObjectPrecisionDecimal = 1;
  time.columnMax = 30;
  // A gate column with FixedVarType 1 is the time-difference case: its caption has no sensor
  // prefix, and its sizing text uses columnMax 10 with three decimals.
  TVarColumn* gap = NewVarColumn(0, true);
  gap->VarObjectName = L"Time Diff";
  gap->ColumnUnits = L"s";
  gap->ColumnVarMode = CVM_GATE;
  gap->FixedVarType = 1;
  gap->columnMax = 10;
  gap->VarObjectPrecisionDecimal = 3;
  TVarColumn* entered = NewVarColumn(0, true);
  entered->VarObjectName = L"Mass";
  // caption is GetCaption(false). sizing is GetCaption(true), where the column's maximum (30 gives
  // " 30.0" for time) or the CHX and -20.00 placeholders stand in place of live values. For
  // example, 2.25 at one decimal shows as 2.3.
  struct Case {
    const char* name;
    int sensor;
    TVarColumn* column;
    double live;
    std::wstring caption, sizing;
  } const cases[] = {
      {"sensor column, no value", kVoltage, voltage, kNoValue, L"Voltage:Voltage(V)",
       L"Voltage(CHX):Voltage=-20.00(V)"},
      {"sensor column, a value", kVoltage, voltage, 1.5, L"Voltage:Voltage=1.50(V)", L"Voltage(CHX):Voltage=-20.00(V)"},
      {"time column, no value", 0, &time, kNoValue, L"Time: Time(s)", L"Time: Time= 30.0s"},
      {"time column, a value", 0, &time, 2.25, L"Time: Time=2.3s", L"Time: Time= 30.0s"},
      {"time difference", 0, gap, 0.125, L"Time Diff=0.125s", L"Time Diff= 10.000s"},
      {"other column", 0, entered, kNoValue, L"Mass", L"Mass"},
  };
  for (const Case& c : cases) {
    c.column->LiveValue = c.live;
    auto b = Button(c.sensor, c.column->ID);
    EXPECT_EQ(b->GetCaption(false), c.caption) << c.name;
    EXPECT_EQ(b->GetCaption(true), c.sizing) << c.name;
  }
  // A sensor button without a column gets the live caption: the sensor's name followed by +.
  EXPECT_EQ(Button(kVoltage, 0)->GetCaption(false), L"Voltage Sensor+");
  // A column that goes while its button stands.
  auto orphan = Button(0, entered->ID);
  auto orphanSensor = Button(kVoltage, entered->ID);
  // The column is destroyed while both buttons still hold its id. Either kind of button then shows
  // ?.
  DestroyObject(entered);
  EXPECT_EQ(orphan->GetCaption(false), L"?");
  EXPECT_EQ(orphanSensor->GetCaption(false), L"?");
  DestroyObject(gap);
}

TEST_F(SensorButtonTest, TheButtonFollowsItsColumnsChanges) {
  TVarColumn* voltage = AddSensor(kVoltage);
  auto b = Button(kVoltage, voltage->ID);
  voltage->LiveValue = 2;
  // A live-value change only rewrites the caption; it asks the host for nothing.
  PublishChange(voltage, BC_LIVE_VALUE);
  EXPECT_EQ(b->GetWindowText(), L"Voltage:Voltage=2.00(V)");
  voltage->VarObjectName = L"U";
  PublishChange(voltage, BC_NAME_CHANGED);
  // A name change rewrites the caption and asks the host for exactly one layout.
  EXPECT_EQ(buttonHost.layouts, 1);
  EXPECT_EQ(b->GetWindowText(), L"Voltage:U=2.00(V)");
  PublishChange(voltage, BC_SENSOR_CHANGED);
  // A sensor change asks the host for a rebuild, since the set of buttons may differ.
  EXPECT_EQ(buttonHost.rebuilds, 1);
  // Setting column 0 stops the button from listening to the old column, so a later sensor change
  // no longer counts.
  b->SetColumn(0);
  PublishChange(voltage, BC_SENSOR_CHANGED);
  EXPECT_EQ(buttonHost.rebuilds, 1) << "the old column is no longer heard";
}

TEST_F(SensorButtonTest, APressMovedWithTheButtonHeldDragsTheColumnIdOnce) {
  std::vector<std::uint32_t> dragged;
  // The runner receives the drag's MIME data in place of a real drag. The column id travels as a
  // 4-byte value under kColumnIdFormat.
  SetDragRunner([&](QWidget*, const QMimeData& data) {
    std::uint32_t id = 0;
    EXPECT_TRUE(ReadColumnId(&data, &id));
    EXPECT_EQ(data.data(QString::fromLatin1(kColumnIdFormat)).size(), 4);
    dragged.push_back(id);
    return true;
  });
  TVarColumn* voltage = AddSensor(kVoltage);
  // A press at x 20, moves to 30 and 40 with the left button held, then a release. Each call to
  // this helper is one press.
  const auto pressAndMove = [](CSensorVarBtn& b) {
    QWidget* w = b.Widget();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 10), w->mapToGlobal(QPointF(20, 10)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    for (int x : {30, 40}) {
      QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), w->mapToGlobal(QPointF(x, 10)), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QCoreApplication::sendEvent(w, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(40, 10), w->mapToGlobal(QPointF(40, 10)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
  };
  auto column = Button(kVoltage, voltage->ID);
  pressAndMove(*column);
  EXPECT_EQ(dragged, std::vector<std::uint32_t>{static_cast<std::uint32_t>(voltage->ID)});
  // Dragging is false again after the release, so the next press can start a new drag.
  EXPECT_FALSE(column->Dragging());
  pressAndMove(*column);
  EXPECT_EQ(dragged.size(), 2u) << "each press one drag";

  auto live = Button(kVoltage, 0);
  pressAndMove(*live);
  EXPECT_EQ(dragged.size(), 2u) << "a button without a column never drags";
}

// --- the acceleration indicator ------------------------------------------------------------------

TEST(AccelIndicator, ACircleNearZeroElseAnArrowAlongTheAcceleration) {
  const Rect client{0, 0, 40, 40};  // centre (20, 20), radius 18
  struct Case {
    double ax, ay;
    bool circle, arrow;
    Point tip;
  } const cases[] = {
      {0.0, 0.0, true, false, {}},         {0.04, -0.049, true, false, {}},
      {1.0, 0.0, false, true, {20, 2}},    // theta = pi/2
      {-1.0, 0.0, false, true, {20, 38}},  // theta = -pi/2
      {0.0, 1.0, false, true, {2, 20}},    // theta = -pi
      {0.0, -0.06, false, true, {38, 20}},
  };
  // Small accelerations such as (0.04, -0.049) draw a circle inset 2 pixels from the client. The
  // other cases draw an arrow whose tip lies on the radius-18 circle in the listed direction.
  for (const Case& c : cases) {
    const AccelDrawing d = ComputeAccelDrawing(client, c.ax, c.ay);
    EXPECT_EQ(d.circle, c.circle) << c.ax << "," << c.ay;
    EXPECT_EQ(d.arrow, c.arrow) << c.ax << "," << c.ay;
    if (c.circle) {
      EXPECT_EQ(d.circleRect, (Rect{2, 2, 38, 38}));
    }
    if (!c.arrow) continue;
    EXPECT_NEAR(d.tip.x, c.tip.x, 1) << c.ax << "," << c.ay;
    EXPECT_NEAR(d.tip.y, c.tip.y, 1) << c.ax << "," << c.ay;
    // The tail lies half a radius behind the centre, the head's corners either side of the shaft.
    EXPECT_NEAR(std::hypot(d.tail.x - 20, d.tail.y - 20), 9, 1.5);
    // cross1 and cross2 are the cross products of the shaft with each corner. Their product is
    // negative only when the two corners lie on opposite sides of the shaft.
    const double cross1 =
        (d.tip.x - d.tail.x) * (d.corner1.y - d.tail.y) - (d.tip.y - d.tail.y) * (d.corner1.x - d.tail.x);
    const double cross2 =
        (d.tip.x - d.tail.x) * (d.corner2.y - d.tail.y) - (d.tip.y - d.tail.y) * (d.corner2.x - d.tail.x);
    EXPECT_LT(cross1 * cross2, 0);
  }
}

// --- renders -------------------------------------------------------------------------------------

TEST_F(SensorStatusBarTest, TheBarRendersInEveryLanguageAndTheTabletLayout) {
  TVarColumn* voltage = AddSensor(kVoltage);
  voltage->LiveValue = 1.234;
  AddSensor(5);
  // Each language and layout is rendered twice: once as the plain bar and once after a reading has
  // been set up.
  for (const bool environment : {false, true}) {
    Render<Bar>(
        environment ? "status_bar_environment" : "status_bar",
        [&] {
          auto made = std::make_unique<Bar>(host.get(), doc.get());
          EXPECT_TRUE(made->Create(1000));
          made->ApplyTheme();
          return made;
        },
        [&](Bar& b) {
          if (!environment) return;
          EnvironmentReading& reading = GetEnvironmentReading();
          // A full reading with Received and Fresh set. The switch is then clicked so the render
          // shows the bar after the view change.
          reading = EnvironmentReading{1, 1, 21.5f, 40.0f, 101325.0f, 0.3f, -0.2f, 1.0f, 3, 'E', 105.8, 'N', 21.0};
          Click(&b, Bar::IDC_SWITCH);
        });
  }
}

}  // namespace
