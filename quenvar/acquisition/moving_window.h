#pragma once
// A bounded queue of doubles with a running sum: a channel's smoothing window and a waveform
// meter's signal window. 1e308 stands for "no value".
#include <cstddef>
#include <deque>

class MovingWindow {
 public:
  enum Mode : int { kMean = 0, kTrimmedMean = 1 };

  // Empties the window and keeps at most `capacity` values from now on; the mode becomes the mean.
  void Reset(int capacity);
  // Appends `x`, first dropping the oldest value when the window is full.
  void Push(double x);
  // Mode kMean: the mean. kTrimmedMean: with more than 3 values, the mean without the smallest
  // and the largest one. 1e308 when there is none.
  double Mean() const;
  double Max() const;  // 1e308 when empty
  double Min() const;  // 1e308 when empty

  std::size_t Size() const { return values_.size(); }
  int Capacity() const { return capacity_; }
  bool Full() const { return capacity_ > 0 && values_.size() >= static_cast<std::size_t>(capacity_); }
  const std::deque<double>& Values() const { return values_; }
  void SetMode(int mode) { mode_ = mode; }

 private:
  std::deque<double> values_;
  int capacity_ = 0;
  double sum_ = 0;
  int mode_ = kMean;
};
