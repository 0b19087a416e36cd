/*
 * Keeps the values in a deque with a running sum that every push and pop updates, so the plain
 * mean is one division. Min and Max scan the whole deque, and the trimmed mean uses both scans.
 * Reset must come first to set a capacity, since a capacity of 0 keeps only the newest value.
 */
#include "quenvar/acquisition/moving_window.h"

#include <algorithm>

namespace {

constexpr double kNone = 1e308;

}  // namespace

void MovingWindow::Reset(int capacity) {
  values_.clear();
  capacity_ = capacity;
  sum_ = 0;
  mode_ = kMean;
}

void MovingWindow::Push(double x) {
  // A window of capacity 0 keeps the newest value rather than popping from nothing.
  while (!values_.empty() && values_.size() >= static_cast<std::size_t>(std::max(capacity_, 0))) {
    sum_ -= values_.front();
    values_.pop_front();
  }
  sum_ += x;
  values_.push_back(x);
}

double MovingWindow::Mean() const {
  const double n = static_cast<double>(values_.size());
  switch (mode_) {
    case kMean:
      return values_.empty() ? kNone : sum_ / n;
    case kTrimmedMean:
      // More than 3 values keeps at least 2 after trimming; for 1, 2, 3, 10 the result is (16 - 1
      // - 10) / 2 = 2.5.
      return values_.size() > 3 ? (sum_ - Min() - Max()) / (n - 2) : kNone;
    default:
      return kNone;
  }
}

double MovingWindow::Max() const {
  return values_.empty() ? kNone : *std::max_element(values_.begin(), values_.end());
}

double MovingWindow::Min() const {
  return values_.empty() ? kNone : *std::min_element(values_.begin(), values_.end());
}
