#pragma once
// The program's edit box for numbers: filters typed characters by mode, and as the in-place editor
// of a chart axis ends its owner's edit on Enter or Escape.
#include <QCursor>

#include "platform/ui/controls.h"

namespace platform {

// Whoever runs an in-place edit: ends it, taking the typed value or not.
class InPlaceEditOwner {
 public:
  virtual ~InPlaceEditOwner() = default;
  virtual void EndInPlaceEdit(bool takeValue) = 0;
};

class CInputMaskEdit : public EditControl {
 public:
  CInputMaskEdit(UiWindow* parent, int id, bool multiline = false);

  // Set by the owning object, as plain fields: false, none and 0 for a plain number box.
  bool inPlace = false;
  InPlaceEditOwner* owner = nullptr;
  // 0: digits, '-', '.' and backspace; 1: digits only; anything else: nothing.
  int mode = 0;

  // The cursor an in-place editor shows; the program sets its own at start-up.
  static void SetInPlaceCursor(const QCursor& cursor);

  // Makes the control for a template edit (the `number` flag does the same).
  static std::unique_ptr<Control> Make(UiWindow* parent, const ControlTemplate& t);

 protected:
  bool OnChar(wchar_t ch) override;
  void OnKeyDown(int virtualKey) override;
  bool OnWidgetEvent(QObject* watched, QEvent* event) override;
};

}  // namespace platform
