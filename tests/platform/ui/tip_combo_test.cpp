// The combo with item tips: a tip per list item from the tip table or for a text that does not
// fit, its 9 s life, disabled items and the one shared tip window. Plain combos: dialog_test.cpp.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QWheelEvent>

#include "platform/core/timers.h"
#include "platform/ui/dialog.h"
#include "platform/ui/tip_combo.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace platform;

namespace {

// The CTTComboBox factory for 1008 is installed before Create. Only item 0 gets a tip, and the
// 80-pixel width leaves item 1's text too long to fit. The list is opened and awaited for up to 2
// s, because mouse events need a visible view.
class TipComboTest : public ui_testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    dialog.UseControl(1008, &CTTComboBox::Make);
    ASSERT_TRUE(dialog.Create());
    combo = dialog.Item<CTTComboBox>(1008);
    ASSERT_NE(combo, nullptr);
    combo->AddString(L"sin");
    combo->AddString(L"A text far too long to fit the narrow list of this combo box");
    combo->AddString(L"cos");
    combo->SetItemTip(0, L"SIN(x): the sine of x in radians");
    combo->Combo()->setFixedWidth(80);
    combo->Combo()->view()->setFixedWidth(80);
    combo->ShowDropDown(true);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return combo->Combo()->view()->isVisible(); }, 2000));
  }
  // The test clock is turned off here as well, so a test that stops midway does not leave later
  // tests on simulated time.
  void TearDown() override {
    testclock::Enable(false);
    UiTest::TearDown();
  }
  // Sends a synthetic move to the centre of the row's rectangle in the view's viewport, with the
  // matching global position.
  void MoveOverItem(int row) {
    QAbstractItemView* view = combo->Combo()->view();
    const QPoint p = view->visualRect(view->model()->index(row, 0)).center();
    QMouseEvent move(QEvent::MouseMove, p, view->viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
  }
  Dialog dialog{100};
  CTTComboBox* combo = nullptr;
};

// TipVisible, TipText and ShownItem are called on the class, since all combos share one tip.
TEST_F(TipComboTest, EachItemShowsItsTipOrItsTextWhenThatDoesNotFit) {
  struct Case {
    int row;
    bool visible;
    const wchar_t* text;
  } const cases[] = {
      {0, true, L"SIN(x): the sine of x in radians"},  // from the tip table, though "sin" fits
      {1, true, L"A text far too long to fit the narrow list of this combo box"},
      {2, false, L""},  // fits and has no entry
  };
  for (const Case& c : cases) {
    MoveOverItem(c.row);
    EXPECT_EQ(CTTComboBox::TipVisible(), c.visible) << c.row;
    if (c.visible) {
      EXPECT_EQ(CTTComboBox::TipText(), c.text);
      EXPECT_EQ(CTTComboBox::ShownItem(), c.row);
    }
  }
  // An empty tip removes item 0's entry, so "sin", which fits, gets no tip.
  combo->SetItemTip(0, L"");  // removing the entry: "sin" fits again
  MoveOverItem(0);
  EXPECT_FALSE(CTTComboBox::TipVisible());
}

TEST_F(TipComboTest, ATipDisappearsNineSecondsAfterItWasShownOrWhenTheMouseLeaves) {
  testclock::Enable(true);
  MoveOverItem(0);
  ASSERT_TRUE(CTTComboBox::TipVisible());
  // Still shown after 8999 ms and hidden after one more, so a tip lives 9000 ms from when it
  // appeared.
  testclock::Advance(8999);
  EXPECT_TRUE(CTTComboBox::TipVisible());
  testclock::Advance(1);
  EXPECT_FALSE(CTTComboBox::TipVisible());

  MoveOverItem(1);
  ASSERT_TRUE(CTTComboBox::TipVisible());
  QEvent leave(QEvent::Leave);
  // A Leave event on the viewport hides the tip at once and resets ShownItem to -1.
  QApplication::sendEvent(combo->Combo()->view()->viewport(), &leave);
  EXPECT_FALSE(CTTComboBox::TipVisible());
  EXPECT_EQ(CTTComboBox::ShownItem(), -1);
}

TEST_F(TipComboTest, DisabledItemsCannotBeClickedOrWheeledOnto) {
  combo->SetItemDisabled(1, true);
  EXPECT_TRUE(combo->IsItemDisabled(1));
  combo->ShowDropDown(false);
  combo->SetCurSel(0);
  // An angle delta of (0, -120) is one wheel notch down. From item 0 it skips disabled item 1 and
  // lands on 2.
  QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(combo->Combo(), &down);
  EXPECT_EQ(combo->GetCurSel(), 2);

  combo->ShowDropDown(true);
  QAbstractItemView* view = combo->Combo()->view();
  const QPoint p = view->visualRect(view->model()->index(1, 0)).center();
  QMouseEvent press(QEvent::MouseButtonPress, p, view->viewport()->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  EXPECT_TRUE(QApplication::sendEvent(view->viewport(), &press) || combo->GetCurSel() == 2);
  EXPECT_EQ(combo->GetCurSel(), 2);
}

// A second combo, created and destroyed, returns the same tip handle, and that handle stays a
// window afterwards.
TEST_F(TipComboTest, ASecondComboSharesTheOneTipWindow) {
  const Handle tip = CTTComboBox::TipWindow();
  ASSERT_TRUE(IsWindow(tip));
  {
    Dialog other(100);
    other.UseControl(1008, &CTTComboBox::Make);
    ASSERT_TRUE(other.Create());
    EXPECT_EQ(CTTComboBox::TipWindow(), tip);
  }
  EXPECT_TRUE(IsWindow(tip));  // the first combo still lives
}

}  // namespace
