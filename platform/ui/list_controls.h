#pragma once
// Combo boxes and list boxes: items with texts and item data, sorted when asked, answering the
// CB_ and LB_ messages. Their selection changes tell the parent only when a person made them.
#include <cstdint>
#include <string>

#include "platform/ui/control.h"

class QComboBox;
class QListWidget;

namespace platform {

class ComboBoxControl : public Control {
 public:
  // A drop-down list unless `editable` (then the person may type a text of their own).
  ComboBoxControl(UiWindow* parent, int id, bool editable = false, bool sorted = false);
  ~ComboBoxControl() override;
  std::wstring GetWindowText() const override;
  void SetWindowText(const std::wstring& text) override;
  int AddString(const std::wstring& text);                // the new item's index (sorted: its place)
  int InsertString(int index, const std::wstring& text);  // -1 appends
  int DeleteString(int index);                            // items left, CB_ERR for a bad index
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;     // CB_ERR when none
  int SetCurSel(int index);  // -1 clears; answers the index or CB_ERR
  std::wstring GetLBText(int index) const;
  bool SetItemData(int index, std::uintptr_t data);
  std::uintptr_t GetItemData(int index) const;  // CB_ERR for a bad index
  int FindStringExact(int after, const std::wstring& text) const;
  int SelectString(int after, const std::wstring& prefix);
  void SetItemHeight(int pixels);
  int GetItemHeight() const;
  void ShowDropDown(bool show);
  bool GetDroppedState() const;
  QComboBox* Combo() const;
  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override;

 protected:
  virtual void OnDropDown() {}
  virtual void OnCloseUp() {}

 private:
  friend class ComboWidget;
  bool sorted_ = false;
};

class ListBoxControl : public Control {
 public:
  ListBoxControl(UiWindow* parent, int id, bool sorted = false);
  int AddString(const std::wstring& text);
  int InsertString(int index, const std::wstring& text);
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  std::wstring GetText(int index) const;
  bool SetItemData(int index, std::uintptr_t data);
  std::uintptr_t GetItemData(int index) const;
  int GetTopIndex() const;
  void SetTopIndex(int index);
  int FindString(int after, const std::wstring& prefix) const;
  void SetItemHeight(int pixels);
  QListWidget* List() const;
  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override;

 private:
  bool sorted_ = false;
};

}  // namespace platform
