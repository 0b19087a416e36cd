// The replay bar on the test clock: rows shown per tick at several speeds, the end of a replay
// with and without Repeat, Go as Stop, the speed from the scroll bar and from typed text, the
// refusals, a replay stopped safely when its time column or its data set goes, and the view's
// Replay command (the bar's place, its check mark, reopening at the next start). Renderings of
// the bar in every language and the tablet layout.
#include <gtest/gtest.h>

#include <QWidget>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/profile.h"
#include "platform/core/timers.h"
#include "platform/ui/display.h"
#include "platform/ui/image.h"
#include "quenvar/acquisition/ui/sensor_status_bar.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/panes/page_window.h"
#include "quenvar/shell/playback_bar.h"
#include "tests/quenvar/shell/shell_fixture.h"
#include "tests/support/mouse_wheel.h"
#include "tests/support/test_support.h"
#include "tests/support/text_fit.h"

using namespace platform;

namespace {

constexpr int kRows = 21;  // times 0, 0.1, ... 2.0

class PlaybackBarTest : public shell_testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    DeleteProfileKey(L"UI", L"view_playback_bar");
    testclock::Enable(true);
    Start();
    // The default data set: a time column of 21 rows beside X and Y of as many.
    time = NewVarColumn(kTimeColumnId, true);
    time->VarObjectName = L"Time";
    time->ColumnVarMode = CVM_TIME;
    doc->AddColumnToVarSet(kDefaultVarSetId, time);
    for (TVarColumn* column : Set()->VarColumns)
      for (int i = 0; i < kRows; ++i) column->SetValue(false, i / 10.0, i);
    testclock::Advance(500);  // the start's timers are done
    frame->Execute(ID_REPLAY);
    bar = view->ReplayBar();
    ASSERT_NE(bar, nullptr);
  }
  void TearDown() override {
    testclock::Enable(false);
    ProgramTest::TearDown();
  }
  TVarSet* Set() const { return doc->Document.VarSets.front(); }
  void Tick() { testclock::Advance(CPlaybackBar::kStepMs); }
  void Scroll(unsigned code) {
    SendMessage(bar->GetSafeHwnd(), WM_HSCROLL, MakeWParam(code, 0),
                static_cast<LParam>(bar->GetDlgItem(CPlaybackBar::IDC_SPEED_BAR)->GetSafeHwnd()));
  }
  void Press(int id) { ClickDlgButton(bar->GetSafeHwnd(), id); }
  // The rows every column of the set shows now.
  std::vector<int> RowsShown() const {
    std::vector<int> rows;
    for (const TVarColumn* column : Set()->VarColumns) rows.push_back(column->GetCellCount());
    return rows;
  }

  TVarColumn* time = nullptr;
  CPlaybackBar* bar = nullptr;
};

TEST(SpeedTable, RunsFromSlowToFastAroundOne) {
  EXPECT_EQ(CPlaybackBar::SpeedOf(12), 1.0);
  EXPECT_DOUBLE_EQ(CPlaybackBar::SpeedOf(0), std::pow(1.5, -12));
  EXPECT_DOUBLE_EQ(CPlaybackBar::SpeedOf(24), std::pow(1.5, 12));
  struct Case {
    double speed;
    int index;
  } const cases[] = {{1.0, 12}, {2.0, 13}, {2.25, 14}, {0.99, 11}, {1e-9, 0}, {-3, 0}, {1e9, 24}};
  for (const Case& c : cases) EXPECT_EQ(CPlaybackBar::SpeedIndex(c.speed), c.index) << c.speed;
}

TEST_F(PlaybackBarTest, EachTickShowsTheRowsWhoseTimeHasBeenReached) {
  struct Case {
    int lineSteps;  // from speed 1, right (faster) when positive
    std::vector<int> lastRowPerTick;
  } const cases[] = {
      {0, {2, 5, 7, 10}},    // 0.25, 0.5, 0.75, 1.0 s
      {2, {5, 11, 16, 20}},  // 2.25 times: 0.5625 ... then past the end
      {-2, {1, 2, 3, 4}},    // 1 / 2.25 times: 0.111 ...
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lineSteps);
    for (int i = 0; i < std::abs(c.lineSteps); ++i) Scroll(c.lineSteps > 0 ? SB_LINERIGHT : SB_LINELEFT);
    Press(CPlaybackBar::IDC_GO);
    ASSERT_TRUE(bar->Replaying());
    EXPECT_EQ(doc->CollectState, CollectState::Replaying);
    EXPECT_EQ(RowsShown(), std::vector<int>(3, 1));
    for (int last : c.lastRowPerTick) {
      Tick();
      EXPECT_EQ(bar->ShownRow(), last);
    }
    if (bar->Replaying()) {
      EXPECT_EQ(RowsShown(), std::vector<int>(3, c.lastRowPerTick.back() + 1));
      Press(CPlaybackBar::IDC_GO);  // Go is Stop while replaying
    }
    EXPECT_FALSE(bar->Replaying());
    EXPECT_EQ(doc->CollectState, CollectState::Idle);
    EXPECT_EQ(RowsShown(), std::vector<int>(3, kRows));
    EXPECT_EQ(GetDlgItemText(bar->GetSafeHwnd(), CPlaybackBar::IDC_GO), L"Go");
    for (int i = 0; i < std::abs(c.lineSteps); ++i) Scroll(c.lineSteps > 0 ? SB_LINELEFT : SB_LINERIGHT);
  }
}

TEST_F(PlaybackBarTest, AtTheEndAReplayStopsOrWithRepeatStartsAgain) {
  for (int i = 0; i < 6; ++i) Scroll(SB_PAGERIGHT);  // 1.5^6 = 11.4 times: 2 s in one tick
  Press(CPlaybackBar::IDC_GO);
  EXPECT_EQ(GetDlgItemText(bar->GetSafeHwnd(), CPlaybackBar::IDC_GO), L"Stop");
  Tick();
  Tick();
  EXPECT_FALSE(bar->Replaying());
  EXPECT_EQ(RowsShown(), std::vector<int>(3, kRows));

  ClickDlgButton(bar->GetSafeHwnd(), CPlaybackBar::IDC_REPEAT);
  Press(CPlaybackBar::IDC_GO);
  Tick();
  Tick();  // the end: at once from the first row again
  EXPECT_TRUE(bar->Replaying());
  EXPECT_EQ(bar->ShownRow(), 0);
  EXPECT_EQ(RowsShown(), std::vector<int>(3, 1));
  EXPECT_EQ(doc->CollectState, CollectState::Replaying);
}

TEST_F(PlaybackBarTest, TheSpeedComesFromLineAndPageStepsOrTypedText) {
  const Handle h = bar->GetSafeHwnd();
  EXPECT_EQ(GetDlgItemText(h, CPlaybackBar::IDC_SPEED), L"1.000");
  Scroll(SB_LINERIGHT);
  EXPECT_EQ(bar->Speed(), 1.5);
  EXPECT_EQ(GetDlgItemText(h, CPlaybackBar::IDC_SPEED), L"1.500");
  // A dragged thumb is put back.
  auto* scroll = bar->Item<ScrollBarControl>(CPlaybackBar::IDC_SPEED_BAR);
  scroll->SetScrollPos(20);
  Scroll(SB_THUMBPOSITION);
  EXPECT_EQ(scroll->GetScrollPos(), 13);
  EXPECT_EQ(bar->Speed(), 1.5);
  // Typed: the highest speed not above the number; the text stays as typed.
  SetDlgItemText(h, CPlaybackBar::IDC_SPEED, L"2.0");
  EXPECT_EQ(bar->Speed(), 1.5);
  SetDlgItemText(h, CPlaybackBar::IDC_SPEED, L"0.5");
  EXPECT_DOUBLE_EQ(bar->Speed(), 1 / 2.25);
  EXPECT_EQ(scroll->GetScrollPos(), 10);
  EXPECT_EQ(GetDlgItemText(h, CPlaybackBar::IDC_SPEED), L"0.5");
  SetDlgItemText(h, CPlaybackBar::IDC_SPEED, L"fast");
  EXPECT_DOUBLE_EQ(bar->Speed(), 1 / 2.25);
  for (int i = 0; i < 30; ++i) Scroll(SB_PAGELEFT);
  EXPECT_EQ(scroll->GetScrollPos(), 0);
}

// The wheel over the speed bar steps the speed shown as the arrows do, within the table: the
// thumb never stands for a speed the field does not show, which Go would take.
TEST_F(PlaybackBarTest, TheWheelOverTheSpeedBarStepsTheSpeedShown) {
  auto* scroll = bar->Item<ScrollBarControl>(CPlaybackBar::IDC_SPEED_BAR);
  struct Turn {
    int notches;  // below 0: down, to the right
    int step;
    const wchar_t* shown;
  } const turns[] = {{-2, 14, L"2.250"}, {1, 13, L"1.500"}, {40, 0, L"0.008"}, {-40, 24, L"129.746"}};
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.notches);
    testing_support::TurnWheel(scroll->Widget(), t.notches);
    EXPECT_EQ(scroll->GetScrollPos(), t.step);
    EXPECT_EQ(bar->Speed(), CPlaybackBar::SpeedOf(t.step));
    EXPECT_EQ(GetDlgItemText(bar->GetSafeHwnd(), CPlaybackBar::IDC_SPEED), t.shown);
  }
}

TEST_F(PlaybackBarTest, ASetWithoutAColumnOrWithoutRowsIsNotReplayed) {
  TVarSet* empty = NewVarSet(0, false);
  empty->VarObjectName = L"Trial";
  doc->Document.VarSets.push_back(empty);
  PublishChange(&doc->Document, BC_VARSETS);
  auto* combo = bar->Item<ComboBoxControl>(CPlaybackBar::IDC_DATA_SET);
  ASSERT_EQ(combo->GetCount(), 2);
  EXPECT_EQ(combo->GetCurSel(), 0);  // the default data set stays chosen
  combo->SetCurSel(1);
  Press(CPlaybackBar::IDC_GO);
  EXPECT_EQ(Messages(),
            std::vector<std::wstring>{L"Can not start Replay \"Trial\" Data Set, Because there is no Data Column."});
  ObjectId added = 0;
  doc->AddEnteredColumn(empty->ID, added);
  Press(CPlaybackBar::IDC_GO);
  EXPECT_EQ(Messages(),
            std::vector<std::wstring>{L"Can not start Replay \"Trial\" Data Set, Because the data is empty."});
  EXPECT_FALSE(bar->Replaying());
  EXPECT_EQ(doc->CollectState, CollectState::Idle);
}

TEST_F(PlaybackBarTest, ErasingTheTimeColumnOrTheSetStopsTheReplaySafely) {
  Press(CPlaybackBar::IDC_GO);
  Tick();
  ASSERT_TRUE(bar->Replaying());
  doc->EraseVarColumn(kTimeColumnId);
  EXPECT_FALSE(bar->Replaying());
  EXPECT_EQ(doc->CollectState, CollectState::Idle);
  EXPECT_EQ(RowsShown(), std::vector<int>(2, kRows));
  Tick();  // nothing left to step

  // Another data set, replayed by its first column, then deleted.
  TVarSet* copy = NewVarSet(0, false);
  copy->VarObjectName = L"Copy";
  doc->Document.VarSets.push_back(copy);
  ObjectId column = 0;
  doc->AddEnteredColumn(copy->ID, column);
  for (int i = 0; i < kRows; ++i) FindVarColumn(column)->SetValue(false, i / 10.0, i);
  PublishChange(&doc->Document, BC_VARSETS);
  bar->Item<ComboBoxControl>(CPlaybackBar::IDC_DATA_SET)->SetCurSel(1);
  Press(CPlaybackBar::IDC_GO);
  Tick();
  ASSERT_TRUE(bar->Replaying());
  doc->DeleteVarSet(copy->ID);
  EXPECT_FALSE(bar->Replaying());
  EXPECT_EQ(doc->CollectState, CollectState::Idle);
  EXPECT_EQ(bar->Item<ComboBoxControl>(CPlaybackBar::IDC_DATA_SET)->GetCount(), 1);
  Tick();
}

TEST_F(PlaybackBarTest, TheReplayCommandOpensAndClosesTheBarAboveTheBottom) {
  EXPECT_TRUE(frame->QueryState(ID_REPLAY).checked);
  // Above the sensor status bar, which keeps the bottom edge.
  const Rect status = view->StatusBar()->GetRectInParent();
  EXPECT_EQ(status.bottom, view->GetClientRect().bottom);
  const Rect place = bar->GetRectInParent();
  EXPECT_EQ(place.bottom, status.top);
  EXPECT_EQ(place.Height(), bar->BarHeight());
  EXPECT_EQ(view->GetCurrentPageWindow()->GetRectInParent().bottom, place.top);
  // "Close" keeps to the right edge.
  EXPECT_EQ(bar->GetDlgItem(CPlaybackBar::IDC_CLOSE)->GetRectInParent().right, place.Width() - 6);

  // Collecting cannot start while replaying; Replay is not offered while collecting.
  Press(CPlaybackBar::IDC_GO);
  EXPECT_FALSE(frame->QueryState(ID_START_COLLECTION).enabled);
  // Closing during a replay shows every row again.
  Press(CPlaybackBar::IDC_CLOSE);
  ASSERT_TRUE(testing_support::PumpUntil([this] { return view->ReplayBar() == nullptr; }));
  EXPECT_EQ(doc->CollectState, CollectState::Idle);
  EXPECT_EQ(RowsShown(), std::vector<int>(3, kRows));
  EXPECT_FALSE(frame->QueryState(ID_REPLAY).checked);
  EXPECT_EQ(view->GetCurrentPageWindow()->GetRectInParent().bottom, status.top);
  doc->SetCollectState(CollectState::Collecting);
  EXPECT_FALSE(frame->QueryState(ID_REPLAY).enabled);
  doc->SetCollectState(CollectState::Idle);
}

TEST_F(PlaybackBarTest, AnOpenBarOpensAgainAtTheNextStart) {
  FinishProgram(std::move(instance), {});
  EXPECT_EQ(GetProfileInt(L"UI", L"view_playback_bar", 0), 1);
  Start();
  ASSERT_NE(view->ReplayBar(), nullptr);
  frame->Execute(ID_REPLAY);
  EXPECT_EQ(view->ReplayBar(), nullptr);
  FinishProgram(std::move(instance), {});
  EXPECT_EQ(GetProfileInt(L"UI", L"view_playback_bar", 1), 0);
  Start();
  EXPECT_EQ(view->ReplayBar(), nullptr);
}

TEST_F(PlaybackBarTest, TheBarRendersInEveryLanguageAndTheTabletLayout) {
  frame->Execute(ID_REPLAY);
  for (const shell_testing::RenderCase& c : shell_testing::RenderCases()) {
    SetLanguage(c.language);
    SetTabletLayout(c.tablet);
    view->OpenReplayBar();
    view->ReplayBar()->MoveWindow(Rect{0, 0, 968, view->ReplayBar()->BarHeight()});  // the smallest window
    testing_support::ExpectTextsFit(view->ReplayBar()->Widget(), "replay_bar");
    const QImage shot = view->ReplayBar()->Widget()->grab().toImage();
    EXPECT_TRUE(SaveImageFile(shot, testing_support::ScreenshotFolder() + "/replay_bar_" + c.name + ".png"));
    view->CloseReplayBar();
  }
  SetLanguage(Language::English);
}

}  // namespace
