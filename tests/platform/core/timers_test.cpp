// Window timers under the test clock, and the clocks they share.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/core/timers.h"
#include "platform/core/window.h"
#include "tests/support/test_support.h"

using namespace platform;

namespace {

// Records each WM_TIMER's id with the clock time at delivery. A timer whose id matches oneShot is
// killed from inside its own handler.
class TimerWindow : public MessageWindow {
 public:
  std::vector<std::pair<TimerId, std::uint64_t>> fired;
  TimerId oneShot = 0;
  LResult WindowProc(unsigned m, WParam w, LParam l) override {
    if (m == WM_TIMER) {
      fired.emplace_back(w, ClockMs());
      if (w == oneShot) KillTimer(GetSafeHwnd(), w);
    }
    return MessageWindow::WindowProc(m, w, l);
  }
};

class VirtualClock : public ::testing::Test {
 protected:
  // With the test clock on, time moves only through Advance, and timers fire as it passes their
  // due times. TearDown switches it off so later tests run on the real clock.
  void SetUp() override { testclock::Enable(true); }
  void TearDown() override { testclock::Enable(false); }
};

}  // namespace

TEST_F(VirtualClock, PeriodicTimerFiresAtEachPeriodAndAKilledOneNeverAgain) {
  TimerWindow w;
  const std::uint64_t t0 = ClockMs();
  ASSERT_EQ(SetTimer(w.GetSafeHwnd(), 7, 250), 7u);
  // 760 ms covers due times at 250, 500 and 750. The next one, at 1000, is never reached.
  testclock::Advance(760);
  ASSERT_EQ(w.fired.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(w.fired[i].first, 7u);
    EXPECT_EQ(w.fired[i].second - t0, 250u * (i + 1));
  }
  EXPECT_EQ(ClockMs() - t0, 760u);
  EXPECT_TRUE(KillTimer(w.GetSafeHwnd(), 7));
  testclock::Advance(5000);
  EXPECT_EQ(w.fired.size(), 3u);
}

TEST_F(VirtualClock, SettingAnIdAgainReplacesItAndKillingInTheHandlerMakesAOneShot) {
  TimerWindow w;
  const std::uint64_t t0 = ClockMs();
  SetTimer(w.GetSafeHwnd(), 1, 100);
  testclock::Advance(50);
  // At t0 + 50 this replaces timer 1, so its next firing is 300 ms later, at 350, not at 100.
  SetTimer(w.GetSafeHwnd(), 1, 300);  // restarts from now
  w.oneShot = 2;
  SetTimer(w.GetSafeHwnd(), 2, 500);
  testclock::Advance(1000);
  // Timer 1 fires at 50 + 300k: 350, 650 and 950. Timer 2, set at 50, fires once at 550 and is
  // killed in the handler. Firings come in due-time order across ids.
  std::vector<std::pair<TimerId, std::uint64_t>> expected = {{1, 350}, {2, 550}, {1, 650}, {1, 950}};
  ASSERT_EQ(w.fired.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(w.fired[i].first, expected[i].first);
    EXPECT_EQ(w.fired[i].second - t0, expected[i].second);
  }
}

TEST_F(VirtualClock, ClocksStandStillUntilAdvancedAndTimersDieWithTheirWindow) {
  const std::uint32_t tick = GetTickCount();
  const auto wall = WallClock();
  // TimeGetTime and GetTickCount read the same test clock, and neither moves until Advance is
  // called.
  EXPECT_EQ(TimeGetTime(), tick);
  testclock::Advance(3000);
  EXPECT_EQ(GetTickCount() - tick, 3000u);
  EXPECT_EQ(WallClock() - wall, std::chrono::milliseconds(3000));
  // A test may set the calendar clock, which then moves on from there with the test clock.
  const std::chrono::system_clock::time_point set{std::chrono::seconds(1714557600)};
  // Setting the wall clock fixes its reading; later advances add to the time that was set.
  testclock::SetWallClock(set);
  EXPECT_EQ(WallClock(), set);
  testclock::Advance(1500);
  EXPECT_EQ(WallClock() - set, std::chrono::milliseconds(1500));

  auto* w = new TimerWindow;
  const Handle h = w->GetSafeHwnd();
  SetTimer(h, 1, 10);
  // Deleting the window removes its timers. Its handle is then refused: SetTimer returns 0.
  delete w;
  EXPECT_FALSE(HasTimer(h, 1));
  EXPECT_EQ(SetTimer(h, 1, 10), 0u);
  testclock::Advance(100);  // nothing to deliver, nothing crashes
}

TEST(RealClock, TimerFiresOnTheEventLoop) {
  TimerWindow w;
  w.oneShot = 3;
  SetTimer(w.GetSafeHwnd(), 3, 20);
  // On the real clock, the timer needs the event loop pumped. The handler kills the one-shot, so
  // no timer 3 remains.
  ASSERT_TRUE(testing_support::PumpUntil([&] { return !w.fired.empty(); }, 5000));
  EXPECT_FALSE(HasTimer(w.GetSafeHwnd(), 3));
}
