#include "platform/ui/task_panel.h"

#include <QIcon>
#include <QListWidget>
#include <QPixmap>

namespace platform {
namespace {

constexpr int kItemIdRole = Qt::UserRole + 10;
constexpr int kNoItem = -1;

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
    header->setFlags(Qt::ItemIsEnabled);
    header->setData(kItemIdRole, kNoItem);
    QFont bold = l->font();
    bold.setBold(true);
    header->setFont(bold);
    l->addItem(header);
  }
  groupEnds_.push_back(l->count());
  return static_cast<int>(groupEnds_.size()) - 1;
}

bool TaskPanelControl::AddItem(int group, int itemId, int image, const std::wstring& caption) {
  QListWidget* l = List();
  if (!l || group < 0 || group >= static_cast<int>(groupEnds_.size())) return false;
  auto* item = new QListWidgetItem(Q(caption));
  item->setData(kItemIdRole, itemId);
  if (image >= 0 && image < static_cast<int>(images_.size())) item->setIcon(QIcon(QPixmap::fromImage(images_[image])));
  Quiet q(this);
  l->insertItem(groupEnds_[group], item);
  for (std::size_t g = group; g < groupEnds_.size(); ++g) ++groupEnds_[g];
  return true;
}

QListWidgetItem* TaskPanelControl::FindItem(int itemId) const {
  QListWidget* l = List();
  if (!l || itemId == kNoItem) return nullptr;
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

int TaskPanelControl::GetItemCount() const {
  QListWidget* l = List();
  if (!l) return 0;
  int count = 0;
  for (int row = 0; row < l->count(); ++row)
    if (l->item(row)->data(kItemIdRole).toInt() != kNoItem) ++count;
  return count;
}

std::wstring TaskPanelControl::GetItemCaption(int itemId) const {
  QListWidgetItem* item = FindItem(itemId);
  return item ? item->text().toStdWString() : std::wstring();
}

void TaskPanelControl::ClickItem(int itemId) {
  QListWidget* l = List();
  if (QListWidgetItem* item = FindItem(itemId); l && item) l->setCurrentItem(item);
}

}  // namespace platform
