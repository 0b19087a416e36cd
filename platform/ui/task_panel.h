#pragma once
// A task panel: a column of groups, each a caption (which may be hidden) over items that show an
// icon and a caption; one item is selected. A person's choice of an item tells the parent with
// WM_NOTIFY TPN_ITEMSELECTED (a TaskPanelNotify with the item's id); selecting by code tells
// nothing. A disabled item shows greyed and cannot be chosen. The owner creates it over a place
// holder: `new TaskPanelControl(dialog, id)`, then MoveWindow.
#include <string>
#include <vector>

#include <QImage>

#include "platform/ui/controls.h"

class QListWidget;
class QListWidgetItem;

namespace platform {

enum : int { TPN_ITEMSELECTED = -1801 };

struct TaskPanelNotify : NotifyHeader {
  int itemId = -1;
};

class TaskPanelControl : public Control {
 public:
  TaskPanelControl(UiWindow* parent, int id);

  // The icons items name by index, shown at `pixels` square.
  void SetImages(std::vector<QImage> images, int pixels);
  // A new group at the end; its caption shows unless hidden. Answers the group's index.
  int AddGroup(const std::wstring& caption, bool showCaption);
  // An item at the end of `group`; false for an unknown group.
  bool AddItem(int group, int itemId, int image, const std::wstring& caption);
  // Removes the item with that id (a selected one leaves none selected); false when there is none.
  bool RemoveItem(int itemId);
  // Selects the item with that id (-1 clears the selection); false when there is none.
  bool SelectItem(int itemId);
  int GetSelectedItem() const;  // -1 for none
  int GetItemCount() const;
  // The ids of the items, top to bottom.
  std::vector<int> GetItemIds() const;
  bool HasItem(int itemId) const;

  // An item's look and state; the setters answer false for an unknown id.
  std::wstring GetItemCaption(int itemId) const;
  bool SetItemCaption(int itemId, const std::wstring& caption);
  int GetItemImage(int itemId) const;  // -1 for none
  bool SetItemImage(int itemId, int image);
  bool IsItemEnabled(int itemId) const;
  bool SetItemEnabled(int itemId, bool enabled);

  // The item under a point of the panel's client area (below its border); -1 for none, a group's
  // caption and the room below the last item included.
  int ItemFromPoint(Point point) const;
  // A screen point in the panel's client area (below its border).
  Point ScreenToItemArea(Point screen) const;

  // As a person's click on the item: a disabled one is not chosen.
  void ClickItem(int itemId);
  QListWidget* List() const;

 private:
  QListWidgetItem* FindItem(int itemId) const;
  void ApplyImage(QListWidgetItem* item, int image) const;

  std::vector<QImage> images_;
  std::vector<int> groupEnds_;  // the row after each group's last row
};

}  // namespace platform
