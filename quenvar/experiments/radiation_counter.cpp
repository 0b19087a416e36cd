/*
 * Counts tube pulses per minute from running 16-bit totals. Feed adds each rise over the previous
 * total to the newest bucket. OnTick turns millisecond ticks into a minute clock and opens one
 * bucket per whole minute passed, dropping the oldest beyond kMaxBuckets. Start sets the clock's
 * reference tick and must come before OnTick; it leaves the reference total alone. BandsOf and
 * RadiationAxisMax turn bucket counts into a bar's bands and the axis top.
 */
#include "quenvar/experiments/radiation_counter.h"

#include <algorithm>
#include <climits>

namespace {
constexpr std::uint64_t kLateness = 100;  // a tick up to this late still counts as on time
}  // namespace

void RadiationCounter::Start(std::uint32_t tick) {
  buckets_.assign(1, 0);
  lastTick_ = tick;
  elapsed_ = 0;
  minutes_ = 0;
}

bool RadiationCounter::Feed(const std::uint8_t* bytes, std::size_t count) {
  if (!bytes || count != kBlockBytes) {
    ++wrongLength_;
    return false;
  }
  // Little-endian: bytes 0x34, 0x12 give 0x1234.
  const int total = bytes[0] | (bytes[1] << 8);
  if (previous_ == -1) previous_ = total;
  const int increase = total - previous_;
  previous_ = total;
  if (increase < 0) ++backwards_;
  // Before Start there is no bucket, so the rise is dropped; the sum is held at INT_MAX instead of
  // overflowing.
  if (!buckets_.empty() && increase > 0)
    buckets_.back() =
        static_cast<int>(std::min<long long>(INT_MAX, static_cast<long long>(buckets_.back()) + increase));
  return true;
}

RadiationCounter::Tick RadiationCounter::OnTick(std::uint32_t tick) {
  // Unsigned 32-bit difference: tick 0x10 after 0xFFFFFFF0 gives 32 ms across the wrap.
  elapsed_ += static_cast<std::uint32_t>(tick - lastTick_);
  lastTick_ = tick;
  Tick result;
  // With elapsed_ 59950, adding 100 gives 60050: minute 1, second 0, not second 59.
  result.seconds = static_cast<int>((elapsed_ + kLateness) / 1000 % 60);
  const std::uint64_t minutes = (elapsed_ + kLateness) / 60000;
  // Buckets beyond ten would only be dropped again.
  const std::uint64_t passed = std::min<std::uint64_t>(minutes - minutes_, kMaxBuckets);
  minutes_ = minutes;
  for (std::uint64_t i = 0; i < passed; ++i) {
    // At ten buckets, each new one first drops the oldest.
    if (buckets_.size() >= kMaxBuckets) buckets_.pop_front();
    buckets_.push_back(0);
  }
  result.newBuckets = static_cast<int>(passed);
  return result;
}

RadiationBands BandsOf(int count) {
  RadiationBands bands;
  if (count <= 0) return bands;
  // Count 100 gives 20 safe, 60 warning, 20 over; count 50 gives 20, 30, 0.
  bands.safe = std::min(count, 20);
  bands.warning = std::min(count - bands.safe, 60);
  bands.over = count > 80 ? count - 80 : 0;
  return bands;
}

int RadiationAxisMax(const std::deque<int>& buckets) {
  int top = 101;
  for (int count : buckets) top = std::max(top, count);
  return top;
}
