/*
 * Runs a body on its own thread that other threads can stop or wake. Stop and wake flags are set
 * under one mutex and signalled on one condition variable, which both the body's WaitForStop and
 * the caller's Stop wait on.
 */
#include "platform/core/worker_thread.h"

#include <chrono>

namespace platform {

WorkerThread::~WorkerThread() {
  RequestStop();
  if (thread_.joinable()) thread_.join();
}

bool WorkerThread::Start(std::function<void(WorkerThread&)> body) {
  if (running_) return false;
  // A body that already returned leaves a joinable thread, and assigning over a joinable
  // std::thread terminates the program.
  if (thread_.joinable()) thread_.join();
  stop_ = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = false;
  }
  running_ = true;
  thread_ = std::thread([this, body = std::move(body)] {
    body(*this);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Cleared under the mutex so that Stop cannot test the flag and then miss this notify.
      running_.store(false, std::memory_order_release);
    }
    cv_.notify_all();
  });
  return true;
}

void WorkerThread::RequestStop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_.store(true, std::memory_order_release);
  }
  cv_.notify_all();
}

void WorkerThread::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
  }
  cv_.notify_all();
}

bool WorkerThread::WaitForStop(unsigned ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_.load() || woken_; });
  // A Wake sent before any wait makes the next wait return at once.
  woken_ = false;
  return stop_.load();
}

bool WorkerThread::Stop(unsigned timeoutMs) {
  RequestStop();
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !running_.load(); })) return false;
  }
  if (thread_.joinable()) thread_.join();
  return true;
}

}  // namespace platform
