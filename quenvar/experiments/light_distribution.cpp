/*
 * Collects the line sensor's profile block by block, reads the two distance defaults from the
 * profile, and turns a range marked on the chart into the stripe width and wavelength texts. Feed
 * counts what it rejects and answers Completed for the last block whether or not the others came.
 * ReadFringes checks the marked range before the distances, so a bad range hides a missing
 * distance.
 */
#include "quenvar/experiments/light_distribution.h"

#include <cmath>
#include <cstring>

#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/string_ids.h"

namespace {
constexpr int kStripeDecimals = 4;
constexpr double kNanometresPerMillimetre = 1000000;
// Beyond a 31-bit count of nanometres the wavelength is no answer, only an overflow.
constexpr double kWavelengthLimit = 2147483648.0;
}  // namespace

LightProfile::Fed LightProfile::Feed(std::uint8_t segment, const std::uint8_t* bytes, std::size_t count) {
  // A null pointer counts as too short; a longer block only gives its first 64 bytes.
  if (!bytes || count < kSegmentBytes) {
    ++tooShort_;
    return Fed::Ignored;
  }
  if (segment >= kSegments) {
    ++badSegment_;
    return Fed::Ignored;
  }
  // Block 3, for example, lands at bytes 192 to 255.
  std::memcpy(pixels_.data() + segment * kSegmentBytes, bytes, kSegmentBytes);
  ++stored_;
  return segment == kSegments - 1 ? Fed::Completed : Fed::Stored;
}

LightDistances LightDistanceDefaults() {
  const std::wstring section = L"LightDistribution";
  return {platform::GetProfileString(section, L"h12", L"0.02"), platform::GetProfileString(section, L"ab", L"400")};
}

FringeReading ReadFringes(double slits, double screen, double xMin, double xMax) {
  FringeReading reading;
  const double width = xMax - xMin;
  // The negated test also turns away ends that are not numbers.
  if (!(width > 0 && width < kLightSensorWidth)) {
    reading.stripeWidth = platform::LoadString(kStringPleaseSelect);
    return reading;
  }
  if (slits == kNoValue || screen == kNoValue || screen == 0) {
    reading.wavelength = L"-";
    return reading;
  }
  reading.stripeWidth = FormatDoubleStr(width, kStripeDecimals);
  // Width 2 mm, slits 0.2 mm and screen 600 mm give 2 × 0.2 × 1e6 / 600 = 666.67, cut to 666 nm.
  const double nanometres = std::trunc(width * slits * kNanometresPerMillimetre / screen);
  if (std::isfinite(nanometres) && std::fabs(nanometres) < kWavelengthLimit)
    reading.wavelength = IntToWide(static_cast<int>(nanometres));
  else
    reading.wavelength = L"-";
  return reading;
}
