/*
 * Translates Qt key codes, mouse buttons and modifier flags into the numeric codes the windows
 * code compares against; each function is a pure mapping with no state. Range checks cover the
 * consecutive runs of letters, digits and function keys before a switch handles single keys.
 */
#include "platform/ui/input.h"

namespace platform {

int VirtualKeyFromQt(int key) {
  // Qt's letter and digit keys are consecutive, so Key_C gives 'A' + 2 = 'C'.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  // F1 to F24 are consecutive in both numberings: Key_F5 gives VK_F1 + 4.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Cancel:
      return VK_CANCEL;
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
    // Backtab is Shift+Tab in Qt, so it reports as Tab and the shift shows only in the modifiers.
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Return:
    // Key_Enter is the keypad Enter; both Enter keys give VK_RETURN.
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Shift:
      return VK_SHIFT;
    case Qt::Key_Control:
      return VK_CONTROL;
    case Qt::Key_Alt:
      return VK_MENU;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    // Any other key, punctuation included, gives 0.
    default:
      return 0;
  }
}

unsigned MouseKeys(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
  unsigned k = 0;
  // Alt has no MK_ flag here, so it is dropped, though ShiftState keeps it.
  if (b & Qt::LeftButton) k |= MK_LBUTTON;
  if (b & Qt::RightButton) k |= MK_RBUTTON;
  if (b & Qt::MiddleButton) k |= MK_MBUTTON;
  if (m & Qt::ShiftModifier) k |= MK_SHIFT;
  if (m & Qt::ControlModifier) k |= MK_CONTROL;
  return k;
}

unsigned ShiftState(Qt::KeyboardModifiers m) {
  unsigned s = 0;
  if (m & Qt::ShiftModifier) s |= kShiftMask;
  if (m & Qt::ControlModifier) s |= kCtrlMask;
  if (m & Qt::AltModifier) s |= kAltMask;
  return s;
}

unsigned ShiftOfKey(int key) {
  // Only the three modifier keys give a bit, using the same masks as ShiftState so the results can
  // be combined or compared.
  switch (key) {
    case Qt::Key_Shift:
      return kShiftMask;
    case Qt::Key_Control:
      return kCtrlMask;
    case Qt::Key_Alt:
      return kAltMask;
    default:
      return 0;
  }
}

unsigned ButtonCode(Qt::MouseButtons b) {
  unsigned code = 0;
  // These codes differ from the MK_ flags: middle is 4 here but 0x10 in MouseKeys.
  if (b & Qt::LeftButton) code |= kLeftButton;
  if (b & Qt::RightButton) code |= kRightButton;
  if (b & Qt::MiddleButton) code |= kMiddleButton;
  return code;
}

}  // namespace platform
