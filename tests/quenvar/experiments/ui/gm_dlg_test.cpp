// The radiation counter's dialog on the test clock: pulses into the bands of the current minute's
// bar, the seconds label, a bucket for each minute also after a stalled clock, and its pictures.
// The counting and the minute arithmetic alone are tests/quenvar/experiments'.
#include <gtest/gtest.h>

#include "platform/core/timers.h"
#include "quenvar/experiments/ui/gm_dlg.h"
#include "tests/quenvar/experiments/ui/experiments_ui_fixture.h"

using namespace platform;
using namespace experiments_test;

namespace {

class RadiationTest : public ExperimentWindowTest {
 protected:
  CGMXDlg& Counter() { return Experiment<CGMXDlg>(); }
  ChartLayer& Bars() { return *Counter().Chart()->Layer(1); }
  std::wstring Seconds() { return Counter().Item<CTitleDrawStatic>(CGMXDlg::IDC_SECONDS)->ShownText(); }
};

TEST_F(RadiationTest, PulsesFillTheCurrentMinutesBarBandByBand) {
  Host(47);
  ASSERT_NE(Counter().Chart(), nullptr);
  ASSERT_EQ(Bars().NumCurves(), 4);
  ASSERT_EQ(Bars().NumPoints(2), 10);
  Feed(Total(500));  // the reference
  Feed(Total(595));
  struct Band {
    int curve;
    double y;
  };
  for (const Band& b : {Band{1, 1e308}, Band{2, 20}, Band{3, 60}, Band{4, 15}}) EXPECT_EQ(Bars().Y(b.curve, 1), b.y);
  for (int p = 2; p <= 10; ++p) EXPECT_EQ(Bars().Y(2, p), 0) << p;
  EXPECT_EQ(Counter().Chart()->Axis("y")->Max(), 101);

  Feed(Total(650));  // 150 in this minute: the axis grows to it
  EXPECT_EQ(Bars().Y(4, 1), 70);
  EXPECT_EQ(Counter().Chart()->Axis("y")->Max(), 150);
  Feed(Total(3));  // the counter wrapped: those pulses are lost
  Feed(Total(5));
  EXPECT_EQ(Counter().Counter().Buckets().back(), 152);
}

TEST_F(RadiationTest, TheMinuteClockShowsTheSecondsAndStartsABucketEachMinuteEvenAfterAStall) {
  Host(47);
  Feed(Total(100));
  Advance(1000);
  EXPECT_EQ(Seconds(), L"1");
  Feed(Total(125));
  Advance(59000);
  EXPECT_EQ(Seconds(), L"0");
  ASSERT_EQ(Counter().Counter().Buckets().size(), 2u);
  Feed(Total(130));
  EXPECT_EQ(Bars().Y(2, 1), 20);
  EXPECT_EQ(Bars().Y(3, 1), 5);
  EXPECT_EQ(Bars().Y(2, 2), 5);

  // The program stalls past two minute boundaries; the next tick makes up for them.
  KillTimer(DialogHandle(), CGMXDlg::kMinuteTimer);
  Advance(125500);
  SendMessage(DialogHandle(), WM_TIMER, CGMXDlg::kMinuteTimer);
  EXPECT_EQ(Seconds(), L"5");
  EXPECT_EQ(Counter().Counter().Buckets().size(), 4u);

  // From the tenth minute on the bars shift.
  SetTimer(DialogHandle(), CGMXDlg::kMinuteTimer, CGMXDlg::kMinuteMs);
  Advance(10 * 60000);
  EXPECT_EQ(Counter().Counter().Buckets().size(), 10u);
  for (int p = 1; p <= 10; ++p) EXPECT_EQ(Bars().Y(2, p), 0) << p;
}

TEST_F(RadiationTest, RendersInEveryLanguageAndTheTabletLayout) {
  for (const testing_support::RenderCase& c : testing_support::RenderCases()) {
    SetLanguage(c.language);
    SetTabletLayout(c.tablet);
    Host(47);
    int total = 1000;
    Feed(Total(total));
    for (int minute : {12, 45, 95, 30, 130, 60}) {
      Feed(Total(total += minute));
      Advance(60000);
    }
    Advance(17000);
    testing_support::PumpEvents();
    Render(host->Widget(), std::string("radiation_") + c.name);
  }
}

}  // namespace
