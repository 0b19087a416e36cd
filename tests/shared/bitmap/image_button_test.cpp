// The image button: the slice it draws in each state, check mode from its style, its size from
// the strip in each stretch mode, clicks that toggle only when released over it, the press
// notifications, the pop-up menu and the focus it hands back. The bitmap itself:
// gdip_bitmap_test.cpp; what the buttons look like: bitmap_render_test.cpp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <vector>

#include "platform/core/dialog_hook.h"
#include "platform/ui/dialog.h"
#include "platform/ui/paint_window.h"
#include "shared/bitmap/image_button.h"
#include "tests/shared/bitmap/bitmap_fixture.h"

using namespace platform;

namespace {

// A window that keeps what its buttons tell it, with the button's check state at that moment.
class Host : public PaintWindow {
 public:
  // 300 x 200 leaves room for buttons at (7, 9) and for the drag points the tests use.
  Host() : PaintWindow(nullptr) { Widget()->resize(300, 200); }
  // One message as the host received it: for WM_COMMAND the id and code are the low and high words
  // of wParam, for WM_NOTIFY the header's idFrom and code; check is the button's state on arrival,
  // or -1 with no button.
  struct Told {
    unsigned message;
    int id;
    int code;
    int check;
  };
  std::vector<Told> told;
  // The most recently made button; the test that deletes buttons clears it first, since WindowProc
  // reads its check on every message.
  CImageButton* button = nullptr;
  std::function<void()> onNotify;  // run on each press notice, after it is noted

  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override {
    // Read before the message is passed on, so check shows the state the parent sees while
    // handling it; that is how a toggle is shown to come before BN_CLICKED.
    const int check = button ? button->GetCheck() : -1;
    if (message == WM_COMMAND)
      told.push_back({message, static_cast<int>(LoWord(wParam)), static_cast<int>(HiWord(wParam)), check});
    if (message == WM_NOTIFY) {
      const auto* h = reinterpret_cast<const NotifyHeader*>(lParam);
      told.push_back({message, static_cast<int>(h->idFrom), h->code, check});
      // Runs after the notice is recorded, so a callback that deletes the button cannot lose it.
      if (onNotify) onNotify();
    }
    return PaintWindow::WindowProc(message, wParam, lParam);
  }
};

// Sent synchronously, so the button has handled the event when this returns. `button` is the one
// that changed and `held` the buttons down after the event: a press holds left, a release holds
// none.
void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
void Press(QWidget* w, QPoint p) {
  Mouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
}
// A move with the left button held is a drag; Hover sends the same move with nothing held.
void MoveHeld(QWidget* w, QPoint p) {
  Mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
}
void Release(QWidget* w, QPoint p) {
  Mouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}
void Hover(QWidget* w, QPoint p) {
  Mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
}
// A bare Leave event, with no move to a position outside first.
void Leave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(w, &e);
}

class ImageButtonTest : public ::testing::Test {
 protected:
  // Each test gets a fresh folder with the strip and an empty dialog hook, so recorded menus and
  // canned answers never carry over; TearDown clears the hook again.
  void SetUp() override {
    folder = testing_support::MakeTempFolder("buttons");
    bitmap_testing::WriteStrip(folder, "strip", 4, 2, 20, 10);  // 80 x 20: one row of 20 x 20 by default
    SetImageFolder(folder);
    dialoghook::Reset();
  }
  void TearDown() override { dialoghook::Reset(); }

  // A button on `host` with the 4 x 2 strip of 20 x 10 slices.
  CImageButton* MakeButton(unsigned style, int id = 1001) {
    // Rect{7, 9, 7, 9} is empty, so the size comes from SizeToImage once the layout is set; the
    // fixture owns the button and the host only points at it.
    buttons.push_back(CImageButton::Create(L"", style | WS_VISIBLE, Rect{7, 9, 7, 9}, &host, id, "strip"));
    CImageButton* b = buttons.back().get();
    // Two rows of four turn the 80 x 20 image into 20 x 10 slices, the second row for checked
    // states.
    b->Bitmap().SetStrip(2, 4);
    b->Bitmap().textLayout = CGdipBitmap::kTextNone;
    b->SizeToImage();
    host.button = b;
    host.Widget()->show();
    return b;
  }
  // (10, 5) is the centre of a 20 x 10 slice.
  static QColor Shown(CImageButton* b) { return b->Widget()->grab().toImage().pixelColor(10, 5); }

  std::string folder;
  Host host;
  // Declared after host, so the buttons are destroyed before the window they sit in.
  std::vector<std::unique_ptr<CImageButton>> buttons;
};

// Slices 0 to 3 are normal, hover, pressed and disabled; a checked button in check mode adds 4 to
// use the second row, while a push button ignores its check.
TEST_F(ImageButtonTest, EachStateDrawsItsSliceAndACheckedButtonTheSecondRow) {
  enum Act { None, HoverOver, PressDown, Disable };
  struct Case {
    const char* what;
    unsigned style;
    int check;
    Act act;
    int slice;
  } const cases[] = {
      {"normal", BS_PUSHBUTTON, 0, None, 0},
      {"hover", BS_PUSHBUTTON, 0, HoverOver, 1},
      {"pressed", BS_PUSHBUTTON, 0, PressDown, 2},
      {"disabled", BS_PUSHBUTTON, 0, Disable, 3},
      {"a push button shows no check", BS_PUSHBUTTON, 1, None, 0},
      {"checked", BS_AUTOCHECKBOX, 1, None, 4},
      {"checked under the mouse", BS_AUTOCHECKBOX, 1, HoverOver, 5},
      {"checked and pressed", BS_AUTOCHECKBOX, 1, PressDown, 6},
      {"checked and disabled", BS_AUTOCHECKBOX, 1, Disable, 7},
      {"unchecked check button pressed", BS_AUTOCHECKBOX, 0, PressDown, 2},
  };
  int id = 2000;
  for (const Case& c : cases) {
    CImageButton* b = MakeButton(c.style, ++id);
    // The check is set and read through button messages, as a parent would.
    SendMessage(b->GetSafeHwnd(), BM_SETCHECK, c.check, 0);
    EXPECT_EQ(SendMessage(b->GetSafeHwnd(), BM_GETCHECK, 0, 0), c.check) << c.what;
    QWidget* w = b->Widget();
    if (c.act == HoverOver) Hover(w, QPoint(5, 5));
    if (c.act == PressDown) Press(w, QPoint(5, 5));
    if (c.act == Disable) b->EnableWindow(false);
    EXPECT_EQ(b->StateIndex(), c.slice) << c.what;
    EXPECT_EQ(Shown(b), bitmap_testing::SliceColour(c.slice)) << c.what;
    // Releasing far outside ends the press without a click, so no button is left pressed for the
    // next case.
    if (c.act == PressDown) Release(w, QPoint(-50, -50));
  }
}

// Hover shows slice 1; a Leave alone must bring back slice 0.
TEST_F(ImageButtonTest, HoverEndsWhenTheMouseLeaves) {
  CImageButton* b = MakeButton(BS_PUSHBUTTON);
  Hover(b->Widget(), QPoint(3, 3));
  EXPECT_TRUE(b->IsHovering());
  EXPECT_EQ(Shown(b), bitmap_testing::SliceColour(1));
  Leave(b->Widget());
  EXPECT_FALSE(b->IsHovering());
  EXPECT_EQ(Shown(b), bitmap_testing::SliceColour(0));
}

// BS_DEFPUSHBUTTON, the check boxes and BS_AUTORADIOBUTTON give check mode; BS_PUSHBUTTON,
// BS_RADIOBUTTON and a style with only window bits do not.
TEST_F(ImageButtonTest, CheckModeComesFromTheStyleLowBitsOfEleven) {
  struct Case {
    unsigned style;
    bool check;
  } const cases[] = {
      {BS_PUSHBUTTON, false},  {BS_DEFPUSHBUTTON, true}, {BS_CHECKBOX, true},        {BS_AUTOCHECKBOX, true},
      {BS_RADIOBUTTON, false}, {BS_AUTO3STATE, true},    {BS_AUTORADIOBUTTON, true}, {WS_CHILD | WS_VISIBLE, false},
  };
  int id = 3000;
  for (const Case& c : cases) EXPECT_EQ(MakeButton(c.style, ++id)->IsCheckMode(), c.check) << c.style;

  // Template items: the kind and the default flag give the style.
  const std::string dialogs = testing_support::MakeTempFolder("dialogs");
  QFile t(QString::fromStdString(dialogs) + "/900.txt");
  ASSERT_TRUE(t.open(QIODevice::WriteOnly));
  t.write(
      "dialog 900 200 100 \"Buttons\"\n"
      "button 1 10 10 40 14 \"Plain\"\n"
      "button 2 60 10 40 14 \"Default\" default\n"
      "check 3 10 40 40 14 \"Check\"\n"
      "radio 4 60 40 40 14 \"Radio\" group\n");
  t.close();
  SetDialogFolder(dialogs);
  Dialog dialog(900);
  // Each item is made by CImageButton::Make, registered before Create so Item<CImageButton> can
  // return it.
  for (int item = 1; item <= 4; ++item) dialog.UseControl(item, &CImageButton::Make);
  ASSERT_TRUE(dialog.Create());
  const bool expected[] = {false, true, true, true};
  for (int item = 1; item <= 4; ++item) {
    auto* b = dialog.Item<CImageButton>(item);
    ASSERT_NE(b, nullptr) << item;
    EXPECT_EQ(b->IsCheckMode(), expected[item - 1]) << item;
  }
  EXPECT_EQ(dialog.Item<CImageButton>(1)->GetWindowText(), L"Plain");
}

// The button is 50 x 40 before the strip loads; with 20 x 10 slices, auto-size sets only the sides
// the stretch mode does not stretch, and without auto-size the geometry stands. The position never
// moves.
TEST_F(ImageButtonTest, AnAutoSizedButtonTakesTheSliceSizeAsItsStretchModeAllows) {
  struct Case {
    const char* what;
    int stretch;
    bool autoSize;
    QSize size;
  } const cases[] = {
      {"own size", CGdipBitmap::kStretchNone, true, {20, 10}},
      {"stretched across keeps its width", CGdipBitmap::kStretchHorizontal, true, {50, 10}},
      {"stretched down keeps its height", CGdipBitmap::kStretchVertical, true, {20, 40}},
      {"no auto-size", CGdipBitmap::kStretchNone, false, {50, 40}},
      {"no auto-size, stretched", CGdipBitmap::kStretchHorizontal, false, {50, 40}},
  };
  for (const Case& c : cases) {
    CImageButton b(&host, 1001);
    b.Widget()->setGeometry(7, 9, 50, 40);
    b.Bitmap().SetStrip(2, 4);
    b.Bitmap().stretchMode = c.stretch;
    b.Bitmap().autoSize = c.autoSize;
    b.LoadButtonBitmap("strip");
    EXPECT_EQ(b.Widget()->size(), c.size) << c.what;
    EXPECT_EQ(b.Widget()->pos(), QPoint(7, 9)) << c.what;
  }
  // Made by code with an empty rectangle (the page bar's page buttons): the slice's size.
  auto made = CImageButton::Create(L"3", WS_CHILD | WS_VISIBLE, Rect{}, &host, 32895, "strip");
  EXPECT_EQ(made->Widget()->size(), QSize(20, 20));  // one row of four by default
  EXPECT_EQ(made->GetWindowText(), L"3");
  EXPECT_EQ(made->GetDlgCtrlID(), 32895);
}

// Three presses: dragged off and released outside (nothing), a plain click (0 to 1, one
// BN_CLICKED), and dragged off and back before release (a click, 1 to 0).
TEST_F(ImageButtonTest, OnlyAReleaseOverTheButtonClicksAndToggles) {
  CImageButton* b = MakeButton(BS_AUTOCHECKBOX);
  QWidget* w = b->Widget();
  const QPoint inside(5, 5), outside(40, 40);

  Press(w, inside);
  MoveHeld(w, outside);
  EXPECT_FALSE(b->IsPressed());  // dragged off: no longer shown pressed
  Release(w, outside);
  EXPECT_EQ(b->GetCheck(), 0);
  EXPECT_TRUE(host.told.empty());

  Press(w, inside);
  Release(w, inside);
  EXPECT_EQ(b->GetCheck(), 1);
  ASSERT_EQ(host.told.size(), 1u);
  EXPECT_EQ(host.told[0].code, static_cast<int>(BN_CLICKED));
  EXPECT_EQ(host.told[0].check, 1);  // toggled before the parent hears of the click

  Press(w, inside);
  MoveHeld(w, outside);
  MoveHeld(w, inside);  // back over it before letting go
  Release(w, inside);
  EXPECT_EQ(b->GetCheck(), 0);
  EXPECT_EQ(host.told.size(), 2u);

  // A push button clicks and never toggles; BM_CLICK acts as a click over the button.
  CImageButton* push = MakeButton(BS_PUSHBUTTON, 1002);
  host.told.clear();
  Press(push->Widget(), inside);
  Release(push->Widget(), inside);
  EXPECT_EQ(push->GetCheck(), 0);
  // BM_CLICK on the check button toggles it and notifies like a real click, recorded after the
  // push button's click.
  SendMessage(b->GetSafeHwnd(), BM_CLICK, 0, 0);
  EXPECT_EQ(b->GetCheck(), 1);
  ASSERT_EQ(host.told.size(), 2u);
  EXPECT_EQ(host.told[0].id, 1002);
  EXPECT_EQ(host.told[1].id, 1001);
}

// With pressNotify set, the parent hears kPressed on the press, then BN_CLICKED and kReleased on
// the release, in that order.
TEST_F(ImageButtonTest, PressNotificationsGoToTheParentAroundTheClick) {
  CImageButton* b = MakeButton(BS_PUSHBUTTON);
  b->Bitmap().pressNotify = 1;
  Press(b->Widget(), QPoint(5, 5));
  Release(b->Widget(), QPoint(5, 5));
  ASSERT_EQ(host.told.size(), 3u);
  EXPECT_EQ(host.told[0].message, static_cast<unsigned>(WM_NOTIFY));
  EXPECT_EQ(host.told[0].code, CImageButton::kPressed);
  EXPECT_EQ(host.told[0].id, 1001);
  EXPECT_EQ(host.told[1].message, static_cast<unsigned>(WM_COMMAND));
  EXPECT_EQ(host.told[2].code, CImageButton::kReleased);

  // Check buttons never send them.
  CImageButton* check = MakeButton(BS_AUTOCHECKBOX, 1002);
  check->Bitmap().pressNotify = 1;
  host.told.clear();
  Press(check->Widget(), QPoint(5, 5));
  Release(check->Widget(), QPoint(5, 5));
  ASSERT_EQ(host.told.size(), 1u);
  EXPECT_EQ(host.told[0].message, static_cast<unsigned>(WM_COMMAND));
}

// The callback deletes every button from inside the kPressed notice; the press must stop there
// with no menu shown, and deferred deletes are flushed before the next round.
TEST_F(ImageButtonTest, AParentMayDeleteTheButtonWhenToldOfItsPress) {
  // A menu button too: after the notice the press goes on to the menu, which must not open.
  std::vector<MenuItem> menu(1);
  menu[0].id = 32860;
  menu[0].text = L"Show Page 1";
  for (const bool withMenu : {false, true}) {
    SCOPED_TRACE(withMenu);
    CImageButton* b = MakeButton(BS_PUSHBUTTON);
    b->Bitmap().pressNotify = 1;
    if (withMenu) b->SetPopupMenu(&menu);
    // Cleared first, since WindowProc would otherwise read the check of a deleted button on the
    // next message.
    host.onNotify = [this] {
      host.button = nullptr;
      buttons.clear();
    };
    Press(b->Widget(), QPoint(5, 5));
    host.onNotify = nullptr;
    EXPECT_TRUE(buttons.empty());
    EXPECT_TRUE(dialoghook::Shown().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// dialoghook::Answer makes the hooked menu return 32861; the press opens one menu, and its choice
// reaches the parent as a WM_COMMAND with that id.
TEST_F(ImageButtonTest, APressOpensThePopupMenuWhoseChoiceGoesToTheParent) {
  CImageButton* b = MakeButton(BS_PUSHBUTTON);
  std::vector<MenuItem> menu(2);
  menu[0].id = 32860;
  menu[0].text = L"Show Page 1";
  menu[1].id = 32861;
  menu[1].text = L"Show Page 2";
  b->SetPopupMenu(&menu);
  dialoghook::Answer(32861);
  Press(b->Widget(), QPoint(5, 5));
  ASSERT_EQ(dialoghook::Shown().size(), 1u);
  EXPECT_EQ(dialoghook::Shown()[0].kind, "menu");
  ASSERT_EQ(host.told.size(), 1u);
  EXPECT_EQ(host.told[0].message, static_cast<unsigned>(WM_COMMAND));
  EXPECT_EQ(host.told[0].id, 32861);
  EXPECT_FALSE(b->IsMenuShown());  // the mouse is not over it
  Release(b->Widget(), QPoint(5, 5));
  EXPECT_EQ(host.told.size(), 1u);  // the press went to the menu: no click
}

// The edit takes the focus, then the button gets it with the mouse reason a press gives; after the
// click the focus goes back to the edit. PumpUntil waits, with a limit of 2000, for activation and
// focus, which arrive through the event loop.
TEST_F(ImageButtonTest, TheFocusGoesBackWhereItCameFromAfterAClick) {
  EditControl edit(&host, 1500);
  edit.Widget()->setGeometry(100, 10, 80, 20);
  CImageButton* b = MakeButton(BS_PUSHBUTTON);
  host.Widget()->show();
  QApplication::setActiveWindow(host.Widget());
  ASSERT_TRUE(testing_support::PumpUntil([&] { return host.Widget()->isActiveWindow(); }, 2000));
  edit.SetFocus();
  ASSERT_TRUE(testing_support::PumpUntil([&] { return edit.HasFocus(); }, 2000));
  b->Widget()->setFocus(Qt::MouseFocusReason);  // as the press gives it
  ASSERT_TRUE(testing_support::PumpUntil([&] { return b->HasFocus(); }, 2000));
  Press(b->Widget(), QPoint(5, 5));
  Release(b->Widget(), QPoint(5, 5));
  EXPECT_TRUE(edit.HasFocus());

  // Without the return, and once the focus went elsewhere, the button leaves it alone.
  b->Widget()->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(testing_support::PumpUntil([&] { return b->HasFocus(); }, 2000));
  b->SetReturnFocus(false);
  Release(b->Widget(), QPoint(5, 5));
  EXPECT_TRUE(b->HasFocus());
  b->SetReturnFocus(true);
  edit.SetFocus();
  Leave(b->Widget());
  EXPECT_TRUE(edit.HasFocus());
}

}  // namespace
