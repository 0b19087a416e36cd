// Handles, send and post: ordering, re-entrancy and what happens around destroyed windows.
// Timers live in timers_test.cpp.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <map>
#include <thread>
#include <vector>

#include "platform/core/window.h"
#include "tests/support/test_support.h"

using namespace platform;
using testing_support::PumpUntil;

namespace {

// Offsets from WM_USER keep the test's own messages apart from WM_DESTROY and the other messages
// the windows receive.
constexpr unsigned WM_PING = WM_USER + 1;
constexpr unsigned WM_NESTED = WM_USER + 2;

// Every message reaching WindowProc is appended to log before the optional handler runs; with no
// handler set the result is 0.
class Recorder : public MessageWindow {
 public:
  using MessageWindow::MessageWindow;
  struct Entry {
    unsigned message;
    WParam w;
    LParam l;
    // True when WindowProc ran on the thread of the QCoreApplication instance.
    bool onGuiThread;
  };
  std::vector<Entry> log;
  std::function<LResult(unsigned, WParam, LParam)> handler;

  LResult WindowProc(unsigned m, WParam w, LParam l) override {
    log.push_back({m, w, l, QThread::currentThread() == QCoreApplication::instance()->thread()});
    return handler ? handler(m, w, l) : 0;
  }
};

}  // namespace

// Fifty windows are made and deleted in turn; each new handle must be larger than the one before,
// and once deleted none is a window or equals a later window's handle.
TEST(Messaging, HandlesAscendAndAreNeverReused) {
  Handle previous = 0;
  std::vector<Handle> dead;
  for (int i = 0; i < 50; ++i) {
    auto* w = new Recorder;
    EXPECT_GT(w->GetSafeHwnd(), previous);
    previous = w->GetSafeHwnd();
    EXPECT_TRUE(IsWindow(previous));
    dead.push_back(previous);
    delete w;
  }
  Recorder fresh;
  for (Handle h : dead) {
    EXPECT_FALSE(IsWindow(h));
    EXPECT_NE(h, fresh.GetSafeHwnd());
  }
  EXPECT_FALSE(IsWindow(0));
}

// Tracing it: outer gets WM_NESTED with w = 20, inner answers WM_PING with 20 * 2 = 40, outer
// sends WM_PING to itself, and then it returns 40 + 1 = 41.
TEST(Messaging, SendReturnsTheHandlersResultAndNestedSendsCompleteFirst) {
  Recorder outer, inner;
  std::vector<std::string> order;
  inner.handler = [&](unsigned, WParam w, LParam) -> LResult {
    order.push_back("inner");
    return static_cast<LResult>(w * 2);
  };
  outer.handler = [&](unsigned m, WParam w, LParam) -> LResult {
    if (m != WM_NESTED) return 0;
    order.push_back("outer-begin");
    const LResult r = SendMessage(inner.GetSafeHwnd(), WM_PING, w);
    // A handler may send to its own window again.
    SendMessage(outer.GetSafeHwnd(), WM_PING);
    order.push_back("outer-end");
    return r + 1;
  };
  EXPECT_EQ(SendMessage(outer.GetSafeHwnd(), WM_NESTED, 20), 41);
  EXPECT_EQ(order, (std::vector<std::string>{"outer-begin", "inner", "outer-end"}));
  // The two entries are WM_NESTED and the re-entrant WM_PING, which outer's handler answers with 0
  // without touching order.
  EXPECT_EQ(outer.log.size(), 2u);
}

// The window is destroyed when the inner block ends, so h names a dead window and the send must
// return 0.
TEST(Messaging, SendToADeadHandleRunsNothing) {
  Handle h;
  {
    Recorder w;
    h = w.GetSafeHwnd();
  }
  EXPECT_EQ(SendMessage(h, WM_PING, 1, 2), 0);
}

// Thread t posts 1000 messages with w = t and l = 0..999; the workers are joined before pumping,
// so all 4000 are queued by then.
TEST(Messaging, PostsFromFourThreadsArriveOnTheGuiThreadInPerThreadOrder) {
  Recorder target;
  constexpr int kThreads = 4, kPerThread = 1000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) EXPECT_TRUE(PostMessage(target.GetSafeHwnd(), WM_PING, t, i));
    });
  for (auto& th : threads) th.join();
  ASSERT_TRUE(PumpUntil([&] { return target.log.size() == kThreads * kPerThread; }));

  // next[w] is the l expected next from thread w, starting at 0 through map's operator[], so
  // messages from different threads may interleave but each thread's must arrive in order.
  std::map<WParam, LParam> next;
  for (const auto& e : target.log) {
    EXPECT_TRUE(e.onGuiThread);
    EXPECT_EQ(e.l, next[e.w]) << "thread " << e.w;
    next[e.w] = e.l + 1;
  }
}

// The first post is queued while the window lives; deleting the window before pumping must drop
// it, so ran stays 0.
TEST(Messaging, PostToADestroyedHandleFailsAndAQueuedPostIsDroppedWhenTheTargetDies) {
  auto* w = new Recorder;
  const Handle h = w->GetSafeHwnd();
  int ran = 0;
  w->handler = [&](unsigned m, WParam, LParam) -> LResult {
    if (m == WM_PING) ++ran;
    return 0;
  };
  EXPECT_TRUE(PostMessage(h, WM_PING));
  delete w;
  EXPECT_FALSE(PostMessage(h, WM_PING));
  testing_support::PumpEvents();
  EXPECT_EQ(ran, 0);
}

// The expected order is the children first, adopted then kept, and the parent last; the
// OnDestroyed callback gets the parent's handle.
TEST(Messaging, DestroyingAParentDestroysItsChildrenFirstAndNotifies) {
  std::vector<std::string> order;
  auto* parent = new Recorder;
  auto* adopted = new Recorder(parent);
  parent->Adopt(adopted);
  Recorder kept(parent);
  const Handle adoptedHandle = adopted->GetSafeHwnd();
  adopted->handler = [&](unsigned m, WParam, LParam) -> LResult {
    if (m == WM_DESTROY) order.push_back("adopted");
    return 0;
  };
  kept.handler = [&](unsigned m, WParam, LParam) -> LResult {
    if (m == WM_DESTROY) order.push_back("kept");
    return 0;
  };
  parent->handler = [&](unsigned m, WParam, LParam) -> LResult {
    if (m == WM_DESTROY) order.push_back("parent");
    return 0;
  };
  Handle noticed = 0;
  parent->OnDestroyed([&](Handle h) { noticed = h; });
  const Handle parentHandle = parent->GetSafeHwnd();
  parent->DestroyWindow();
  EXPECT_EQ(order, (std::vector<std::string>{"adopted", "kept", "parent"}));
  EXPECT_EQ(noticed, parentHandle);
  EXPECT_FALSE(IsWindow(adoptedHandle));
  // kept is on the stack, so its object outlives its window, and it no longer reports a parent.
  EXPECT_TRUE(kept.IsDestroyed());
  EXPECT_EQ(kept.GetParent(), nullptr);
  delete parent;
}

TEST(Messaging, SendFromAWorkerThreadRunsOnTheGuiThread) {
  Recorder target;
  target.handler = [](unsigned, WParam w, LParam) -> LResult { return static_cast<LResult>(w + 1); };
  LResult result = 0;
  // done is atomic because the worker writes it while the main thread's pump predicate reads it;
  // result is read only after join.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = SendMessage(target.GetSafeHwnd(), WM_PING, 41);
    done = true;
  });
  // The worker's send can only finish while this thread pumps, and the handler answers 41 + 1 =
  // 42.
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(result, 42);
  ASSERT_EQ(target.log.size(), 1u);
  EXPECT_TRUE(target.log[0].onGuiThread);
}
