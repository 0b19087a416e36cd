// The meter pane window over a real experiment: the alarm as a table, the live value of a sensor
// column and the last changed row of an entered one, the replay and examine rows, the title of a
// sensor's channel, a style change replacing the drawing while an alarm change keeps it, the
// same value drawn once, the dial in a centred square, drops and the options on a double click.
// Digital and dial meters are rendered for a person to look at. The drawings alone are
// meter_drawing_test.cpp's; the dialog is dial_pane_dlg_test.cpp's.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QWidget>

#include <string>

#include "platform/ui/beep.h"
#include "platform/ui/image.h"
#include "quenvar/acquisition/collection_engine.h"
#include "quenvar/model/page/dial_pane.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/panes/dial_pane_window.h"
#include "tests/quenvar/acquisition/fake_engine.h"
#include "tests/quenvar/panes/pane_fixture.h"

using namespace platform;

namespace {

class DialPaneTest : public pane_test::PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    engine.inputs[3] = {L"Trannet", 1};  // channel 3 is input 1 of a USB collector
    meter = doc->Document.GetSelectedPaneView()->DialPanes.at(0);
    volts = AddColumn(DefaultSet(), L"Voltage", {}, CVM_SENSOR, L"V");
    volts->ColumnSensorChannelNumber = 3;
    volts->ColumnMin = -5;
    volts->columnMax = 5;
    volts->VarObjectPrecisionDecimal = 2;
    host = std::make_unique<PaintWindow>(nullptr);
    host->Widget()->resize(360, 240);
    window = std::make_unique<CDialPane>(host.get());
    ASSERT_TRUE(window->CreatePane());
    window->MoveWindow(Rect{0, 0, 360, 240});
    window->ShowWindow(SW_SHOW);
    host->Widget()->show();
    window->SetPane(meter, true);
    testing_support::PumpEvents();
  }
  void TearDown() override {
    window.reset();
    host.reset();
    SetCollectionEngine(nullptr);
    PaneTest::TearDown();
  }

  // The meter's settings changed as the options dialog hands them back.
  void Edit(const std::function<void(TDialPaneX&)>& change) {
    TDialPaneX edited;
    edited.Assign(*meter, true);
    change(edited);
    meter->ApplyEdit(edited);
    testing_support::PumpEvents();
  }
  void Live(double value) {
    volts->LiveValue = value;
    PublishChange(volts, BC_LIVE_VALUE);
  }
  std::wstring Shown() const { return window->DigitalValue() ? window->DigitalValue()->ValueText() : L"(dial)"; }
  bool Alarm() const { return window->DigitalValue() ? window->DigitalValue()->Alarm() : window->Dial()->Alarm(); }
  QImage Picture() {
    window->UpdateWindow();
    return window->Picture();
  }

  engine_testing::FakeEngine engine;
  TDialPane* meter = nullptr;
  TVarColumn* volts = nullptr;
  std::unique_ptr<PaintWindow> host;
  std::unique_ptr<CDialPane> window;
};

TEST(DialAlarm, TheAlarmGoesOffStrictlyBeyondItsLimit) {
  struct Case {
    bool enable, above;
    double value;
    bool alarms;
  } const cases[] = {
      {true, true, 5.0, false},      {true, true, 4.9, false},       {true, true, 5.1, true},
      {true, false, 5.0, false},     {true, false, 4.9, true},       {true, false, 5.1, false},
      {true, true, kNoValue, false}, {true, false, kNoValue, false}, {false, true, 5.1, false},
      {false, false, 4.9, false},
  };
  for (const Case& c : cases) {
    TDialPaneX meter;
    meter.AlarmEnable = c.enable;
    meter.AlarmAbove = c.above;
    meter.AlarmValue = 5;
    EXPECT_EQ(DialAlarms(meter, c.value), c.alarms) << c.enable << c.above << " " << c.value;
  }
}

TEST_F(DialPaneTest, ASensorColumnShowsItsLiveValueWithTheAlarmAndItsBeep) {
  Edit([&](TDialPaneX& e) {
    e.DialComunID = volts->ID;
    e.AlarmEnable = true;
    e.AlarmAbove = true;
    e.AlarmValue = 2;
    e.AlarmSound = true;
  });
  ASSERT_NE(window->DigitalValue(), nullptr);
  EXPECT_EQ(window->DigitalValue()->Name(), L"Voltage");
  EXPECT_EQ(window->DigitalValue()->Units(), L"(V)");
  EXPECT_EQ(window->DigitalValue()->Title(), L"Trannet-CH2");
  EXPECT_EQ(window->DigitalValue()->Sample(), L"5.67F");
  EXPECT_EQ(Shown(), L"");  // no reading yet
  Live(1.5);
  EXPECT_EQ(Shown(), L"1.50");
  EXPECT_FALSE(Alarm());
  Live(2);
  EXPECT_FALSE(Alarm());
  EXPECT_TRUE(beephook::Heard().empty());
  Live(2.25);
  EXPECT_EQ(Shown(), L"2.25");
  EXPECT_TRUE(Alarm());
  ASSERT_EQ(beephook::Heard().size(), 1u);
  EXPECT_EQ(beephook::Heard()[0].frequency, 1000u);
  EXPECT_EQ(beephook::Heard()[0].durationMs, 60u);
  Live(kNoValue);
  EXPECT_EQ(Shown(), L"");
  EXPECT_FALSE(Alarm());
  // A sensor column's rows never show: only its live value does.
  volts->Values = {4, 4.5};
  PublishChange(volts, BC_CELLS_CHANGED | BC_CELLS_REMOVED, 0, 2);
  EXPECT_EQ(Shown(), L"");
  // Without sound, no beep.
  Edit([](TDialPaneX& e) { e.AlarmSound = false; });
  Live(3);
  EXPECT_TRUE(Alarm());
  EXPECT_EQ(beephook::Heard().size(), 1u);
}

TEST_F(DialPaneTest, AnEnteredColumnShowsItsLastChangedRowWithoutABeep) {
  TVarColumn* y = Column(kDefaultColumnYId);
  y->Values = {1, 2, 3};
  y->VarObjectPrecisionDecimal = 1;
  Edit([&](TDialPaneX& e) {
    e.DialComunID = y->ID;
    e.AlarmEnable = true;
    e.AlarmAbove = false;
    e.AlarmValue = 1.5;
    e.AlarmSound = true;
  });
  PublishChange(y, BC_CELLS_CHANGED | BC_CELLS_REMOVED, 0, 3);
  EXPECT_EQ(Shown(), L"3.0");  // the last row changed
  // Shown anew, it keeps the last row although the column has no live value.
  Edit([](TDialPaneX& e) { e.DialComunID = 0; });
  Edit([&](TDialPaneX& e) { e.DialComunID = y->ID; });
  EXPECT_EQ(Shown(), L"3.0");
  EXPECT_EQ(window->DigitalValue()->Title(), L"");
  y->SetValue(true, 1.25, 1);
  EXPECT_EQ(Shown(), L"1.3");
  EXPECT_TRUE(Alarm());
  EXPECT_TRUE(beephook::Heard().empty());
  // A replay's row, and a graph box's examine step while idle.
  y->Values = {7, 8, 9};
  // (The replay hands its data sets' notices to the meters of the page.)
  TBroadcastMsg replay;
  replay.code = BC_REPLAY;
  replay.count = 1;
  replay.sender = DefaultSet();
  SendMessage(window->GetSafeHwnd(), WM_BROADCAST, reinterpret_cast<WParam>(&replay), DefaultSet()->ID);
  EXPECT_EQ(Shown(), L"8.0");
  g_pCurrentDoc->RefreshRow = 0;
  PublishChange(meter, BC_SAMPLES, 4, 0);
  EXPECT_EQ(Shown(), L"7.0");
  PublishChange(meter, BC_SAMPLES, 3, 0);  // samples added: not for a meter
  EXPECT_EQ(Shown(), L"7.0");
  // An empty column shows no value; a meter without a column shows nothing of the last one.
  y->Values.clear();
  PublishChange(y, BC_CELLS_CHANGED | BC_CELLS_REMOVED, 0, -1);
  EXPECT_EQ(Shown(), L"");
  Edit([](TDialPaneX& e) { e.DialComunID = 0; });
  EXPECT_EQ(window->DigitalValue()->Name(), L"");
}

TEST_F(DialPaneTest, AStyleChangeReplacesTheDrawingAndAnAlarmChangeKeepsIt) {
  Edit([&](TDialPaneX& e) { e.DialComunID = volts->ID; });
  const CDialValue* digital = window->DigitalValue();
  ASSERT_NE(digital, nullptr);
  Edit([](TDialPaneX& e) {
    e.AlarmEnable = true;
    e.AlarmValue = 1;
  });
  EXPECT_EQ(window->DigitalValue(), digital);
  Edit([](TDialPaneX& e) { e.DrawStyle = DDS_DIAL; });
  EXPECT_EQ(window->DigitalValue(), nullptr);
  ASSERT_NE(window->Dial(), nullptr);
  const CAnalogMeter* dial = window->Dial();
  EXPECT_EQ(dial->Title(), L"Voltage (V)");
  EXPECT_EQ(dial->ScaleMin, -5);
  EXPECT_EQ(dial->ScaleMax, 5);
  EXPECT_EQ(dial->ValuePrecision, 2);
  Edit([](TDialPaneX& e) { e.AlarmAbove = false; });
  EXPECT_EQ(window->Dial(), dial);
}

TEST_F(DialPaneTest, TheSameValueTwiceDrawsNothing) {
  Edit([&](TDialPaneX& e) { e.DialComunID = volts->ID; });
  Picture();
  const int digitalDraws = window->DigitalValue()->ValueDraws();
  Live(1);
  Live(1);
  EXPECT_EQ(window->DigitalValue()->ValueDraws(), digitalDraws + 1);
  Edit([](TDialPaneX& e) { e.DrawStyle = DDS_DIAL; });
  Picture();
  const int needleDraws = window->Dial()->NeedleDraws();
  Live(2);
  Live(2);
  EXPECT_EQ(window->Dial()->NeedleDraws(), needleDraws + 1);
}

TEST_F(DialPaneTest, AWidePaneDrawsTheDialInACentredSquareWithWhiteMargins) {
  Edit([&](TDialPaneX& e) {
    e.DialComunID = volts->ID;
    e.DrawStyle = DDS_DIAL;
  });
  Live(2.5);
  const QImage picture = Picture();
  ASSERT_EQ(picture.width(), 360);
  // The square is 240 wide from x 60: its face's pie reaches out to 60 + 144 either side of the
  // centre; left and right of the square everything is white.
  for (int y = 0; y < 240; y += 7) {
    for (int x : {0, 30, 59, 300, 330, 359}) EXPECT_EQ(picture.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
  }
  int ink = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 60; x < 300; ++x) ink += picture.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
  EXPECT_GT(ink, 500);
}

TEST_F(DialPaneTest, ADroppedColumnIsShownAndADoubleClickOpensTheOptions) {
  EXPECT_TRUE(window->DropColumn(volts->ID));
  testing_support::PumpEvents();
  EXPECT_EQ(meter->DialComunID, volts->ID);
  EXPECT_EQ(window->DigitalValue()->Name(), L"Voltage");
  EXPECT_FALSE(window->DropColumn(volts->ID));
  std::wstring opened;
  dialoghook::OnNextModal([&](Handle h) {
    opened = GetWindowText(h);
    ClickDlgButton(h, IDCANCEL);
  });
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(50, 50), window->Widget()->mapToGlobal(QPointF(50, 50)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window->Widget(), &click);
  EXPECT_EQ(opened, L"Meter Options");
  // The main view routes Meter Options here too.
  dialoghook::OnNextModal([&](Handle h) { ClickDlgButton(h, IDCANCEL); });
  opened.clear();
  EXPECT_TRUE(window->Execute(ID_METER_OPTIONS));
}

TEST_F(DialPaneTest, DigitalAndDialMetersRenderForAPersonToLookAt) {
  volts->VarObjectColor = 0x00A000;
  Edit([&](TDialPaneX& e) {
    e.DialComunID = volts->ID;
    e.AlarmEnable = true;
    e.AlarmValue = 4;
  });
  Live(3.27);
  EXPECT_TRUE(SaveImageFile(Picture(), pane_test::ShotFolder() + "/meter_pane_digital.png"));
  Live(4.5);
  EXPECT_TRUE(SaveImageFile(Picture(), pane_test::ShotFolder() + "/meter_pane_digital_alarm.png"));
  Edit([](TDialPaneX& e) { e.DrawStyle = DDS_DIAL; });
  Live(-1.75);
  EXPECT_TRUE(SaveImageFile(Picture(), pane_test::ShotFolder() + "/meter_pane_dial.png"));
}

}  // namespace
