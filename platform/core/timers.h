#pragma once
// Window timers and the millisecond clocks, both driven by one clock that a test can take over.
#include <chrono>
#include <cstdint>

#include "platform/core/messages.h"

namespace platform {

// Milliseconds since the process started, from a monotonic clock (or the test clock).
std::uint64_t ClockMs();
// The 32-bit millisecond tick count; it wraps after 49.7 days as its callers expect.
std::uint32_t GetTickCount();
// The millisecond clock the collector protocol stamps frames with; the same source.
std::uint32_t TimeGetTime();
// The calendar clock (dates and times of day shown to people). Under the test clock it moves
// with it, from where it stood when the test clock took over.
std::chrono::system_clock::time_point WallClock();

// Sends WM_TIMER(id) to the window every `periodMs`. Setting an id again replaces it; killing it
// from its own handler makes a one-shot. Returns `id`, or 0 for a dead window. GUI thread only.
TimerId SetTimer(Handle window, TimerId id, unsigned periodMs);
bool KillTimer(Handle window, TimerId id);
void KillAllTimers(Handle window);
bool HasTimer(Handle window, TimerId id);

// Virtual time for tests: while enabled the clocks stand still and timers fire only when a test
// advances the clock, each at its due moment and in order.
namespace testclock {
void Enable(bool on);
bool Enabled();
void Advance(std::uint64_t ms);
// While enabled: the calendar clock stands at `at` now and moves with the test clock from there.
void SetWallClock(std::chrono::system_clock::time_point at);
}  // namespace testclock

}  // namespace platform
