// The ramp's arithmetic, tick by tick, and the texts that go with it. The frames a ramp sends over
// a port are power_supply_connection_test.cpp's.
#include <gtest/gtest.h>

#include <vector>

#include "dravik/ramp_stepper.h"

// Start(5, 2) with Tick(0, 10) steps (10 - 0) / 5 = 2 every 2 ticks; the first tick sends the
// start value with 1 second left, and between sends the count goes 2 then 1.
TEST(RampStepper, StepsEveryMSecondsThroughNStepsAndBeginsAgain) {
  RampStepper ramp;
  ASSERT_TRUE(ramp.Start(5, 2));
  struct Expected {
    bool send;
    double value;
    int secondsLeft;
  } const expected[] = {
      {true, 0, 1},
      {true, 2, 2},
      {false, 2, 1},
      {true, 4, 2},
      {false, 4, 1},
      {true, 6, 2},
      {false, 6, 1},
      {true, 8, 2},
      {false, 8, 1},
      {true, 10, 2},
      {false, 10, 1},
      {true, 0, 2},  // one step past the end: the start
                     // value again
      {false, 0, 1},
      {true, 2, 2},
  };
  // Ticks are numbered from 1 for the failure messages.
  int tick = 0;
  for (const Expected& e : expected) {
    ++tick;
    const RampStepper::Step step = ramp.Tick(0, 10);
    EXPECT_EQ(step.send, e.send) << "tick " << tick;
    EXPECT_DOUBLE_EQ(step.value, e.value) << "tick " << tick;
    EXPECT_EQ(step.secondsLeft, e.secondsLeft) << "tick " << tick;
  }
}

TEST(RampStepper, OneSecondStepsAndFallingRampsAndARestart) {
  RampStepper ramp;
  // Start(4, 1) with Tick(2000, 0) steps -500 on every tick, and after 0 it comes back to 2000.
  ASSERT_TRUE(ramp.Start(4, 1));
  std::vector<double> sent;
  for (int t = 0; t < 6; ++t)
    if (const auto step = ramp.Tick(2000, 0); step.send) sent.push_back(step.value);
  EXPECT_EQ(sent, (std::vector<double>{1500, 1000, 500, 0, 2000, 1500}));

  ramp.Stop();
  EXPECT_FALSE(ramp.Running());
  // After Stop, a new Start sends 1500 on its first tick again.
  ASSERT_TRUE(ramp.Start(4, 1));  // starts over from the start value
  EXPECT_DOUBLE_EQ(ramp.Tick(2000, 0).value, 1500);
}

// A zero or negative count is refused, and the ramp stays stopped.
TEST(RampStepper, AZeroCountIsRefusedRatherThanDividedBy) {
  RampStepper ramp;
  EXPECT_FALSE(ramp.Start(0, 5));
  EXPECT_FALSE(ramp.Start(5, 0));
  EXPECT_FALSE(ramp.Start(-1, 5));
  EXPECT_FALSE(ramp.Running());
}

TEST(RampStepper, CountsAreReadAsPercentDAndLabelsWritten) {
  struct Case {
    const wchar_t* text;
    int count;
  } const cases[] = {{L"5", 5}, {L" 30", 30}, {L"10s", 10}, {L"", 0}, {L"x", 0}, {L"-3", 0}, {L"99999999999", 0}};
  // Counts are read like %d: a leading space and trailing text are passed over, while empty,
  // non-digit, negative or too-large texts give 0.
  for (const Case& c : cases) EXPECT_EQ(ReadRampCount(c.text), c.count) << c.text;

  RampStepper::Step step;
  step.value = 12.25;
  step.secondsLeft = 3;
  // true gives volts and false milliamperes, with one decimal, so 12.25 is written 12.3.
  EXPECT_EQ(RampLabelText(true, step), L"=12.3V(3s)");
  step.value = 650;
  EXPECT_EQ(RampLabelText(false, step), L"=650.0mA(3s)");
}
