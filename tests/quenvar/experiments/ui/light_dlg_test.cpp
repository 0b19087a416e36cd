// The light-distribution dialog: the opening read-out, the profile drawn on its last block while
// Refresh is on, a stripe marked by a left drag on the chart and the wavelength following the
// distances, and its pictures. The arithmetic alone is tests/quenvar/experiments'
// light_distribution_test; against the simulated sensor, the end-to-end test.
#include <gtest/gtest.h>

#include <QTest>

#include <cmath>

#include "platform/core/profile.h"
#include "quenvar/experiments/ui/light_dlg.h"
#include "tests/quenvar/experiments/ui/experiments_ui_fixture.h"

using namespace platform;
using namespace experiments_test;

namespace {

class LightTest : public ExperimentWindowTest {
 protected:
  void TearDown() override {
    DeleteProfileKey(L"LightDistribution", L"h12");
    DeleteProfileKey(L"LightDistribution", L"ab");
    ExperimentWindowTest::TearDown();
  }
  CLightDistributionXDlg& Light() { return Experiment<CLightDistributionXDlg>(); }
  ChartLayer& Profile() { return *Light().Chart()->Layer(1); }
  std::wstring Text(int id) { return Light().GetDlgItem(id)->GetWindowText(); }
  void Type(int id, const std::wstring& text) { Light().GetDlgItem(id)->SetWindowText(text); }

  // One block of the sensor; the kind byte is its segment.
  static void FeedSegment(std::uint8_t segment, const Block& block) {
    if (SpecialExperimentHost* h = GetSpecialExperimentHost())
      h->OnSensorPacket(segment, static_cast<std::uint16_t>(block.size()), block.data());
  }
  // A whole profile: two bright stripes 12.5 mm apart, at -6.25 and +6.25 mm.
  static void FeedProfile() {
    for (std::uint8_t s = 0; s < LightProfile::kSegments; ++s) {
      Block block(64);
      for (int i = 0; i < 64; ++i) {
        const double x = LightProfile::PixelX(s * 64 + i);
        const double c = std::cos(3.14159265358979 * (x - 6.25) / 12.5);
        block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(20 + 200 * c * c);
      }
      FeedSegment(s, block);
    }
  }
  // A left drag over the chart from data x `from` to `to`, as a person makes it (no key held).
  void Drag(double from, double to) {
    QWidget* chart = Light().Chart();
    int x0, x1, y0, y1;
    ASSERT_TRUE(Profile().DataToPixel(from, 200, &x0, &y0));
    ASSERT_TRUE(Profile().DataToPixel(to, 60, &x1, &y1));
    QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(x0, y0));
    QTest::mouseMove(chart, QPoint((x0 + x1) / 2, (y0 + y1) / 2));
    QTest::mouseMove(chart, QPoint(x1, y1));
    QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(x1, y1));
    testing_support::PumpEvents();
  }
};

TEST_F(LightTest, ItOpensWithTheProfilesDistancesAskingForARangeAndNeverStoresThem) {
  Host(46);
  EXPECT_EQ(Text(CLightDistributionXDlg::IDC_SLITS), L"0.02");
  EXPECT_EQ(Text(CLightDistributionXDlg::IDC_SCREEN), L"400");
  EXPECT_EQ(Text(CLightDistributionXDlg::IDC_STRIPE), L"Please select");
  EXPECT_EQ(Text(CLightDistributionXDlg::IDC_WAVELENGTH), L"");
  EXPECT_TRUE(Light().Refreshing());
  EXPECT_EQ(Light().Item<ButtonControl>(CLightDistributionXDlg::IDC_REFRESH)->GetCheck(), BST_CHECKED);
  ASSERT_NE(Light().Chart(), nullptr);
  EXPECT_EQ(Light().Chart()->Axis("x")->Min(), -32);
  EXPECT_EQ(Light().Chart()->Axis("x")->Max(), 32);
  EXPECT_FALSE(Light().Chart()->Axis("y2")->Visible());
  EXPECT_EQ(Profile().NumPoints(1), 0) << "nothing is drawn before the last block";

  Type(CLightDistributionXDlg::IDC_SCREEN, L"1000");
  WriteProfileString(L"LightDistribution", L"h12", L"0.25");
  Host(46);
  EXPECT_EQ(Text(CLightDistributionXDlg::IDC_SLITS), L"0.25");
  EXPECT_EQ(Text(CLightDistributionXDlg::IDC_SCREEN), L"400");
}

TEST_F(LightTest, TheChartTakesTheWholeProfileOnTheLastBlockWhileRefreshIsOn) {
  Host(46);
  for (std::uint8_t s = 0; s < 7; ++s) FeedSegment(s, Block(64, static_cast<std::uint8_t>(10 * s + 1)));
  FeedSegment(3, Block(70, 99));  // its first 64 bytes land at 192 to 255
  FeedSegment(7, Block(63, 1));   // short: ignored
  FeedSegment(9, Block(64, 1));   // beyond the sensor: ignored
  EXPECT_EQ(Light().Redraws(), 0);
  FeedSegment(7, Block(64, 250));
  ASSERT_EQ(Light().Redraws(), 1);
  ASSERT_EQ(Profile().NumPoints(1), 512);
  struct Point {
    int pixel;
    double x, y;
  };
  for (const Point& p : {Point{0, 32, 1}, Point{191, 8.125, 21}, Point{192, 8, 99}, Point{255, 0.125, 99},
                         Point{256, 0, 41}, Point{511, -31.875, 250}}) {
    EXPECT_EQ(Profile().X(1, p.pixel + 1), p.x) << p.pixel;
    EXPECT_EQ(Profile().Y(1, p.pixel + 1), p.y) << p.pixel;
  }

  // Refresh off: the buffer keeps filling, the chart stays.
  Light().Item<ButtonControl>(CLightDistributionXDlg::IDC_REFRESH)->Click();
  EXPECT_FALSE(Light().Refreshing());
  FeedSegment(0, Block(64, 5));
  FeedSegment(7, Block(64, 6));
  EXPECT_EQ(Light().Redraws(), 1);
  EXPECT_EQ(Profile().Y(1, 1), 1);
  Light().Item<ButtonControl>(CLightDistributionXDlg::IDC_REFRESH)->Click();
  FeedSegment(7, Block(64, 7));
  EXPECT_EQ(Light().Redraws(), 2);
  EXPECT_EQ(Profile().Y(1, 1), 5);
  EXPECT_EQ(Profile().Y(1, 512), 7);
}

TEST_F(LightTest, ALeftDragMarksTheStripeWidthAndTheWavelengthFollowsTheDistances) {
  Host(46);
  FeedProfile();
  Drag(-6.25, 6.25);
  double xMin, xMax;
  Light().Overlay().GetXRange(&xMin, &xMax);
  ASSERT_TRUE(Light().Overlay().MarkedRangeValid());
  EXPECT_NEAR(xMax - xMin, 12.5, 0.25);
  // What the boxes show is the analysis of exactly the marked range.
  const FringeReading reading = ReadFringes(0.02, 400, xMin, xMax);
  EXPECT_EQ(Text(CLightDistributionXDlg::IDC_STRIPE), *reading.stripeWidth);
  EXPECT_EQ(Text(CLightDistributionXDlg::IDC_WAVELENGTH), reading.wavelength);
  EXPECT_NEAR(std::stod(Text(CLightDistributionXDlg::IDC_WAVELENGTH)), 625, 13);

  struct Edit {
    int id;
    const wchar_t* text;
    bool stripeKept;
    const wchar_t* wavelength;  // null: worked out
  };
  const Edit edits[] = {
      {CLightDistributionXDlg::IDC_SCREEN, L"0", true, L"-"},
      {CLightDistributionXDlg::IDC_SCREEN, L"", true, L"-"},
      {CLightDistributionXDlg::IDC_SCREEN, L"200", false, nullptr},
      {CLightDistributionXDlg::IDC_SLITS, L"4000000000", false, L"-"},  // beyond a 31-bit count
      {CLightDistributionXDlg::IDC_SLITS, L"0.04", false, nullptr},
  };
  double slits = 0.02, screen = 400;
  for (const Edit& e : edits) {
    Type(CLightDistributionXDlg::IDC_STRIPE, L"kept?");
    Type(e.id, e.text);
    (e.id == CLightDistributionXDlg::IDC_SLITS ? slits : screen) = std::wcstod(e.text, nullptr);
    EXPECT_EQ(Text(CLightDistributionXDlg::IDC_STRIPE) == L"kept?", e.stripeKept) << e.text;
    const std::wstring want = e.wavelength ? e.wavelength : ReadFringes(slits, screen, xMin, xMax).wavelength;
    EXPECT_EQ(Text(CLightDistributionXDlg::IDC_WAVELENGTH), want) << e.text;
  }
  // 12.5 mm at 0.04 mm over 200 mm.
  EXPECT_NEAR(std::stod(Text(CLightDistributionXDlg::IDC_WAVELENGTH)), 2500, 50);

  // A click without a drag clears the marking: the whole axis is no stripe.
  Drag(3, 3);
  EXPECT_FALSE(Light().Overlay().MarkedRangeValid());
  EXPECT_EQ(Text(CLightDistributionXDlg::IDC_STRIPE), L"Please select");
  EXPECT_EQ(Text(CLightDistributionXDlg::IDC_WAVELENGTH), L"");
}

TEST_F(LightTest, RendersInEveryLanguageAndTheTabletLayout) {
  for (const testing_support::RenderCase& c : testing_support::RenderCases()) {
    SetLanguage(c.language);
    SetTabletLayout(c.tablet);
    Host(46);
    FeedProfile();
    Drag(-6.25, 6.25);
    Render(host->Widget(), std::string("light_") + c.name);
  }
}

}  // namespace
