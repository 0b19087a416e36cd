/*
 * Gives each MessageWindow a handle from an ever-increasing counter and registers it in a
 * mutex-guarded map that FromHandle, IsWindow and the send and post functions consult, so a
 * destroyed window's handle no longer resolves. Messages crossing threads go into a locked deque,
 * with one Qt custom event posted to a GUI-thread dispatcher per item; each event delivers the
 * oldest item. DestroyWindow tears down children, deletes adopted windows, sends WM_DESTROY, then
 * unregisters the handle and runs the destruction notices.
 */
#include "platform/core/window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "platform/core/timers.h"

namespace platform {
namespace {

// fetch_add hands out 1, 2, 3 and so on; 0 is never given out and means no window.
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

// What crosses threads travels in our own locked queue; Qt's event carries only the wake-up, one
// per queued item, so nested event loops keep delivering and every hand-over is a lock that
// thread checkers can see.
struct Posted {
  Handle handle = 0;
  unsigned message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  std::function<void()> call;  // a cross-thread send
};

std::mutex g_postedMutex;
std::deque<Posted> g_posted;

void DeliverOne() {
  Posted p;
  {
    // The lock is released before the handler runs, so a handler may post or send again.
    std::lock_guard<std::mutex> lock(g_postedMutex);
    // An event that finds the queue empty does nothing.
    if (g_posted.empty()) return;
    p = std::move(g_posted.front());
    g_posted.pop_front();
  }
  if (p.call) {
    p.call();
  } else if (MessageWindow* w = FromHandle(p.handle)) {
    w->WindowProc(p.message, p.wParam, p.lParam);
  }
}

// Only our wake-ups are custom events here; the event itself is never read, its content lives in
// the queue.
class Dispatcher : public QObject {
 protected:
  void customEvent(QEvent*) override { DeliverOne(); }
};

Dispatcher* dispatcher() {
  static Dispatcher* d = [] {
    auto* obj = new Dispatcher;
    // Affinity to the application's thread makes customEvent run on the GUI thread; without an
    // application it stays with the creating thread.
    if (auto* app = QCoreApplication::instance()) obj->moveToThread(app->thread());
    return obj;
  }();
  return d;
}

void Enqueue(Posted p) {
  {
    std::lock_guard<std::mutex> lock(g_postedMutex);
    g_posted.push_back(std::move(p));
  }
  // The item is queued before its event is posted, so the event always finds it.
  QCoreApplication::postEvent(dispatcher(), new QEvent(kPostedMessage));
}

bool onGuiThread() {
  auto* app = QCoreApplication::instance();
  // With no application every thread counts as the GUI thread.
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
  // Leaves the adopter's list so it is not deleted a second time.
  if (owner_)
    owner_->adopted_.erase(std::remove(owner_->adopted_.begin(), owner_->adopted_.end(), this), owner_->adopted_.end());
}

void MessageWindow::Adopt(MessageWindow* child) {
  // A child moves from its previous owner's list to this one.
  if (!child || child->owner_ == this) return;
  if (child->owner_)
    child->owner_->adopted_.erase(std::remove(child->owner_->adopted_.begin(), child->owner_->adopted_.end(), child),
                                  child->owner_->adopted_.end());
  adopted_.push_back(child);
  child->owner_ = this;
}

void MessageWindow::SetParent(MessageWindow* parent) {
  if (parent == parent_ || handle_ == 0) return;
  // Walks up from the new parent; finding this window there would make a cycle.
  for (MessageWindow* p = parent; p; p = p->parent_)
    if (p == this) return;  // never under itself
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
}

void MessageWindow::OnDestroyed(std::function<void(Handle)> notice) {
  notices_.push_back(std::move(notice));
}

void MessageWindow::DestroyWindow() {
  // destroying_ stops re-entry, for instance from a WM_DESTROY handler or a notice calling
  // DestroyWindow again.
  if (handle_ == 0 || destroying_) return;
  destroying_ = true;
  // A child's destruction removes it from children_, so walk a copy.
  const auto children = children_;
  for (MessageWindow* c : children) {
    // A child already removed by an earlier child's destruction is skipped.
    if (std::find(children_.begin(), children_.end(), c) == children_.end()) continue;
    c->DestroyWindow();  // while the child is whole, so its own handler sees WM_DESTROY
  }
  // Adopted children die with the parent, also those already destroyed on their own.
  auto adopted = std::move(adopted_);
  adopted_.clear();
  for (MessageWindow* c : adopted) {
    // owner_ is cleared first, so the child's destructor does not erase from the list being
    // walked.
    c->owner_ = nullptr;
    delete c;
  }
  const Handle h = handle_;
  // WM_DESTROY comes while the handle is still registered and its timers alive, so the handler can
  // still use them.
  WindowProc(WM_DESTROY, 0, 0);
  KillAllTimers(h);
  {
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.windows.erase(h);
  }
  // IsDestroyed is true from here, and a second DestroyWindow returns at once.
  handle_ = 0;
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
  }
  // Moved out so each notice runs only once.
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
  if (!IsWindow(h) || !QCoreApplication::instance()) return 0;
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  LResult result = 0;
  Posted p;
  // The lambda refers to this frame's locals, which live until the waiting thread sees done.
  p.call = [&] {
    LResult r = 0;
    // The window is looked up again on the GUI thread; if it died meanwhile the result is 0.
    if (MessageWindow* w = FromHandle(h)) r = w->WindowProc(message, wParam, lParam);
    std::lock_guard<std::mutex> lock(mutex);
    result = r;
    done = true;
    cv.notify_one();
  };
  Enqueue(std::move(p));
  std::unique_lock<std::mutex> lock(mutex);
  cv.wait(lock, [&] { return done; });
  return result;
}

bool PostMessage(Handle h, unsigned message, WParam wParam, LParam lParam) {
  // The window is checked when posting; DeliverOne checks again when delivering.
  if (!IsWindow(h) || !QCoreApplication::instance()) return false;
  Posted p;
  p.handle = h;
  p.message = message;
  p.wParam = wParam;
  p.lParam = lParam;
  Enqueue(std::move(p));
  return true;
}

void PumpPostedMessages() {
  if (!QCoreApplication::instance()) return;
  // Delivers the pending wake-up events of the dispatcher now, one queued item per event.
  QCoreApplication::sendPostedEvents(dispatcher(), kPostedMessage);
}

}  // namespace platform
