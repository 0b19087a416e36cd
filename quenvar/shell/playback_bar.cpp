/*
 * Replays a recorded data set in its own time by limiting the visible rows of the set's columns
 * and moving that limit forward on a timer. Start picks the set and its time column from the combo
 * box, records both by id, switches the document to Replaying and arms a 250 ms timer. OnTimer
 * advances the elapsed time by the speed and shows the last row whose time has been reached. Stop
 * shows the final row, clears the limits and returns to Idle. The speed is held as a value
 * mirrored on a 25-step scroll bar and an edit field, with updating_ telling the program's writes
 * from typing.
 */
#include "quenvar/shell/playback_bar.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "platform/core/string_table.h"
#include "platform/core/timers.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/formula/formula_column.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/model/ui/theme.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

constexpr TimerId kStepTimer = 1;
// The step whose speed is 1.5 to the power 0, that is 1.
constexpr int kNormalSpeedStep = 12;
// The distance kept between Close and the client's right edge.
constexpr int kCloseMargin = 6;

}  // namespace

CPlaybackBar::CPlaybackBar(UiWindow* parent, CRuvaDoc* doc) : DialogBar(IDD, parent), doc_(doc) {
  SetBackgroundColor(kDockingPaneBackground);
}

// Stops the step timer even if Stop was never reached.
CPlaybackBar::~CPlaybackBar() {
  KillTimer(GetSafeHwnd(), kStepTimer);
}

// Step 12 gives 1, step 13 gives 1.5, step 10 about 0.444, and step 24 about 129.7.
double CPlaybackBar::SpeedOf(int step) {
  return std::pow(1.5, step - kNormalSpeedStep);
}

// Speeds grow with the step, so the last step not above `speed` is the highest. Example: 2.0 lies
// between 1.5 (step 13) and 2.25 (step 14), giving 13; 0.0001 is below every step and gives 0.
int CPlaybackBar::SpeedIndex(double speed) {
  int index = 0;
  for (int step = 0; step < kSpeedSteps; ++step)
    if (SpeedOf(step) <= speed) index = step;
  return index;
}

bool CPlaybackBar::OnInitDialog() {
  auto* bar = Item<ScrollBarControl>(IDC_SPEED_BAR);
  bar->SetScrollRange(0, kSpeedSteps - 1);
  bar->SetScrollPos(SpeedIndex(speed_));
  {
    // updating_ brackets the program's own write, so the EN_CHANGE it raises is not read as
    // typing.
    updating_ = true;
    SetDlgItemText(GetSafeHwnd(), IDC_SPEED, FormatDoubleStr(speed_, 3));
    updating_ = false;
  }
  FillDataSets();
  EnableControls();
  document_.Listen(GetSafeHwnd(), &doc_->Document);
  return false;
}

// The chosen set survives a refill: its id is read before the list is cleared and then looked up
// again. With nothing selected the default set is preferred, and if the remembered id is gone the
// first entry is chosen.
void CPlaybackBar::FillDataSets() {
  auto* combo = Item<ComboBoxControl>(IDC_DATA_SET);
  const int selected = combo->GetCurSel();
  const auto remembered =
      selected >= 0 ? static_cast<ObjectId>(combo->GetItemData(selected)) : static_cast<ObjectId>(kDefaultVarSetId);
  combo->ResetContent();
  for (const TVarSet* set : doc_->Document.VarSets)
    combo->SetItemData(combo->AddString(set->VarObjectName), static_cast<std::uintptr_t>(set->ID));
  const int again = ComboIndexByData(*combo, static_cast<std::uintptr_t>(remembered));
  combo->SetCurSel(again >= 0 ? again : 0);
}

// The controls are locked only while collecting; during a replay they stay usable, so Go can stop
// it.
void CPlaybackBar::EnableControls() {
  const bool enable = doc_->CollectState != CollectState::Collecting;
  for (int id : {IDC_DATA_SET, IDC_SPEED, IDC_SPEED_BAR, IDC_GO, IDC_REPEAT})
    if (Control* c = GetDlgItem(id)) c->EnableWindow(enable);
}

// The scroll position and speed_ change together; updating the speed field is left to the caller.
void CPlaybackBar::SetSpeedStep(int step) {
  Item<ScrollBarControl>(IDC_SPEED_BAR)->SetScrollPos(step);
  speed_ = SpeedOf(step);
}

// Works from the stored speed, not the thumb. Line and page codes move one step from
// SpeedIndex(speed_), releasing the thumb or ending the scroll puts the bar back on that step, and
// other codes are ignored. Example: a speed of 1.7 sits on step 13, and SB_LINERIGHT makes it step
// 14, speed 2.25.
void CPlaybackBar::OnScroll(bool vertical, unsigned code, int, Control*) {
  if (vertical) return;
  const int now = Item<ScrollBarControl>(IDC_SPEED_BAR)->GetScrollPos();
  int step = SpeedIndex(speed_);
  // Only line and page steps move the speed; a dragged thumb goes back to where it was.
  if (code == SB_LINELEFT || code == SB_PAGELEFT)
    step = std::max(step - 1, 0);
  else if (code == SB_LINERIGHT || code == SB_PAGERIGHT)
    step = std::min(step + 1, kSpeedSteps - 1);
  else if (code != SB_THUMBPOSITION && code != SB_ENDSCROLL)
    return;
  // Nothing changes when the bar and the speed already agree. A typed speed between steps, such as
  // 1.7 on step 13, differs from SpeedOf(13), so ending a scroll snaps it to 1.5.
  if (now == step && SpeedOf(step) == speed_) return;
  SetSpeedStep(step);
  updating_ = true;
  SetDlgItemText(GetSafeHwnd(), IDC_SPEED, FormatDoubleStr(speed_, 3));
  updating_ = false;
}

void CPlaybackBar::OnSpeedTyped() {
  // Typing is ignored while the program writes the field. A kNoValue reading keeps the old speed;
  // otherwise speed_ becomes the step's speed, so a typed 1.7 gives 1.5.
  if (updating_) return;
  const double typed = ReadEditDouble(GetDlgItem(IDC_SPEED)->GetSafeHwnd());
  if (typed == kNoValue) return;
  SetSpeedStep(SpeedIndex(typed));  // the field keeps what was typed
}

// The set is looked up by id on each use instead of being kept as a pointer.
TVarSet* CPlaybackBar::ReplayedSet() const {
  return dynamic_cast<TVarSet*>(FindObject(setId_));
}

// A formula column counts its source's rows and any other column its stored values; the result is
// 0 when the column is gone.
int CPlaybackBar::TimeRows() const {
  const TVarColumn* time = FindVarColumn(timeColumnId_);
  if (!time) return 0;
  const bool formula = time->ColumnVarMode == CVM_FORMULA && time->FormulaSource;
  return formula ? time->FormulaSource->GetRowCount() : static_cast<int>(time->Values.size());
}

// The time column is the kTimeColumnId column in the default set; for other sets, or when that
// column is absent, it is the set's first column.
void CPlaybackBar::Start() {
  if (!GetSafeHwnd() || replaying_) return;
  auto* combo = Item<ComboBoxControl>(IDC_DATA_SET);
  const int selected = combo->GetCurSel();
  if (selected < 0) return;
  const auto* set = dynamic_cast<TVarSet*>(FindObject(static_cast<ObjectId>(combo->GetItemData(selected))));
  if (!set || set->Type != OT_VARSET) return;

  const TVarColumn* time = nullptr;
  if (set->ID == kDefaultVarSetId)
    for (const TVarColumn* column : set->VarColumns)
      if (column->ID == kTimeColumnId) time = column;
  if (!time && !set->VarColumns.empty()) time = set->VarColumns.front();
  // Both refusals share this prefix, which names the set in quotes.
  const std::wstring named = LoadString(kStringCannotReplay) + L"\"" + set->VarObjectName + L"\"";
  if (!time) {
    AfxMessageBox(named + LoadString(kStringReplayNoColumn), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The ids are stored before the row check because TimeRows reads timeColumnId_.
  setId_ = set->ID;
  timeColumnId_ = time->ID;
  if (TimeRows() == 0) {
    AfxMessageBox(named + LoadString(kStringReplayNoData), MB_OK | MB_ICONEXCLAMATION);
    return;
  }

  elapsed_ = 0;
  shownRow_ = 0;
  // The speed is taken again from the scroll bar, so a typed speed between steps snaps to its step
  // when play begins.
  SetSpeedStep(Item<ScrollBarControl>(IDC_SPEED_BAR)->GetScrollPos());
  updating_ = true;
  SetDlgItemText(GetSafeHwnd(), IDC_SPEED, FormatDoubleStr(speed_, 3));
  updating_ = false;
  // replaying_ is set before the listening, the Replaying state and the timer, so a Stop reached
  // from OnTimer or a broadcast does the full teardown.
  replaying_ = true;
  set_.Listen(GetSafeHwnd(), ReplayedSet());
  doc_->SetCollectState(CollectState::Replaying);
  SetTimer(GetSafeHwnd(), kStepTimer, kStepMs);
  SetDlgItemText(GetSafeHwnd(), IDC_GO, LoadString(kStringStop));
  ShowRow(0);
}

// Every column's ReplayLimit becomes `row`; the BC_REPLAY message carries the previous row in
// `first` and the new one in `count` before the panes are told and refreshed.
void CPlaybackBar::ShowRow(int row) {
  TVarSet* set = ReplayedSet();
  if (!set) return;
  const int previous = shownRow_;
  shownRow_ = row;
  for (TVarColumn* column : set->VarColumns) column->ReplayLimit = row;
  TBroadcastMsg msg;
  msg.code = BC_REPLAY;
  msg.first = previous;
  msg.count = row;
  msg.sender = set;
  msg.tick = GetTickCount();
  doc_->TellPanes(msg, true);
  doc_->RefreshPanes(row, 0, 3);
}

void CPlaybackBar::OnTimer() {
  if (!replaying_) return;
  const TVarColumn* time = FindVarColumn(timeColumnId_);
  // A set or time column deleted meanwhile ends the replay.
  if (!ReplayedSet() || !time) {
    Stop();
    return;
  }
  elapsed_ += speed_ * kStepMs / 1000.0;
  const int rows = TimeRows();
  for (int i = shownRow_; i < rows; ++i) {
    const double t = ColumnValueAt(time, i);
    if (t != kNoValue && t > elapsed_) {
      if (shownRow_ < i - 1) ShowRow(i - 1);
      return;
    }
  }
  // No time lies beyond the elapsed time, so the end is reached; with Repeat checked, play starts
  // again from row 0.
  Stop();
  if (Item<ButtonControl>(IDC_REPEAT)->GetCheck() == BST_CHECKED) Start();
}

// When not replaying, this only kills the timer and resets the Go caption. Otherwise the last row
// is shown before the limits are set to -1, so the panes end on the full data.
void CPlaybackBar::Stop() {
  KillTimer(GetSafeHwnd(), kStepTimer);
  if (replaying_) {
    const int last = TimeRows() - 1;
    if (last >= 0 && shownRow_ != last) ShowRow(last);
    replaying_ = false;
    set_.Stop();
    doc_->SetCollectState(CollectState::Idle);
    if (TVarSet* set = ReplayedSet())
      for (TVarColumn* column : set->VarColumns) column->ReplayLimit = -1;
    doc_->RefreshPanes(0, 0, 2);
  }
  if (GetDlgItem(IDC_GO)) SetDlgItemText(GetSafeHwnd(), IDC_GO, LoadString(kStringGo));
}

bool CPlaybackBar::OnCommand(int id, unsigned code) {
  // Edits of the speed field arrive as EN_CHANGE, so they are handled before the click filter.
  if (id == IDC_SPEED && code == EN_CHANGE) {
    OnSpeedTyped();
    return true;
  }
  if (code != BN_CLICKED) return DialogBar::OnCommand(id, code);
  switch (id) {
    case IDC_GO:
      if (replaying_)
        Stop();
      else
        Start();
      return true;
    case IDC_CLOSE:
      // Close stops the replay itself and leaves destroying the bar to the parent, through a
      // posted message.
      Stop();
      if (MessageWindow* parent = GetParent()) PostMessage(parent->GetSafeHwnd(), WM_PLAYBACK_CLOSE);
      return true;
    default:
      return DialogBar::OnCommand(id, code);
  }
}

void CPlaybackBar::OnBroadcast(const TBroadcastMsg& msg) {
  // A column change in the set being replayed ends the replay. A change to the list of sets ends
  // any replay and refills the combo box, keeping the selection by id.
  if (replaying_ && (msg.code & BC_SET_COLUMNS) && msg.sender && msg.sender->ID == setId_) {
    Stop();
    return;
  }
  if (msg.code & BC_VARSETS) {
    if (replaying_) Stop();
    FillDataSets();
  }
  if (msg.code & BC_COLLECT_STATE) EnableControls();
}

// Timer ticks and broadcasts are consumed here; on destroy the replay is stopped and both
// subscriptions are ended before the base class runs.
LResult CPlaybackBar::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kStepTimer) OnTimer();
      return 0;
    case WM_BROADCAST:
      OnBroadcast(*reinterpret_cast<const TBroadcastMsg*>(wParam));
      return 0;
    case WM_DESTROY:
      Stop();
      set_.Stop();
      document_.Stop();
      break;
    default:
      break;
  }
  return DialogBar::WindowProc(message, wParam, lParam);
}

bool CPlaybackBar::OnWidgetEvent(QObject* watched, QEvent* event) {
  // "Close" keeps its size at a small distance from the right edge, never over the controls
  // before it.
  if (watched == Widget() && event->type() == QEvent::Resize)
    if (Control* close = GetDlgItem(IDC_CLOSE)) {
      const ControlTemplate* t = Template().Find(IDC_CLOSE);
      const Rect r = close->GetRectInParent();
      // The template's right edge is the furthest left that Close may go, so a narrow bar does not
      // push it over the controls before it; without a template entry its current right edge is
      // used. Example: with a client 500 wide and a template right edge below 494, Close ends at
      // 494.
      const int least = t ? MapDialogRect(t->x, t->y, t->width, t->height).right : r.right;
      const int right = std::max(GetClientRect().right - kCloseMargin, least);
      close->MoveWindow(Rect{right - r.Width(), r.top, right, r.bottom});
    }
  return DialogBar::OnWidgetEvent(watched, event);
}
