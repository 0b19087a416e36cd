#pragma once
// Anything that receives messages: a numbered handle, synchronous send, queued post.
//
// Handles ascend from 1 and are never reused while the process runs, so a stale handle can only
// ever name a dead window. Windows live on the GUI thread; `PostMessage` is the one entry point
// that other threads may call.
#include <functional>
#include <vector>

#include "platform/core/messages.h"

namespace platform {

class MessageWindow {
 public:
  // A window with a parent is destroyed (and, if adopted, deleted) with it.
  explicit MessageWindow(MessageWindow* parent = nullptr);
  virtual ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  Handle GetSafeHwnd() const { return handle_; }
  MessageWindow* GetParent() const { return parent_; }
  const std::vector<MessageWindow*>& Children() const { return children_; }

  // The parent deletes an adopted child when it is destroyed.
  void Adopt(MessageWindow* child);

  // Moves the window under another parent (null: none); it is then destroyed with that one.
  // Adoption stays with the window that adopted it.
  virtual void SetParent(MessageWindow* parent);

  // Children first, then WM_DESTROY to this window while it is still whole, then the handle dies
  // and the destruction notices run. Safe to call twice; the destructor calls it.
  void DestroyWindow();
  bool IsDestroyed() const { return handle_ == 0; }

  // Called after the handle has died (the object itself may be deleted right after).
  void OnDestroyed(std::function<void(Handle)> notice);

  // The message handler. The default answers 0.
  virtual LResult WindowProc(unsigned message, WParam wParam, LParam lParam);

 private:
  Handle handle_ = 0;
  MessageWindow* parent_ = nullptr;
  MessageWindow* owner_ = nullptr;  // the window that adopted this one
  std::vector<MessageWindow*> children_;
  std::vector<MessageWindow*> adopted_;
  std::vector<std::function<void(Handle)>> notices_;
  bool destroying_ = false;
};

// False for 0, for a handle never given out, and for one whose window was destroyed.
bool IsWindow(Handle h);
MessageWindow* FromHandle(Handle h);

// Calls the handler now and returns its result; 0 for a dead handle. From another thread it
// blocks until the GUI thread has run the handler.
LResult SendMessage(Handle h, unsigned message, WParam wParam = 0, LParam lParam = 0);

// Queues the message for the GUI thread; delivered in posting order per thread, never after the
// target died. False for a dead handle.
bool PostMessage(Handle h, unsigned message, WParam wParam = 0, LParam lParam = 0);

// Runs the posted messages that are due, without waiting (used by modal loops and tests).
void PumpPostedMessages();

}  // namespace platform
