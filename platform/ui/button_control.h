#pragma once
// Push buttons, check boxes, radio buttons and group boxes: one control class, its kind telling
// which. A radio button unchecks the others of its group, which runs to the next group start.
#include <string>

#include "platform/ui/control.h"

class QAbstractButton;
class QImage;

namespace platform {

// The button style a template's button item stands for: a push button (BS_DEFPUSHBUTTON with the
// flag default), an automatic check box (BS_AUTO3STATE with tristate) or an automatic radio
// button; 0 for other kinds.
unsigned ButtonStyle(const ControlTemplate& t);

// Push button, check box, radio button or group box.
class ButtonControl : public Control {
 public:
  ButtonControl(UiWindow* parent, int id, ControlKind kind);
  std::wstring GetWindowText() const override;
  void SetWindowText(const std::wstring& text) override;
  int GetCheck() const;  // BST_*
  void SetCheck(int state);
  void Click();  // as a person's click: checks, notifies
  void SetDefault(bool on);
  // A picture shown on the button at its own size (a bitmap button); a null image removes it.
  void SetImage(const QImage& image);
  void SetGroupStart(bool on) { groupStart_ = on; }
  bool IsGroupStart() const { return groupStart_; }
  QAbstractButton* Button() const;
  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override;

 private:
  void UncheckGroupSiblings();
  bool groupStart_ = false;
};

}  // namespace platform
