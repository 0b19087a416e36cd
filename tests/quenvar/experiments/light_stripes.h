#pragma once
// Where the bright stripes of a light profile lie, found as a student reads them off the chart:
// each stripe's top is the vertex of a parabola fitted to the pixels about its brightest one, so
// a sensor's noise moves it by a small part of a pixel. For the tests of the light experiment.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "quenvar/experiments/light_distribution.h"

namespace light_test {

// Millimetres on the sensor of every bright stripe brighter than `floor`, from +32 down.
inline std::vector<double> BrightStripes(const std::uint8_t* pixels, int floor = 100) {
  constexpr int kReach = 20;  // pixels on each side a top must outshine (2.5 mm)
  constexpr int kFit = 8;     // pixels on each side the parabola is fitted to
  std::vector<double> stripes;
  const int n = LightProfile::kPixels;
  for (int i = kFit; i + kFit < n; ++i) {
    if (pixels[i] < floor) continue;
    bool top = true;
    for (int k = i - kReach; k <= i + kReach && top; ++k)
      if (k >= 0 && k < n && k != i) top = k < i ? pixels[k] <= pixels[i] : pixels[k] < pixels[i];
    if (!top) continue;
    // y = a + b u + c u^2 by least squares over u = -kFit..kFit.
    double su2 = 0, su4 = 0, sy = 0, suy = 0, su2y = 0;
    for (int u = -kFit; u <= kFit; ++u) {
      const double y = pixels[i + u];
      su2 += u * u;
      su4 += static_cast<double>(u) * u * u * u;
      sy += y;
      suy += u * y;
      su2y += u * u * y;
    }
    const double count = 2 * kFit + 1;
    const double b = suy / su2;
    const double c = (count * su2y - su2 * sy) / (count * su4 - su2 * su2);
    const double vertex = c < 0 ? -b / (2 * c) : 0;
    stripes.push_back(LightProfile::PixelX(i) - 0.125 * vertex);
  }
  return stripes;
}

}  // namespace light_test
