#pragma once
// The light-distribution experiment: a line sensor of 512 pixels behind a double slit sends its
// intensities in eight blocks of 64 bytes (the kind byte is the block's number), and the student
// works the light's wavelength out of a fringe width marked on the chart. A block that is short
// or numbered beyond the sensor is counted and never read; blocks may come in any order, each
// landing at its own place.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class LightProfile {
 public:
  static constexpr int kPixels = 512;
  static constexpr int kSegments = 8;
  static constexpr std::size_t kSegmentBytes = kPixels / kSegments;

  enum class Fed {
    Ignored,
    Stored,
    // The last block: the sensor has sent a whole profile.
    Completed,
  };
  // Stores the first 64 bytes of a block at its segment's place.
  Fed Feed(std::uint8_t segment, const std::uint8_t* bytes, std::size_t count);

  const std::array<std::uint8_t, kPixels>& Pixels() const { return pixels_; }
  // Millimetres across the sensor: pixel 0 at +32, pixel 511 at -31.875.
  static double PixelX(int pixel) { return 32 - 0.125 * pixel; }

  std::size_t Stored() const { return stored_; }
  std::size_t TooShort() const { return tooShort_; }
  std::size_t BadSegment() const { return badSegment_; }

 private:
  std::array<std::uint8_t, kPixels> pixels_{};
  std::size_t stored_ = 0;
  std::size_t tooShort_ = 0;
  std::size_t badSegment_ = 0;
};

// The sensor's width: a marked range must be narrower to be a fringe.
constexpr double kLightSensorWidth = 64;

// The profile's defaults for the two distances (section LightDistribution, only ever read), as
// the edits show them.
struct LightDistances {
  std::wstring slits;   // between the slits, mm
  std::wstring screen;  // from the slits to the sensor, mm
};
LightDistances LightDistanceDefaults();

// What the analysis shows: the stripe width (nothing when its box keeps its text) and the
// wavelength in whole nanometres.
struct FringeReading {
  std::optional<std::wstring> stripeWidth;
  std::wstring wavelength;
};
// From the slits' distance d and the screen's distance L (mm, 1e308 when not a number) and the
// marked range's ends: the range must lie strictly between 0 and the sensor's width ("Please
// select"); then d and L must be numbers and L not 0, and the wavelength fit a 32-bit count of
// nanometres ("-").
FringeReading ReadFringes(double slits, double screen, double xMin, double xMax);
