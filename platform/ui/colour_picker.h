#pragma once
// A button that shows a colour and lets the person choose another: a click opens the colour
// chooser, and a new choice reaches the dialog as WM_COMMAND with CPN_SELENDOK. With the dialog
// hook on, the chooser ("colour") takes the queued answer: IDOK with the colour as its text
// (0x00BBGGRR, decimal or 0x hexadecimal).
#include <memory>

#include "platform/ui/controls.h"

namespace platform {

enum : unsigned { CPN_SELENDOK = 0x0501 };

class CColourPicker : public Control {
 public:
  CColourPicker(UiWindow* parent, int id);

  ColorRef GetColour() const { return colour_; }
  void SetColour(ColorRef colour);
  // Opens the chooser as a click does; true when another colour was chosen.
  bool Choose();

  // Makes the control for a template button.
  static std::unique_ptr<Control> Make(UiWindow* parent, const ControlTemplate& t);

 private:
  void ShowColour();
  ColorRef colour_ = 0;
};

}  // namespace platform
