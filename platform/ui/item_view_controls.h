#pragma once
// The tree control and the report-style list view: items found by handle or by index, with item
// data and check boxes when asked. Their selection changes tell the parent every time.
#include <cstdint>
#include <string>

#include "platform/ui/control.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace platform {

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

}  // namespace platform
