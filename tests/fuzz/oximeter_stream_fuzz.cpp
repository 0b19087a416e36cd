// Fuzz target: the pulse oximeter's bytes, cut into blocks as the input says, put together into
// frames. No block may be read past its end or held beyond the buffer, every byte fed must come
// out held, in a frame or counted as dropped, and every frame's values must lie in their ranges.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "quenvar/experiments/oximeter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OximeterStream stream;
  PlethRing ring(size > 0 ? data[0] % 8 : 1);
  std::vector<OximeterStream::Frame> frames;
  std::size_t fed = 0;
  std::size_t at = 0;
  while (at < size) {
    // A byte says the block's length, up to 63, so blocks both cut frames and overflow the buffer;
    // the block is copied so that a read past it is caught.
    const std::size_t length = std::min<std::size_t>(data[at++] & 0x3F, size - at);
    std::uint8_t* block = length ? static_cast<std::uint8_t*>(std::malloc(length)) : nullptr;
    for (std::size_t i = 0; i < length; ++i) block[i] = data[at + i];
    at += length;
    frames.clear();
    const std::size_t found = stream.Feed(block, length, frames);
    std::free(block);
    fed += length;
    if (found != frames.size() || stream.Held() >= OximeterStream::kBufferBytes) std::abort();
    for (const OximeterStream::Frame& f : frames) {
      const OximeterFrame& v = f.values;
      if (v.strength > 15 || v.barLevel > 28 || v.pulse > 255 || v.spo2 > 127 || v.temperature > 1397) std::abort();
      if (v.barLevel < 0 || v.pulse < 0 || v.spo2 < 0 || v.temperature < 0 || v.status > 15) std::abort();
      if (StrengthBlocks(v.barLevel) > 15) std::abort();
      ring.Push(v.wave);
    }
    if (fed != stream.Held() + stream.Frames() * OximeterFrame::kBytes + stream.DroppedBytes()) std::abort();
  }
  return 0;
}
