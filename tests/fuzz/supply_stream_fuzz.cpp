// Fuzz target: a power supply's byte stream, cut into port reads as the input says, through the
// receive scan. The scan must never read past its buffer, keep more than it holds, or hand out a
// measurement whose fields were not digits or beyond the converter's top.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dravik/power_supply_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SupplyFrameScanner scanner;
  std::vector<SupplyReply> replies;
  std::size_t fed = 0;
  while (fed < size) {
    // The first byte of each read says how long it is: 1 to 160 bytes, so some overfill.
    const std::size_t length = std::min<std::size_t>(data[fed] % 160 + 1, size - fed - 1);
    ++fed;
    scanner.Feed(data + fed, length, replies);
    fed += length;
    if (scanner.Waiting() >= SupplyFrameScanner::kBufferSize) std::abort();
  }
  for (const SupplyReply& r : replies)
    if (r.voltageCode < 0 || r.voltageCode > kSupplyMeasurementTop || r.currentCode < 0 ||
        r.currentCode > kSupplyMeasurementTop)
      std::abort();
  const SupplyScanCounters& c = scanner.Counters();
  if (c.measurements + c.probeEchoes != replies.size()) std::abort();
  return 0;
}
