#pragma once
// Colours of the model: 0x00BBGGRR, red in the low byte, as the experiment file stores them.
#include <cstdint>

using COLORREF = std::uint32_t;

constexpr COLORREF ColourFromRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}
