// The stoppable worker thread: stop within the bound, wake without stopping, restart.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/core/worker_thread.h"

using platform::WorkerThread;

TEST(WorkerThread, StopWakesALongWaitAndJoinsWithinTheBound) {
  WorkerThread t;
  std::atomic<int> rounds{0};
  // Each wait can last up to 60 s. WaitForStop returns true once a stop is asked for, so rounds
  // counts only waits that ended without one.
  ASSERT_TRUE(t.Start([&](WorkerThread& self) {
    while (!self.WaitForStop(60000)) ++rounds;
  }));
  // A second Start is refused while the first body is still running.
  EXPECT_FALSE(t.Start([](WorkerThread&) {}));
  EXPECT_TRUE(t.Stop(2000));
  EXPECT_FALSE(t.Running());
  // Stop ends the 60-second wait at once, so the body never completes a round.
  EXPECT_EQ(rounds, 0);
}

TEST(WorkerThread, WakeRunsTheLoopWithoutStoppingAndTheThreadCanRestart) {
  WorkerThread t;
  std::atomic<int> rounds{0};
  auto body = [&](WorkerThread& self) {
    while (!self.WaitForStop(60000)) ++rounds;
  };
  ASSERT_TRUE(t.Start(body));
  while (rounds == 0) t.Wake();
  EXPECT_FALSE(t.StopRequested());
  ASSERT_TRUE(t.Stop(2000));
  const int before = rounds;
  ASSERT_TRUE(t.Start(body));
  // Starting again clears the earlier stop request, so the new body waits normally.
  EXPECT_FALSE(t.StopRequested());
  ASSERT_TRUE(t.Stop(2000));
  EXPECT_EQ(rounds, before);
}

TEST(WorkerThread, ABodyThatOverrunsTheBoundIsReportedNotKilled) {
  WorkerThread t;
  std::atomic<bool> release{false};
  ASSERT_TRUE(t.Start([&](WorkerThread&) {
    while (!release) std::this_thread::yield();
  }));
  // The body ignores stop requests, so Stop(20) gives up after its bound and returns false. The
  // thread keeps running until it is released.
  EXPECT_FALSE(t.Stop(20));
  EXPECT_TRUE(t.Running());
  release = true;
  EXPECT_TRUE(t.Stop(2000));
}
