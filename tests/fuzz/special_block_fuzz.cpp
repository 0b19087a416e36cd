// Fuzz target: the special sensors' raw blocks, cut as the input says and handed to each
// experiment's decoder in turn, with the radiation counter's minute clock ticking in between. No
// decoder may read past its block, take a block of another length, leave a reading out of its
// sensor's range, or keep more than ten minutes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "quenvar/experiments/radiation_counter.h"
#include "quenvar/experiments/station_packets.h"

namespace {

void CheckStation(const StationInput& station) {
  for (int q = 0; q < kStationQuantities; ++q) {
    const double v = station.Values()[q];
    if (!std::isfinite(v) || v < -100 || v > 70000) std::abort();
  }
  if (station.Taken() + station.WrongLength() == 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StationInput weather(StationKind::Weather), environment(StationKind::Environment);
  RadiationCounter counter;
  std::uint32_t tick = 0xFFFF0000u;  // the tick wraps within a long run
  counter.Start(tick);
  std::size_t at = 0;
  while (at < size) {
    // A byte says the block's length (up to 15, so each decoder meets its own length and others)
    // and how far the clock moves; the block is copied so that a read past it is caught.
    const std::uint8_t control = data[at++];
    const std::size_t length = std::min<std::size_t>(control & 0x0F, size - at);
    std::uint8_t* block = length ? static_cast<std::uint8_t*>(std::malloc(length)) : nullptr;
    for (std::size_t i = 0; i < length; ++i) block[i] = data[at + i];
    at += length;
    weather.Feed(block, length);
    environment.Feed(block, length);
    const bool total = counter.Feed(block, length);
    if (total != (length == RadiationCounter::kBlockBytes)) std::abort();
    std::free(block);
    tick += static_cast<std::uint32_t>(control >> 4) * 7919u;
    const RadiationCounter::Tick t = counter.OnTick(tick);
    if (t.seconds < 0 || t.seconds > 59) std::abort();
    if (counter.Buckets().empty() || counter.Buckets().size() > RadiationCounter::kMaxBuckets) std::abort();
    for (int count : counter.Buckets())
      if (count < 0) std::abort();
  }
  if (size > 0) {
    CheckStation(weather);
    CheckStation(environment);
  }
  return 0;
}
