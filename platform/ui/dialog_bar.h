#pragma once
// A bar made from a dialog template and docked along an edge of its parent window: as high as its
// template and as wide as the parent gives it. Enter and Escape leave it as it is.
#include "platform/ui/dialog.h"

namespace platform {

class DialogBar : public Dialog {
 public:
  using Dialog::Dialog;

  // Makes the bar as a child of its parent, `width` pixels wide.
  bool Create(int width);
  // The template's height in pixels.
  int BarHeight() const;

 protected:
  void OnOK() override {}
  void OnCancel() override {}
};

}  // namespace platform
