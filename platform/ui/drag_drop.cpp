/*
 * Encodes a column id as four little-endian bytes under a private MIME format and starts drags
 * either through Qt's drag loop or through a runner set by SetDragRunner. A DropTarget installs a
 * Filter on its window's widget. The filter reads any column id from each drag event, asks the
 * owner's virtual handlers, and then accepts the drag as a copy or ignores it.
 */
#include "platform/ui/drag_drop.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "platform/ui/ui_window.h"

namespace platform {

const char* const kColumnIdFormat = "application/x-quenvar-column-id";

QMimeData* MakeColumnIdData(std::uint32_t id) {
  auto* data = new QMimeData;
  QByteArray bytes(4, '\0');
  // Byte i holds bits 8i to 8i+7, so id 0x01020304 is stored as the bytes 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((id >> (8 * i)) & 0xFF);
  data->setData(QString::fromLatin1(kColumnIdFormat), bytes);
  return data;
}

bool ReadColumnId(const QMimeData* data, std::uint32_t* id) {
  if (!data || !data->hasFormat(QString::fromLatin1(kColumnIdFormat))) return false;
  const QByteArray bytes = data->data(QString::fromLatin1(kColumnIdFormat));
  // A payload of any other length is refused rather than partly read.
  if (bytes.size() != 4) return false;
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  if (id) *id = v;
  return true;
}

namespace {
// A function-local static exists before any caller sets or reads it; while empty, StartDrag uses
// Qt's drag loop.
DragRunner& Runner() {
  static DragRunner runner;
  return runner;
}
}  // namespace

void SetDragRunner(DragRunner runner) {
  Runner() = std::move(runner);
}

bool DragColumnId(QWidget* source, std::uint32_t id) {
  return source && StartDrag(source, MakeColumnIdData(id));
}

bool StartDrag(QWidget* source, QMimeData* data) {
  // Ownership is taken first, so the data is freed on every early return, including a null source.
  std::unique_ptr<QMimeData> owned(data);
  if (!source || !data) return false;
  // A runner only borrows the data; owned frees it when StartDrag returns.
  if (Runner()) return Runner()(source, *owned);
  auto* drag = new QDrag(source);
  // The QDrag takes the data; exec blocks until a drop or a cancel, and only a copy counts as
  // dropped.
  drag->setMimeData(owned.release());
  return drag->exec(Qt::CopyAction) == Qt::CopyAction;
}

class DropTarget::Filter : public QObject {
 public:
  Filter(DropTarget* owner, QWidget* widget) : owner_(owner), widget_(widget) {
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
  }
  ~Filter() override {
    if (widget_) widget_->removeEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    // Events for any other watched object pass through untouched.
    if (watched != widget_) return false;
    switch (e->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: {
        WidgetDispatch scope;
        auto* d = static_cast<QDropEvent*>(e);
        DropInfo info;
        const QPoint p = d->position().toPoint();
        info.point = Point{p.x(), p.y()};
        info.hasColumn = ReadColumnId(d->mimeData(), &info.columnId);
        const bool ok = e->type() == QEvent::DragEnter  ? owner_->OnDragEnter(info)
                        : e->type() == QEvent::DragMove ? owner_->OnDragOver(info)
                                                        : owner_->OnDrop(info);
        if (ok) {
          d->setDropAction(Qt::CopyAction);
          d->accept();
        } else {
          d->ignore();
        }
        // Drag events are consumed whether accepted or not, so the widget's own drag handling
        // never sees them.
        return true;
      }
      case QEvent::DragLeave: {
        WidgetDispatch scope;
        owner_->OnDragLeave();
        return true;
      }
      default:
        return false;
    }
  }

 private:
  DropTarget* owner_;
  // If the widget is deleted before the DropTarget, this pointer becomes null and the destructor
  // skips removing the filter.
  QPointer<QWidget> widget_;
};

// Without a window or a widget, filter_ stays null and the target sees no drags; deleting null in
// the destructor does nothing.
DropTarget::DropTarget(UiWindow* window)
    : filter_(window && window->Widget() ? new Filter(this, window->Widget()) : nullptr) {}

DropTarget::~DropTarget() {
  delete filter_;
}

}  // namespace platform
