#pragma once
// A thread that stops when asked: a stop flag, an event that wakes its waits, a bounded join.
// There is no forced termination; a body that ignores the flag is a bug to fix, not to kill.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread();  // asks the body to stop and joins it
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts `body` on a new thread; false when one is already running.
  bool Start(std::function<void(WorkerThread&)> body);

  // Sets the flag and wakes the body's waits.
  void RequestStop();
  bool StopRequested() const { return stop_.load(std::memory_order_acquire); }

  // Waits up to `ms` (or until stop is requested); true when stop was requested.
  bool WaitForStop(unsigned ms);
  // Wakes a WaitForStop without asking for a stop (new work arrived).
  void Wake();

  // Requests a stop and waits up to `timeoutMs` for the body to return; true when it did and the
  // thread was joined. On false the thread is still running and the destructor will join it.
  bool Stop(unsigned timeoutMs);

  bool Running() const { return running_.load(std::memory_order_acquire); }

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  bool woken_ = false;
  std::mutex mutex_;
  std::condition_variable cv_;
};

}  // namespace platform
