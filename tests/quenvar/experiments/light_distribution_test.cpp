// The light sensor's blocks into its 512 pixels (damaged and out-of-order blocks included), the
// wavelength worked out of a marked range, and the distances' defaults. The dialog with its chart
// and marking is light_dlg_test's.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "quenvar/experiments/light_distribution.h"

namespace {

// Returns `count` copies of `fill`. A count of 0 gives an empty vector, which the feeding loop
// passes on as a null pointer.
std::vector<std::uint8_t> Block(std::size_t count, std::uint8_t fill) {
  return std::vector<std::uint8_t>(count, fill);
}

// Every block is filled with its segment plus one, so a pixel's final value names the block that
// landed there. Segment 7 returns Completed both times it arrives, even though segments 1, 2, 4, 5
// and 6 are never fed.
TEST(LightProfileBlocks, EachBlockLandsAtItsSegmentAndOnlyTheLastCompletesTheProfile) {
  struct Step {
    const char* what;
    std::uint8_t segment;
    std::size_t count;
    LightProfile::Fed fed;
  };
  const Step steps[] = {
      {"a block of 70 bytes keeps its first 64", 3, 70, LightProfile::Fed::Stored},
      {"the last block out of order", 7, 64, LightProfile::Fed::Completed},
      {"the first", 0, 64, LightProfile::Fed::Stored},
      {"a short block", 5, 63, LightProfile::Fed::Ignored},
      {"an empty one", 6, 0, LightProfile::Fed::Ignored},
      {"a segment beyond the sensor", 8, 64, LightProfile::Fed::Ignored},
      {"far beyond", 255, 512, LightProfile::Fed::Ignored},
      {"the last again", 7, 64, LightProfile::Fed::Completed},
  };
  LightProfile profile;
  for (const std::uint8_t p : profile.Pixels()) ASSERT_EQ(p, 0);
  for (const Step& s : steps) {
    // Each block's bytes carry its segment, its 65th byte something else.
    std::vector<std::uint8_t> bytes = Block(s.count, static_cast<std::uint8_t>(s.segment + 1));
    // Only the 70-byte block reaches this byte. If Feed copied past 64 bytes, 0xEE would land on
    // pixel 256, the first pixel of segment 4, which must stay 0 like every unfed pixel of a fresh
    // profile.
    if (s.count > 64) bytes[64] = 0xEE;
    EXPECT_EQ(profile.Feed(s.segment, bytes.empty() ? nullptr : bytes.data(), bytes.size()), s.fed) << s.what;
  }
  const auto& pixels = profile.Pixels();
  for (int i = 0; i < LightProfile::kPixels; ++i) {
    const int segment = i / 64;
    // Example: pixel 200 lies in segment 200 / 64 = 3, which was filled with 3 + 1 = 4.
    const int want = segment == 0 ? 1 : segment == 3 ? 4 : segment == 7 ? 8 : 0;
    ASSERT_EQ(pixels[i], want) << "pixel " << i;
  }
  // The four stores are segments 3, 7, 0 and 7 again. The 63- and 0-byte blocks are too short.
  // Segments 8 and 255 are bad, the latter even with 512 bytes.
  EXPECT_EQ(profile.Stored(), 4u);
  EXPECT_EQ(profile.TooShort(), 2u);
  EXPECT_EQ(profile.BadSegment(), 2u);
}

TEST(LightProfileBlocks, PixelsSpanTheSensorFromPlusToMinus32Millimetres) {
  // Pixels step 0.125 mm downward from +32, so x = 32 - i / 8: pixel 511 gives 32 - 63.875 =
  // -31.875.
  EXPECT_EQ(LightProfile::PixelX(0), 32.0);
  EXPECT_EQ(LightProfile::PixelX(256), 0.0);
  EXPECT_EQ(LightProfile::PixelX(511), -31.875);
}

class FringeAnalysis : public ::testing::Test {
 protected:
  // The expected text "Please select" comes from the loaded string tables, so each test needs
  // English set.
  void SetUp() override { platform::SetLanguage(platform::Language::English); }
  static void SetUpTestSuite() { ASSERT_EQ(platform::LoadStringTables(":/quenvar/strings"), 3); }
};

TEST_F(FringeAnalysis, AMarkedRangeGivesTheStripeWidthAndTheWavelength) {
  // The cases use 1e308 as an unset value, as the names "no range at all" and "no slit distance"
  // show.
  const double none = 1e308;
  struct Case {
    const char* what;
    double d, L, xMin, xMax;
    const wchar_t* stripe;  // null: the box keeps its text
    const wchar_t* wavelength;
  };
  // The wavelength is d × width / L × 1e6, truncated toward zero. So 0.02 × 12.5 / 400 gives 625,
  // and 12.53 gives 626.5, which becomes 626. The range must be increasing, non-empty and inside
  // -32 to 31.875. A zero or unset distance leaves the stripe box as it was. A result past
  // 2147483647, infinite or NaN still shows the width but gives "-": 68719.47671 × 31250 truncates
  // to 2147483647, while 68719.4768 goes over.
  const Case cases[] = {
      {"the worked example", 0.02, 400, -6.25, 6.25, L"12.5000", L"625"},
      {"truncated toward zero", 0.02, 400, 0, 12.53, L"12.5300", L"626"},
      {"just inside the sensor", 0.02, 400, -32, 31.875, L"63.8750", L"3193"},
      {"the whole axis", 0.02, 400, -32, 32, L"Please select", L""},
      {"wider than the sensor", 0.02, 400, -40, 40, L"Please select", L""},
      {"an empty range", 0.02, 400, 3, 3, L"Please select", L""},
      {"a reversed range", 0.02, 400, 5, -5, L"Please select", L""},
      {"no range at all", 0.02, 400, none, none, L"Please select", L""},
      {"an unread axis", 0.02, 400, -none, none, L"Please select", L""},
      {"the screen at 0", 0.02, 0, -6.25, 6.25, nullptr, L"-"},
      {"no slit distance", none, 400, -6.25, 6.25, nullptr, L"-"},
      {"no screen distance", 0.02, none, -6.25, 6.25, nullptr, L"-"},
      {"negative distances give a negative count", -0.02, 400, -6.25, 6.25, L"12.5000", L"-625"},
      // A typed distance in the billions overflows a 32-bit count: no answer rather than garbage.
      {"beyond 31 bits", 4e9, 400, -6.25, 6.25, L"12.5000", L"-"},
      {"just inside 31 bits", 68719.47671, 400, -6.25, 6.25, L"12.5000", L"2147483647"},
      {"just beyond", 68719.4768, 400, -6.25, 6.25, L"12.5000", L"-"},
      {"an infinite distance", INFINITY, 400, -6.25, 6.25, L"12.5000", L"-"},
      {"not a number", NAN, 400, -6.25, 6.25, L"12.5000", L"-"},
      {"a tiny screen distance", 0.02, 1e-300, -6.25, 6.25, L"12.5000", L"-"},
  };
  for (const Case& c : cases) {
    const FringeReading r = ReadFringes(c.d, c.L, c.xMin, c.xMax);
    if (c.stripe) {
      ASSERT_TRUE(r.stripeWidth.has_value()) << c.what;
      EXPECT_EQ(*r.stripeWidth, c.stripe) << c.what;
    } else {
      EXPECT_FALSE(r.stripeWidth.has_value()) << c.what;
    }
    EXPECT_EQ(r.wavelength, c.wavelength) << c.what;
  }
}

TEST_F(FringeAnalysis, TheDistancesComeFromTheProfileAndDefaultToTheCommonSetUp) {
  // Both keys are deleted first so the defaults 0.02 and 400 show. They are deleted again at the
  // end so no later test reads the written values.
  platform::DeleteProfileKey(L"LightDistribution", L"h12");
  platform::DeleteProfileKey(L"LightDistribution", L"ab");
  LightDistances d = LightDistanceDefaults();
  EXPECT_EQ(d.slits, L"0.02");
  EXPECT_EQ(d.screen, L"400");
  platform::WriteProfileString(L"LightDistribution", L"h12", L"0.25");
  platform::WriteProfileString(L"LightDistribution", L"ab", L"1200");
  d = LightDistanceDefaults();
  EXPECT_EQ(d.slits, L"0.25");
  EXPECT_EQ(d.screen, L"1200");
  platform::DeleteProfileKey(L"LightDistribution", L"h12");
  platform::DeleteProfileKey(L"LightDistribution", L"ab");
}

}  // namespace
