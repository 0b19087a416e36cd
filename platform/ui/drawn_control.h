#pragma once
// A control that draws itself: every paint of its client area goes to OnPaint with a context
// over it, as an owner-drawn static's paint handler does. A program's drawn control derives from
// it and stands in a dialog over a template item (Dialog::UseControl).
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"

namespace platform {

class DrawnControl : public Control {
 public:
  DrawnControl(UiWindow* parent, int id);
  // Paints again at the next chance.
  void Invalidate() override;
  // Paints at once.
  void UpdateWindow();

 protected:
  // The whole client area; the default fills it with the window colour.
  virtual void OnPaint(DC& dc);

 private:
  class Surface;
};

}  // namespace platform
