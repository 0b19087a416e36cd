/*
 * Builds the bar as a child dialog at the given width and zero height, then resizes it to its
 * template's height in pixels.
 */
#include "platform/ui/dialog_bar.h"

namespace platform {

bool DialogBar::Create(int width) {
  auto* parent = dynamic_cast<UiWindow*>(GetParent());
  if (!parent || !CreateChild(parent, Rect{0, 0, width, 0})) return false;
  MoveWindow(Rect{0, 0, width, BarHeight()});
  return true;
}

int DialogBar::BarHeight() const {
  return MapDialogRect(0, 0, 0, Template().height).Height();
}

}  // namespace platform
