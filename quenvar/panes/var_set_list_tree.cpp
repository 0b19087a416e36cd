/*
 * Keeps a tree of data sets and their columns in step with the document. The tree subscribes to
 * the document and to each set and column it shows. Broadcasts lead either to Refill, which first
 * deletes items whose objects are gone and then adds items for new sets and columns, or to the
 * renaming of single items. Item data holds object ids, and StopListening unsubscribes from
 * everything when the window is destroyed.
 */
#include "quenvar/panes/var_set_list_tree.h"

#include <algorithm>

#include <QMouseEvent>
#include <QTreeWidget>

#include "platform/ui/window_helpers.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/object/document_services.h"
#include "quenvar/model/object/object_registry.h"

using platform::TreeItem;
using platform::TVI_ROOT;

CVarSetListTree::CVarSetListTree(platform::UiWindow* parent, int id, bool checkMode)
    : TreeControl(parent, id, checkMode), checkMode_(checkMode) {
  Tree()->setRootIsDecorated(true);
  // Mouse presses on the viewport come to OnWidgetEvent.
  WatchEvents(Tree()->viewport());
}

CVarSetListTree::~CVarSetListTree() {
  StopListening();
}

void CVarSetListTree::StopListening() {
  // Every object the tree listens to forgets it, so none keeps a dead handle for good.
  if (!IsDestroyed()) RemoveWindowFromAll(GetSafeHwnd());
}

std::unique_ptr<platform::Control> CVarSetListTree::Make(platform::UiWindow* parent,
                                                         const platform::ControlTemplate& t) {
  return std::make_unique<CVarSetListTree>(parent, t.id, false);
}

std::unique_ptr<platform::Control> CVarSetListTree::MakeChecked(platform::UiWindow* parent,
                                                                const platform::ControlTemplate& t) {
  return std::make_unique<CVarSetListTree>(parent, t.id, true);
}

void CVarSetListTree::PreSubclassWindow() {
  Refill();
  // Listening to the document lets changes of its set list reach WindowProc.
  if (TBroadcast* document = FindObject(kDocumentId)) TBroadcast::AddWindow(GetSafeHwnd(), document);
}

TreeItem CVarSetListTree::TopItemOf(ObjectId setId) const {
  // Sets are top-level items; the result is 0 when the set has no item.
  for (TreeItem item = GetRootItem(); item; item = GetNextSiblingItem(item))
    if (ObjectIdOf(item) == setId) return item;
  return 0;
}

void CVarSetListTree::RemoveStaleItems() {
  for (TreeItem set = GetRootItem(); set;) {
    // The next sibling is read before DeleteItem runs, so the walk goes on past a deleted item.
    const TreeItem nextSet = GetNextSiblingItem(set);
    if (!FindObject(ObjectIdOf(set))) {
      DeleteItem(set);
    } else {
      for (TreeItem column = GetChildItem(set); column;) {
        const TreeItem next = GetNextSiblingItem(column);
        if (!FindObject(ObjectIdOf(column))) DeleteItem(column);
        column = next;
      }
    }
    set = nextSet;
  }
}

void CVarSetListTree::AddMissingItems() {
  IDocumentServices* doc = DocumentServices();
  if (!doc) return;
  for (TVarSet* set : doc->GetVarSets()) {
    TreeItem setItem = TopItemOf(set->ID);
    // Ids of the columns already under the set, so only new columns are added.
    std::vector<ObjectId> shown;
    if (!setItem) {
      setItem = InsertItem(set->VarObjectName);
      TBroadcast::AddWindow(GetSafeHwnd(), set);
      SetItemData(setItem, set->ID);
    } else {
      for (TreeItem column = GetChildItem(setItem); column; column = GetNextSiblingItem(column))
        shown.push_back(ObjectIdOf(column));
    }
    for (TVarColumn* column : set->VarColumns) {
      if (std::find(shown.begin(), shown.end(), column->ID) != shown.end()) continue;
      const TreeItem item = InsertItem(column->GetDisplayName(true), setItem);
      TBroadcast::AddWindow(GetSafeHwnd(), column);
      SetItemData(item, column->ID);
    }
    // Each set is left expanded.
    Expand(setItem, true);
  }
}

void CVarSetListTree::Refill() {
  RemoveStaleItems();
  AddMissingItems();
}

void CVarSetListTree::CheckObjectItem(ObjectId id) {
  // Searches the whole tree by id, so set ids and column ids both work.
  if (const TreeItem item = platform::TreeItemByData(*this, id, TVI_ROOT)) SetCheck(item, true);
}

// Only column items count; checked set items are ignored.
std::vector<ObjectId> CVarSetListTree::CheckedColumnIds() const {
  std::vector<ObjectId> ids;
  for (TreeItem set = GetRootItem(); set; set = GetNextSiblingItem(set))
    for (TreeItem column = GetChildItem(set); column; column = GetNextSiblingItem(column))
      if (GetCheck(column)) ids.push_back(ObjectIdOf(column));
  return ids;
}

bool CVarSetListTree::OnWidgetEvent(QObject* watched, QEvent* event) {
  QTreeWidget* tree = Tree();
  if (tree && watched == tree->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto* press = static_cast<QMouseEvent*>(event);
    // Left and right presses make the item under the pointer current before the tree handles the
    // press.
    if (press->button() == Qt::LeftButton || press->button() == Qt::RightButton)
      if (QTreeWidgetItem* item = tree->itemAt(press->position().toPoint())) tree->setCurrentItem(item);
  }
  return TreeControl::OnWidgetEvent(watched, event);
}

platform::LResult CVarSetListTree::WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) {
  if (message == WM_BROADCAST) {
    const auto& msg = *reinterpret_cast<const TBroadcastMsg*>(wParam);
    // Changes of the column or set lists rebuild the tree, while renames update the text of one
    // item.
    if (msg.code & (BC_SET_COLUMNS | BC_VARSETS)) Refill();
    if (msg.code & BC_SET_RENAMED) {
      if (const auto* set = dynamic_cast<const TVarSet*>(msg.sender))
        if (const TreeItem item = TopItemOf(set->ID)) SetItemText(item, set->VarObjectName);
    }
    if (msg.code & BC_NAME_CHANGED) {
      if (const auto* column = dynamic_cast<const TVarColumn*>(msg.sender))
        if (const TreeItem item = platform::TreeItemByData(*this, column->ID, TVI_ROOT))
          SetItemText(item, column->GetDisplayName(true));
    }
    return 0;
  }
  // Unsubscribes on WM_DESTROY, before the base handling.
  if (message == platform::WM_DESTROY) StopListening();
  return TreeControl::WindowProc(message, wParam, lParam);
}
