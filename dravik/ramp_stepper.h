#pragma once
// A timed ramp of the supply's output: from a start value to an end value in N steps of M seconds
// each, then from the start again, until stopped. The window ticks it every second (timer 4) and
// sends what it says; the values are read at every tick, so an edited end value takes effect at
// the next step.
#include <string>

class RampStepper {
 public:
  struct Step {
    bool send = false;    // a new value is due: the window sends it to the supply
    double value = 0;     // the ramp's value, sent or still held
    int secondsLeft = 0;  // until the next step
  };

  // Starts with `steps` steps of `secondsPerStep` seconds. Refused (false, nothing runs) unless
  // both are at least 1: a typed 0 would divide by zero.
  bool Start(int steps, int secondsPerStep);
  // Stops; nothing is sent, the output stays where the ramp left it.
  void Stop();
  bool Running() const { return running_; }
  int Steps() const { return steps_; }
  int SecondsPerStep() const { return seconds_; }

  // One second has passed.
  Step Tick(double from, double to);

 private:
  bool running_ = false;
  int tick_ = 0;
  int lastStep_ = 5;
  int steps_ = 5;
  int seconds_ = 5;
  double value_ = 0;
};

// The count in a steps or seconds box, read as "%d" reads it; 0 when the text holds none.
int ReadRampCount(const std::wstring& text);
// The ramp label: "=12.0V(3s)" in constant-voltage mode, "=500.0mA(3s)" in constant-current mode.
std::wstring RampLabelText(bool constantVoltage, const RampStepper::Step& step);
