// Qt's keys, buttons and modifiers mapped to the codes the windows code reads, and points packed
// into an lParam. How each window sends them on is tested with that window.
#include <gtest/gtest.h>

#include "platform/ui/input.h"

namespace platform {
namespace {

// Each row pairs a Qt key with the code VirtualKeyFromQt must return. Letters and digits keep
// their own character code, F12 is VK_F1 plus 11 and Backtab reads as Tab. A key with no mapping,
// such as Key_Eacute or Key_unknown, gives 0.
TEST(InputTest, QtKeysBecomeVirtualKeyCodes) {
  const struct {
    int qt;
    int vk;
  } cases[] = {
      {Qt::Key_A, 'A'},
      {Qt::Key_Z, 'Z'},
      {Qt::Key_0, '0'},
      {Qt::Key_9, '9'},
      {Qt::Key_F1, VK_F1},
      {Qt::Key_F12, VK_F1 + 11},
      {Qt::Key_Tab, VK_TAB},
      {Qt::Key_Backtab, VK_TAB},
      {Qt::Key_Enter, VK_RETURN},
      {Qt::Key_Alt, VK_MENU},
      {Qt::Key_Down, VK_DOWN},
      {Qt::Key_Delete, VK_DELETE},
      {Qt::Key_Cancel, VK_CANCEL},
      {Qt::Key_Eacute, 0},
      {Qt::Key_unknown, 0},
  };
  // Streaming c.qt names the Qt key of any row that fails.
  for (const auto& c : cases) EXPECT_EQ(VirtualKeyFromQt(c.qt), c.vk) << c.qt;
}

TEST(InputTest, ButtonsAndModifiersBecomeMessageAndEventCodes) {
  const Qt::MouseButtons left = Qt::LeftButton, middle = Qt::MiddleButton;
  const Qt::KeyboardModifiers shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
  EXPECT_EQ(MouseKeys(left | Qt::RightButton, shiftCtrl), MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL);
  EXPECT_EQ(MouseKeys(middle, Qt::AltModifier), MK_MBUTTON);
  EXPECT_EQ(ButtonCode(left | middle), kLeftButton | kMiddleButton);
  EXPECT_EQ(ButtonCode(Qt::RightButton), kRightButton);
  EXPECT_EQ(ShiftState(shiftCtrl | Qt::AltModifier), kShiftMask | kCtrlMask | kAltMask);
  EXPECT_EQ(ShiftState(Qt::NoModifier), 0u);
  EXPECT_EQ(ShiftOfKey(Qt::Key_Control), kCtrlMask);
  EXPECT_EQ(ShiftOfKey(Qt::Key_A), 0u);
}

TEST(InputTest, PointsReadBackSignedFromAnLParam) {
  // 40000 - 65536 is -25536, so its 16-bit form is 40000 unsigned. Reading it back as -25536 shows
  // GetYLParam sign-extends the high word instead of returning 40000.
  const LParam l = MakeLParam(-5, 40000 - 65536);
  EXPECT_EQ(GetXLParam(l), -5);
  EXPECT_EQ(GetYLParam(l), 40000 - 65536);
  // LoWord and HiWord, unlike the Get*LParam readers, give the unsigned halves, so 7 and 9 come
  // back as 7u and 9u.
  EXPECT_EQ(LoWord(static_cast<std::uintptr_t>(MakeLParam(7, 9))), 7u);
  EXPECT_EQ(HiWord(static_cast<std::uintptr_t>(MakeLParam(7, 9))), 9u);
}

}  // namespace
}  // namespace platform
