#pragma once
// The edit control, single-line or multi-line. Its text changes tell the parent EN_CHANGE, also
// the program's own; a subclass sees each typed character and key first.
#include <string>

#include "platform/ui/control.h"

class QLineEdit;
class QPlainTextEdit;

namespace platform {

// Single-line or multi-line edit.
class EditControl : public Control {
 public:
  EditControl(UiWindow* parent, int id, bool multiline = false);
  std::wstring GetWindowText() const override;
  void SetWindowText(const std::wstring& text) override;
  // Selects characters [start, end); end -1 (or past the text) selects to the end; start -1
  // removes the selection.
  void SetSel(int start, int end);
  void GetSel(int* start, int* end) const;
  void ReplaceSel(const std::wstring& text);
  void SetReadOnly(bool on);
  bool IsReadOnly() const;
  void LimitText(int characters);
  void ScrollCaret();
  void SetAlignment(bool center, bool right);
  void SetPassword(bool on);
  bool IsMultiline() const { return multi_ != nullptr; }
  // Text pasted or dropped into a single-line edit keeps only the characters OnChar takes, as a
  // typed character must pass it.
  void FilterInsertedText();
  QLineEdit* LineEdit() const { return line_; }
  QPlainTextEdit* TextEdit() const { return multi_; }
  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override;

 protected:
  // A typed character (WM_CHAR); false drops it. Enter, Escape and Tab belong to the dialog and
  // never come here.
  virtual bool OnChar(wchar_t ch);
  // A key going down (WM_KEYDOWN), before the character; the key is then handled as usual.
  virtual void OnKeyDown(int virtualKey);
  bool OnWidgetEvent(QObject* watched, QEvent* event) override;

 private:
  class CharacterFilter;
  QLineEdit* line_ = nullptr;
  QPlainTextEdit* multi_ = nullptr;
};

}  // namespace platform
