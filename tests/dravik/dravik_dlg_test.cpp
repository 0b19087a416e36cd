// Dravik's window driven by its control ids against a simulated supply on a pseudo-terminal, with
// the test clock: the first start, values set by typing and scrolling and the frames they send,
// the mode and output switches, a ramp's frames and the supply's output following its steps,
// measured values on the meters, a supply falling silent, the kept settings, the quit question
// and the language button, the program ending and starting again after a new language; the ports
// named on the command line; and renders of the window for a person to look at. The connection's
// own timings are power_supply_connection_test.cpp's, the language dialog's language_test.cpp's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dravik/dravik_dlg.h"
#include "dravik/dravik_program.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "platform/core/timers.h"
#include "platform/ui/application.h"
#include "platform/ui/image.h"
#include "shared/language/ui_language.h"
#include "tests/dravik/ordinary_user.h"
#include "tests/support/mouse_wheel.h"
#include "tests/support/test_support.h"
#include "tests/support/text_fit.h"
#include "tools/supply_sim/simulated_supply.h"

using platform::Handle;
using testing_support::PumpUntil;

namespace {

struct NoUsbPorts : platform::SerialPortEnumerator {
  std::vector<platform::SerialPortInfo> Enumerate() override { return {}; }
};

struct QuietNotifier : platform::DeviceChangeNotifier {
  bool Start(Handle) override { return true; }
  void Stop() override {}
};

std::string Text(const SupplyFrame& frame) {
  return std::string(frame.begin(), frame.end());
}

class DravikWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QApplication::setStyle(QStringLiteral("Fusion"));
    platform::UseProgramResources("dravik");
    platform::SetProgramName("Dravik");
    for (const wchar_t* key :
         {L"static_output", L"const_voltmode", L"vgroup_value1", L"vgroup_value2", L"vgroup_value3"})
      platform::DeleteProfileKey(L"state", key);
    platform::SetLanguage(platform::Language::English);
    platform::SetSerialPortEnumerator(std::make_unique<NoUsbPorts>());
    platform::testclock::Enable(true);
    platform::dialoghook::Reset();
    ASSERT_TRUE(supply.Start());
  }
  void TearDown() override {
    dlg.reset();
    platform::testclock::Enable(false);
    platform::SetSerialPortEnumerator(nullptr);
    platform::RequestRestart(false);
    platform::dialoghook::Reset();
    platform::SetLanguage(platform::Language::English);
  }

  // The window on `port` ("--port"); the simulator's unless named.
  bool Create(const std::string& port = std::string()) {
    dlg = std::make_unique<CDravikDlg>(std::vector<std::string>{port.empty() ? supply.SlavePath() : port},
                                       std::make_unique<QuietNotifier>());
    return dlg->Create();
  }
  // The window on the simulator, once the supply has echoed the probe.
  void Open() {
    ASSERT_TRUE(Create());
    ASSERT_TRUE(dlg->Connection().IsOpen());
    ASSERT_TRUE(PumpUntil(
        [&] { return platform::HasTimer(dlg->Connection().GetSafeHwnd(), CSupplyConnection::kSilenceTimer); }));
  }
  Handle Window() const { return dlg->GetSafeHwnd(); }
  Handle Item(int id) const { return platform::GetDlgItem(Window(), id); }
  std::wstring ItemText(int id) const { return platform::GetDlgItemText(Window(), id); }
  bool Shown(int id) const { return platform::IsWindowVisible(Item(id)); }
  bool Enabled(int id) const { return platform::IsWindowEnabled(Item(id)); }

  int Probes() {
    return supply.With([](SupplyCore& c) { return c.Probes(); });
  }
  // The set frames the supply received, in order.
  std::vector<std::string> Sets() {
    std::vector<std::string> sets;
    for (const std::string& f : supply.With([](SupplyCore& c) { return c.Received(); }))
      if (f.compare(0, 4, "EU08") == 0 || f.compare(0, 4, "EU09") == 0) sets.push_back(f);
    return sets;
  }
  // Waits until the supply has received `count` set frames, and answers the last `count`... all.
  bool WaitForSets(std::size_t count) {
    return PumpUntil([&] { return Sets().size() >= count; }) && Sets().size() == count;
  }

  // What a person does: types a text into a value edit and leaves it; moves a scroll bar.
  void Type(int editId, const std::wstring& text) {
    platform::SetDlgItemText(Window(), editId, text);
    platform::SendMessage(Window(), platform::WM_COMMAND, platform::MakeWParam(editId, platform::EN_KILLFOCUS),
                          static_cast<platform::LParam>(Item(editId)));
  }
  void Scroll(int barId, unsigned code, int pos = 0) {
    platform::SendMessage(Window(), platform::WM_HSCROLL, platform::MakeWParam(code, static_cast<unsigned>(pos)),
                          static_cast<platform::LParam>(Item(barId)));
  }
  // The wheel turned over a scroll bar (below 0: down), and a click on one of its arrows.
  void Wheel(int barId, int notches) { testing_support::TurnWheel(Widget(barId), notches); }
  void ClickArrow(int barId, bool increase) {
    QWidget* bar = Widget(barId);
    const int arrow = bar->height() / 2;
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      QPoint(increase ? bar->width() - arrow : arrow, bar->height() / 2));
  }
  QWidget* Widget(int id) const { return platform::UiWindowFromHandle(Item(id))->Widget(); }
  void Click(int id) { platform::ClickDlgButton(Window(), id); }
  void SelectCombo(int id, int index) {
    platform::SendMessage(Item(id), platform::CB_SETCURSEL, static_cast<platform::WParam>(index));
  }
  // One second on the test clock, and the measurement its poll brings back from a supply that
  // answers (else the silence timer would drop the port on a slow machine).
  void Second() {
    CSupplyConnection& connection = dlg->Connection();
    const auto before = connection.Counters().measurements;
    const bool answers = connection.IsOpen() && !supply.With([](SupplyCore& c) { return c.GetFaults().silent; });
    platform::testclock::Advance(1000);
    if (answers)
      EXPECT_TRUE(PumpUntil([&] { return connection.Counters().measurements > before; }));
    else
      testing_support::PumpEvents();
  }

  PtySupply supply;
  std::unique_ptr<CDravikDlg> dlg;
};

}  // namespace

TEST_F(DravikWindowTest, TheFirstStartIsConstantVoltageStaticAndSendsItsTwoValues) {
  Open();
  EXPECT_TRUE(dlg->ConstVoltMode());
  EXPECT_TRUE(dlg->StaticOutput());
  EXPECT_EQ(platform::SendMessage(Item(CDravikDlg::IDC_STATIC_OUTPUT), platform::BM_GETCHECK), platform::BST_CHECKED);
  EXPECT_EQ(ItemText(CDravikDlg::IDC_MODE_GROUP), L"Constant Voltage Mode");
  EXPECT_EQ(ItemText(CDravikDlg::IDC_MODE_SWITCH), L"Switch to Constant Current Mode ");
  EXPECT_EQ(ItemText(1022), L"Output Voltage ");
  EXPECT_EQ(ItemText(1005), L"10");
  EXPECT_EQ(ItemText(1023), L"V");
  EXPECT_EQ(ItemText(1026), L"Limited Current ");
  EXPECT_EQ(ItemText(1007), L"20");
  EXPECT_EQ(ItemText(1029), L"2000");
  EXPECT_FALSE(Shown(1009));
  EXPECT_FALSE(Shown(CDravikDlg::IDC_GO_STOP));
  // Group 2 keeps the range every group has at first, so its default 1000 is held as 20.
  EXPECT_EQ(dlg->Group(2).value, 20);

  ASSERT_TRUE(WaitForSets(2));
  EXPECT_EQ(Sets(), (std::vector<std::string>{Text(SetVoltageFrame(10)), Text(SetCurrentFrame(20))}));
  EXPECT_EQ(ItemText(CDravikDlg::IDC_CONNECTION), L"Connected");
  EXPECT_EQ(ItemText(CDravikDlg::IDC_PORT_NAME), platform::FromUtf8(supply.SlavePath()));
  EXPECT_TRUE(Enabled(1005));
}

TEST_F(DravikWindowTest, TypedValuesBeyondTheRangeAreRefusedAndScrolledOnesSentAtOnce) {
  Open();
  ASSERT_TRUE(WaitForSets(2));
  Type(1005, L"25");  // above 20 V: refused, the range told, nothing sent
  EXPECT_EQ(ItemText(1005), L"10");
  ASSERT_EQ(platform::dialoghook::Shown().size(), 1u);
  EXPECT_EQ(platform::dialoghook::Shown()[0].text, L"Enter a value from 0 to 20 V.");
  Type(1005, L"20");  // the limit itself is taken
  ASSERT_TRUE(WaitForSets(3));
  EXPECT_EQ(Sets().back(), Text(SetVoltageFrame(20)));

  Scroll(1006, platform::SB_THUMBPOSITION, 13);  // 13 positions of 50 mA
  EXPECT_EQ(ItemText(1007), L"650");
  ASSERT_TRUE(WaitForSets(4));
  EXPECT_EQ(Sets().back(), Text(SetCurrentFrame(650)));
  Scroll(1006, platform::SB_LINELEFT);
  EXPECT_EQ(ItemText(1007), L"600");
  Type(1007, L"2050");
  EXPECT_EQ(ItemText(1007), L"600");
  EXPECT_EQ(platform::dialoghook::Shown().back().text, L"Enter a value from 0 to 2000 mA.");

  Type(1005, L"1e+");  // pasted, not a number: the value stays and nothing is sent
  EXPECT_EQ(ItemText(1005), L"20");
  EXPECT_EQ(platform::dialoghook::Shown().size(), 2u) << "only a number beyond the range is told";
  Type(1005, L"7.5");
  ASSERT_TRUE(WaitForSets(6));
  EXPECT_EQ(Sets().back(), Text(SetVoltageFrame(7.5)));
  EXPECT_EQ(dlg->Group(0).ScrollPosition(), 7);
}

// The wheel over the voltage bar moves the value shown, which is sent, and an arrow click then
// steps from it: never from a thumb the wheel moved on its own.
TEST_F(DravikWindowTest, TheWheelOverAScrollBarMovesTheValueSentAndTheArrowsStepFromIt) {
  Open();
  ASSERT_TRUE(WaitForSets(2));
  struct Case {
    int typed;
    int notches;  // below 0: down, which moves a bar across to the right
    int wheeled;
    bool increase;
    int clicked;
  } const cases[] = {{2, -25, 20, false, 19}, {20, 25, 0, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::size_t before = Sets().size();
    Type(1005, std::to_wstring(c.typed));
    Wheel(1004, c.notches);
    EXPECT_EQ(ItemText(1005), std::to_wstring(c.wheeled));
    EXPECT_EQ(dlg->Group(0).scrollBar->GetScrollPos(), c.wheeled);
    ClickArrow(1004, c.increase);
    EXPECT_EQ(ItemText(1005), std::to_wstring(c.clicked));
    ASSERT_TRUE(PumpUntil([&] { return Sets().back() == Text(SetVoltageFrame(c.clicked)); }))
        << testing::PrintToString(Sets());
    // Every volt on the way was sent, in order; a step's frame comes twice (the step and the end
    // of the scroll).
    std::vector<std::string> sent = Sets();
    sent.erase(sent.begin(), sent.begin() + static_cast<long>(before));
    sent.erase(std::unique(sent.begin(), sent.end()), sent.end());
    std::vector<std::string> expected;
    for (int v = c.typed; v != c.wheeled; v += c.wheeled > c.typed ? 1 : -1)
      expected.push_back(Text(SetVoltageFrame(v)));
    for (int v : {c.wheeled, c.clicked}) expected.push_back(Text(SetVoltageFrame(v)));
    EXPECT_EQ(sent, expected);
  }
}

TEST_F(DravikWindowTest, TheModeSwitchSetsItsDefaultsAndSendsThemInStaticOutput) {
  Open();
  ASSERT_TRUE(WaitForSets(2));
  const int height = dlg->GetClientRect().Height();
  Click(CDravikDlg::IDC_MODE_SWITCH);
  EXPECT_FALSE(dlg->ConstVoltMode());
  ASSERT_TRUE(WaitForSets(3));
  EXPECT_EQ(Sets().back(), Text(SetCurrentFrame(1000)));
  EXPECT_EQ(ItemText(CDravikDlg::IDC_MODE_GROUP), L"Constant Current Mode ");
  EXPECT_EQ(ItemText(CDravikDlg::IDC_MODE_SWITCH), L"Switch to Constant Voltage Mode");
  EXPECT_EQ(ItemText(1022), L"Limited Current ");  // a current, captioned as one
  EXPECT_EQ(ItemText(1023), L"mA");
  EXPECT_EQ(ItemText(1005), L"1000");
  EXPECT_FALSE(Shown(1007));
  // One row fewer: the window is shorter, and the buttons still sit below the mode box.
  EXPECT_LT(dlg->GetClientRect().Height(), height);
  const platform::Rect box = dlg->GetDlgItem(CDravikDlg::IDC_MODE_GROUP)->GetRectInParent();
  const platform::Rect close = dlg->GetDlgItem(platform::IDCANCEL)->GetRectInParent();
  EXPECT_GT(close.top, box.bottom);
  EXPECT_LE(close.bottom, dlg->GetClientRect().bottom);

  Click(CDravikDlg::IDC_MODE_SWITCH);
  ASSERT_TRUE(WaitForSets(5));
  EXPECT_EQ(Sets()[3], Text(SetVoltageFrame(10)));
  EXPECT_EQ(Sets()[4], Text(SetCurrentFrame(1000)));
  EXPECT_EQ(dlg->GetClientRect().Height(), height);
}

TEST_F(DravikWindowTest, DynamicOutputRunsARampOfFramesUnderTheClock) {
  platform::WriteProfileInt(L"state", L"static_output", 0);
  Open();
  EXPECT_FALSE(dlg->StaticOutput());
  ASSERT_TRUE(WaitForSets(1));
  // The current limit only; shown in this mode, it holds its default 1000 mA.
  EXPECT_EQ(Sets(), (std::vector<std::string>{Text(SetCurrentFrame(1000))}));
  EXPECT_EQ(ItemText(1022), L"From ");
  EXPECT_EQ(ItemText(1026), L"To ");
  EXPECT_EQ(ItemText(1030), L"Limited Current ");
  EXPECT_TRUE(Shown(CDravikDlg::IDC_GO_STOP));
  EXPECT_FALSE(Shown(CDravikDlg::IDC_RAMP_LABEL));

  Scroll(1004, platform::SB_THUMBPOSITION, 0);   // from 0 V
  Scroll(1006, platform::SB_THUMBPOSITION, 10);  // to 10 V
  SelectCombo(CDravikDlg::IDC_STEPS, 4);         // 5 steps
  SelectCombo(CDravikDlg::IDC_SECONDS, 1);       // of 2 s
  Click(CDravikDlg::IDC_GO_STOP);
  ASSERT_TRUE(dlg->Ramp().Running());
  EXPECT_EQ(ItemText(CDravikDlg::IDC_GO_STOP), L"Stop");
  EXPECT_FALSE(Enabled(1005));  // from and to are the ramp's while it runs
  EXPECT_FALSE(Enabled(CDravikDlg::IDC_STEPS));
  EXPECT_TRUE(Enabled(1009));  // the current limit is not

  std::vector<std::wstring> labels;
  for (int second = 1; second <= 13; ++second) {
    Second();
    labels.push_back(ItemText(CDravikDlg::IDC_RAMP_LABEL));
  }
  ASSERT_TRUE(WaitForSets(9)) << testing::PrintToString(Sets());
  const std::vector<std::string> sets = Sets();
  const std::vector<std::string> ramp(sets.begin() + 1, sets.end());
  std::vector<std::string> expected = {Text(SetCurrentFrame(1000))};  // Go: the limit before the steps
  for (double v : {0.0, 2.0, 4.0, 6.0, 8.0, 10.0, 0.0}) expected.push_back(Text(SetVoltageFrame(v)));
  EXPECT_EQ(ramp, expected);
  EXPECT_EQ(labels[0], L"=0.0V(1s)");
  EXPECT_EQ(labels[1], L"=2.0V(2s)");
  EXPECT_EQ(labels[2], L"=2.0V(1s)");
  EXPECT_TRUE(Shown(CDravikDlg::IDC_RAMP_LABEL));

  Click(CDravikDlg::IDC_GO_STOP);
  EXPECT_FALSE(dlg->Ramp().Running());
  Second();
  Second();
  EXPECT_EQ(Sets().size(), 9u);  // stopped: the output stays where it was
  EXPECT_FALSE(Shown(CDravikDlg::IDC_RAMP_LABEL));
  EXPECT_TRUE(Enabled(1005));
}

// The supply's output as its own measurements bring it back to the voltmeter: a load of 10 ohms
// under the 1000 mA limit draws every voltage of the ramp as set.
TEST_F(DravikWindowTest, TheSupplysOutputClimbsWithEachRampStepStartsAgainAfterTheTopAndHoldsWhenStopped) {
  platform::WriteProfileInt(L"state", L"static_output", 0);
  Open();
  Scroll(1004, platform::SB_THUMBPOSITION, 0);
  Scroll(1006, platform::SB_THUMBPOSITION, 10);
  SelectCombo(CDravikDlg::IDC_STEPS, 4);    // 5 steps
  SelectCombo(CDravikDlg::IDC_SECONDS, 1);  // of 2 s: a step is sent, then measured held
  Click(CDravikDlg::IDC_GO_STOP);
  ASSERT_TRUE(dlg->Ramp().Running());
  const auto output = [&] { return dlg->VoltageMeter()->value; };

  Second();  // the start value
  for (double volts : {2.0, 4.0, 6.0, 8.0, 10.0}) {
    SCOPED_TRACE(volts);
    Second();
    ASSERT_TRUE(PumpUntil([&] { return !Sets().empty() && Sets().back() == Text(SetVoltageFrame(volts)); }));
    Second();
    EXPECT_NEAR(output(), volts, 0.02);
  }
  // One step past the top the ramp begins again from its start.
  Second();
  ASSERT_TRUE(PumpUntil([&] { return Sets().back() == Text(SetVoltageFrame(0)); }));
  Second();
  EXPECT_NEAR(output(), 0, 0.02);
  Second();
  Second();
  EXPECT_NEAR(output(), 2, 0.02);

  // Stopped, the supply holds where the ramp left it.
  Click(CDravikDlg::IDC_GO_STOP);
  EXPECT_FALSE(dlg->Ramp().Running());
  const std::size_t sent = Sets().size();
  for (int second = 0; second < 6; ++second) Second();
  EXPECT_EQ(Sets().size(), sent);
  EXPECT_NEAR(output(), 2, 0.02);
  EXPECT_TRUE(dlg->Connection().IsOpen());
}

TEST_F(DravikWindowTest, ACountThatIsNoCountStartsNoRampAndSaysWhy) {
  platform::WriteProfileInt(L"state", L"static_output", 0);
  Open();
  const struct {
    const wchar_t* steps;
    const wchar_t* seconds;
  } cases[] = {{L"0", L"2"}, {L"5", L"0"}, {L"x", L"2"}, {L"", L""}, {L"-3", L"2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(std::wstring(c.steps) + L" times per " + c.seconds));
    platform::dialoghook::Reset();
    platform::SetDlgItemText(Window(), CDravikDlg::IDC_STEPS, c.steps);
    platform::SetDlgItemText(Window(), CDravikDlg::IDC_SECONDS, c.seconds);
    Click(CDravikDlg::IDC_GO_STOP);
    EXPECT_FALSE(dlg->Ramp().Running());
    EXPECT_EQ(ItemText(CDravikDlg::IDC_GO_STOP), L"Go");
    ASSERT_EQ(platform::dialoghook::Shown().size(), 1u);
    EXPECT_EQ(platform::dialoghook::Shown()[0].text,
              L"Enter at least 1 in both boxes: Change ... Times and Per ... s.");
    Second();  // and the ramp's timer divides nothing by zero
  }
  platform::dialoghook::Reset();
  platform::SetDlgItemText(Window(), CDravikDlg::IDC_STEPS, L"1");
  platform::SetDlgItemText(Window(), CDravikDlg::IDC_SECONDS, L"1");
  Click(CDravikDlg::IDC_GO_STOP);
  EXPECT_TRUE(dlg->Ramp().Running());
  EXPECT_TRUE(platform::dialoghook::Shown().empty());
}

TEST_F(DravikWindowTest, SwitchingOutputHandsTheValuesOverAndStopsARunningRamp) {
  Open();
  ASSERT_TRUE(WaitForSets(2));
  Type(1005, L"12");
  Type(1007, L"800");
  ASSERT_TRUE(WaitForSets(4));
  Click(CDravikDlg::IDC_DYNAMIC_OUTPUT);
  EXPECT_EQ(dlg->Group(0).value, 12);   // from
  EXPECT_EQ(dlg->Group(1).value, 12);   // to: the ramp starts flat
  EXPECT_EQ(dlg->Group(2).value, 800);  // the current limit moves down a row
  Click(CDravikDlg::IDC_GO_STOP);
  ASSERT_TRUE(dlg->Ramp().Running());
  Click(CDravikDlg::IDC_STATIC_OUTPUT);
  EXPECT_FALSE(dlg->Ramp().Running());
  EXPECT_EQ(dlg->Group(1).value, 800);  // back to the current limit, and sent
  ASSERT_TRUE(PumpUntil([&] { return Sets().back() == Text(SetCurrentFrame(800)); }));
  EXPECT_FALSE(Shown(CDravikDlg::IDC_RAMP_LABEL));
}

// In dynamic output the current limit shown is the one in force: sent as it is typed or scrolled,
// before or while a ramp runs, and again at Go before the ramp's first step.
TEST_F(DravikWindowTest, TheRampsCurrentLimitIsSentAsItIsSetAndAtGo) {
  Open();
  ASSERT_TRUE(WaitForSets(2));
  const auto inForce = [&] {
    const int shown = CurrentToCode(dlg->Group(2).value);
    return PumpUntil([&] { return supply.With([](SupplyCore& c) { return c.CurrentCode(); }) == shown; });
  };
  Type(1007, L"1000");
  Click(CDravikDlg::IDC_DYNAMIC_OUTPUT);
  EXPECT_EQ(ItemText(1009), L"1000");
  EXPECT_TRUE(inForce());
  Type(1009, L"50");
  EXPECT_TRUE(inForce()) << "typed";
  const std::size_t beforeGo = Sets().size();
  Click(CDravikDlg::IDC_GO_STOP);
  ASSERT_TRUE(dlg->Ramp().Running());
  Second();  // the first step: from 10 V, as group 0 was in static output
  ASSERT_TRUE(PumpUntil([&] { return Sets().back() == Text(SetVoltageFrame(10)); }));
  std::vector<std::string> sinceGo = Sets();
  sinceGo.erase(sinceGo.begin(), sinceGo.begin() + static_cast<long>(beforeGo));
  EXPECT_EQ(sinceGo, (std::vector<std::string>{Text(SetCurrentFrame(50)), Text(SetVoltageFrame(10))}));
  Scroll(1008, platform::SB_THUMBPOSITION, 4);  // 200 mA while the ramp runs
  EXPECT_EQ(ItemText(1009), L"200");
  EXPECT_TRUE(inForce()) << "scrolled";
}

// Coming back to static output sends what the window now shows: the ramp left the supply at its
// last step, which the window no longer shows.
TEST_F(DravikWindowTest, BackFromARampStaticOutputSendsWhatItShows) {
  struct Case {
    bool constantVoltage;
    const wchar_t* from;
    const wchar_t* to;
    int toCode;  // the ramp's top, as the supply holds it
  } const cases[] = {{true, L"2", L"20", VoltageToCode(20)}, {false, L"500", L"1500", CurrentToCode(1500)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.constantVoltage ? "constant voltage" : "constant current");
    platform::WriteProfileInt(L"state", L"const_voltmode", c.constantVoltage);
    platform::WriteProfileInt(L"state", L"static_output", 0);
    Open();
    const auto held = [&] {
      return supply.With([&](SupplyCore& core) { return c.constantVoltage ? core.VoltageCode() : core.CurrentCode(); });
    };
    Type(1005, c.from);
    Type(1007, c.to);
    SelectCombo(CDravikDlg::IDC_STEPS, 0);    // 1 step
    SelectCombo(CDravikDlg::IDC_SECONDS, 0);  // of 1 s
    Click(CDravikDlg::IDC_GO_STOP);
    for (int second = 0; second < 5 && held() != c.toCode; ++second) Second();
    ASSERT_EQ(held(), c.toCode);

    Click(CDravikDlg::IDC_STATIC_OUTPUT);
    EXPECT_FALSE(dlg->Ramp().Running());
    EXPECT_EQ(ItemText(1005), c.from);
    const int shown = c.constantVoltage ? VoltageToCode(dlg->Group(0).value) : CurrentToCode(dlg->Group(0).value);
    EXPECT_TRUE(PumpUntil([&] { return held() == shown; })) << held();
    if (c.constantVoltage) {
      const int limit = CurrentToCode(dlg->Group(1).value);
      EXPECT_TRUE(PumpUntil([&] { return supply.With([](SupplyCore& core) { return core.CurrentCode(); }) == limit; }));
    }
    dlg.reset();
  }
}

TEST_F(DravikWindowTest, MeasuredValuesReachTheMetersAndThePowerLabelAndNoiseBeyondTheConverterDoesNot) {
  Open();
  supply.With([](SupplyCore& c) { c.QueueMeasurement(1241, 1737); });
  Second();
  ASSERT_TRUE(PumpUntil([&] { return ItemText(CDravikDlg::IDC_POWER) == L"Power 9.999W"; }));
  EXPECT_NEAR(dlg->VoltageMeter()->value, 10.0007, 1e-4);
  EXPECT_NEAR(dlg->CurrentMeter()->value, 999.84, 1e-2);

  // "EU0399999999eu" would read 80.58 V and 5755.6 mA: the last real reading stays.
  const auto replies = [&] {
    const SupplyScanCounters& counted = dlg->Connection().Counters();
    return counted.measurements + counted.badMeasurements;
  };
  const auto before = replies();
  supply.With([](SupplyCore& c) { c.QueueMeasurement(9999, 9999); });
  platform::testclock::Advance(1000);
  ASSERT_TRUE(PumpUntil([&] { return replies() > before; }));
  EXPECT_EQ(dlg->Connection().Counters().badMeasurements, 1u);
  EXPECT_NEAR(dlg->VoltageMeter()->value, 10.0007, 1e-4);
  EXPECT_NEAR(dlg->CurrentMeter()->value, 999.84, 1e-2);
  EXPECT_EQ(ItemText(CDravikDlg::IDC_POWER), L"Power 9.999W");
}

TEST_F(DravikWindowTest, ASupplyFallingSilentIsDroppedAndTheControlsGoDead) {
  platform::WriteProfileInt(L"state", L"static_output", 0);
  Open();
  Click(CDravikDlg::IDC_GO_STOP);
  ASSERT_TRUE(dlg->Ramp().Running());
  supply.With([](SupplyCore& c) { c.GetFaults().silent = true; });
  for (int second = 0; second < 5; ++second) Second();
  EXPECT_FALSE(dlg->Connection().IsOpen());
  EXPECT_FALSE(dlg->Ramp().Running());
  EXPECT_EQ(ItemText(CDravikDlg::IDC_CONNECTION), L"No Device");
  EXPECT_EQ(ItemText(CDravikDlg::IDC_PORT_NAME), L"None");
  EXPECT_EQ(ItemText(CDravikDlg::IDC_GO_STOP), L"Go");
  for (int id :
       {1004, 1005, 1007, 1009, int{CDravikDlg::IDC_GO_STOP}, int{CDravikDlg::IDC_STEPS}, int{CDravikDlg::IDC_SECONDS}})
    EXPECT_FALSE(Enabled(id)) << id;
  Second();
  EXPECT_EQ(ItemText(CDravikDlg::IDC_POWER), L"No Output");
  EXPECT_EQ(dlg->VoltageMeter()->value, 0);
}

TEST_F(DravikWindowTest, ThePortThisUserMayNotOpenIsNamedWithTheGroupToJoin) {
  const std::string path = testing_support::MakeTempFolder("denied") + "/ttyACM9";
  ASSERT_TRUE(AsOrdinaryUser(path, [&] { return Create(path); }));
  EXPECT_TRUE(Shown(CDravikDlg::IDC_PERMISSION_HINT));
  const std::wstring hint = ItemText(CDravikDlg::IDC_PERMISSION_HINT);
  EXPECT_NE(hint.find(platform::FromUtf8(path)), std::wstring::npos) << platform::ToUtf8(hint);
  EXPECT_NE(hint.find(L"group"), std::wstring::npos);
}

TEST_F(DravikWindowTest, TheModeOutputAndValuesAreKeptForTheNextStart) {
  Open();
  Click(CDravikDlg::IDC_MODE_SWITCH);
  Scroll(1004, platform::SB_THUMBPOSITION, 13);
  dlg.reset();
  EXPECT_EQ(platform::GetProfileInt(L"state", L"const_voltmode", -1), 0);
  EXPECT_EQ(platform::GetProfileInt(L"state", L"static_output", -1), 1);
  EXPECT_EQ(platform::GetProfileString(L"state", L"vgroup_value1"), L"650");

  platform::WriteProfileString(L"state", L"vgroup_value2", L"abc");  // not a number: 0
  Open();
  EXPECT_FALSE(dlg->ConstVoltMode());
  EXPECT_EQ(ItemText(1005), L"650");
  EXPECT_EQ(dlg->Group(1).value, 0);
  ASSERT_TRUE(PumpUntil([&] { return !Sets().empty() && Sets().back() == Text(SetCurrentFrame(650)); }));
}

TEST_F(DravikWindowTest, QuittingAsksFirstAndNoKeepsTheWindow) {
  Open();
  platform::dialoghook::Answer(platform::IDNO);
  Click(platform::IDCANCEL);
  ASSERT_EQ(platform::dialoghook::Shown().size(), 1u);
  EXPECT_EQ(platform::dialoghook::Shown()[0].text, L"Do you want to quit ?");
  EXPECT_TRUE(platform::IsWindowVisible(Window()));
  platform::dialoghook::Answer(platform::IDYES);
  Click(platform::IDCANCEL);
  EXPECT_FALSE(platform::IsWindowVisible(Window()));
}

TEST_F(DravikWindowTest, EnterLeavesTheEditAndAppliesItsValue) {
  Open();
  ASSERT_TRUE(WaitForSets(2));
  QWidget* window = dlg->Widget();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  platform::SetFocus(Item(1005));
  ASSERT_TRUE(PumpUntil([&] { return platform::GetFocus() == Item(1005); }));
  EXPECT_TRUE(Shown(1043));  // the group's OK button shows while its edit has the focus
  platform::SetDlgItemText(Window(), 1005, L"15");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_NE(platform::GetFocus(), Item(1005));
  EXPECT_FALSE(Shown(1043));
  EXPECT_TRUE(platform::IsWindowVisible(Window()));
  ASSERT_TRUE(WaitForSets(3));
  EXPECT_EQ(Sets().back(), Text(SetVoltageFrame(15)));
}

TEST_F(DravikWindowTest, ChoosingAnotherLanguageClosesTheWindowWithoutTheQuitQuestion) {
  platform::WriteProfileString(kLanguageSection, kLanguageKey, L"EN");
  Open();
  platform::dialoghook::OnNextModal([](Handle language) {
    platform::SendMessage(platform::GetDlgItem(language, 1023), platform::CB_SETCURSEL, 1);  // Vietnamese
    platform::ClickDlgButton(language, platform::IDOK);
  });
  Click(CDravikDlg::IDC_LANGUAGE);
  platform::PumpPostedMessages();
  EXPECT_TRUE(platform::RestartRequested());
  EXPECT_EQ(platform::GetProfileString(kLanguageSection, kLanguageKey), L"VIETNAMESE");
  EXPECT_FALSE(platform::IsWindowVisible(Window()));
  for (const platform::ShownDialog& shown : platform::dialoghook::Shown()) EXPECT_NE(shown.kind, "message");
}

TEST_F(DravikWindowTest, TheWindowRendersInEachLanguageForALook) {
  struct Case {
    const wchar_t* stored;  // the language setting as the start finds it
    platform::Language system;
    bool constantVoltage;
    bool staticOutput;
    bool ramp;
    const char* file;
  } const cases[] = {
      {L"EN", platform::Language::English, true, true, false, "dravik_en.png"},
      {L"VIETNAMESE", platform::Language::English, true, true, false, "dravik_vi.png"},
      // No Chinese tables: on a Chinese system Dravik starts in Vietnamese.
      {nullptr, platform::Language::Chinese, true, true, false, "dravik_zh.png"},
      {L"EN", platform::Language::English, true, false, true, "dravik_dynamic_en.png"},
      {L"VIETNAMESE", platform::Language::English, true, false, true, "dravik_dynamic_vi.png"},
      {L"EN", platform::Language::English, false, true, false, "dravik_current_en.png"},
      {L"VIETNAMESE", platform::Language::English, false, false, false, "dravik_current_dynamic_vi.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    platform::DeleteProfileKey(kLanguageSection, kLanguageKey);
    if (c.stored) platform::WriteProfileString(kLanguageSection, kLanguageKey, c.stored);
    InitUiLanguage(LanguageSet::EnglishVietnamese, c.system);
    platform::WriteProfileInt(L"state", L"const_voltmode", c.constantVoltage);
    platform::WriteProfileInt(L"state", L"static_output", c.staticOutput);
    supply.With([](SupplyCore& core) { core.QueueMeasurement(1551, 868); });
    Open();
    if (c.ramp) Click(CDravikDlg::IDC_GO_STOP);
    Second();
    ASSERT_TRUE(PumpUntil([&] { return dlg->Connection().Voltage() > 12; }));
    testing_support::PumpEvents();
    QImage shot;
    ASSERT_TRUE(platform::CaptureWindow(&shot, Window()));
    testing_support::ExpectTextsFit(Window(), c.file);
    EXPECT_TRUE(platform::SaveImageFile(shot, testing_support::ScreenshotFolder() + "/" + c.file));
    dlg.reset();
  }

  // No supply, and a port this user may not open: its hint names a path longer than a device's.
  platform::WriteProfileInt(L"state", L"const_voltmode", 1);
  platform::WriteProfileInt(L"state", L"static_output", 1);
  const std::string denied = testing_support::MakeTempFolder("denied") + "/ttyACM0";
  for (const auto& [language, file] : {std::pair{platform::Language::English, "dravik_no_device_en.png"},
                                       std::pair{platform::Language::Vietnamese, "dravik_no_device_vi.png"}}) {
    platform::SetLanguage(language);
    ASSERT_TRUE(AsOrdinaryUser(denied, [&] { return Create(denied); }));
    testing_support::PumpEvents();
    QImage shot;
    ASSERT_TRUE(platform::CaptureWindow(&shot, Window()));
    testing_support::ExpectTextsFit(Window(), file);
    EXPECT_TRUE(platform::SaveImageFile(shot, testing_support::ScreenshotFolder() + "/" + file));
    dlg.reset();
  }
}

TEST(SupplyPortArguments, EveryPortNamedOnTheCommandLineIsTried) {
  EXPECT_EQ(SupplyPortArguments({"dravik", "--port", "/dev/pts/3", "--port=/dev/ttyUSB1", "-x", "--port"}),
            (std::vector<std::string>{"/dev/pts/3", "/dev/ttyUSB1"}));
  EXPECT_TRUE(SupplyPortArguments({"dravik", "--port="}).empty());
}

TEST_F(DravikWindowTest, ANewLanguageEndsTheProgramWhichStartsAgainWithItsArguments) {
  platform::WriteProfileString(kLanguageSection, kLanguageKey, L"EN");
  std::vector<std::vector<std::string>> started;
  std::wstring storedAtRestart;
  platform::SetProcessLauncher([&](const std::string&, const std::vector<std::string>& arguments) {
    started.push_back(arguments);
    storedAtRestart = platform::GetProfileString(L"state", L"vgroup_value1");
    return true;
  });
  const std::vector<std::string> arguments = {"--port", supply.SlavePath()};
  std::unique_ptr<platform::ProgramInstance> program = platform::StartProgram(DravikProgram(), arguments);
  ASSERT_NE(program, nullptr);
  const Handle window = platform::UiWindowFromWidget(program->MainWidget())->GetSafeHwnd();
  EXPECT_EQ(platform::GetDlgItemText(window, CDravikDlg::IDC_PORT_NAME), platform::FromUtf8(supply.SlavePath()));
  platform::SetDlgItemText(window, 1005, L"12");
  platform::SendMessage(window, platform::WM_COMMAND, platform::MakeWParam(1005, platform::EN_KILLFOCUS));

  platform::dialoghook::OnNextModal([](Handle language) {
    platform::SendMessage(platform::GetDlgItem(language, 1023), platform::CB_SETCURSEL, 1);  // Vietnamese
    platform::ClickDlgButton(language, platform::IDOK);
  });
  QTimer::singleShot(0, [window] { platform::ClickDlgButton(window, CDravikDlg::IDC_LANGUAGE); });
  EXPECT_EQ(testing_support::RunEventLoop(), 0);
  platform::FinishProgram(std::move(program), arguments);
  platform::SetProcessLauncher(nullptr);

  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], arguments);
  EXPECT_EQ(storedAtRestart, L"12");  // the window's settings were saved first
  EXPECT_EQ(platform::GetProfileString(kLanguageSection, kLanguageKey), L"VIETNAMESE");
}
