#include "platform/core/window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "platform/core/timers.h"

namespace platform {
namespace {

std::atomic<Handle> g_nextHandle{1};

struct Registry {
  std::mutex mutex;
  std::map<Handle, MessageWindow*> windows;
};

Registry& registry() {
  static Registry* r = new Registry;  // outlives every static window
  return *r;
}

const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::registerEventType());

struct PostedMessage : QEvent {
  PostedMessage(Handle h, unsigned m, WParam w, LParam l)
      : QEvent(kPostedMessage), handle(h), message(m), wParam(w), lParam(l) {}
  Handle handle;
  unsigned message;
  WParam wParam;
  LParam lParam;
};

class Dispatcher : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != kPostedMessage) return QObject::event(e);
    auto* pm = static_cast<PostedMessage*>(e);
    if (MessageWindow* w = FromHandle(pm->handle)) w->WindowProc(pm->message, pm->wParam, pm->lParam);
    return true;
  }
};

Dispatcher* dispatcher() {
  static Dispatcher* d = [] {
    auto* obj = new Dispatcher;
    if (auto* app = QCoreApplication::instance()) obj->moveToThread(app->thread());
    return obj;
  }();
  return d;
}

bool onGuiThread() {
  auto* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

}  // namespace

MessageWindow::MessageWindow(MessageWindow* parent) : handle_(g_nextHandle.fetch_add(1)), parent_(parent) {
  {
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.windows.emplace(handle_, this);
  }
  if (parent_) parent_->children_.push_back(this);
}

MessageWindow::~MessageWindow() {
  DestroyWindow();
  if (owner_)
    owner_->adopted_.erase(std::remove(owner_->adopted_.begin(), owner_->adopted_.end(), this), owner_->adopted_.end());
}

void MessageWindow::Adopt(MessageWindow* child) {
  if (!child || child->owner_ == this) return;
  if (child->owner_)
    child->owner_->adopted_.erase(std::remove(child->owner_->adopted_.begin(), child->owner_->adopted_.end(), child),
                                  child->owner_->adopted_.end());
  adopted_.push_back(child);
  child->owner_ = this;
}

void MessageWindow::OnDestroyed(std::function<void(Handle)> notice) {
  notices_.push_back(std::move(notice));
}

void MessageWindow::DestroyWindow() {
  if (handle_ == 0 || destroying_) return;
  destroying_ = true;
  // A child's destruction removes it from children_, so walk a copy.
  const auto children = children_;
  for (MessageWindow* c : children) {
    if (std::find(children_.begin(), children_.end(), c) == children_.end()) continue;
    c->DestroyWindow();  // while the child is whole, so its own handler sees WM_DESTROY
  }
  // Adopted children die with the parent, also those already destroyed on their own.
  auto adopted = std::move(adopted_);
  adopted_.clear();
  for (MessageWindow* c : adopted) {
    c->owner_ = nullptr;
    delete c;
  }
  const Handle h = handle_;
  WindowProc(WM_DESTROY, 0, 0);
  KillAllTimers(h);
  {
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.windows.erase(h);
  }
  handle_ = 0;
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
  }
  auto notices = std::move(notices_);
  for (auto& n : notices) n(h);
}

LResult MessageWindow::WindowProc(unsigned, WParam, LParam) {
  return 0;
}

bool IsWindow(Handle h) {
  return FromHandle(h) != nullptr;
}

MessageWindow* FromHandle(Handle h) {
  if (h == 0) return nullptr;
  auto& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(h);
  return it == r.windows.end() ? nullptr : it->second;
}

LResult SendMessage(Handle h, unsigned message, WParam wParam, LParam lParam) {
  if (onGuiThread()) {
    MessageWindow* w = FromHandle(h);
    return w ? w->WindowProc(message, wParam, lParam) : 0;
  }
  if (!IsWindow(h)) return 0;
  LResult result = 0;
  QMetaObject::invokeMethod(
      dispatcher(),
      [&] {
        if (MessageWindow* w = FromHandle(h)) result = w->WindowProc(message, wParam, lParam);
      },
      Qt::BlockingQueuedConnection);
  return result;
}

bool PostMessage(Handle h, unsigned message, WParam wParam, LParam lParam) {
  if (!IsWindow(h) || !QCoreApplication::instance()) return false;
  QCoreApplication::postEvent(dispatcher(), new PostedMessage(h, message, wParam, lParam));
  return true;
}

void PumpPostedMessages() {
  if (!QCoreApplication::instance()) return;
  QCoreApplication::sendPostedEvents(dispatcher(), kPostedMessage);
}

}  // namespace platform
