/*
 * Backs the tree control and the list view with QTreeWidget. The tree hands out its own handles,
 * numbered from next_ and stored in each item under kTreeIdRole; ItemOf finds a handle by walking
 * the tree in order, and IdOf reads it back from an item. The list view is a flat QTreeWidget
 * whose top-level items are addressed by row index and whose headings are rebuilt by InsertColumn.
 * Both keep the caller's item data under kItemDataRole in column 0, record at construction whether
 * new items get check boxes through a widget property, and turn Qt's selection and click signals
 * into notifications to the parent.
 */
#include "platform/ui/item_view_controls.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

#include "platform/ui/control_text.h"

namespace platform {
namespace {

using control_text::kItemDataRole;
using control_text::Q;
// Carries a tree item's handle, kept in a role apart from the caller's item data.
constexpr int kTreeIdRole = Qt::UserRole + 1;

}  // namespace

TreeControl::TreeControl(UiWindow* parent, int id, bool checkBoxes) : Control(parent, id) {
  SetKind(ControlKind::Tree);
  auto* tree = new QTreeWidget(parent ? parent->Widget() : nullptr);
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  // Kept on the widget so InsertItem can read it when adding items.
  tree->setProperty("checkBoxes", checkBoxes);
  AttachWidget(tree);
  // Sends the handles of the old and new current items; a null item reports as 0.
  QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
    TreeNotify n;
    n.code = TVN_SELCHANGED;
    n.itemOld = IdOf(before);
    n.itemNew = IdOf(now);
    NotifyParent(n);
  });
  // Click notices carry only the code; the parent asks for the selection itself.
  QObject::connect(tree, &QTreeWidget::itemClicked, tree, [this] {
    NotifyHeader n;
    n.code = NM_CLICK;
    NotifyParent(n);
  });
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this] {
    NotifyHeader n;
    n.code = NM_DBLCLK;
    NotifyParent(n);
  });
}

QTreeWidget* TreeControl::Tree() const {
  return qobject_cast<QTreeWidget*>(Widget());
}

TreeItem TreeControl::IdOf(const QTreeWidgetItem* item) const {
  // Handles start at 1, so 0 never names an item.
  return item ? static_cast<TreeItem>(item->data(0, kTreeIdRole).toULongLong()) : 0;
}

QTreeWidgetItem* TreeControl::ItemOf(TreeItem id) const {
  QTreeWidget* t = Tree();
  // 0 and TVI_ROOT name no item; the search runs pre-order over the whole tree and stops at the
  // first match.
  if (!t || id == 0 || id == TVI_ROOT) return nullptr;
  for (QTreeWidgetItemIterator it(t); *it; ++it)
    if (IdOf(*it) == id) return *it;
  return nullptr;
}

TreeItem TreeControl::InsertItem(const std::wstring& text, TreeItem parent, TreeItem after) {
  QTreeWidget* t = Tree();
  if (!t) return 0;
  // TVI_ROOT or 0 inserts at top level; an unknown parent handle returns 0 before any item is
  // created.
  QTreeWidgetItem* p = parent == TVI_ROOT || parent == 0 ? nullptr : ItemOf(parent);
  if (parent != TVI_ROOT && parent != 0 && !p) return 0;
  auto* item = new QTreeWidgetItem(QStringList(Q(text)));
  // Handles are not reused within a control: after deleting item 3 the next insert still takes the
  // next number.
  const TreeItem id = next_++;
  item->setData(0, kTreeIdRole, QVariant::fromValue<qulonglong>(id));
  item->setData(0, kItemDataRole, QVariant::fromValue<qulonglong>(0));
  if (t->property("checkBoxes").toBool()) item->setCheckState(0, Qt::Unchecked);
  const int count = p ? p->childCount() : t->topLevelItemCount();
  int index = count;
  if (after == TVI_FIRST) {
    index = 0;
  } else if (after != TVI_LAST) {
    // Example: `after` naming the sibling at index 2 puts the new item at 3; a handle that is not
    // found leaves the item appended.
    if (QTreeWidgetItem* a = ItemOf(after)) index = (p ? p->indexOfChild(a) : t->indexOfTopLevelItem(a)) + 1;
  }
  if (p)
    p->insertChild(index, item);
  else
    t->insertTopLevelItem(index, item);
  return id;
}

bool TreeControl::DeleteItem(TreeItem id) {
  if (id == TVI_ROOT) {
    // Deleting TVI_ROOT empties the whole tree.
    DeleteAllItems();
    return true;
  }
  QTreeWidgetItem* i = ItemOf(id);
  if (!i) return false;
  // Deleting a QTreeWidgetItem removes it and its children from the tree, so their handles stop
  // resolving.
  delete i;
  return true;
}

void TreeControl::DeleteAllItems() {
  if (QTreeWidget* t = Tree()) t->clear();
}

bool TreeControl::SetItemText(TreeItem id, const std::wstring& text) {
  QTreeWidgetItem* i = ItemOf(id);
  if (!i) return false;
  i->setText(0, Q(text));
  return true;
}

std::wstring TreeControl::GetItemText(TreeItem id) const {
  QTreeWidgetItem* i = ItemOf(id);
  return i ? i->text(0).toStdWString() : std::wstring();
}

bool TreeControl::SetItemData(TreeItem id, std::uintptr_t data) {
  QTreeWidgetItem* i = ItemOf(id);
  if (!i) return false;
  i->setData(0, kItemDataRole, QVariant::fromValue<qulonglong>(data));
  return true;
}

std::uintptr_t TreeControl::GetItemData(TreeItem id) const {
  QTreeWidgetItem* i = ItemOf(id);
  return i ? static_cast<std::uintptr_t>(i->data(0, kItemDataRole).toULongLong()) : 0;
}

TreeItem TreeControl::GetRootItem() const {
  QTreeWidget* t = Tree();
  return t && t->topLevelItemCount() ? IdOf(t->topLevelItem(0)) : 0;
}

TreeItem TreeControl::GetChildItem(TreeItem id) const {
  // TVI_ROOT or 0 asks for the first top item.
  if (id == TVI_ROOT || id == 0) return GetRootItem();
  QTreeWidgetItem* i = ItemOf(id);
  return i && i->childCount() ? IdOf(i->child(0)) : 0;
}

TreeItem TreeControl::GetNextSiblingItem(TreeItem id) const {
  QTreeWidgetItem* i = ItemOf(id);
  if (!i) return 0;
  QTreeWidgetItem* p = i->parent();
  QTreeWidget* t = Tree();
  // Top items have no parent item, so their position comes from the widget's top-level list.
  const int index = p ? p->indexOfChild(i) : t->indexOfTopLevelItem(i);
  const int count = p ? p->childCount() : t->topLevelItemCount();
  // The last sibling answers 0.
  if (index + 1 >= count) return 0;
  return IdOf(p ? p->child(index + 1) : t->topLevelItem(index + 1));
}

TreeItem TreeControl::GetPrevSiblingItem(TreeItem id) const {
  QTreeWidgetItem* i = ItemOf(id);
  if (!i) return 0;
  QTreeWidgetItem* p = i->parent();
  QTreeWidget* t = Tree();
  const int index = p ? p->indexOfChild(i) : t->indexOfTopLevelItem(i);
  if (index <= 0) return 0;
  return IdOf(p ? p->child(index - 1) : t->topLevelItem(index - 1));
}

TreeItem TreeControl::GetParentItem(TreeItem id) const {
  QTreeWidgetItem* i = ItemOf(id);
  // A top item's parent is null, which IdOf turns into 0.
  return i ? IdOf(i->parent()) : 0;
}

TreeItem TreeControl::GetSelectedItem() const {
  QTreeWidget* t = Tree();
  return t ? IdOf(t->currentItem()) : 0;
}

bool TreeControl::SelectItem(TreeItem id) {
  QTreeWidget* t = Tree();
  if (!t) return false;
  if (id == 0) {
    // Clearing the current item reports a selection change with itemNew 0 when an item was
    // current.
    t->setCurrentItem(nullptr);
    return true;
  }
  QTreeWidgetItem* i = ItemOf(id);
  if (!i) return false;
  t->setCurrentItem(i);
  return true;
}

bool TreeControl::Expand(TreeItem id, bool expand) {
  QTreeWidgetItem* i = ItemOf(id);
  if (!i) return false;
  i->setExpanded(expand);
  return true;
}

bool TreeControl::SetCheck(TreeItem id, bool checked) {
  QTreeWidgetItem* i = ItemOf(id);
  if (!i) return false;
  i->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  return true;
}

bool TreeControl::GetCheck(TreeItem id) const {
  QTreeWidgetItem* i = ItemOf(id);
  return i && i->checkState(0) == Qt::Checked;
}

int TreeControl::GetCount() const {
  QTreeWidget* t = Tree();
  int count = 0;
  if (t)
    for (QTreeWidgetItemIterator it(t); *it; ++it) ++count;
  return count;
}

ListViewControl::ListViewControl(UiWindow* parent, int id, bool checkBoxes) : Control(parent, id) {
  SetKind(ControlKind::ListView);
  auto* list = new QTreeWidget(parent ? parent->Widget() : nullptr);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  // Starts with no columns; InsertColumn adds them.
  list->setColumnCount(0);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setProperty("checkBoxes", checkBoxes);
  list->header()->setStretchLastSection(true);
  AttachWidget(list);
  // Reports the new row with selected true, or item -1 and selected false when nothing is current;
  // the old row is not reported.
  QObject::connect(list, &QTreeWidget::currentItemChanged, list, [this, list](QTreeWidgetItem* now) {
    ListViewNotify n;
    n.code = LVN_ITEMCHANGED;
    n.item = now ? list->indexOfTopLevelItem(now) : -1;
    n.selected = now != nullptr;
    NotifyParent(n);
  });
  QObject::connect(list, &QTreeWidget::itemDoubleClicked, list, [this, list](QTreeWidgetItem* item, int column) {
    ListViewNotify n;
    n.code = NM_DBLCLK;
    n.item = list->indexOfTopLevelItem(item);
    // subItem is the column that was double-clicked.
    n.subItem = column;
    NotifyParent(n);
  });
}

QTreeWidget* ListViewControl::List() const {
  return qobject_cast<QTreeWidget*>(Widget());
}

int ListViewControl::InsertColumn(int column, const std::wstring& heading, int width) {
  QTreeWidget* l = List();
  if (!l) return -1;
  QStringList labels;
  // The headings are read back so the new one can be spliced in and all labels set again.
  for (int i = 0; i < l->columnCount(); ++i) labels << l->headerItem()->text(i);
  // Out-of-range positions clamp: inserting at 9 with two columns appends as column 2. Only
  // headings shift; cell texts already set keep their column numbers.
  column = std::clamp(column, 0, static_cast<int>(labels.size()));
  labels.insert(column, Q(heading));
  l->setColumnCount(static_cast<int>(labels.size()));
  l->setHeaderLabels(labels);
  l->setColumnWidth(column, width);
  return column;
}

int ListViewControl::InsertItem(int index, const std::wstring& text) {
  QTreeWidget* l = List();
  if (!l) return -1;
  // An index below 0 or past the end appends: with 4 rows, -1 or 7 both give 4, which is returned.
  if (index < 0 || index > l->topLevelItemCount()) index = l->topLevelItemCount();
  auto* item = new QTreeWidgetItem(QStringList(Q(text)));
  item->setData(0, kItemDataRole, QVariant::fromValue<qulonglong>(0));
  if (l->property("checkBoxes").toBool()) item->setCheckState(0, Qt::Unchecked);
  l->insertTopLevelItem(index, item);
  return index;
}

bool ListViewControl::SetItemText(int index, int subItem, const std::wstring& text) {
  QTreeWidget* l = List();
  if (!l || index < 0 || index >= l->topLevelItemCount() || subItem < 0) return false;
  // Any non-negative subItem is accepted, including one past the columns shown.
  l->topLevelItem(index)->setText(subItem, Q(text));
  return true;
}

std::wstring ListViewControl::GetItemText(int index, int subItem) const {
  QTreeWidget* l = List();
  if (!l || index < 0 || index >= l->topLevelItemCount()) return {};
  return l->topLevelItem(index)->text(subItem).toStdWString();
}

bool ListViewControl::SetItemData(int index, std::uintptr_t data) {
  QTreeWidget* l = List();
  if (!l || index < 0 || index >= l->topLevelItemCount()) return false;
  l->topLevelItem(index)->setData(0, kItemDataRole, QVariant::fromValue<qulonglong>(data));
  return true;
}

std::uintptr_t ListViewControl::GetItemData(int index) const {
  QTreeWidget* l = List();
  if (!l || index < 0 || index >= l->topLevelItemCount()) return 0;
  return static_cast<std::uintptr_t>(l->topLevelItem(index)->data(0, kItemDataRole).toULongLong());
}

bool ListViewControl::DeleteItem(int index) {
  QTreeWidget* l = List();
  if (!l || index < 0 || index >= l->topLevelItemCount()) return false;
  // takeTopLevelItem detaches the row and delete frees it; the rows below shift up by one index.
  delete l->takeTopLevelItem(index);
  return true;
}

void ListViewControl::DeleteAllItems() {
  if (QTreeWidget* l = List()) l->clear();
}

int ListViewControl::GetItemCount() const {
  return List() ? List()->topLevelItemCount() : 0;
}

int ListViewControl::GetSelectionMark() const {
  QTreeWidget* l = List();
  return l && l->currentItem() ? l->indexOfTopLevelItem(l->currentItem()) : -1;
}

bool ListViewControl::SetItemSelected(int index, bool selected) {
  QTreeWidget* l = List();
  if (!l || index < 0 || index >= l->topLevelItemCount()) return false;
  // Selecting makes the row current, which in single selection drops the previous row and sends
  // the change notice; deselecting only clears the row's selected flag and leaves it current.
  if (selected)
    l->setCurrentItem(l->topLevelItem(index));
  else
    l->topLevelItem(index)->setSelected(false);
  return true;
}

bool ListViewControl::IsItemSelected(int index) const {
  QTreeWidget* l = List();
  return l && index >= 0 && index < l->topLevelItemCount() && l->topLevelItem(index)->isSelected();
}

bool ListViewControl::SetCheck(int index, bool checked) {
  QTreeWidget* l = List();
  if (!l || index < 0 || index >= l->topLevelItemCount()) return false;
  l->topLevelItem(index)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  return true;
}

bool ListViewControl::GetCheck(int index) const {
  QTreeWidget* l = List();
  return l && index >= 0 && index < l->topLevelItemCount() && l->topLevelItem(index)->checkState(0) == Qt::Checked;
}

}  // namespace platform
