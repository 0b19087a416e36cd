/*
 * Runs the supply dialog: it binds the three value groups by control id, places the meters and the
 * picture over their place holders, and lays the window out for the current mode and output kind.
 * A value set from a scroll bar, an edit or a mode change goes through SetGroupValue, which stores
 * it in its group and sends it to the supply only where the mode table says that group is sent. A
 * one-second timer feeds RampStepper ticks, and each tick it asks to send goes out as a voltage or
 * a current. Connection callbacks refresh the meters and control states. The settings are saved on
 * the first WM_DESTROY after OnInitDialog.
 */
#include "dravik/dravik_dlg.h"

#include <grp.h>
#include <sys/stat.h>

#include <algorithm>

#include "dravik/string_ids.h"
#include "platform/core/number_format.h"
#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/core/timers.h"
#include "platform/ui/application.h"
#include "platform/ui/message_box.h"
#include "platform/ui/paint_window.h"
#include "shared/language/language_dlg.h"

namespace {

// Profile section under which the output kind, the mode and the three group values are read and
// written.
constexpr const wchar_t* kState = L"state";
// With a step of 1 the volt scroll bars run over positions 0 to 20.
constexpr int kVolts = 20;           // the volts groups' range, one volt a scroll position
constexpr int kMilliamps = 2000;     // the milliamperes groups' range
// 2000 / 50 gives scroll positions 0 to 40, so position 12 means 600 mA.
constexpr int kMilliampsStep = 50;   // milliamperes a scroll position
constexpr int kValueCharacters = 4;  // "2000"
// Index into both combo lists; entry 4 is "5" in kSteps and in kSeconds.
constexpr int kRampChoice = 4;       // "5" steps, "5" seconds

// The controls of the three groups: caption, scroll bar, edit, unit, minimum, maximum, OK.
struct GroupIds {
  // Dialog control ids of one group, in the order of the rows of kGroupIds below.
  int caption, scrollBar, edit, unit, minimum, maximum, ok;
};
// Row g holds the ids of group g, so a control id found here gives its group number.
constexpr GroupIds kGroupIds[3] = {
    {1022, 1004, 1005, 1023, 1024, 1025, 1043},
    {1026, 1006, 1007, 1027, 1028, 1029, 1044},
    {1030, 1008, 1009, 1031, 1032, 1033, 1045},
};
// Change, N, Times, Per, M, s and the ramp label; Go/Stop leads.
constexpr int kRampControls[] = {1013, 1034, 1010, 1035, 1036, 1011, 1037, 1038};
// Where the mode group box ends: below the last row each mode shows.
constexpr int kAnchorVoltageStatic = 1039, kAnchorVoltageDynamic = 1040, kAnchorCurrentStatic = 1041,
              kAnchorCurrentDynamic = 1042;
// The buttons below the mode group box.
constexpr int kButtonsBelow[] = {CDravikDlg::IDC_MODE_SWITCH, CDravikDlg::IDC_ABOUT, CDravikDlg::IDC_LANGUAGE,
                                 platform::IDCANCEL};

// Linear search over the three groups; -1 for a bar that belongs to none, which OnScroll then
// ignores.
int GroupOfScrollBar(int id) {
  for (int g = 0; g < 3; ++g)
    if (kGroupIds[g].scrollBar == id) return g;
  return -1;
}

// Same search over the edits; OnCommand uses it to take every notification from a group's edit.
int GroupOfEdit(int id) {
  for (int g = 0; g < 3; ++g)
    if (kGroupIds[g].edit == id) return g;
  return -1;
}

// The group that owns a device's file ("dialout" as a rule), for the hint on permissions.
std::wstring OwningGroup(const std::string& devnode) {
  // If the device file can't be stat'ed, or its group has no entry or no name, the hint falls back
  // to "dialout".
  struct stat st {};
  if (::stat(devnode.c_str(), &st) != 0) return L"dialout";
  const struct group* g = ::getgrgid(st.st_gid);
  return platform::FromUtf8(g && g->gr_name ? g->gr_name : "dialout");
}

// The about box: dialog template 100 with no handlers of its own.
class CAboutDlg : public platform::Dialog {
 public:
  CAboutDlg() : Dialog(100) {}
};

}  // namespace

// The picture of the connection, scaled into the square below the "Device" caption.
class CDravikDlg::Picture : public platform::PaintWindow {
 public:
  explicit Picture(CDravikDlg* owner) : PaintWindow(owner, IDC_PICTURE), owner_(owner) {}

 protected:
  // The source rectangle is always the connected picture's full size, and nothing is drawn until
  // that bitmap has loaded, whichever of the two is shown.
  void OnPaint(platform::DC& dc) override {
    PaintWindow::OnPaint(dc);
    const CGdipBitmap& shown = owner_->connection_.IsOpen() ? owner_->connectedPicture_ : owner_->disconnectedPicture_;
    const CGdipBitmap& first = owner_->connectedPicture_;
    if (!first.IsLoaded()) return;
    shown.DrawImageInRect(dc, GetClientRect(), platform::Rect{0, 0, first.Width(), first.Height()});
  }

 private:
  CDravikDlg* owner_;
};

// Example: {"--port", "/dev/ttyUSB0", "--port=/dev/ttyACM1"} gives both paths; a trailing "--port"
// with nothing after it and a bare "--port=" add nothing.
std::vector<std::string> SupplyPortArguments(const std::vector<std::string>& arguments) {
  static const std::string kOption = "--port", kOptionIs = "--port=";
  std::vector<std::string> ports;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // ++i consumes the device argument, so it is not looked at again as an option.
    if (arguments[i] == kOption && i + 1 < arguments.size())
      ports.push_back(arguments[++i]);
    else if (arguments[i].compare(0, kOptionIs.size(), kOptionIs) == 0 && arguments[i].size() > kOptionIs.size())
      ports.push_back(arguments[i].substr(kOptionIs.size()));
  }
  return ports;
}

// Mode and output kind come from the profile (default 1, meaning constant voltage and static
// output) before any window exists, since OnInitDialog lays out from them.
CDravikDlg::CDravikDlg(std::vector<std::string> extraPorts, std::unique_ptr<platform::DeviceChangeNotifier> notifier)
    : Dialog(IDD), connection_(*this), notifier_(std::move(notifier)) {
  connection_.SetExtraPorts(std::move(extraPorts));
  staticOutput_ = platform::GetProfileInt(kState, L"static_output", 1) != 0;
  constVoltage_ = platform::GetProfileInt(kState, L"const_voltmode", 1) != 0;
  // Each group's edit is tied to CValueEdit::Make here, ahead of OnInitDialog, where BindGroup
  // fetches it as a CValueEdit.
  for (int g = 0; g < 3; ++g) UseControl(kGroupIds[g].edit, &CValueEdit::Make);
}

CDravikDlg::~CDravikDlg() {
  // While the members still stand: the destroy handler saves the settings and closes the port.
  DestroyWindowNow();
}

// A control the template lacks leaves its pointer empty; SetGroupRange and the rest test each
// pointer before use.
void CDravikDlg::BindGroup(int index) {
  const GroupIds& ids = kGroupIds[index];
  TValueGroup& g = groups_[index];
  g.caption = Item<platform::StaticControl>(ids.caption);
  g.scrollBar = Item<platform::ScrollBarControl>(ids.scrollBar);
  g.edit = Item<CValueEdit>(ids.edit);
  g.unitLabel = Item<platform::StaticControl>(ids.unit);
  g.minLabel = Item<platform::StaticControl>(ids.minimum);
  g.maxLabel = Item<platform::StaticControl>(ids.maximum);
  g.okButton = Item<platform::ButtonControl>(ids.ok);
}

// Order matters: groups are bound before layout and values use them, ranges are set by
// UpdateModeLayout before the saved values are applied, and the connection and timer start last,
// after which started_ lets WM_DESTROY save.
bool CDravikDlg::OnInitDialog() {
  for (int g = 0; g < 3; ++g) BindGroup(g);

  // The meters stand over their place holders.
  voltageMeter_ = std::make_unique<CMeter>(this, IDC_VOLTAGE_METER);
  currentMeter_ = std::make_unique<CMeter>(this, IDC_CURRENT_METER);
  // One row per meter: the voltage meter runs to 20 V with 2 decimals, the current meter to 2000
  // mA with 1.
  const struct {
    CMeter* meter;
    int id;
    double maximum;
    int decimals;
    const wchar_t* units;
    double value;
  } meters[] = {
      {voltageMeter_.get(), IDC_VOLTAGE_METER, kVolts, 2, L"V", connection_.Voltage()},
      {currentMeter_.get(), IDC_CURRENT_METER, kMilliamps, 1, L"mA", connection_.Current()},
  };
  for (const auto& m : meters) {
    // Both meters share one scale: 4 major ticks of 2 minor each, whole-number labels, swept from
    // 210 to 330 degrees.
    m.meter->majorTicks = 4;
    m.meter->minorTicks = 2;
    m.meter->minValue = 0;
    m.meter->maxValue = m.maximum;
    m.meter->scaleDecimals = 0;
    m.meter->startAngle = 210;
    m.meter->endAngle = 330;
    m.meter->valueDecimals = m.decimals;
    m.meter->units = m.units;
    m.meter->value = m.value;
    m.meter->Reconstruct();
    // Without the place holder the meter keeps whatever place it was created with.
    if (platform::Control* place = GetDlgItem(m.id)) {
      m.meter->MoveWindow(place->GetRectInParent());
      place->ShowWindow(platform::SW_HIDE);
    }
  }

  // The radio button of the saved output kind is checked, so that OnOutputKind later sees a change
  // only when the person clicks the other one.
  if (auto* b = Item<platform::ButtonControl>(staticOutput_ ? IDC_STATIC_OUTPUT : IDC_DYNAMIC_OUTPUT))
    b->SetCheck(platform::BST_CHECKED);
  UpdateModeLayout();

  static const wchar_t* const kValueKeys[] = {L"vgroup_value1", L"vgroup_value2", L"vgroup_value3"};
  static const wchar_t* const kValueDefaults[] = {L"10", L"20", L"1000"};
  for (int g = 0; g < 3; ++g) {
    double v = 0;
    // Profile text that isn't a number becomes 0.
    if (!ReadNumberText(platform::GetProfileString(kState, kValueKeys[g], kValueDefaults[g]), &v)) v = 0;
    SetGroupValue(v, g);
  }

  static const wchar_t* const kSteps[] = {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10", L"20", L"30"};
  static const wchar_t* const kSeconds[] = {L"1", L"2", L"3",  L"4",  L"5",  L"6", L"7",
                                            L"8", L"9", L"10", L"15", L"20", L"30"};
  if (auto* steps = Item<platform::ComboBoxControl>(IDC_STEPS)) {
    for (const wchar_t* s : kSteps) steps->AddString(s);
    steps->SetCurSel(kRampChoice);
  }
  if (auto* seconds = Item<platform::ComboBoxControl>(IDC_SECONDS)) {
    for (const wchar_t* s : kSeconds) seconds->AddString(s);
    seconds->SetCurSel(kRampChoice);
  }

  // The picture area: the place holder's width, and as high as wide.
  picture_ = std::make_unique<Picture>(this);
  if (platform::Control* place = GetDlgItem(IDC_PICTURE)) {
    platform::Rect area = place->GetRectInParent();
    // Square area: a place holder 120 wide whose top is at 40 gets a bottom of 160, whatever its
    // own height.
    area.bottom = area.top + area.Width();
    picture_->MoveWindow(area);
    place->ShowWindow(platform::SW_HIDE);
  }
  connectedPicture_.LoadPngResource("connected");
  disconnectedPicture_.LoadPngResource("disconnected");

  // The notifier is handed on to the connection here, so notifier_ is empty from now on.
  connection_.Start(std::move(notifier_));
  // kRampMs is 1000, so the ramp advances at most once a second.
  platform::SetTimer(GetSafeHwnd(), kRampTimer, kRampMs);
  started_ = true;
  return true;
}

// Example for milliamperes: step 50, maximum 2000, scroll range 0 to 40; for volts: step 1, range
// 0 to 20. The minimum is always 0 and its label is not touched.
void CDravikDlg::SetGroupRange(TValueGroup& g, unsigned captionId, bool milliamps) {
  g.step = milliamps ? kMilliampsStep : 1;
  g.minimum = 0;
  g.maximum = milliamps ? kMilliamps : kVolts;
  if (g.caption) g.caption->SetWindowText(platform::LoadString(captionId));
  if (g.unitLabel) g.unitLabel->SetWindowText(milliamps ? L"mA" : L"V");
  if (g.maxLabel) g.maxLabel->SetWindowText(std::to_wstring(g.maximum));
  if (g.scrollBar) g.scrollBar->SetScrollRange(0, g.maximum / g.step);
  if (g.edit) g.edit->LimitText(kValueCharacters);
}

void CDravikDlg::ShowRampControls(bool show) {
  for (int id : kRampControls)
    platform::ShowWindow(platform::GetDlgItem(GetSafeHwnd(), id), show ? platform::SW_SHOW : platform::SW_HIDE);
}

// Sets captions, ranges and visibility from the table in dravik_dlg.h, then stretches or shrinks
// the mode group box to end at the last row the mode shows.
void CDravikDlg::UpdateModeLayout() {
  TValueGroup& g0 = groups_[0];
  TValueGroup& g1 = groups_[1];
  TValueGroup& g2 = groups_[2];
  int anchor = 0;
  if (constVoltage_ && staticOutput_) {
    SetGroupRange(g0, kStringOutputVoltage, false);
    SetGroupRange(g1, kStringLimitedCurrent, true);
    anchor = kAnchorVoltageStatic;
  } else if (constVoltage_) {
    SetGroupRange(g0, kStringFromVolts, false);
    SetGroupRange(g1, kStringToVolts, false);
    SetGroupRange(g2, kStringLimitedCurrent, true);
    anchor = kAnchorVoltageDynamic;
  } else if (staticOutput_) {
    // The current the supply holds its output to: the current caption, not "Output Voltage".
    SetGroupRange(g0, kStringLimitedCurrent, true);
    // Groups 1 and 2 keep their earlier ranges here; they are hidden below.
    anchor = kAnchorCurrentStatic;
  } else {
    SetGroupRange(g0, kStringFromMilliamps, true);
    SetGroupRange(g1, kStringToMilliamps, true);
    anchor = kAnchorCurrentDynamic;
  }
  ShowGroup(true, g0);
  // Group 1 shows in every mode but current-static; group 2 only in voltage-dynamic.
  ShowGroup(constVoltage_ || !staticOutput_, g1);
  ShowGroup(constVoltage_ && !staticOutput_, g2);
  // The step and second combos, Go/Stop and the ramp label show only in dynamic output.
  ShowRampControls(!staticOutput_);

  const unsigned mode = constVoltage_ ? kStringConstantVoltage : kStringConstantCurrent;
  const unsigned other = constVoltage_ ? kStringConstantCurrent : kStringConstantVoltage;
  platform::SetDlgItemText(GetSafeHwnd(), IDC_MODE_GROUP, platform::LoadString(mode));
  // The button names the mode it switches to.
  platform::SetDlgItemText(GetSafeHwnd(), IDC_MODE_SWITCH,
                           platform::LoadString(kStringSwitchTo) + platform::LoadString(other));

  // The group box ends at the anchor; the buttons below it and the window move by as much.
  platform::Control* box = GetDlgItem(IDC_MODE_GROUP);
  platform::Control* end = GetDlgItem(anchor);
  if (!box || !end) return;
  platform::Rect boxRect = box->GetRectInParent();
  // Example: the anchor ends at 300 and the box at 260, so delta is 40; the box, the buttons below
  // and the client height all grow by 40. A negative delta shrinks them alike.
  const int delta = end->GetRectInParent().bottom - boxRect.bottom;
  if (delta == 0) return;
  boxRect.bottom += delta;
  box->MoveWindow(boxRect);
  for (int id : kButtonsBelow) {
    if (platform::Control* b = GetDlgItem(id)) {
      platform::Rect r = b->GetRectInParent();
      r.top += delta;
      r.bottom += delta;
      b->MoveWindow(r);
    }
  }
  const platform::Rect client = GetClientRect();
  SetClientSize(client.Width(), client.Height() + delta);
}

// The value sent is g.value as read back after SetValue, not the argument; with the port closed
// the value is only stored.
void CDravikDlg::SetGroupValue(double value, int group) {
  TValueGroup& g = groups_[group];
  g.SetValue(value);
  if (!connection_.IsOpen()) return;
  if (!staticOutput_) {
    // The ramp's current limit is in force as soon as it shows, as a static value is.
    if (constVoltage_ && group == 2) connection_.SendSetCurrent(g.value);
    return;
  }
  // Static output: voltage-static sends group 0 as the voltage and group 1 as the current;
  // current-static sends group 0 as the current.
  if (constVoltage_ && group == 0)
    connection_.SendSetVoltage(g.value);
  else if ((constVoltage_ && group == 1) || (!constVoltage_ && group == 0))
    connection_.SendSetCurrent(g.value);
}

// The range and unit come from the group as SetGroupRange left it, so the text follows the current
// mode.
void CDravikDlg::OnValueRefused(int group) {
  const TValueGroup& g = groups_[group];
  const std::wstring unit = g.unitLabel ? g.unitLabel->GetWindowText() : std::wstring();
  platform::MessageBox(GetSafeHwnd(),
                       platform::FormatText(platform::LoadString(kStringOutOfRange), {g.minimum, g.maximum, unit}),
                       std::wstring(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

// Horizontal bars of the three groups only; a line or page step moves one position, a thumb move
// takes pos, and any other code keeps the position.
void CDravikDlg::OnScroll(bool vertical, unsigned code, int pos, platform::Control* bar) {
  auto* scrollBar = dynamic_cast<platform::ScrollBarControl*>(bar);
  const int group = scrollBar ? GroupOfScrollBar(scrollBar->GetDlgCtrlID()) : -1;
  if (vertical || group < 0) return;
  int minimum = 0, maximum = 0;
  scrollBar->GetScrollRange(&minimum, &maximum);
  int position = scrollBar->GetScrollPos();
  switch (code) {
    case platform::SB_LINELEFT:
    case platform::SB_PAGELEFT:
      position = std::max(position - 1, 0);
      break;
    case platform::SB_LINERIGHT:
    case platform::SB_PAGERIGHT:
      position = std::min(position + 1, maximum);
      break;
    case platform::SB_THUMBPOSITION:
    case platform::SB_THUMBTRACK:
      position = pos;
      break;
    default:
      break;
  }
  scrollBar->SetScrollPos(position);
  // Example: position 12 in a milliampere group gives 12 * 50 = 600.
  SetGroupValue(static_cast<double>(position) * groups_[group].step, group);
}

// A click on the radio already checked returns early. The three values are taken before
// UpdateModeLayout so they can be carried across to the groups' new meanings.
void CDravikDlg::OnOutputKind() {
  auto* staticOutput = Item<platform::ButtonControl>(IDC_STATIC_OUTPUT);
  const bool nowStatic = staticOutput && staticOutput->GetCheck() == platform::BST_CHECKED;
  if (nowStatic == staticOutput_) return;
  // A ramp left running would go on sending from values that now mean something else.
  ramp_.Stop();
  const double before[3] = {groups_[0].value, groups_[1].value, groups_[2].value};
  staticOutput_ = nowStatic;
  UpdateModeLayout();
  if (constVoltage_) {
    if (staticOutput_) {
      // Stored without sending; SendSettings below sends it with the voltage.
      groups_[1].SetValue(before[2]);  // the current limit, sent below
    } else {
      // Example: static 12 V, 500 mA becomes a ramp from 12 V to 12 V with a 500 mA limit.
      SetGroupValue(before[0], 1);  // the ramp starts flat
      SetGroupValue(before[1], 2);  // the current limit
    }
  }
  // Static output holds the supply at what it shows; the ramp left it wherever it had got to.
  if (staticOutput_ && connection_.IsOpen()) SendSettings();
  UpdateConnectState();
}

// Switching mode drops the old values for fixed defaults: 10 V with a 1000 mA limit (or a ramp
// from 10 V to 10 V), or 1000 mA (or a ramp from 1000 to 1000 mA).
void CDravikDlg::OnModeSwitch() {
  ramp_.Stop();
  constVoltage_ = !constVoltage_;
  UpdateModeLayout();
  if (constVoltage_) {
    SetGroupValue(10, 0);
    SetGroupValue(staticOutput_ ? 1000 : 10, 1);
    SetGroupValue(1000, 2);
  } else {
    SetGroupValue(1000, 0);
    if (!staticOutput_) SetGroupValue(1000, 1);
  }
  UpdateConnectState();
}

void CDravikDlg::OnGoStop() {
  if (ramp_.Running()) {
    ramp_.Stop();
  } else if (!ramp_.Start(ReadRampCount(platform::GetDlgItemText(GetSafeHwnd(), IDC_STEPS)),
                          ReadRampCount(platform::GetDlgItemText(GetSafeHwnd(), IDC_SECONDS)))) {
    // A count the person typed that is no count (0, letters) starts nothing, and says so.
    platform::MessageBox(GetSafeHwnd(), platform::LoadString(kStringRampCounts), std::wstring(),
                         platform::MB_OK | platform::MB_ICONEXCLAMATION);
  } else if (constVoltage_) {
    // The limit shown holds from the ramp's first step on.
    connection_.SendSetCurrent(groups_[2].value);
  }
  UpdateConnectState();
}

// Each tick takes the from and to values as they stand, so edits to them between ticks are used by
// the next step.
void CDravikDlg::OnRampTimer() {
  if (!ramp_.Running()) return;
  const RampStepper::Step step = ramp_.Tick(groups_[0].value, groups_[1].value);
  if (step.send) {
    if (constVoltage_)
      connection_.SendSetVoltage(step.value);
    else
      connection_.SendSetCurrent(step.value);
  }
  platform::SetDlgItemText(GetSafeHwnd(), IDC_RAMP_LABEL, RampLabelText(constVoltage_, step));
}

// Groups 0 and 1 are disabled while a ramp runs, since it reads them each tick; group 2, the
// current limit, stays editable, and everything is disabled with no port open.
void CDravikDlg::UpdateConnectState() {
  if (picture_) picture_->Invalidate();
  const platform::Handle self = GetSafeHwnd();
  const bool open = connection_.IsOpen();
  const bool running = ramp_.Running();
  platform::SetDlgItemText(self, IDC_PORT_NAME,
                           open ? platform::FromUtf8(connection_.PortDevice()) : platform::LoadString(kStringNone));
  platform::SetDlgItemText(self, IDC_CONNECTION, platform::LoadString(open ? kStringConnected : kStringNoDevice));
  for (int g = 0; g < 3; ++g) {
    const bool enable = open && (g == 2 || !running);
    for (int id : {kGroupIds[g].scrollBar, kGroupIds[g].edit, kGroupIds[g].ok})
      platform::EnableWindow(platform::GetDlgItem(self, id), enable);
  }
  platform::EnableWindow(platform::GetDlgItem(self, IDC_GO_STOP), open);
  platform::SetDlgItemText(self, IDC_GO_STOP, platform::LoadString(running ? kStringStop : kStringGo));
  platform::EnableWindow(platform::GetDlgItem(self, IDC_STEPS), open && !running);
  platform::EnableWindow(platform::GetDlgItem(self, IDC_SECONDS), open && !running);
  platform::ShowWindow(platform::GetDlgItem(self, IDC_RAMP_LABEL), running ? platform::SW_SHOW : platform::SW_HIDE);
  ShowPermissionHint();
}

// Shown only while no port is open and at least one port was denied; it names the first denied
// port and the group owning its device file.
void CDravikDlg::ShowPermissionHint() {
  const std::vector<std::string>& denied = connection_.DeniedPorts();
  const bool show = !connection_.IsOpen() && !denied.empty();
  const platform::Handle hint = platform::GetDlgItem(GetSafeHwnd(), IDC_PERMISSION_HINT);
  if (show)
    platform::SetWindowText(hint,
                            platform::FormatText(platform::LoadString(kStringNotAllowed),
                                                 {platform::FromUtf8(denied.front()), OwningGroup(denied.front())}));
  platform::ShowWindow(hint, show ? platform::SW_SHOW : platform::SW_HIDE);
}

// Current-dynamic sends nothing here; the ramp sends its current itself.
void CDravikDlg::SendSettings() {
  if (constVoltage_ && staticOutput_) {
    connection_.SendSetVoltage(groups_[0].value);
    connection_.SendSetCurrent(groups_[1].value);
  } else if (constVoltage_) {
    connection_.SendSetCurrent(groups_[2].value);
  } else if (staticOutput_) {
    connection_.SendSetCurrent(groups_[0].value);
  }
}

// Whenever the connection reports an echo from the supply, the current settings are sent again.
void CDravikDlg::OnSupplyEcho() {
  SendSettings();
}

// Only the meter of a quantity that changed is moved; the power text is set each time.
void CDravikDlg::OnSupplyValues(bool voltageChanged, bool currentChanged, const std::wstring& powerText) {
  if (voltageChanged && voltageMeter_) voltageMeter_->SetValue(connection_.Voltage());
  if (currentChanged && currentMeter_) currentMeter_->SetValue(connection_.Current());
  platform::SetDlgItemText(GetSafeHwnd(), IDC_POWER, powerText);
}

// A ramp can't continue on a closed port.
void CDravikDlg::OnSupplyPortClosed() {
  ramp_.Stop();
}

void CDravikDlg::OnSupplyConnectionChanged() {
  UpdateConnectState();
}

// Moving focus off an edit sends EN_KILLFOCUS, which applies the typed value in OnCommand.
void CDravikDlg::OnOK() {
  NextDlgCtrl();
}

void CDravikDlg::OnCancel() {
  // Closed by the language dialog for the restart: the person has chosen already.
  if (platform::RestartRequested() ||
      platform::MessageBox(GetSafeHwnd(), platform::LoadString(kStringQuit), std::wstring(),
                           platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES)
    EndDialog(platform::IDCANCEL);
}

// After OnDestroy every command is swallowed, so teardown notices such as an edit losing focus
// don't send to a stopped connection. Any edit notification is taken here and not passed on.
bool CDravikDlg::OnCommand(int id, unsigned code) {
  if (destroyed_) return true;
  const int editGroup = GroupOfEdit(id);
  if (editGroup >= 0) {
    TValueGroup& g = groups_[editGroup];
    if (code == platform::EN_SETFOCUS && g.okButton) g.okButton->ShowWindow(platform::SW_SHOW);
    if (code == platform::EN_KILLFOCUS) ApplyTypedValue(g, editGroup, *this);
    return true;
  }
  if (code != platform::BN_CLICKED) return Dialog::OnCommand(id, code);
  switch (id) {
    case IDC_STATIC_OUTPUT:
    case IDC_DYNAMIC_OUTPUT:
      OnOutputKind();
      return true;
    case IDC_GO_STOP:
      OnGoStop();
      return true;
    case IDC_MODE_SWITCH:
      OnModeSwitch();
      return true;
    case IDC_LANGUAGE:
      // The language dialog can close this one for a restart; OnCancel then skips its question.
      CLanguageDlg(LanguageSet::EnglishVietnamese, this).DoModal();
      return true;
    case IDC_ABOUT:
      CAboutDlg().DoModal();
      return true;
    default:
      return Dialog::OnCommand(id, code);
  }
}

// destroyed_ is set first so commands during teardown are ignored; the timer is killed before the
// connection stops so no tick sends to it.
void CDravikDlg::OnDestroy() {
  destroyed_ = true;
  platform::KillTimer(GetSafeHwnd(), kRampTimer);
  connection_.Stop();
  platform::WriteProfileInt(kState, L"static_output", staticOutput_ ? 1 : 0);
  platform::WriteProfileInt(kState, L"const_voltmode", constVoltage_ ? 1 : 0);
  platform::WriteProfileString(kState, L"vgroup_value1", NumberToText(groups_[0].value));
  platform::WriteProfileString(kState, L"vgroup_value2", NumberToText(groups_[1].value));
  platform::WriteProfileString(kState, L"vgroup_value3", NumberToText(groups_[2].value));
  connectedPicture_.Release();
  disconnectedPicture_.Release();
}

// Only kRampTimer is handled here; other timers and all messages go on to Dialog.
platform::LResult CDravikDlg::WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) {
  switch (message) {
    case platform::WM_TIMER:
      if (wParam == kRampTimer) {
        OnRampTimer();
        return 0;
      }
      break;
    case platform::WM_DESTROY:
      // A dialog that was never shown has nothing to save.
      if (started_ && !destroyed_) OnDestroy();
      break;
  }
  return Dialog::WindowProc(message, wParam, lParam);
}
