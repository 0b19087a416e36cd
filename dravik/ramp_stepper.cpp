/*
 * Runs a repeating stepped ramp. Each Tick turns the tick count into a step index and recomputes
 * the value only when that index changes. Two helpers read the counts Start needs and format the
 * label.
 */
#include "dravik/ramp_stepper.h"

#include <limits>

#include "platform/core/number_format.h"
#include "platform/core/number_scan.h"
#include "platform/core/text.h"

bool RampStepper::Start(int steps, int secondsPerStep) {
  if (steps < 1 || secondsPerStep < 1) return false;
  steps_ = steps;
  seconds_ = secondsPerStep;
  // A first tick in step 0 differs from steps, which is at least 1, so that tick sends the start
  // value.
  lastStep_ = steps;
  tick_ = 0;
  running_ = true;
  return true;
}

void RampStepper::Stop() {
  running_ = false;
  tick_ = 0;
  lastStep_ = steps_;
}

RampStepper::Step RampStepper::Tick(double from, double to) {
  Step out;
  ++tick_;
  // With 5 steps of 2 s from 0 to 10, ticks 1, 2 and 4 send 0, 2 and 4; tick 12 reaches step 6 and
  // restarts at 0.
  int step = tick_ / seconds_;
  if (step != lastStep_) {
    // One step past the end: the ramp begins again at its start value.
    if (step > steps_) tick_ = step = 0;
    lastStep_ = step;
    value_ = from + (to - from) / steps_ * step;
    out.send = true;
  }
  out.value = value_;
  out.secondsLeft = seconds_ - tick_ % seconds_;
  return out;
}

int ReadRampCount(const std::wstring& text) {
  const platform::ScannedInteger n = platform::ScanInteger(platform::ToUtf8(text));
  if (!n.found || n.negative || n.overflow || n.magnitude > static_cast<unsigned>(std::numeric_limits<int>::max()))
    return 0;
  return static_cast<int>(n.magnitude);
}

std::wstring RampLabelText(bool constantVoltage, const RampStepper::Step& step) {
  return platform::FormatText(constantVoltage ? L"=%.1fV(%ds)" : L"=%.1fmA(%ds)", {step.value, step.secondsLeft});
}
