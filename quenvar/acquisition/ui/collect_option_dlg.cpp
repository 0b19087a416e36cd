/*
 * Edits the collection options of the current collection document through a working copy in
 * `edited`. LoadControls writes the copy into the controls and ReadControls reads it back. Every
 * change runs UpdateButtons, which reads the controls and enables Save and Cancel only while the
 * copy differs from the document's options. Save validates the copy and stores it through
 * SetCollectionOption, and Cancel reloads the document's options. The record mode decides which
 * control groups show, and the document's collecting state enables them only while idle. loading_
 * keeps notifications raised during loading from being handled, and saving_ keeps an options
 * broadcast during a save from reloading the dialog.
 */
#include "quenvar/acquisition/ui/collect_option_dlg.h"

#include <cstdint>
#include <initializer_list>

#include "platform/core/number_format.h"
#include "platform/core/string_table.h"
#include "platform/ui/display.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/acquisition/collection_doc.h"
#include "quenvar/acquisition/protocol/sensor_catalogue.h"
#include "quenvar/acquisition/sampling_capability.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/acquisition/ui/sampling_combos.h"
#include "quenvar/acquisition/ui/sensor_var_button.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

// Period set when Manual is chosen; the rate and duration controls are disabled in that mode.
constexpr double kManualPeriod = 0.02;
// Stands for an unset or unreadable threshold in ConditionValue.
constexpr double kNone = 1e308;

// The groups of controls the record mode shows.
constexpr std::initializer_list<int> kRateGroup = {1322, 1317, 1133, 1320, 1134, 1321, 1318};
// Shown in the time, manual and condition modes.
constexpr std::initializer_list<int> kDurationGroup = {1324, 1319, 1135, 1128, 1136, 1325, 1326};
// Shown only in the condition mode.
constexpr std::initializer_list<int> kConditionGroup = {1337, 1328, 1329, 1049, 1050, 1132,
                                                        1330, 1332, 1338, 1339, 1340, 1341};
// Shown only in the event mode, and moved up in OnInitDialog.
constexpr std::initializer_list<int> kEventGroup = {1333, 1334, 1335, 1336};
// Shown only in the special mode, at the rate list's place.
constexpr std::initializer_list<int> kTipGroup = {1327};

// True for an index inside the table; the -1 of an empty selection falls outside.
template <class T>
bool ValidIndex(std::intptr_t index, const T& list) {
  return index >= 0 && index < static_cast<std::intptr_t>(list.size());
}

// The selected entry's item data, or -1 when nothing is selected.
std::intptr_t SelectedData(const ComboBoxControl& combo) {
  const int selected = combo.GetCurSel();
  return selected >= 0 ? static_cast<std::intptr_t>(combo.GetItemData(selected)) : -1;
}

void SelectByData(ComboBoxControl& combo, std::intptr_t data) {
  combo.SetCurSel(ComboIndexByData(combo, static_cast<std::uintptr_t>(data)));
}

}  // namespace

CCollectOptionXDlg::CCollectOptionXDlg(MessageWindow* parent) : Dialog(IDD, parent) {
  // The dialog paints on white.
  SetBackgroundColor(RGB(255, 255, 255));
}

ComboBoxControl* CCollectOptionXDlg::Combo(int id) const {
  return Item<ComboBoxControl>(id);
}

ScrollBarControl* CCollectOptionXDlg::Bar(int id) const {
  return Item<ScrollBarControl>(id);
}

// A missing control also reads as unchecked.
bool CCollectOptionXDlg::Checked(int id) const {
  auto* button = Item<ButtonControl>(id);
  return button && button->GetCheck() == BST_CHECKED;
}

void CCollectOptionXDlg::Check(int id, bool on) {
  if (auto* button = Item<ButtonControl>(id)) button->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

void CCollectOptionXDlg::Enable(int id, bool enable) {
  if (Control* c = GetDlgItem(id)) c->EnableWindow(enable);
}

void CCollectOptionXDlg::Show(std::initializer_list<int> ids, bool show) {
  for (int id : ids)
    if (Control* c = GetDlgItem(id)) c->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

bool CCollectOptionXDlg::OnInitDialog() {
  // The tip stands where the rate list does; the event group takes the duration group's place.
  const Rect rate = GetDlgItem(IDC_RATE)->GetRectInParent();
  Control* tip = GetDlgItem(IDC_TIP);
  const Rect tipRect = tip->GetRectInParent();
  tip->MoveWindow(Rect{rate.left, rate.top, rate.left + tipRect.Width(), rate.top + tipRect.Height()});
  // Every control of the event group moves up by the distance from the duration list's top to the
  // trigger list's top, so the trigger list lands at the duration list's height.
  const int up = GetDlgItem(IDC_TRIGGER)->GetRectInParent().top - GetDlgItem(IDC_DURATION)->GetRectInParent().top;
  for (int id : kEventGroup) {
    Control* c = GetDlgItem(id);
    const Rect r = c->GetRectInParent();
    c->MoveWindow(Rect{r.left, r.top - up, r.right, r.bottom - up});
  }
  ComboBoxControl* oversampling = Combo(IDC_OVERSAMPLING);
  // Entry 0 is Enable and entry 1 Disable; LoadControls and ReadControls map Smoothing to that
  // order.
  oversampling->AddString(LoadString(kStringEnable));
  oversampling->AddString(LoadString(kStringDisable));
  // Listening to the collection document brings options and state broadcasts to OnBroadcast.
  if (CCollectionDoc* doc = CurrentCollectionDoc()) document_.Listen(GetSafeHwnd(), &doc->Document);
  // Only shows and enables the groups for the mode already in edited; no values are filled here.
  ShowControls();
  if (TabletLayout())
    for (int id : {IDC_CONDITION_COLUMN, IDC_EVENT_ACTION, IDC_TRIGGER, IDC_MODE, IDC_RATE, IDC_STATUS, IDC_DURATION,
                   IDC_OVERSAMPLING})
      Combo(id)->SetItemHeight(ListItemHeight());
  return false;
}

// --- loading -------------------------------------------------------------------------------------

void CCollectOptionXDlg::FillDurations(double duration, double rate) {
  ComboBoxControl* durations = Combo(IDC_DURATION);
  FillDurationCombo(*durations, duration, rate);
  ScrollBarControl* bar = Bar(IDC_DURATION_BAR);
  // The bar has one position per list entry, so its last position is the list's last entry, which
  // OnScroll treats as "Not limited".
  bar->SetScrollRange(0, durations->GetCount() - 1);
  bar->SetScrollPos(durations->GetCurSel());
}

// Adds the sensor columns of the document's first data set, only event sensors when asked. The
// list is not cleared here, so a caller's leading entry stays, and each entry carries its column
// id.
void CCollectOptionXDlg::FillColumnList(int listId, bool eventsOnly, int selectedId) {
  ComboBoxControl* list = Combo(listId);
  CCollectionDoc* doc = CurrentCollectionDoc();
  const TVarSet* set = doc ? doc->Document.FirstVarSet() : nullptr;
  if (!set) return;
  for (const TVarColumn* column : set->VarColumns) {
    if (column->ColumnVarMode != CVM_SENSOR || (eventsOnly && !IsEventSensor(column->ColumnSensorHWID))) continue;
    const SensorType* type = FindSensorType(column->ColumnSensorHWID);
    const std::wstring shortName = type ? type->ShortName : std::wstring();
    const int input = ColumnInputNumber(*column);
    // Example: column "Force" with short name "F" on input 2 reads "Force:F(CH2)"; when
    // ColumnInputNumber gives 0 the channel part is dropped.
    const std::wstring text = input ? FormatText(L"%s:%s(CH%d)", {column->VarObjectName, shortName, input})
                                    : FormatText(L"%s:%s", {column->VarObjectName, shortName});
    list->SetItemData(list->AddString(text), static_cast<std::uintptr_t>(column->ID));
  }
  // For the trigger list, 0 selects the all-sensors entry added before.
  SelectByData(*list, selectedId);
}

void CCollectOptionXDlg::LoadControls() {
  // loading_ stays set to the end, so the selections made here are not taken as choices in
  // OnCommand.
  loading_ = true;
  SamplingCapability cap;
  GetSamplingCapability(cap, true);
  // The sensors in use decide the kind shown: any event sensor wins, then any special sensor, else
  // analog.
  const bool events = !cap.ColumnsByCategory[kCategoryEvent].empty();
  const bool special = !cap.ColumnsByCategory[kCategorySpecial].empty();

  ComboBoxControl* status = Combo(IDC_STATUS);
  status->ResetContent();
  status->AddString(LoadString(events ? kStringEventSensors : !special ? kStringAnalogSensors : kStringSpecialSensor));
  status->SetCurSel(0);

  // The bar runs over the capability's rate indices and is placed at the index RateIndex gives for
  // 1 / DeltaT, e.g. for 10 when DeltaT is 0.1.
  const double rate = 1 / edited.DeltaT;
  ScrollBarControl* rateBar = Bar(IDC_RATE_BAR);
  rateBar->SetScrollRange(cap.LowestRateIndex, cap.HighestRateIndex);
  rateBar->SetScrollPos(RateIndex(rate));
  FillRateCombo(cap, *Combo(IDC_RATE), rate);
  FillDurations(edited.MaxDuration, rate);
  Combo(IDC_OVERSAMPLING)->SetCurSel(edited.Smoothing ? 0 : 1);

  ComboBoxControl* modes = Combo(IDC_MODE);
  modes->ResetContent();
  const auto addMode = [modes](unsigned text, int mode) {
    modes->SetItemData(modes->AddString(LoadString(text)), static_cast<std::uintptr_t>(mode));
  };
  // Event sensors offer only the event mode. A special sensor adds no mode, and ShowControls then
  // disables the empty list. Otherwise time and manual are offered, plus condition when any column
  // is available.
  if (events) {
    addMode(kStringByEvents, RM_EVENT);
    modes->SetCurSel(0);
  } else if (!special) {
    addMode(kStringByTime, RM_TIME);
    addMode(kStringManual, RM_MANUAL);
    if (!cap.AllColumns.empty()) addMode(kStringByCondition, RM_CONDITION);
    // A stored mode that is not offered falls back to the first entry, by time.
    const int mode = ComboIndexByData(*modes, static_cast<std::uintptr_t>(edited.RecordMode));
    modes->SetCurSel(mode >= 0 ? mode : 0);
  }

  // The radios follow the stored codes: judge 0 Changed, 1 Greater, 2 Less, and action 0 Record, 1
  // Start, 2 Stop, the same codes ReadControls writes back.
  if (edited.RecordMode == RM_CONDITION) {
    Combo(IDC_CONDITION_COLUMN)->ResetContent();
    FillColumnList(IDC_CONDITION_COLUMN, false, edited.ConditionSensorColumnID);
    const int judges[] = {IDC_CHANGED, IDC_GREATER, IDC_LESS};
    for (int j = 0; j < 3; ++j) Check(judges[j], edited.ConditionJudge == j);
    SetDlgItemText(GetSafeHwnd(), IDC_VALUE, DoubleToWide(edited.ConditionValue));
    const TVarColumn* column =
        edited.ConditionSensorColumnID ? FindVarColumn(static_cast<ObjectId>(edited.ConditionSensorColumnID)) : nullptr;
    SetDlgItemText(GetSafeHwnd(), IDC_UNITS, column ? column->ColumnUnits : std::wstring());
    const int actions[] = {IDC_RECORD, IDC_START, IDC_STOP};
    for (int a = 0; a < 3; ++a) Check(actions[a], edited.ConditionAction == a);
  }
  if (edited.RecordMode == RM_EVENT) {
    ComboBoxControl* trigger = Combo(IDC_TRIGGER);
    trigger->ResetContent();
    // The all-sensors entry, data 0, is offered only with two or more event sensors.
    if (cap.ColumnsByCategory[kCategoryEvent].size() >= 2)
      trigger->SetItemData(trigger->AddString(LoadString(kStringAllEventSensors)), 0);
    FillColumnList(IDC_TRIGGER, true, edited.EventSensorColumnID);
    ComboBoxControl* action = Combo(IDC_EVENT_ACTION);
    action->ResetContent();
    // A file may hold a mode the photogate does not have: its entry stays empty.
    const SensorType* gate = FindSensorType(kSensorPhotogate);
    const SensorRange* mode = gate ? gate->FindRange(edited.EventGateScale) : nullptr;
    action->AddString(mode ? mode->RangeText : std::wstring());
    action->SetCurSel(0);
  }
  ShowControls();
  loading_ = false;
}

// Visibility follows the edited mode, while enabling follows the document's collecting state.
void CCollectOptionXDlg::ShowControls() {
  const int mode = edited.RecordMode;
  Show(kRateGroup, mode != RM_SPECIAL);
  Show(kDurationGroup, mode == RM_TIME || mode == RM_MANUAL || mode == RM_CONDITION);
  Show(kConditionGroup, mode == RM_CONDITION);
  Show(kEventGroup, mode == RM_EVENT);
  Show(kTipGroup, mode == RM_SPECIAL);

  // Without a current document nothing counts as idle, and every group is disabled.
  const bool idle = g_pCurrentDoc && g_pCurrentDoc->CollectState == CollectState::Idle;
  for (auto group : {kRateGroup, kDurationGroup, kConditionGroup, kEventGroup, kTipGroup})
    for (int id : group) Enable(id, idle);
  Enable(IDC_MODE, idle && Combo(IDC_MODE)->GetCount() > 0);
  // Record needs the Changed judge, and Start and Stop need Greater or Less, as in ApplyJudgeRule.
  const bool changed = Checked(IDC_CHANGED);
  Enable(IDC_RECORD, idle && changed);
  for (int id : {IDC_START, IDC_STOP}) Enable(id, idle && !changed);
  SamplingCapability cap;
  GetSamplingCapability(cap, false);
  // The rate can be chosen only when the sensors allow more than one rate and the mode is not
  // manual.
  const bool rates = idle && cap.HighestRate != cap.LowestRate && mode != RM_MANUAL;
  for (int id : {IDC_RATE, IDC_RATE_BAR}) Enable(id, rates);
  for (int id : {IDC_DURATION, IDC_DURATION_BAR}) Enable(id, idle && mode != RM_MANUAL);
}

// --- reading -------------------------------------------------------------------------------------

bool CCollectOptionXDlg::ReadControls(bool validate) {
  // Only Save validates. A visible column list without a selection, or a visible and enabled
  // threshold that is not a number, is reported, and reading stops before edited changes.
  if (validate) {
    for (int id : {IDC_CONDITION_COLUMN, IDC_TRIGGER}) {
      ComboBoxControl* list = Combo(id);
      if (list->IsWindowVisible() && list->GetCurSel() < 0) {
        AfxMessageBox(kStringSelectColumn, MB_OK | MB_ICONWARNING);
        list->SetFocus();
        return false;
      }
    }
    auto* value = Item<EditControl>(IDC_VALUE);
    if (value->IsWindowVisible() && value->IsWindowEnabled() && !CheckNumberEdit(*value)) {
      AfxMessageBox(kStringThresholdInvalid, MB_OK | MB_ICONWARNING);
      return false;
    }
  }
  // A hidden rate list, no selection, or data outside kSamplingRates leaves DeltaT as it was; data
  // 3 gives DeltaT 1 / kSamplingRates[3].
  const auto rate = Combo(IDC_RATE)->IsWindowVisible() ? SelectedData(*Combo(IDC_RATE)) : -1;
  if (ValidIndex(rate, kSamplingRates)) edited.DeltaT = 1 / kSamplingRates[static_cast<std::size_t>(rate)];
  ComboBoxControl* durations = Combo(IDC_DURATION);
  if (durations->IsWindowVisible() && durations->GetCurSel() >= 0) {
    const auto duration = SelectedData(*durations);
    // An entry whose data is outside kSamplingDurations stores -1.
    edited.MaxDuration =
        ValidIndex(duration, kSamplingDurations) ? kSamplingDurations[static_cast<std::size_t>(duration)] : -1;
  }
  edited.Smoothing = Combo(IDC_OVERSAMPLING)->GetCurSel() == 0;
  ComboBoxControl* modes = Combo(IDC_MODE);
  // A hidden mode list means the special mode.
  if (!modes->IsWindowVisible())
    edited.RecordMode = RM_SPECIAL;
  else if (modes->GetCurSel() >= 0)
    edited.RecordMode = static_cast<int>(SelectedData(*modes));
  if (edited.RecordMode == RM_CONDITION) {
    const auto column = SelectedData(*Combo(IDC_CONDITION_COLUMN));
    edited.ConditionSensorColumnID = column >= 0 ? static_cast<int>(column) : 0;
    edited.ConditionJudge = Checked(IDC_GREATER) ? 1 : Checked(IDC_LESS) ? 2 : 0;
    // A threshold outside the finite range, or a NaN, which fails both comparisons, is stored as
    // kNone.
    const double value = WideToDouble(GetDlgItemText(GetSafeHwnd(), IDC_VALUE));
    edited.ConditionValue = value >= -kNone && value < kNone ? value : kNone;
    edited.ConditionAction = Checked(IDC_START) ? 1 : Checked(IDC_STOP) ? 2 : 0;
  }
  if (edited.RecordMode == RM_EVENT) {
    const auto column = SelectedData(*Combo(IDC_TRIGGER));
    edited.EventSensorColumnID = column >= 0 ? static_cast<int>(column) : 0;
  }
  return true;
}

void CCollectOptionXDlg::UpdateButtons() {
  // Reading the controls without validation keeps edited in step with them; a hidden dialog
  // disables both buttons.
  bool differs = false;
  if (IsWindowVisible()) {
    ReadControls(false);
    const CCollectionDoc* doc = CurrentCollectionDoc();
    differs = doc && !edited.Equals(doc->Document.CollectionOption);
  }
  for (int id : {IDC_SAVE, IDC_CANCEL}) Enable(id, differs);
}

bool CCollectOptionXDlg::Save() {
  // saving_ stays set while the document stores the options, so a BC_OPTIONS broadcast arriving
  // meanwhile does not reload the dialog through OnCancel.
  saving_ = true;
  const bool read = ReadControls(true);
  if (read) {
    if (CCollectionDoc* doc = CurrentCollectionDoc()) doc->SetCollectionOption(edited);
    UpdateButtons();
  }
  saving_ = false;
  return read;
}

// Discards the edits: edited is copied back from the document's options, and the controls are
// reloaded.
void CCollectOptionXDlg::OnCancel() {
  if (const CCollectionDoc* doc = CurrentCollectionDoc()) edited = doc->Document.CollectionOption;
  LoadControls();
  UpdateButtons();
}

// --- notifications -------------------------------------------------------------------------------

void CCollectOptionXDlg::OnModeChosen() {
  // No selection, or the mode already in use, changes nothing.
  const auto chosen = SelectedData(*Combo(IDC_MODE));
  if (chosen < 0 || chosen == edited.RecordMode) return;
  const int before = edited.RecordMode;
  edited.RecordMode = static_cast<int>(chosen);
  // Entering manual sets a 0.02 s period and -1 for the duration, and leaving it takes the
  // capability's default rate and duration. Switching between other modes keeps both.
  if (edited.RecordMode == RM_MANUAL) {
    edited.DeltaT = kManualPeriod;
    edited.MaxDuration = -1;
  } else if (before == RM_MANUAL) {
    SamplingCapability cap;
    GetSamplingCapability(cap, false);
    edited.DeltaT = 1 / cap.DefaultRate;
    edited.MaxDuration = cap.DefaultDuration;
  }
  LoadControls();
  UpdateButtons();
  // The judge rule runs after reloading, so the action radios agree with the judge.
  if (edited.RecordMode == RM_CONDITION) ApplyJudgeRule();
}

// A new rate moves the bar and refills the durations with the default duration for that rate, so
// an earlier duration choice is not kept.
void CCollectOptionXDlg::OnRateChosen() {
  const auto rate = SelectedData(*Combo(IDC_RATE));
  if (!ValidIndex(rate, kSamplingRates)) return;
  Bar(IDC_RATE_BAR)->SetScrollPos(static_cast<int>(rate));
  SamplingCapability cap;
  GetSamplingCapability(cap, false);
  FillDurations(cap.DefaultDuration, kSamplingRates[static_cast<std::size_t>(rate)]);
  UpdateButtons();
}

void CCollectOptionXDlg::OnDurationChosen() {
  Bar(IDC_DURATION_BAR)->SetScrollPos(Combo(IDC_DURATION)->GetCurSel());
  UpdateButtons();
}

void CCollectOptionXDlg::OnConditionColumnChosen() {
  const auto id = SelectedData(*Combo(IDC_CONDITION_COLUMN));
  if (id < 0) return;
  // Id 0 has no column and clears the units.
  const TVarColumn* column = id ? FindVarColumn(static_cast<ObjectId>(id)) : nullptr;
  SetDlgItemText(GetSafeHwnd(), IDC_UNITS, column ? column->ColumnUnits : std::wstring());
}

// With Changed, only Record can apply and it gets checked. With Greater or Less, Record is
// disabled, and if it was checked Start takes its place.
void CCollectOptionXDlg::ApplyJudgeRule() {
  if (Checked(IDC_CHANGED)) {
    Enable(IDC_START, false);
    Enable(IDC_STOP, false);
    Enable(IDC_RECORD, true);
    Check(IDC_RECORD, true);
    Check(IDC_START, false);
    Check(IDC_STOP, false);
  } else {
    Enable(IDC_RECORD, false);
    Enable(IDC_START, true);
    Enable(IDC_STOP, true);
    if (Checked(IDC_RECORD)) {
      Check(IDC_RECORD, false);
      Check(IDC_START, true);
      Check(IDC_STOP, false);
    }
  }
  UpdateButtons();
}

void CCollectOptionXDlg::OnScroll(bool vertical, unsigned code, int pos, Control* control) {
  auto* bar = dynamic_cast<ScrollBarControl*>(control);
  if (vertical || !bar) return;
  const int now = bar->StepPosition(code, pos);
  if (now == bar->GetScrollPos() && code != SB_THUMBTRACK && code != SB_THUMBPOSITION) return;
  bar->SetScrollPos(now);
  // Rate bar positions are indices into kSamplingRates, the same data the rate entries carry.
  if (bar->GetDlgCtrlID() == IDC_RATE_BAR) {
    SelectByData(*Combo(IDC_RATE), now);
    SamplingCapability cap;
    GetSamplingCapability(cap, false);
    if (ValidIndex(now, kSamplingRates))
      FillDurations(cap.DefaultDuration, kSamplingRates[static_cast<std::size_t>(now)]);
  } else if (bar->GetDlgCtrlID() == IDC_DURATION_BAR) {
    int min = 0, max = 0;
    bar->GetScrollRange(&min, &max);
    ComboBoxControl* durations = Combo(IDC_DURATION);
    // The last bar position picks the list's last entry; any other position selects the entry
    // whose data equals it.
    if (now == max)
      durations->SetCurSel(durations->GetCount() - 1);  // "Not limited"
    else
      SelectByData(*durations, now);
  }
  UpdateButtons();
}

bool CCollectOptionXDlg::OnCommand(int id, unsigned code) {
  // While loading, every notification goes to the default handler, so LoadControls's own
  // selections do not run these handlers.
  if (loading_) return Dialog::OnCommand(id, code);
  switch (id) {
    case IDC_MODE:
      if (code == CBN_SELCHANGE) OnModeChosen();
      return code == CBN_SELCHANGE;
    case IDC_RATE:
      if (code == CBN_SELCHANGE) OnRateChosen();
      return code == CBN_SELCHANGE;
    case IDC_DURATION:
      if (code == CBN_SELCHANGE) OnDurationChosen();
      return code == CBN_SELCHANGE;
    case IDC_CONDITION_COLUMN:
      if (code == CBN_SELCHANGE) OnConditionColumnChosen();
      return code == CBN_SELCHANGE;
    case IDC_CHANGED:
    case IDC_GREATER:
    case IDC_LESS:
      if (code == BN_CLICKED) ApplyJudgeRule();
      return code == BN_CLICKED;
    case IDC_RECORD:
    case IDC_START:
    case IDC_STOP:
      if (code == BN_CLICKED) UpdateButtons();
      return code == BN_CLICKED;
    case IDC_OVERSAMPLING:
    case IDC_TRIGGER:
      if (code == CBN_SELCHANGE) UpdateButtons();
      return code == CBN_SELCHANGE;
    case IDC_VALUE:
      // Typing a threshold tells Save and Cancel at once, as every other control does.
      if (code == EN_CHANGE) UpdateButtons();
      return code == EN_CHANGE;
    default:
      return Dialog::OnCommand(id, code);
  }
}

void CCollectOptionXDlg::OnBroadcast(const TBroadcastMsg& msg) {
  // An options change made elsewhere reloads the dialog from the document, except during this
  // dialog's own Save.
  if ((msg.code & BC_OPTIONS) && !saving_) OnCancel();
  if (msg.code & BC_COLLECT_STATE) {
    ShowControls();
    UpdateButtons();
  }
}

LResult CCollectOptionXDlg::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  if (message == WM_BROADCAST) {
    OnBroadcast(*reinterpret_cast<const TBroadcastMsg*>(wParam));
    return 0;
  }
  // Listening to the document stops before the window goes away.
  if (message == WM_DESTROY) document_.Stop();
  return Dialog::WindowProc(message, wParam, lParam);
}
