/*
 * Builds and places the bar's controls. On the left is a row of sensor and column buttons. On the
 * right is a group that shows either the collection setup or the environment reading with its
 * acceleration indicator. RebuildSensorButtons chooses the buttons from the engine's channels and
 * the first data set's columns, reusing them by position. RefreshControls chooses the right-hand
 * controls into shown_. LayoutControls places shown_ from the right edge and fits the buttons into
 * the room left over. Document broadcasts, the environment timer and control commands drive all
 * three; the rate and duration lists edit a copy of the collection options and hand it to the
 * document.
 */
#include "quenvar/acquisition/ui/sensor_status_bar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <cstdint>

#include "platform/core/number_format.h"
#include "platform/core/string_table.h"
#include "platform/core/timers.h"
#include "platform/ui/display.h"
#include "platform/ui/message_box.h"
#include "quenvar/acquisition/collection_doc.h"
#include "quenvar/acquisition/event_timing.h"
#include "quenvar/acquisition/sampling_capability.h"
#include "quenvar/acquisition/sensor_data_source.h"
#include "quenvar/acquisition/ui/sampling_combos.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/ui/theme.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

// The record mode texts, by RecordMode.
constexpr unsigned kModeTexts[] = {kStringTimeBasedMode, kStringManualMode, kStringConditionMode, kStringSpecialMode,
                                   kStringEventsMode};
constexpr int kRightMargin = 8;
constexpr int kGap = 4;
// The first button's left edge; FitEnvironmentText's starting room is the client width less this
// and kRightMargin.
constexpr int kFirstButtonX = 4;
constexpr int kLabelSlack = 2;  // the label's text never touches its edge
// Buttons that went in a rebuild are deleted once the message that rebuilt has been handled.
constexpr unsigned WM_RETIRE_BUTTONS = WM_USER + 1;

// The advance of the text in the control's own font plus kLabelSlack, so a control sized by it
// keeps a small gap at its right edge.
int TextWidth(const Control& control, const std::wstring& text) {
  return QFontMetrics(control.Widget()->font()).horizontalAdvance(QString::fromStdWString(text)) + kLabelSlack;
}

// Sizes a label to its text, keeping its place.
void FitToText(Control* label) {
  if (!label) return;
  // Only the right edge moves; left, top and bottom stay where the template put them.
  Rect r = label->GetRectInParent();
  r.right = r.left + TextWidth(*label, label->GetWindowText());
  label->MoveWindow(r);
}

}  // namespace

CSensorStatusBar::CSensorStatusBar(UiWindow* parent, CCollectionDoc* doc)
    : DialogBar(IDD, parent), doc_(doc), background_(GetSysColor(COLOR_BTNFACE)) {
  // IDC_ACCELERATION is to be built by CGAccelStatic::Make, which is the type that ApplyTheme
  // later looks it up as.
  UseControl(IDC_ACCELERATION, &CGAccelStatic::Make);
}

CSensorStatusBar::~CSensorStatusBar() {
  KillTimer(GetSafeHwnd(), IDT_ENVIRONMENT);
  // The callback set in OnInitDialog captures this, so it is cleared before the bar goes away.
  if (CSensorDataSource* engine = CurrentSensorDataSource()) engine->SetSensorButtonsRebuild(nullptr);
}

void CSensorStatusBar::ApplyTheme() {
  background_ = kDockingPaneBackground;
  SetBackgroundColor(background_);
  if (auto* indicator = Item<CGAccelStatic>(IDC_ACCELERATION)) indicator->SetBackground(background_);
  // Tablet rate items are a quarter taller, by integer arithmetic: 20 becomes 25.
  if (TabletLayout())
    if (ComboBoxControl* rate = Combo(IDC_RATE)) rate->SetItemHeight(rate->GetItemHeight() * 5 / 4);
}

ComboBoxControl* CSensorStatusBar::Combo(int id) const {
  return Item<ComboBoxControl>(id);
}

bool CSensorStatusBar::OnInitDialog() {
  // The template height of the environment text serves as its one-line height, both unwrapped and
  // as the least height when wrapped.
  if (Control* text = GetDlgItem(IDC_ENVIRONMENT)) environmentLineHeight_ = text->GetRectInParent().Height();
  // Buttons come before the right-hand controls: the rebuild lays out with shown_ still empty, and
  // RefreshControls lays out again once shown_ is filled.
  RebuildSensorButtons();
  RefreshControls();
  document_.Listen(GetSafeHwnd(), &doc_->Document);
  FollowDefaultSet();
  if (TabletLayout())
    for (int id : {IDC_RATE, IDC_DURATION}) Combo(id)->SetItemHeight(ListItemHeight());
  // Lets collector changes rebuild the buttons; the destructor removes the callback.
  if (CSensorDataSource* engine = CurrentSensorDataSource())
    engine->SetSensorButtonsRebuild([this] { RebuildSensorButtons(); });
  SetTimer(GetSafeHwnd(), IDT_ENVIRONMENT, kEnvironmentMs);
  return false;
}

void CSensorStatusBar::FollowDefaultSet() {
  TVarSet* set = doc_->Document.FirstVarSet();
  // Nothing to do when it already listens to the current first set, or when there is no set and
  // nothing is heard. Otherwise it moves to the new set or stops.
  if (defaultSet_.ListensTo(set) || (!set && !defaultSet_.Listening())) return;
  if (set)
    defaultSet_.Listen(GetSafeHwnd(), set);
  else
    defaultSet_.Stop();
}

// --- sensor buttons ------------------------------------------------------------------------------

void CSensorStatusBar::TakeButton(std::size_t position, int sensorId, const TVarColumn* column) {
  // Callers fill positions in order from 0, so position is at most buttons_.size(), and a button
  // is made only for the next free one.
  if (position == buttons_.size()) {
    // The id is IDC_FIRST_SENSOR_BUTTON plus the position; OnCommand maps it back by subtraction.
    auto button = std::make_unique<CSensorVarBtn>(this, IDC_FIRST_SENSOR_BUTTON + static_cast<int>(position), this);
    button->Widget()->setFont(Widget()->font());
    buttons_.push_back(std::move(button));
  }
  CSensorVarBtn& button = *buttons_[position];
  button.SetSensorId(sensorId);
  // By the column itself: a new document reuses the ids of the old one's columns.
  if (!button.Follows(column)) button.SetColumn(column ? column->ID : 0);
  // Message buttons, taken with sensor 0 and no column, stay disabled.
  button.EnableWindow(sensorId != 0 || column);
}

void CSensorStatusBar::RebuildSensorButtons() {
  if (IsDestroyed() || !Widget()) return;
  FollowDefaultSet();
  std::size_t i = 0;
  // Takes the next position as a disabled button carrying the given message.
  const auto message = [&](unsigned text) {
    TakeButton(i, 0, nullptr);
    buttons_[i++]->SetWindowText(LoadString(text));
  };
  CSensorDataSource* engine = CurrentSensorDataSource();
  // No engine, or no collector connected, gives a single "no device" button.
  if (!engine || engine->ConnectedCollectorCount() == 0) {
    message(kStringNoDevice);
  } else {
    bool linked = false;
    for (int c = 0; c < kEngineChannels; ++c) {
      const SensorChannel* channel = engine->GetChannel(c);
      // A channel with a collector counts as linked. It gets an add button only when its sensor
      // has no column yet and its type is listed.
      if (!channel || !channel->Collector) continue;
      linked = true;
      const SensorType* type = FindSensorType(channel->SensorId());
      if (!channel->Column && type && type->Listed) TakeButton(i++, type->Id, nullptr);
    }
    // Collectors without any linked channel give a "no sensor" button instead.
    if (!linked) message(kStringNoSensor);
  }
  if (const TVarSet* set = doc_->Document.FirstVarSet()) {
    // Two passes over the same columns put sensor columns first. For example, columns time,
    // temperature (sensor), gate become buttons temperature, time, gate.
    for (const bool sensors : {true, false})
      for (const TVarColumn* column : set->VarColumns)
        if ((column->ColumnVarMode == CVM_SENSOR) == sensors) TakeButton(i++, column->ColumnSensorHWID, column);
  }
  // Surplus buttons are hidden and kept in retired_ rather than deleted. A rebuild can run inside
  // one of their own handlers, as when a button's BC_SENSOR_CHANGED broadcast calls the host's
  // RebuildSensorButtons.
  if (i < buttons_.size()) {
    for (std::size_t j = i; j < buttons_.size(); ++j) {
      buttons_[j]->ShowWindow(SW_HIDE);
      retired_.push_back(std::move(buttons_[j]));
    }
    buttons_.resize(i);
    PostMessage(GetSafeHwnd(), WM_RETIRE_BUTTONS);
  }
  LayoutControls();
  for (const auto& button : buttons_) button->RefreshCaption();
}

void CSensorStatusBar::OnSensorButton(int position) {
  if (position < 0 || position >= static_cast<int>(buttons_.size())) return;
  const CSensorVarBtn& button = *buttons_[static_cast<std::size_t>(position)];
  // Only add buttons act, meaning a sensor with no column yet; the click asks the document for the
  // sensor's column and shows any error text as a warning.
  if (!button.SensorId() || button.ColumnId()) return;
  ObjectId made = 0;
  const std::wstring error = doc_->AddSensorVar(button.SensorId(), made, -1);
  if (!error.empty()) AfxMessageBox(error, MB_OK | MB_ICONWARNING);
}

// --- layout --------------------------------------------------------------------------------------

void CSensorStatusBar::LayoutControls() {
  // Labels are fitted and the environment text is sized first, because their widths decide where
  // the right-hand group starts.
  Control* options = GetDlgItem(IDC_OPTIONS);
  if (IsDestroyed() || !options) return;
  for (int id : {IDC_MODE_LABEL, IDC_TRIGGER_LABEL, IDC_COLUMN_LABEL}) FitToText(GetDlgItem(id));
  const Rect client = GetClientRect();
  FitEnvironmentText(client.Width() - kRightMargin - kFirstButtonX);
  int right = client.right - kRightMargin;
  // shown_ runs left to right, so walking it backwards stacks controls leftward from the right
  // margin, kGap apart.
  for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
    Control* c = *it;
    const Rect r = c->GetRectInParent();
    // Vertically centred: a client height of 30 and a control height of 20 give top 5.
    const int top = (client.Height() - r.Height()) / 2;
    c->MoveWindow(Rect{right - r.Width(), top, right, top + r.Height()});
    c->ShowWindow(SW_SHOW);
    right -= r.Width() + kGap;
  }
  // Buttons must end kGap before the leftmost right-hand control. If it starts at 400, a button at
  // x 290 with width 100 fits (390 ≤ 396) and the next one starts at 394.
  const int limit = (shown_.empty() ? client.right : shown_.front()->GetRectInParent().left) - kGap;
  // Buttons take their height from the Options button's rect, even while Options is hidden.
  const Rect place = options->GetRectInParent();
  int x = kFirstButtonX;
  for (const auto& button : buttons_) {
    const int width = button->GetIdealWidth();
    // A button that does not fit is hidden, but later, narrower buttons are still tried.
    if (x + width <= limit) {
      button->MoveWindow(Rect{x, place.top, x + width, place.bottom});
      button->ShowWindow(SW_SHOW);
      x += width + kGap;
    } else {
      button->ShowWindow(SW_HIDE);
    }
  }
}

void CSensorStatusBar::FitEnvironmentText(int room) {
  auto* text = Item<StaticControl>(IDC_ENVIRONMENT);
  // Acts only while the text is shown and has been given a width.
  if (!text || environmentWidth_ <= 0 || std::find(shown_.begin(), shown_.end(), text) == shown_.end()) return;
  for (const Control* c : shown_)
    if (c != text) room -= c->GetRectInParent().Width() + kGap;
  const QFontMetrics fm(text->Widget()->font());
  const QString words = QString::fromStdWString(text->GetWindowText());
  const auto height = [&](int width) {
    // Wrapped height at a width, within a bound tall enough that the height is never cut.
    return fm.boundingRect(QRect(0, 0, width - kLabelSlack, 1 << 16), Qt::TextWordWrap, words).height();
  };
  // Kept between 1 and the text's own width; it wraps only when the room is narrower than that.
  int width = std::max(1, std::min(environmentWidth_, room));
  const bool wrap = width < environmentWidth_;
  if (wrap) {
    // Lines of about equal length, no more of them than the room needs, leave the sensor buttons
    // the rest.
    const int most = height(width);
    // Starting at half its own width, in steps of a twentieth, it takes the narrowest width that
    // needs no more lines than the room width does. With a width of 400 and room of 300, it tries
    // 200, 220 … 280, and keeps 300 if none is as short.
    for (int w = environmentWidth_ / 2; w < width; w += std::max(1, environmentWidth_ / 20)) {
      if (height(w) <= most) {
        width = w;
        break;
      }
    }
  }
  text->SetWordWrap(wrap);
  Rect r = text->GetRectInParent();
  r.right = r.left + width;
  // A wrapped text is never shorter than one line.
  r.bottom = r.top + (wrap ? std::max(height(width), environmentLineHeight_) : environmentLineHeight_);
  text->MoveWindow(r);
}

bool CSensorStatusBar::OnWidgetEvent(QObject* watched, QEvent* event) {
  // Each resize re-places everything before the base class handles the event.
  if (watched == Widget() && event->type() == QEvent::Resize) LayoutControls();
  return DialogBar::OnWidgetEvent(watched, event);
}

// --- right-hand controls -------------------------------------------------------------------------

void CSensorStatusBar::RefreshControls() {
  if (IsDestroyed() || !GetDlgItem(IDC_OPTIONS)) return;
  // The right-hand controls, left to right, for the display now chosen. Controls that drop out are
  // hidden here; the rest are shown by LayoutControls.
  std::vector<Control*> now;
  const TCollectionOption& options = doc_->Document.CollectionOption;
  if (setupShown_) {
    const int mode = options.RecordMode;
    Control* label = GetDlgItem(IDC_MODE_LABEL);
    // Modes outside 0 to 4 get an empty label.
    label->SetWindowText(mode >= 0 && mode < 5 ? LoadString(kModeTexts[mode]) : std::wstring());
    now.push_back(label);
    // The rate and duration lists appear only in time and condition modes.
    if (mode == RM_TIME || mode == RM_CONDITION) {
      SamplingCapability cap;
      GetSamplingCapability(cap, true);
      // Samples per second: a DeltaT of 0.01 gives 100.
      const double rate = 1 / options.DeltaT;
      FillRateCombo(cap, *Combo(IDC_RATE), rate);
      FillDurationCombo(*Combo(IDC_DURATION), options.MaxDuration, rate);
      now.push_back(Combo(IDC_RATE));
      now.push_back(Combo(IDC_DURATION));
    }
    // Only condition and event modes have a trigger column; 0 means none, and an id with no column
    // shows no label.
    const int trigger = mode == RM_CONDITION ? options.ConditionSensorColumnID
                        : mode == RM_EVENT   ? options.EventSensorColumnID
                                             : 0;
    if (const TVarColumn* column = trigger ? FindVarColumn(static_cast<ObjectId>(trigger)) : nullptr) {
      Control* columnLabel = GetDlgItem(IDC_COLUMN_LABEL);
      columnLabel->SetWindowText(column->VarObjectName);
      now.push_back(columnLabel);
    }
    now.push_back(GetDlgItem(IDC_OPTIONS));
    GetDlgItem(IDC_SWITCH)->SetWindowText(L">");
  } else {
    now.push_back(GetDlgItem(IDC_ENVIRONMENT));
    now.push_back(GetDlgItem(IDC_ACCELERATION));
    GetDlgItem(IDC_SWITCH)->SetWindowText(L"<");
  }
  // The switch button is always last, and so always rightmost.
  now.push_back(GetDlgItem(IDC_SWITCH));
  for (Control* before : shown_)
    if (std::find(now.begin(), now.end(), before) == now.end()) before->ShowWindow(SW_HIDE);
  shown_ = std::move(now);
  // Texts and the controls shown may both have changed their widths.
  LayoutControls();
  EnableLists();
}

void CSensorStatusBar::EnableLists() {
  const bool idle = doc_->CollectState == CollectState::Idle;
  // The lists can be changed only while collection is idle.
  for (int id : {IDC_RATE, IDC_DURATION}) Combo(id)->EnableWindow(idle);
}

void CSensorStatusBar::OnRateChosen() {
  TCollectionOption options = doc_->Document.CollectionOption;
  SamplingCapability cap;
  GetSamplingCapability(cap, true);
  ComboBoxControl* rates = Combo(IDC_RATE);
  // A hidden list counts as no choice.
  const int rate = rates->IsWindowVisible() ? rates->GetCurSel() : -1;
  const auto index = rate >= 0 ? static_cast<std::intptr_t>(rates->GetItemData(rate)) : -1;
  // The item data indexes kSamplingRates. A rate of 50 gives a DeltaT of 0.02, and the duration
  // list is refilled for it with the default duration; OnDurationChosen then reads the refilled
  // list into the same copy.
  if (index >= 0 && index < static_cast<std::intptr_t>(kSamplingRates.size())) {
    const double samplesPerSecond = kSamplingRates[static_cast<std::size_t>(index)];
    options.DeltaT = 1 / samplesPerSecond;
    FillDurationCombo(*Combo(IDC_DURATION), cap.DefaultDuration, samplesPerSecond);
  }
  OnDurationChosen(options);
}

void CSensorStatusBar::OnDurationChosen() {
  OnDurationChosen(doc_->Document.CollectionOption);
}

void CSensorStatusBar::OnDurationChosen(TCollectionOption options) {
  ComboBoxControl* durations = Combo(IDC_DURATION);
  const int chosen = durations->IsWindowVisible() ? durations->GetCurSel() : -1;
  // No selection leaves MaxDuration as it was; item data outside kSamplingDurations sets it to -1.
  if (chosen >= 0) {
    const auto index = static_cast<std::intptr_t>(durations->GetItemData(chosen));
    options.MaxDuration = index >= 0 && index < static_cast<std::intptr_t>(kSamplingDurations.size())
                              ? kSamplingDurations[static_cast<std::size_t>(index)]
                              : -1;
  }
  // The options arrive by value, so the document's own change only through this call.
  doc_->SetCollectionOption(options);
}

void CSensorStatusBar::OnOptions() {
  // Does nothing until SetOptionsDialog has been called.
  if (runOptions_) runOptions_(this);
}

void CSensorStatusBar::OnSwitch() {
  setupShown_ = !setupShown_;
  // The text is brought up to date before RefreshControls lays it out.
  if (!setupShown_) UpdateEnvironmentText();
  RefreshControls();
}

// --- environment reading -------------------------------------------------------------------------

void CSensorStatusBar::UpdateEnvironmentText() {
  Control* text = GetDlgItem(IDC_ENVIRONMENT);
  if (!text) return;
  const EnvironmentReading& reading = GetEnvironmentReading();
  // The text's width: the message's, or once per run the sample line's; a reading longer than the
  // sample line widens it, so nothing is cut off.
  const auto fit = [&](const std::wstring& sizing, bool grow) {
    const int width = TextWidth(*text, sizing);
    if (grow && width <= environmentWidth_) return;
    environmentWidth_ = width;
    LayoutControls();
  };
  std::wstring now;
  // Without a reading, the message is sized to its own width once, on the change from a sized
  // reading; each later tick only resets the text if it differs.
  if (!reading.Received) {
    now = LoadString(kStringNoEnvironment);
    if (environmentSized_) {
      text->SetWindowText(now);
      fit(now, false);
      environmentSized_ = false;
    }
  } else {
    // The first reading after none sizes the text to the sizing line, once.
    if (!environmentSized_) {
      const std::wstring sizing = LoadString(kStringEnvironmentSizing);
      text->SetWindowText(sizing);
      fit(sizing, false);
      environmentSized_ = true;
    }
    now = FormatText(LoadString(kStringEnvironment),
                     {static_cast<double>(reading.Temperature), static_cast<double>(reading.Humidity),
                      static_cast<double>(reading.Pressure)});
    // Fix 1 appends "no satellite". Fixes 2 and 3 add their kind. Every value other than 1 adds
    // position, where anything not 'E' counts as west and anything not 'S' counts as north.
    if (reading.SatelliteFix == 1) {
      now += LoadString(kStringNoSatellite);
    } else {
      if (reading.SatelliteFix == 2) now += LoadString(kStringFix2D);
      if (reading.SatelliteFix == 3) now += LoadString(kStringFix3D);
      now += FormatText(LoadString(reading.EastWest == 'E' ? kStringEast : kStringWest), {reading.Longitude});
      now += FormatText(LoadString(reading.NorthSouth == 'S' ? kStringSouth : kStringNorth), {reading.Latitude});
    }
    if (text->GetWindowText() != now) text->SetWindowText(now);
    // Only widens, so a reading wider than the sizing line pushes the width out and shorter ones
    // leave it.
    fit(now, true);
    // The indicator draws from the same reading, so it repaints with each one.
    if (Control* indicator = GetDlgItem(IDC_ACCELERATION)) indicator->Invalidate();
  }
  if (text->GetWindowText() != now) text->SetWindowText(now);
}

void CSensorStatusBar::OnTimer() {
  EnvironmentReading& reading = GetEnvironmentReading();
  if (setupShown_) {
    // A fresh reading switches from setup to the environment once. Clearing Fresh keeps a later
    // manual switch back to setup until another fresh reading arrives.
    if (reading.Received && reading.Fresh) {
      setupShown_ = false;
      UpdateEnvironmentText();
      RefreshControls();
      reading.Fresh = 0;
    }
  } else {
    UpdateEnvironmentText();
  }
}

// --- messages ------------------------------------------------------------------------------------

void CSensorStatusBar::OnBroadcast(const TBroadcastMsg& msg) {
  // Each bit is checked on its own, so one message can rebuild more than once. Collection state
  // rebuilds before refreshing, and refreshing also updates the lists' enabled state.
  if (msg.code & BC_SET_COLUMNS) RebuildSensorButtons();
  if (msg.code & BC_OPTIONS) {
    RefreshControls();
    RebuildSensorButtons();
  }
  if (msg.code & BC_COLLECT_STATE) {
    RebuildSensorButtons();
    RefreshControls();
  }
}

bool CSensorStatusBar::OnCommand(int id, unsigned code) {
  if (id >= IDC_FIRST_SENSOR_BUTTON && id <= IDC_LAST_SENSOR_BUTTON && code == BN_CLICKED) {
    // An id of 45680 is position 2.
    OnSensorButton(id - IDC_FIRST_SENSOR_BUTTON);
    return true;
  }
  if (id == IDC_OPTIONS && code == BN_CLICKED) {
    OnOptions();
    return true;
  }
  if (id == IDC_SWITCH && code == BN_CLICKED) {
    OnSwitch();
    return true;
  }
  if (id == IDC_RATE && code == CBN_SELCHANGE) {
    OnRateChosen();
    return true;
  }
  if (id == IDC_DURATION && code == CBN_SELCHANGE) {
    OnDurationChosen();
    return true;
  }
  return DialogBar::OnCommand(id, code);
}

LResult CSensorStatusBar::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_BROADCAST:
      // For this message, wParam carries a pointer to the TBroadcastMsg.
      OnBroadcast(*reinterpret_cast<const TBroadcastMsg*>(wParam));
      return 0;
    case WM_TIMER:
      if (wParam == IDT_ENVIRONMENT) {
        OnTimer();
        return 0;
      }
      break;
    case WM_RETIRE_BUTTONS:
      // Deletes the buttons a rebuild retired, now that the message that retired them has
      // returned.
      retired_.clear();
      return 0;
    case WM_DESTROY:
      // The timer, both listeners and every button go before the base class handles the destroy.
      KillTimer(GetSafeHwnd(), IDT_ENVIRONMENT);
      document_.Stop();
      defaultSet_.Stop();
      buttons_.clear();
      retired_.clear();
      break;
    default:
      break;
  }
  return DialogBar::WindowProc(message, wParam, lParam);
}
