/*
 * Gives a control its dialog id, and passes notifications up unless quieted.
 */
#include "platform/ui/control.h"

namespace platform {

Control::Control(UiWindow* parent, int id) : UiWindow(parent) {
  SetDlgCtrlID(id);
}

void Control::Notify(unsigned code) {
  if (!IsQuiet()) NotifyParent(code);
}

}  // namespace platform
