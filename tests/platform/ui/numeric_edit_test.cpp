// The numeric edit: which typed characters each mode lets through, and how an in-place editor
// ends its owner's edit. Reading an edit's number is covered here too; dialogs in dialog_test.cpp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "platform/ui/dialog.h"
#include "platform/ui/numeric_edit.h"
#include "platform/ui/window_helpers.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace platform;

namespace {

// Each test creates dialog template 100 afresh and fetches control 1006 as a CInputMaskEdit, so
// mode and text start from the template's state.
class NumericEditTest : public ui_testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(dialog.Create());
    edit = dialog.Item<CInputMaskEdit>(1006);
    ASSERT_NE(edit, nullptr);
  }
  Dialog dialog{100};
  CInputMaskEdit* edit = nullptr;
};

// The cases show mode 0 keeps digits, '-' and '.' and drops 'e', ',', space, '+' and 'x', so
// "-1.5e3" shows "-1.53". Mode 1 keeps only digits, and mode 2 lets nothing through.
TEST_F(NumericEditTest, EachModeLetsOnlyItsCharactersThrough) {
  struct Case {
    int mode;
    const char* typed;
    const wchar_t* shown;
  } const cases[] = {
      {0, "-1.5e3", L"-1.53"},  // the letter e is dropped
      {0, "-1.53", L"-1.53"},  {0, "12,5 +x", L"125"}, {1, "-1.53", L"153"}, {1, "7a8", L"78"}, {2, "123", L""},
  };
  for (const Case& c : cases) {
    edit->mode = c.mode;
    // Clearing the text first makes each case start from an empty edit.
    edit->SetWindowText(L"");
    QTest::keyClicks(edit->LineEdit(), QString::fromLatin1(c.typed));
    EXPECT_EQ(edit->GetWindowText(), c.shown) << c.mode << " " << c.typed;
  }
}

// From the end of "123", Backspace removes the '3' in mode 0 but is ignored in mode 1. Delete at
// position 0 still removes the '1' in mode 1.
TEST_F(NumericEditTest, BackspaceDeletesOnlyInModeZeroAndDeleteAlways) {
  edit->SetWindowText(L"123");
  edit->LineEdit()->setCursorPosition(3);
  QTest::keyClick(edit->LineEdit(), Qt::Key_Backspace);
  EXPECT_EQ(edit->GetWindowText(), L"12");
  edit->mode = 1;
  QTest::keyClick(edit->LineEdit(), Qt::Key_Backspace);
  EXPECT_EQ(edit->GetWindowText(), L"12");
  edit->LineEdit()->setCursorPosition(0);
  QTest::keyClick(edit->LineEdit(), Qt::Key_Delete);
  EXPECT_EQ(edit->GetWindowText(), L"2");
}

TEST_F(NumericEditTest, ClipboardShortcutsAreDroppedLikeOtherCharacters) {
  // The clipboard holds "99", so a paste that got through would change the shown "5".
  QApplication::clipboard()->setText(QStringLiteral("99"));
  for (int mode : {0, 1}) {
    edit->mode = mode;
    edit->SetWindowText(L"5");
    edit->LineEdit()->selectAll();
    QTest::keyClick(edit->LineEdit(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit->LineEdit(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit->GetWindowText(), L"5") << mode;
  }
}

// Keeps each take flag in call order, so the test can check both which keys ended the edit and
// how.
class Owner : public InPlaceEditOwner {
 public:
  std::vector<bool> ended;
  void EndInPlaceEdit(bool take) override { ended.push_back(take); }
};

// Return ends the edit taking the value and Escape or Key_Cancel end it without. Once inPlace is
// false, Return no longer reaches the owner, so the count stays at 3.
TEST_F(NumericEditTest, AnInPlaceEditorEndsItsOwnersEditOnEnterOrEscape) {
  Owner owner;
  edit->inPlace = true;
  edit->owner = &owner;
  QTest::keyClick(edit->LineEdit(), Qt::Key_Return);
  QTest::keyClick(edit->LineEdit(), Qt::Key_Escape);
  QKeyEvent cancel(QEvent::KeyPress, Qt::Key_Cancel, Qt::NoModifier);
  QApplication::sendEvent(edit->LineEdit(), &cancel);
  EXPECT_EQ(owner.ended, (std::vector<bool>{true, false, false}));
  edit->inPlace = false;
  QTest::keyClick(edit->LineEdit(), Qt::Key_Return);
  EXPECT_EQ(owner.ended.size(), 3u);
}

TEST_F(NumericEditTest, EditsReadAsNumbersOrAsNoValue) {
  struct Case {
    const wchar_t* text;
    double value;
  } const cases[] = {
      {L"-1.53", -1.53}, {L"  42", 42.0}, {L"12abc", 12.0}, {L"", 1e308},
      {L"abc", 1e308},   {L"inf", 1e308}, {L"nan", 1e308},  {L"1e999", 1e308},
  };
  const Handle h = edit->GetSafeHwnd();
  for (const Case& c : cases) {
    edit->SetWindowText(c.text);
    EXPECT_EQ(ReadEditDouble(h), c.value) << std::string(c.text, c.text + std::wcslen(c.text));
  }
  EXPECT_EQ(ReadEditDouble(0), 1e308);
}

// activateWindow lets the edit take focus. The focus arrives later than the selection, so the test
// pumps for up to 2000 ms.
TEST_F(NumericEditTest, CheckNumberEditSelectsAndFocusesARefusedText) {
  dialog.Widget()->activateWindow();
  edit->SetWindowText(L"x1");
  EXPECT_FALSE(CheckNumberEdit(*edit));
  EXPECT_EQ(edit->LineEdit()->selectedText(), QStringLiteral("x1"));
  EXPECT_TRUE(testing_support::PumpUntil([&] { return edit->LineEdit()->hasFocus(); }, 2000));
  edit->SetWindowText(L"0.5");
  EXPECT_TRUE(CheckNumberEdit(*edit));
}

}  // namespace
