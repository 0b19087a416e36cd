#pragma once
// The IPv4 address control: four fields of 0-255 with dots between them.
//
// Typing moves on by itself as the windows control does: a third digit or a dot goes to the next
// field, Backspace in an empty field and the arrows at a field's edge go back and forth. A field
// holding more than 255 is read as 255. Every change of a field tells the parent EN_CHANGE.
#include <array>
#include <cstdint>
#include <string>

#include "platform/ui/controls.h"

class QLineEdit;

namespace platform {

class IpAddressControl : public Control {
 public:
  IpAddressControl(UiWindow* parent, int id);

  // The address in host order (the first field in the high byte); blank fields count as 0.
  // Answers how many fields are filled.
  int GetAddress(std::uint32_t* address) const;
  void SetAddress(std::uint32_t address);
  void ClearAddress();
  bool IsBlank() const;
  // Puts the caret into a field (0-3), its text selected.
  void SetFieldFocus(int field);

  // "a.b.c.d", blank fields empty; setting a text fills the fields from its dotted parts.
  std::wstring GetWindowText() const override;
  void SetWindowText(const std::wstring& text) override;
  QLineEdit* Field(int index) const { return fields_[index]; }
  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override;

 protected:
  bool OnWidgetEvent(QObject* watched, QEvent* event) override;

 private:
  int FieldOf(const QObject* object) const;
  // A field's value as the control reads it: -1 when blank, at most 255.
  int FieldValue(int index) const;
  std::array<QLineEdit*, 4> fields_{};
};

// The dotted text of an address in host order.
std::wstring FormatIpAddress(std::uint32_t address);

}  // namespace platform
