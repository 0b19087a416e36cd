#pragma once
// A colour as 0x00BBGGRR, red in the low byte: the form stored in files and settings. It lives
// below the windows code so that the model can hold colours without a widget header.
#include <cstdint>

namespace platform {

using ColorRef = std::uint32_t;
constexpr ColorRef RGB(int r, int g, int b) {
  return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(ColorRef c) {
  return static_cast<int>(c & 0xFF);
}
constexpr int GetGValue(ColorRef c) {
  return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int GetBValue(ColorRef c) {
  return static_cast<int>((c >> 16) & 0xFF);
}

}  // namespace platform
