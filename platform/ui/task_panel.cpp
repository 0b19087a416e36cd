/*
 * Builds the task panel on one flat QListWidget: group captions and items are rows of the same
 * list, told apart by the id stored under kItemIdRole, where a caption carries kNoItem. groupEnds_
 * records the row after each group, so AddItem can insert at its group's end and RemoveItem can
 * pull the later ends back. Items are found by a linear search on that id. Changes made by code
 * run under Quiet, so the currentItemChanged handler sends TPN_ITEMSELECTED only when the person
 * picks a row, and never for a caption or a cleared selection.
 */
#include "platform/ui/task_panel.h"

#include <QIcon>
#include <QListWidget>
#include <QPixmap>

namespace platform {
namespace {

// Roles past Qt::UserRole keep the item's id and its image index next to its text and icon.
constexpr int kItemIdRole = Qt::UserRole + 10;
constexpr int kImageRole = Qt::UserRole + 11;
constexpr int kNoItem = -1;
constexpr Qt::ItemFlags kEnabledFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;

QString Q(const std::wstring& text) {
  return QString::fromStdWString(text);
}

}  // namespace

TaskPanelControl::TaskPanelControl(UiWindow* parent, int id) : Control(parent, id) {
  auto* list = new QListWidget(parent ? parent->Widget() : nullptr);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setViewMode(QListView::ListMode);
  list->setSpacing(2);
  list->setWordWrap(true);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  AttachWidget(list);
  // Mouse events reach the list's viewport, not the list itself, so the viewport is watched too.
  WatchEvents(list->viewport());
  QObject::connect(list, &QListWidget::currentItemChanged, list, [this](QListWidgetItem* now) {
    if (!now || IsQuiet()) return;
    const int item = now->data(kItemIdRole).toInt();
    if (item == kNoItem) return;
    TaskPanelNotify n;
    n.code = TPN_ITEMSELECTED;
    n.itemId = item;
    NotifyParent(n);
  });
}

QListWidget* TaskPanelControl::List() const {
  return qobject_cast<QListWidget*>(Widget());
}

void TaskPanelControl::SetImages(std::vector<QImage> images, int pixels) {
  images_ = std::move(images);
  if (QListWidget* l = List()) l->setIconSize(QSize(pixels, pixels));
}

int TaskPanelControl::AddGroup(const std::wstring& caption, bool showCaption) {
  QListWidget* l = List();
  if (!l) return -1;
  if (showCaption) {
    auto* header = new QListWidgetItem(Q(caption));
    // Enabled but not selectable, so a caption can never become the current row.
    header->setFlags(Qt::ItemIsEnabled);
    header->setData(kItemIdRole, kNoItem);
    QFont bold = l->font();
    bold.setBold(true);
    header->setFont(bold);
    Quiet q(this);
    l->addItem(header);
  }
  // A group whose caption is hidden still gets an end, at the current row count. Example: a
  // captioned group 0 ends at 1; one item makes it end at 2; a captioned group 1 then puts its
  // header at row 2 and ends at 3.
  groupEnds_.push_back(l->count());
  return static_cast<int>(groupEnds_.size()) - 1;
}

void TaskPanelControl::ApplyImage(QListWidgetItem* item, int image) const {
  item->setData(kImageRole, image);
  // The index is stored even when it names no image, so GetItemImage answers what was set; such an
  // item shows no icon.
  const bool known = image >= 0 && image < static_cast<int>(images_.size());
  item->setIcon(known ? QIcon(QPixmap::fromImage(images_[image])) : QIcon());
}

bool TaskPanelControl::AddItem(int group, int itemId, int image, const std::wstring& caption) {
  QListWidget* l = List();
  if (!l || group < 0 || group >= static_cast<int>(groupEnds_.size())) return false;
  auto* item = new QListWidgetItem(Q(caption));
  item->setData(kItemIdRole, itemId);
  ApplyImage(item, image);
  Quiet q(this);
  // Inserting at the group's end and then moving that end and each later one down by one keeps the
  // later captions below. With ends [2,3], an item for group 0 goes in at row 2 and the ends
  // become [3,4].
  l->insertItem(groupEnds_[group], item);
  for (std::size_t g = group; g < groupEnds_.size(); ++g) ++groupEnds_[g];
  return true;
}

bool TaskPanelControl::RemoveItem(int itemId) {
  QListWidget* l = List();
  QListWidgetItem* item = FindItem(itemId);
  if (!l || !item) return false;
  const int row = l->row(item);
  const bool selected = l->currentItem() == item;
  Quiet q(this);
  delete l->takeItem(row);
  // The selection goes with its item; the list would move it to a neighbour.
  if (selected) l->setCurrentItem(nullptr);
  // Only ends after the removed row move up; an end at or before it belongs to a group that lies
  // wholly above the row.
  for (int& end : groupEnds_)
    if (end > row) --end;
  return true;
}

QListWidgetItem* TaskPanelControl::FindItem(int itemId) const {
  QListWidget* l = List();
  // kNoItem is refused so that a group caption, which carries it, is never found as an item.
  if (!l || itemId == kNoItem) return nullptr;
  // When ids repeat, the topmost row with the id wins.
  for (int row = 0; row < l->count(); ++row)
    if (l->item(row)->data(kItemIdRole).toInt() == itemId) return l->item(row);
  return nullptr;
}

bool TaskPanelControl::SelectItem(int itemId) {
  QListWidget* l = List();
  if (!l) return false;
  Quiet q(this);
  if (itemId == kNoItem) {
    l->setCurrentItem(nullptr);
    return true;
  }
  QListWidgetItem* item = FindItem(itemId);
  if (!item) return false;
  l->setCurrentItem(item);
  return true;
}

int TaskPanelControl::GetSelectedItem() const {
  QListWidget* l = List();
  QListWidgetItem* item = l ? l->currentItem() : nullptr;
  return item ? item->data(kItemIdRole).toInt() : kNoItem;
}

// Counts items only; captions are left out.
int TaskPanelControl::GetItemCount() const {
  return static_cast<int>(GetItemIds().size());
}

std::vector<int> TaskPanelControl::GetItemIds() const {
  std::vector<int> ids;
  QListWidget* l = List();
  for (int row = 0; l && row < l->count(); ++row) {
    const int id = l->item(row)->data(kItemIdRole).toInt();
    if (id != kNoItem) ids.push_back(id);
  }
  return ids;
}

bool TaskPanelControl::HasItem(int itemId) const {
  return FindItem(itemId) != nullptr;
}

std::wstring TaskPanelControl::GetItemCaption(int itemId) const {
  QListWidgetItem* item = FindItem(itemId);
  return item ? item->text().toStdWString() : std::wstring();
}

bool TaskPanelControl::SetItemCaption(int itemId, const std::wstring& caption) {
  QListWidgetItem* item = FindItem(itemId);
  if (!item) return false;
  item->setText(Q(caption));
  return true;
}

int TaskPanelControl::GetItemImage(int itemId) const {
  QListWidgetItem* item = FindItem(itemId);
  return item ? item->data(kImageRole).toInt() : -1;
}

bool TaskPanelControl::SetItemImage(int itemId, int image) {
  QListWidgetItem* item = FindItem(itemId);
  if (!item) return false;
  ApplyImage(item, image);
  return true;
}

bool TaskPanelControl::IsItemEnabled(int itemId) const {
  QListWidgetItem* item = FindItem(itemId);
  return item && (item->flags() & Qt::ItemIsEnabled);
}

bool TaskPanelControl::SetItemEnabled(int itemId, bool enabled) {
  QListWidgetItem* item = FindItem(itemId);
  if (!item) return false;
  // A disabled item loses selectability as well, so neither a click nor the keyboard can make it
  // current; enabling gives back exactly kEnabledFlags.
  item->setFlags(enabled ? kEnabledFlags : Qt::NoItemFlags);
  return true;
}

int TaskPanelControl::ItemFromPoint(Point point) const {
  QListWidget* l = List();
  QListWidgetItem* item = l ? l->itemAt(QPoint(point.x, point.y)) : nullptr;
  return item ? item->data(kItemIdRole).toInt() : kNoItem;
}

Point TaskPanelControl::ScreenToItemArea(Point screen) const {
  QListWidget* l = List();
  if (!l) return screen;
  // Maps into the viewport's coordinates, which is what ItemFromPoint works in.
  const QPoint p = l->viewport()->mapFromGlobal(QPoint(screen.x, screen.y));
  return Point{p.x(), p.y()};
}

void TaskPanelControl::ClickItem(int itemId) {
  QListWidget* l = List();
  QListWidgetItem* item = FindItem(itemId);
  // Not under Quiet, so when this changes the current item the parent gets TPN_ITEMSELECTED, just
  // as for a person's click.
  if (l && item && (item->flags() & Qt::ItemIsEnabled)) l->setCurrentItem(item);
}

}  // namespace platform
