/*
 * Keeps all window timers in one table keyed by window handle and id, driven either by a
 * single-shot Qt timer set for the earliest due time or, under the test clock, by
 * testclock::Advance. Every time reading goes through ClockMs, which gives milliseconds since
 * g_start or the virtual time. WallClock adds the virtual time elapsed since SetWallClock to the
 * calendar time captured then. Rearm runs after each change to the table or the clock mode so the
 * Qt timer matches the earliest due time.
 */
#include "platform/core/timers.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <map>
#include <utility>

#include "platform/core/window.h"

namespace platform {
namespace {

const auto g_start = std::chrono::steady_clock::now();
// g_virtual picks the clock; g_virtualNow counts on the same scale as realNow, so switching does
// not jump.
std::atomic<bool> g_virtual{false};
std::atomic<std::uint64_t> g_virtualNow{0};
// The calendar time and the virtual clock when the test clock took over.
std::atomic<std::int64_t> g_virtualWallUs{0};
std::atomic<std::uint64_t> g_virtualWallFrom{0};

std::uint64_t realNow() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_start).count());
}

struct Timer {
  unsigned period = 0;
  std::uint64_t due = 0;
};

class TimerTable {
 public:
  TimerId Set(Handle w, TimerId id, unsigned period) {
    if (!IsWindow(w)) return 0;
    // A period of 0 becomes 1 ms so a timer's due time always advances after it fires.
    if (period == 0) period = 1;
    // operator[] creates the entry or reuses an existing one, restarting its due time from now.
    Timer& t = timers_[{w, id}];
    t.period = period;
    t.due = ClockMs() + period;
    Rearm();
    return id;
  }

  bool Kill(Handle w, TimerId id) {
    const bool found = timers_.erase({w, id}) > 0;
    if (found) Rearm();
    return found;
  }

  void KillAll(Handle w) {
    // The map orders by (window, id), so all timers of w are contiguous from {w, 0}.
    for (auto it = timers_.lower_bound({w, 0}); it != timers_.end() && it->first.first == w;) it = timers_.erase(it);
    Rearm();
  }

  bool Has(Handle w, TimerId id) const { return timers_.count({w, id}) > 0; }

  // Fires the earliest timer due at or before `limit`; false when none is.
  bool FireOne(std::uint64_t limit, bool moveVirtualClock) {
    auto best = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.due <= limit && (best == timers_.end() || it->second.due < best->second.due)) best = it;
    if (best == timers_.end()) return false;
    const auto key = best->first;
    Timer& t = best->second;
    // Under the test clock, time moves to the due moment, so the handler reads ClockMs equal to
    // its scheduled time.
    if (moveVirtualClock) g_virtualNow = std::max<std::uint64_t>(g_virtualNow, t.due);
    // Rescheduled before the handler runs, so the handler may replace or kill it. A late real
    // timer does not fire a burst to catch up.
    t.due += t.period;
    // Period 100, due 1000, now 1350: due becomes 1100, then max(1100, 1351) = 1351, so one firing
    // instead of three.
    if (!moveVirtualClock) t.due = std::max(t.due, ClockMs() + 1);
    // A timer whose window is gone is dropped without firing.
    if (!IsWindow(key.first)) {
      timers_.erase(key);
      return true;
    }
    SendMessage(key.first, WM_TIMER, key.second, 0);
    return true;
  }

  void FireDue() {
    const std::uint64_t now = ClockMs();
    int guard = 0;
    // Each fired timer is moved past `now`, so a pass fires each at most once; the counter still
    // stops a pass at 10000 firings.
    while (guard++ < 10000 && FireOne(now, false)) {
    }
    Rearm();
  }

  void Rearm() {
    // Under the test clock or without an application only Advance fires timers.
    if (g_virtual || !QCoreApplication::instance()) {
      if (qtimer_) qtimer_->stop();
      return;
    }
    if (!qtimer_) {
      qtimer_ = new QTimer;
      qtimer_->setSingleShot(true);
      qtimer_->setTimerType(Qt::PreciseTimer);
      // The lambda keeps `this`; the table is never deleted, so it stays valid.
      QObject::connect(qtimer_, &QTimer::timeout, [this] { FireDue(); });
    }
    if (timers_.empty()) {
      qtimer_->stop();
      return;
    }
    std::uint64_t next = UINT64_MAX;
    for (const auto& kv : timers_) next = std::min(next, kv.second.due);
    const std::uint64_t now = ClockMs();
    // The delay is clamped to 2^30 ms to fit an int; a timer already due gets 0 and fires on the
    // next event-loop pass.
    qtimer_->start(static_cast<int>(next > now ? std::min<std::uint64_t>(next - now, 1u << 30) : 0));
  }

 private:
  std::map<std::pair<Handle, TimerId>, Timer> timers_;
  QTimer* qtimer_ = nullptr;
};

TimerTable& table() {
  static TimerTable* t = new TimerTable;
  return *t;
}

}  // namespace

std::uint64_t ClockMs() {
  return g_virtual ? g_virtualNow.load() : realNow();
}
// Keeps the low 32 bits, so it wraps every 2^32 ms.
std::uint32_t GetTickCount() {
  return static_cast<std::uint32_t>(ClockMs());
}
std::uint32_t TimeGetTime() {
  return static_cast<std::uint32_t>(ClockMs());
}
std::chrono::system_clock::time_point WallClock() {
  if (!g_virtual) return std::chrono::system_clock::now();
  // Test clock at 5000 when SetWallClock ran, now 8000: the stored calendar time plus 3 s.
  const auto elapsed = std::chrono::milliseconds(g_virtualNow.load() - g_virtualWallFrom.load());
  return std::chrono::system_clock::time_point(std::chrono::microseconds(g_virtualWallUs.load())) +
         std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed);
}

TimerId SetTimer(Handle window, TimerId id, unsigned periodMs) {
  return table().Set(window, id, periodMs);
}
bool KillTimer(Handle window, TimerId id) {
  return table().Kill(window, id);
}
void KillAllTimers(Handle window) {
  table().KillAll(window);
}
bool HasTimer(Handle window, TimerId id) {
  return table().Has(window, id);
}

namespace testclock {

void Enable(bool on) {
  if (on == g_virtual) return;
  if (on) {
    // The virtual clock starts at the real reading, so ClockMs does not jump when the test clock
    // takes over.
    g_virtualNow = realNow();
    SetWallClock(std::chrono::system_clock::now());
  }
  g_virtual = on;
  table().Rearm();
}

void SetWallClock(std::chrono::system_clock::time_point at) {
  g_virtualWallFrom = g_virtualNow.load();
  g_virtualWallUs = std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
}

bool Enabled() {
  return g_virtual;
}

void Advance(std::uint64_t ms) {
  if (!g_virtual) return;
  const std::uint64_t target = g_virtualNow + ms;
  int guard = 0;
  // Fires due timers in time order up to target, repeats included: a 30 ms timer due at 130 with
  // the clock at 100 fires at 130, 160 and 190 on Advance(100).
  while (guard++ < 1000000 && table().FireOne(target, true)) {
  }
  // The clock ends at target even when the last timer was due earlier.
  g_virtualNow = target;
}

}  // namespace testclock
}  // namespace platform
