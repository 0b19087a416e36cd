#pragma once
// Dragging a data column onto a pane: the private column-id format (a 4-byte little-endian id)
// and a drop target that turns a window's drag events into calls with the column id.
#include <cstdint>
#include <functional>

#include "platform/ui/geometry.h"

class QMimeData;
class QWidget;

namespace platform {

class UiWindow;

// The private format's name; only this program reads it.
extern const char* const kColumnIdFormat;

QMimeData* MakeColumnIdData(std::uint32_t columnId);
// False when the data carries no column id (or a damaged one).
bool ReadColumnId(const QMimeData* data, std::uint32_t* columnId);
// Starts a copy drag of a column from `source`; answers whether it was dropped.
bool DragColumnId(QWidget* source, std::uint32_t columnId);
// Starts a copy drag of `data` (taken over) from `source`; answers whether it was dropped.
bool StartDrag(QWidget* source, QMimeData* data);

// Runs a drag in place of the desktop's drag loop (which needs a person at the mouse): gets the
// source and the data (owned by the caller) and answers whether it was dropped. Tests deliver the
// data to a target as drag events; null restores the desktop's loop.
using DragRunner = std::function<bool(QWidget* source, const QMimeData& data)>;
void SetDragRunner(DragRunner runner);

struct DropInfo {
  Point point;  // in the target window's client area
  bool hasColumn = false;
  std::uint32_t columnId = 0;
};

// Watches one window for drags. Accepting in OnDragEnter/OnDragOver offers a copy; OnDrop
// answers whether the drop was taken.
class DropTarget {
 public:
  explicit DropTarget(UiWindow* window);
  virtual ~DropTarget();
  DropTarget(const DropTarget&) = delete;
  DropTarget& operator=(const DropTarget&) = delete;

 protected:
  virtual bool OnDragEnter(const DropInfo& info) { return info.hasColumn; }
  virtual bool OnDragOver(const DropInfo& info) { return info.hasColumn; }
  virtual bool OnDrop(const DropInfo& info) = 0;
  virtual void OnDragLeave() {}

 private:
  class Filter;
  Filter* filter_;
};

}  // namespace platform
