#pragma once
// A simulated device without transport: bytes from the host in, the writes to send back out, and
// writes it makes on its own as time passes. Test support only.
#include <cstddef>
#include <cstdint>
#include <vector>

using SimBytes = std::vector<std::uint8_t>;

class SimDeviceCore {
 public:
  virtual ~SimDeviceCore() = default;
  // Bytes from the host at `nowUs`; returns the writes to send back, in order.
  virtual std::vector<SimBytes> Feed(const std::uint8_t* data, std::size_t length, std::uint64_t nowUs) = 0;
  // The writes due by `nowUs` that the device makes unasked.
  virtual std::vector<SimBytes> Tick(std::uint64_t nowUs) { return {}; }
  // Microseconds until the next unasked write is due (-1: none is).
  virtual std::int64_t UsUntilTick(std::uint64_t nowUs) const { return -1; }
};
