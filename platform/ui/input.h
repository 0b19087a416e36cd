#pragma once
// Qt's keys, mouse buttons and modifiers as the windows code reads them: virtual-key codes, the
// MK_* flags of mouse messages, the button and shift codes of control events, and points packed
// into an lParam. One mapping for drawn windows, dialogs and the program's controls.
#include <QtCore/qnamespace.h>

#include "platform/core/messages.h"

namespace platform {

// Virtual-key codes the windows code compares against.
enum : int {
  VK_CANCEL = 0x03,
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_F1 = 0x70,
};
// The virtual-key code of a Qt key (letters and digits are their capitals), 0 when none.
int VirtualKeyFromQt(int qtKey);

// Mouse-key flags in WM_*BUTTON*'s wParam.
enum : unsigned { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10 };
unsigned MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

// Shift state of control events (key and mouse notifications).
enum : unsigned { kShiftMask = 1, kCtrlMask = 2, kAltMask = 4 };
unsigned ShiftState(Qt::KeyboardModifiers modifiers);
// The shift bit a modifier key stands for itself, 0 for any other key.
unsigned ShiftOfKey(int qtKey);
// Button codes of control events.
enum : unsigned { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };
unsigned ButtonCode(Qt::MouseButtons buttons);

// Two 16-bit values (a point, a size) in an lParam, low word first; read back signed.
inline constexpr LParam MakeLParam(int low, int high) {
  return static_cast<LParam>(static_cast<std::uint32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
inline int GetXLParam(LParam l) {
  return static_cast<short>(l & 0xFFFF);
}
inline int GetYLParam(LParam l) {
  return static_cast<short>((l >> 16) & 0xFFFF);
}

}  // namespace platform
