#pragma once
// The standard controls, found in a dialog by id. Each answers its typed calls and the usual
// control messages (SendMessage to its handle), and tells its parent what a person did through
// the usual notifications: WM_COMMAND with the control id and code, WM_NOTIFY, WM_HSCROLL.
//
// Notifications follow the windows rules: EN_CHANGE for every change of an edit's text, also a
// programmatic one; BN_CLICKED, CBN_SELCHANGE, CBN_SELENDOK, LBN_SELCHANGE and TCN_SELCHANGE only
// for what a person (or BM_CLICK) did; TVN_SELCHANGED and LVN_ITEMCHANGED for every change.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialog_template.h"
#include "platform/ui/input.h"
#include "platform/ui/ui_window.h"

class QAbstractButton;
class QComboBox;
class QImage;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QScrollBar;
class QSlider;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class QKeyEvent;

namespace platform {

class Control : public UiWindow {
 public:
  Control(UiWindow* parent, int id);
  ControlKind Kind() const { return kind_; }

  // The control has its place, text and font (a dialog's template control just after it was
  // placed): a program's own control finishes its set-up here, as the windows code does when it
  // subclasses a control.
  virtual void PreSubclassWindow() {}

 protected:
  void SetKind(ControlKind kind) { kind_ = kind; }
  // Sends WM_COMMAND(id, code) to the parent, unless a programmatic change is under way.
  void Notify(unsigned code);
  // Marks programmatic changes whose Qt signals must not become user notifications.
  struct Quiet {
    explicit Quiet(Control* c) : control(c) { ++control->quiet_; }
    ~Quiet() { --control->quiet_; }
    Control* control;
  };
  bool IsQuiet() const { return quiet_ > 0; }

 private:
  ControlKind kind_ = ControlKind::Frame;
  int quiet_ = 0;
};

class StaticControl : public Control {
 public:
  StaticControl(UiWindow* parent, int id);
  std::wstring GetWindowText() const override;
  void SetWindowText(const std::wstring& text) override;
  void SetAlignment(bool center, bool right);
  void SetWordWrap(bool on);
  QLabel* Label() const;
};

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

// A scroll bar does not move by itself on line and page clicks: its parent gets WM_HSCROLL or
// WM_VSCROLL and sets the position, as the windows code expects. The thumb moves with the mouse.
class ScrollBarControl : public Control {
 public:
  ScrollBarControl(UiWindow* parent, int id, bool vertical);
  void SetScrollRange(int min, int max);
  void GetScrollRange(int* min, int* max) const;
  int SetScrollPos(int pos);  // the old position
  int GetScrollPos() const;
  void SetPageSize(int page);
  // Where a scroll code moves the bar as dialogs commonly answer it: line and page codes one
  // step, within the range; the thumb codes to `thumbPos`; any other code nowhere (the present
  // position).
  int StepPosition(unsigned code, int thumbPos) const;
  QScrollBar* Bar() const;
  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override;
};

// A slider moves itself and then tells its parent (WM_HSCROLL/WM_VSCROLL with the slider codes).
class SliderControl : public Control {
 public:
  SliderControl(UiWindow* parent, int id, bool vertical);
  void SetRange(int min, int max);
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetPos(int pos);
  int GetPos() const;
  void SetLineSize(int size);
  void SetPageSize(int size);
  void SetTicFreq(int freq);
  QSlider* Slider() const;
  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override;
};

class ProgressControl : public Control {
 public:
  ProgressControl(UiWindow* parent, int id);
  void SetRange(int min, int max);
  int SetPos(int pos);  // the old position
  int GetPos() const;
  void SetStep(int step);
  int StepIt();  // the old position; wraps to the minimum past the maximum
  QProgressBar* Bar() const;
  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override;

 private:
  int step_ = 10;
};

class TreeControl : public Control {
 public:
  TreeControl(UiWindow* parent, int id, bool checkBoxes = false);
  // `parent` TVI_ROOT for a top item; `after` TVI_LAST, TVI_FIRST or a sibling.
  TreeItem InsertItem(const std::wstring& text, TreeItem parent = TVI_ROOT, TreeItem after = TVI_LAST);
  bool DeleteItem(TreeItem item);
  void DeleteAllItems();
  bool SetItemText(TreeItem item, const std::wstring& text);
  std::wstring GetItemText(TreeItem item) const;
  bool SetItemData(TreeItem item, std::uintptr_t data);
  std::uintptr_t GetItemData(TreeItem item) const;
  TreeItem GetRootItem() const;  // the first top item
  TreeItem GetChildItem(TreeItem item) const;
  TreeItem GetNextSiblingItem(TreeItem item) const;
  TreeItem GetPrevSiblingItem(TreeItem item) const;
  TreeItem GetParentItem(TreeItem item) const;  // 0 for a top item
  TreeItem GetSelectedItem() const;
  bool SelectItem(TreeItem item);  // 0 clears the selection
  bool Expand(TreeItem item, bool expand);
  bool SetCheck(TreeItem item, bool checked);
  bool GetCheck(TreeItem item) const;
  int GetCount() const;
  QTreeWidget* Tree() const;

 private:
  QTreeWidgetItem* ItemOf(TreeItem item) const;
  TreeItem IdOf(const QTreeWidgetItem* item) const;
  std::uintptr_t next_ = 1;
};

// A report-style list with columns.
class ListViewControl : public Control {
 public:
  ListViewControl(UiWindow* parent, int id, bool checkBoxes = false);
  int InsertColumn(int column, const std::wstring& heading, int widthPixels);
  int InsertItem(int index, const std::wstring& text);  // the new index
  bool SetItemText(int index, int subItem, const std::wstring& text);
  std::wstring GetItemText(int index, int subItem) const;
  bool SetItemData(int index, std::uintptr_t data);
  std::uintptr_t GetItemData(int index) const;
  bool DeleteItem(int index);
  void DeleteAllItems();
  int GetItemCount() const;
  int GetSelectionMark() const;  // the current item, -1 for none
  bool SetItemSelected(int index, bool selected);
  bool IsItemSelected(int index) const;
  bool SetCheck(int index, bool checked);
  bool GetCheck(int index) const;
  QTreeWidget* List() const;
};

class TabControl : public Control {
 public:
  TabControl(UiWindow* parent, int id);
  int InsertItem(int index, const std::wstring& text);
  int GetItemCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);  // the old selection
  bool DeleteItem(int index);
  QTabBar* Tabs() const;
};

// An empty area: a place holder for a child dialog, or a framed picture area.
class FrameControl : public Control {
 public:
  FrameControl(UiWindow* parent, int id, bool border);
};

// Makes the control a template line names, as a child of `parent`.
std::unique_ptr<Control> CreateControl(UiWindow* parent, const ControlTemplate& t);

}  // namespace platform
