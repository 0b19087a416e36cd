#pragma once
// The radiation counter: its blocks carry the running 16-bit total of the tube's pulses, and the
// counts fall into one bucket per minute since counting started, the newest last, at most ten.
// A total below the one before (the counter wrapped or was reset) adds nothing: taken modulo
// 2^16, a reset would count as tens of thousands of pulses.
#include <cstddef>
#include <cstdint>
#include <deque>

class RadiationCounter {
 public:
  static constexpr std::size_t kMaxBuckets = 10;
  static constexpr std::size_t kBlockBytes = 2;

  // Counting starts at the 32-bit millisecond tick `tick`, with one empty bucket.
  void Start(std::uint32_t tick);

  // One block; true when it was a total. Its increase over the previous total goes to the newest
  // bucket (the first total only sets the reference).
  bool Feed(const std::uint8_t* bytes, std::size_t count);

  // The minute clock at `tick`: the seconds of the current minute, the lateness of a timer
  // absorbed; a new bucket starts for each whole minute that passed since the last call, however
  // late the call comes (the oldest go beyond ten). Survives the tick's wrap after 49.7 days.
  struct Tick {
    int seconds = 0;
    int newBuckets = 0;
  };
  Tick OnTick(std::uint32_t tick);

  const std::deque<int>& Buckets() const { return buckets_; }
  int Previous() const { return previous_; }
  std::size_t WrongLength() const { return wrongLength_; }
  std::size_t Backwards() const { return backwards_; }

 private:
  std::deque<int> buckets_;
  int previous_ = -1;
  std::uint32_t lastTick_ = 0;
  std::uint64_t elapsed_ = 0;  // milliseconds since the start
  std::uint64_t minutes_ = 0;  // whole minutes that have a bucket
  std::size_t wrongLength_ = 0;
  std::size_t backwards_ = 0;
};

// The bands of one minute's bar: up to 20 counts safe, the next 60 a warning, the rest above.
struct RadiationBands {
  int safe = 0, warning = 0, over = 0;
};
RadiationBands BandsOf(int count);
// The count axis' top: 101, or the largest bucket above it.
int RadiationAxisMax(const std::deque<int>& buckets);
