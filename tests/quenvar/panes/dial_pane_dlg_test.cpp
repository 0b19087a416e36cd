// "Meter Options" driven by control id: the controls loaded from the meter's copy, the alarm's
// controls following Enable, the checks of the limit with their messages, OK handing the copy
// back (and publishing it), and a meter that vanished while the dialog was open. Rendered in
// every language. The meter window that opens it is dial_pane_test.cpp's.
#include <gtest/gtest.h>

#include "platform/ui/controls.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/model/page/dial_pane.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/panes/dial_pane_dlg.h"
#include "tests/quenvar/model/object/object_fixture.h"
#include "tests/quenvar/panes/pane_fixture.h"

using namespace platform;
using model_test::SpyWindow;

namespace {

// FromHandle maps the handle to its window object, and dynamic_cast yields null for any other kind
// of window; the helpers below dereference the result unchecked, so pass them only the running
// dialog's handle.
CDialPaneXDlg* AsDialog(Handle h) {
  return dynamic_cast<CDialPaneXDlg*>(FromHandle(h));
}
ComboBoxControl* Combo(Handle h, int id) {
  return AsDialog(h)->Item<ComboBoxControl>(id);
}
// Only BST_CHECKED counts, so an indeterminate box reads as unchecked.
bool Checked(Handle h, int id) {
  return AsDialog(h)->Item<ButtonControl>(id)->GetCheck() == BST_CHECKED;
}

// Each test starts from the selected page view's first meter and adds two sensor columns to the
// default set after X and Y: Voltage in V from 0 to 100 and Current in A from -1 to 1.
class DialPaneDlgTest : public pane_test::PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    // at() throws if the page has no meter, which fails SetUp rather than leaving meter null.
    meter = doc->Document.GetSelectedPaneView()->DialPanes.at(0);
    volts = AddColumn(DefaultSet(), L"Voltage", {1, 2}, CVM_SENSOR, L"V");
    // These ranges drive the limit checks: with Voltage, 150 and -0.5 are rejected while 100
    // passes.
    volts->ColumnMin = 0;
    volts->columnMax = 100;
    amps = AddColumn(DefaultSet(), L"Current", {}, CVM_SENSOR, L"A");
    amps->ColumnMin = -1;
    amps->columnMax = 1;
  }

  // Runs the dialog on the meter's copy with `drive` pressing its buttons.
  int Run(const std::function<void(Handle)>& drive) {
    // The dialog edits its own pane, a copy of the meter; the tests below see the meter change
    // only after OK.
    CDialPaneXDlg dlg;
    dlg.pane.Assign(*meter, true);
    // The hook must be set before DoModal because drive runs inside the modal loop; DoModal
    // returns the id of the button that closed it.
    dialoghook::OnNextModal(drive);
    return dlg.DoModal();
  }
  // dialoghook::Shown accumulates across runs, so the limit test resets it before each case.
  std::vector<std::wstring> Messages() const {
    std::vector<std::wstring> texts;
    for (const ShownDialog& shown : dialoghook::Shown())
      if (shown.kind == "message") texts.push_back(shown.text);
    return texts;
  }

  TDialPane* meter = nullptr;
  TVarColumn* volts = nullptr;
  TVarColumn* amps = nullptr;
};

TEST_F(DialPaneDlgTest, TheControlsShowTheMetersCopy) {
  meter->DialComunID = volts->ID;
  meter->DrawStyle = DDS_DIAL;
  meter->Font.Bold = true;
  meter->Font.Italic = false;
  meter->AlarmEnable = true;
  meter->AlarmAbove = false;
  meter->AlarmValue = 2.5;
  meter->AlarmSound = true;
  const int result = Run([&](Handle h) {
    EXPECT_EQ(GetWindowText(h), L"Meter Options");
    ComboBoxControl* columns = Combo(h, CDialPaneXDlg::IDC_COLUMN);
    ASSERT_EQ(columns->GetCount(), 4);  // X, Y, Voltage, Current
    EXPECT_EQ(columns->GetLBText(0), L"Data Set:X");
    // The column entries carry the column ID as item data, which is how the meter's column is
    // found and selected.
    EXPECT_EQ(columns->GetLBText(columns->GetCurSel()), L"Data Set:Voltage");
    EXPECT_EQ(columns->GetItemData(columns->GetCurSel()), volts->ID);
    EXPECT_EQ(Combo(h, CDialPaneXDlg::IDC_STYLE)->GetLBText(1), L"Dial");
    // The style combo's index equals the DrawStyle value; the OK test sets index DDS_DIAL and
    // reads back DrawStyle DDS_DIAL.
    EXPECT_EQ(Combo(h, CDialPaneXDlg::IDC_STYLE)->GetCurSel(), 1);
    EXPECT_TRUE(Checked(h, CDialPaneXDlg::IDC_BOLD));
    EXPECT_FALSE(Checked(h, CDialPaneXDlg::IDC_ITALIC));
    EXPECT_TRUE(Checked(h, CDialPaneXDlg::IDC_ALARM_ENABLE));
    EXPECT_EQ(Combo(h, CDialPaneXDlg::IDC_ALARM_SIDE)->GetLBText(1), L"Down");
    // AlarmAbove false selects index 1 ("Down"); the OK test picks index 0 and gets AlarmAbove
    // true.
    EXPECT_EQ(Combo(h, CDialPaneXDlg::IDC_ALARM_SIDE)->GetCurSel(), 1);
    EXPECT_EQ(GetDlgItemText(h, CDialPaneXDlg::IDC_ALARM_VALUE), L"2.5");
    EXPECT_EQ(GetDlgItemText(h, CDialPaneXDlg::IDC_ALARM_UNITS), L"V");
    EXPECT_TRUE(Checked(h, CDialPaneXDlg::IDC_ALARM_SOUND));
    const int alarmControls[] = {CDialPaneXDlg::IDC_ALARM_SIDE, CDialPaneXDlg::IDC_ALARM_VALUE,
                                 CDialPaneXDlg::IDC_ALARM_UNITS, CDialPaneXDlg::IDC_ALARM_SOUND};
    for (int id : alarmControls) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(h, id))) << id;
    // Unchecking Enable disables all four alarm controls at once.
    ClickDlgButton(h, CDialPaneXDlg::IDC_ALARM_ENABLE);
    for (int id : alarmControls) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, id))) << id;
    ClickDlgButton(h, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
}

// A spy window registered with TBroadcast for the meter shows the applied copy is published; its
// last notice must be BC_DIALPANE.
TEST_F(DialPaneDlgTest, OkHandsTheCopyBackAndTheMeterPublishesIt) {
  SpyWindow window;
  TBroadcast::AddWindow(window.GetSafeHwnd(), meter);
  const int result = Run([&](Handle h) {
    ComboBoxControl* columns = Combo(h, CDialPaneXDlg::IDC_COLUMN);
    columns->SetCurSel(platform::ComboIndexByData(*columns, amps->ID));
    Combo(h, CDialPaneXDlg::IDC_STYLE)->SetCurSel(DDS_DIAL);
    ClickDlgButton(h, CDialPaneXDlg::IDC_ITALIC);
    // The meter starts with its alarm off here, so this click turns it on.
    ClickDlgButton(h, CDialPaneXDlg::IDC_ALARM_ENABLE);
    Combo(h, CDialPaneXDlg::IDC_ALARM_SIDE)->SetCurSel(0);
    // 0.5 lies inside Current's -1 to 1, so the range check passes and OK closes the dialog.
    SetDlgItemText(h, CDialPaneXDlg::IDC_ALARM_VALUE, L"0.5");
    ClickDlgButton(h, CDialPaneXDlg::IDC_ALARM_SOUND);
    ClickDlgButton(h, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(meter->DialComunID, amps->ID);
  EXPECT_EQ(meter->DrawStyle, DDS_DIAL);
  EXPECT_TRUE(meter->Font.Italic);
  EXPECT_TRUE(meter->AlarmEnable);
  EXPECT_TRUE(meter->AlarmAbove);
  EXPECT_EQ(meter->AlarmValue, 0.5);
  EXPECT_TRUE(meter->AlarmSound);
  ASSERT_FALSE(window.received.empty());
  EXPECT_EQ(window.received.back().code, static_cast<unsigned>(BC_DIALPANE));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(DialPaneDlgTest, TheLimitIsCheckedOnlyWhileTheAlarmIsOn) {
  struct Case {
    const char* what;
    bool enable;
    bool sensorColumn;  // else the entered column Y
    const wchar_t* limit;
    unsigned message;  // 0: applied
    double stored;
  } const cases[] = {
      {"off, empty", false, true, L"", 0, kNoValue},
      {"off, no number", false, true, L"abc", 0, kNoValue},
      {"off, beyond the range", false, true, L"150", 0, 150},
      {"on, no number", true, false, L"abc", 122, 0},
      {"on, empty", true, false, L"", 122, 0},
      {"on, beyond a sensor's range", true, true, L"150", 123, 0},
      {"on, below a sensor's range", true, true, L"-0.5", 123, 0},
      {"on, at the top of a sensor's range", true, true, L"100", 0, 100},
      {"on, beyond nothing on an entered column", true, false, L"150", 0, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous case's messages so Messages() holds this case's alone.
    dialoghook::Reset();
    meter->DialComunID = c.sensorColumn ? volts->ID : 5;
    meter->AlarmEnable = c.enable;
    // A value no case enters, so a rejected limit shows up as 7 kept.
    meter->AlarmValue = 7;
    const int result = Run([&](Handle h) {
      SetDlgItemText(h, CDialPaneXDlg::IDC_ALARM_VALUE, c.limit);
      // Another change too: a meter whose alarm is off takes no copy that differs in its limit alone.
      ClickDlgButton(h, CDialPaneXDlg::IDC_ITALIC);
      ClickDlgButton(h, IDOK);
      if (c.message) {
        EXPECT_TRUE(IsWindowVisible(h));  // the dialog stays for a new limit
        int start = -1, end = -1;
        // After the message the whole limit is selected: for "abc" from 0 to 3, for an empty one
        // from 0 to 0.
        AsDialog(h)->Item<EditControl>(CDialPaneXDlg::IDC_ALARM_VALUE)->GetSel(&start, &end);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, static_cast<int>(std::wcslen(c.limit)));
        ClickDlgButton(h, IDCANCEL);
      }
    });
    // A rejected limit keeps the dialog open, so only Cancel ends it; exactly one message shows
    // and the meter keeps 7.
    if (c.message) {
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_EQ(Messages(), std::vector<std::wstring>{LoadString(c.message)});
      EXPECT_EQ(meter->AlarmValue, 7);
    } else {
      EXPECT_EQ(result, IDOK);
      EXPECT_TRUE(Messages().empty());
      // With the alarm off nothing is checked: "150" is stored as 150 and an empty or non-numeric
      // entry becomes kNoValue.
      EXPECT_EQ(meter->AlarmValue, c.stored);
    }
  }
}

// The range comes from the column selected at OK, not the meter's stored one: 50 is inside
// Voltage's 0 to 100 but beyond Current's -1 to 1, so message 123 shows.
TEST_F(DialPaneDlgTest, TheRangeCheckedIsTheOneOfTheColumnChosenNow) {
  meter->DialComunID = volts->ID;  // 0 .. 100
  meter->AlarmEnable = true;
  Run([&](Handle h) {
    ComboBoxControl* columns = Combo(h, CDialPaneXDlg::IDC_COLUMN);
    columns->SetCurSel(platform::ComboIndexByData(*columns, amps->ID));  // -1 .. 1
    SetDlgItemText(h, CDialPaneXDlg::IDC_ALARM_VALUE, L"50");
    ClickDlgButton(h, IDOK);
    // The first OK is rejected and leaves the dialog open, so Cancel closes it and the meter keeps
    // Voltage.
    ClickDlgButton(h, IDCANCEL);
  });
  EXPECT_EQ(Messages(), std::vector<std::wstring>{LoadString(123)});
  EXPECT_EQ(meter->DialComunID, volts->ID);
}

TEST_F(DialPaneDlgTest, AMeterRemovedWhileTheDialogIsOpenMakesOkACancel) {
  const ObjectId id = meter->ID;
  const int result = Run([&](Handle h) {
    // Removes the meter while its copy is still being edited.
    doc->Document.GetSelectedPaneView()->RemovePane(id);
    ClickDlgButton(h, IDOK);
  });
  EXPECT_EQ(result, IDCANCEL);
  // OK neither fails nor brings the removed meter back.
  EXPECT_EQ(FindObject(id), nullptr);
}

TEST_F(DialPaneDlgTest, TheDialogRendersInEveryLanguage) {
  meter->DialComunID = volts->ID;
  meter->AlarmEnable = true;
  meter->AlarmValue = 12.5;
  // The alarm is on, so the alarm controls are rendered enabled.
  RenderDialog("meter_options", [&] {
    auto dlg = std::make_unique<CDialPaneXDlg>();
    dlg->pane.Assign(*meter, true);
    return dlg;
  });
}

}  // namespace
