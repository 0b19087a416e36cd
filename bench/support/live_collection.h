#pragma once
// What the benchmarks of live collections share: the GUI thread's CPU clock and the wall clock,
// and the event loop run as the program runs it.
#include <time.h>

#include <QCoreApplication>

#include <chrono>

namespace bench_support {

inline double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs the event loop as the program does, sleeping while nothing is due (the collection
// engine's 200 ms timer wakes it at the latest), until `done` holds or `seconds` pass.
template <class Done>
bool RunUntil(Done done, double seconds) {
  const double deadline = WallSeconds() + seconds;
  while (!done()) {
    if (WallSeconds() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

}  // namespace bench_support
