// The pulse-oximetry dialog: frames from blocks cut anywhere into the read-outs (every 51st frame),
// the status line and the wave drawn into the screen's picture, which a full repaint keeps; Refresh
// off buffering nothing, bytes left for the next dialog, a screen too narrow for a wave, and its
// pictures. The frames' decoding and the stream alone are tests/quenvar/experiments'.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "platform/ui/paint_window.h"
#include "quenvar/experiments/ui/spo2_dlg.h"
#include "tests/quenvar/experiments/ui/experiments_ui_fixture.h"
#include "tools/collector_sim/special_sensors.h"

using namespace platform;
using namespace experiments_test;

namespace {

struct Beat {
  int wave = 50;
  bool beat = false;
  int pulse = 72, spo2 = 98, degrees = 36, tenths = 5;
  int strength = 8, bar = 8;
  bool fingerOut = false, noSignal = false;
};

// Packs a Beat into seven bytes; only the first byte is given bit 0x80, and the wave and the
// pulse's low seven bits are masked to 0x7F. Pulse bit 7 goes to the third byte as 0x40, so pulse
// 133 (0x85) gives a third byte with 0x40 set and a fourth byte of 0x05.
Block Frame(const Beat& b) {
  return {static_cast<std::uint8_t>(0x80 | (b.beat ? 0x40 : 0) | (b.noSignal ? 0x10 : 0) | b.strength),
          static_cast<std::uint8_t>(b.wave & 0x7F),
          static_cast<std::uint8_t>((b.pulse & 0x80 ? 0x40 : 0) | (b.fingerOut ? 0x10 : 0) | b.bar),
          static_cast<std::uint8_t>(b.pulse & 0x7F),
          static_cast<std::uint8_t>(b.spo2),
          static_cast<std::uint8_t>(b.degrees),
          static_cast<std::uint8_t>(b.tenths)};
}

class OximeterTest : public ExperimentWindowTest {
 protected:
  // The shared stream is reset on both sides of each test, so bytes held back by one test never
  // reach the next.
  void SetUp() override {
    ExperimentWindowTest::SetUp();
    OximeterStream::Shared().Reset();
  }
  void TearDown() override {
    ExperimentWindowTest::TearDown();
    OximeterStream::Shared().Reset();
  }
  CSpO2XDlg& Oximeter() { return Experiment<CSpO2XDlg>(); }

  // Frames as the oximeter sends them, cut into blocks of 3 and 4 bytes.
  static void FeedFrames(const std::vector<Beat>& beats) {
    // All frames are joined first, so that the cuts below can fall inside a frame.
    Block all;
    for (const Beat& b : beats) {
      const Block f = Frame(b);
      all.insert(all.end(), f.begin(), f.end());
    }
    for (std::size_t at = 0, k = 0; at < all.size(); ++k) {
      // Blocks alternate 3, 4, 3, 4, and the last one is cut to what is left: 14 bytes become 3,
      // 4, 3, 4. Since 3 + 4 is one frame, every frame arrives split after its third byte.
      const std::size_t n = std::min<std::size_t>(k % 2 ? 4 : 3, all.size() - at);
      Feed(Block(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + n)));
      at += n;
    }
  }
  // A pulse wave: a beat every 40 frames.
  static std::vector<Beat> Wave(int frames, Beat b = Beat{}) {
    std::vector<Beat> beats;
    for (int i = 0; i < frames; ++i) {
      const int phase = i % 40;
      // Phases 0 to 7 climb from 20 to 83 in steps of 9, and phase 8 peaks at 92 with the beat
      // flag set. The wave then falls by 2 per frame to 30 at phase 39.
      b.wave = phase < 8 ? 20 + phase * 9 : 92 - (phase - 8) * 2;
      b.beat = phase == 8;
      beats.push_back(b);
    }
    return beats;
  }
  // Counts pixels of the colour with alpha ignored, with the rectangle clipped to the image and
  // its right and bottom edges excluded.
  static int CountColour(const QImage& image, const Rect& r, QRgb colour) {
    int n = 0;
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, image.height()); ++y)
      for (int x = std::max(r.left, 0); x < std::min(r.right, image.width()); ++x)
        n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
  }
};

TEST_F(OximeterTest, ReadoutsStartAtDashesAndFollowTheFramesOnlyEvery51st) {
  Host(50);
  Oximeter().Picture();
  const std::vector<std::wstring> dashes = {L"--", L"--", L"--"};
  EXPECT_EQ(Oximeter().Readouts(), dashes);
  Beat b;
  b.pulse = 133;
  // After 50 frames the values are already decoded, pulse 133 included, but the read-outs still
  // show dashes until the 51st frame.
  FeedFrames(std::vector<Beat>(50, b));
  EXPECT_EQ(Oximeter().Pulse(), 133);
  EXPECT_EQ(Oximeter().SpO2(), 98);
  // Temperature is kept in tenths: 36 degrees and 5 tenths give 365.
  EXPECT_EQ(Oximeter().Temperature(), 365);
  EXPECT_EQ(Oximeter().BarLevel(), 8);
  EXPECT_EQ(Oximeter().Readouts(), dashes);
  FeedFrames({b});
  EXPECT_EQ(Oximeter().Readouts(), (std::vector<std::wstring>{L"133", L"98", L"36.5"}));

  // The oximeter's own "no value" marks show dashes again.
  b.pulse = 255;
  b.spo2 = 127;
  // Another 51 frames bring the next read-out update; the temperature frames are unchanged, so
  // that value stays 36.5.
  FeedFrames(std::vector<Beat>(51, b));
  EXPECT_EQ(Oximeter().Readouts(), (std::vector<std::wstring>{L"--", L"--", L"36.5"}));
}

TEST_F(OximeterTest, TheStatusLineNamesTheLastTroubleAndAMissingTemperature) {
  Host(50);
  // The text before any trouble is taken as the baseline; frames without trouble leave it alone.
  const std::wstring before = Oximeter().GetDlgItem(CSpO2XDlg::IDC_STATUS)->GetWindowText();
  FeedFrames(Wave(5));
  EXPECT_EQ(Oximeter().GetDlgItem(CSpO2XDlg::IDC_STATUS)->GetWindowText(), before) << "no trouble, no change";
  Beat out;
  out.fingerOut = true;
  out.noSignal = true;
  out.degrees = out.tenths = 0;
  FeedFrames({out});
  // With both flags set, only the no-signal message appears. The 0.0 temperature adds the probe
  // message, and each part ends in a space.
  EXPECT_EQ(Oximeter().Status(), L"No pulse signal Temperature probe off ");
  EXPECT_EQ(Oximeter().GetDlgItem(CSpO2XDlg::IDC_STATUS)->GetWindowText(), Oximeter().Status());
  out.noSignal = false;
  out.degrees = 36;
  FeedFrames({out});
  // With no-signal cleared and the temperature back at 36.0, only the finger message is left.
  EXPECT_EQ(Oximeter().GetDlgItem(CSpO2XDlg::IDC_STATUS)->GetWindowText(), L"Finger clip is empty ");
  FeedFrames(Wave(1));
  // A single frame without trouble empties the line.
  EXPECT_EQ(Oximeter().GetDlgItem(CSpO2XDlg::IDC_STATUS)->GetWindowText(), L"");
}

TEST_F(OximeterTest, TheWaveIsDrawnSampleBySampleWithItsBeatsAndSurvivesAFullRepaint) {
  Host(50);
  const CSpO2XDlg::Layout& places = Oximeter().Places();
  ASSERT_GT(Oximeter().Ring().Size(), 100);
  // The ring holds one sample for every two pixels of the wave panel, less 16 pixels on each side.
  EXPECT_EQ(Oximeter().Ring().Size(), (places.wave.Width() - 32) / 2);
  Rect plot = places.wave.Inflated(-16, -16);
  plot.top += 40;
  plot.bottom -= 40;
  EXPECT_EQ(CountColour(Oximeter().Picture(), plot, qRgb(255, 255, 255)), 0);

  FeedFrames(Wave(100));
  // The ring is longer than 100, so 100 frames leave the write position at 100 with no wrap.
  EXPECT_EQ(Oximeter().Ring().Position(), 100);
  const QImage drawn = Oximeter().Picture().copy();
  // The wave's white line reaches the sample at 92 (frame 8 of each beat) and a green mark stands
  // at every beat.
  EXPECT_GT(CountColour(drawn, plot, qRgb(255, 255, 255)), 150);
  // A sample's height is its value as a percentage of the plot height, measured up from the
  // bottom. Sample 8, the peak, lies 16 pixels in, so columns 14 to 16 are checked.
  const int top92 = plot.bottom - 92 * plot.Height() / 100;
  EXPECT_GT(CountColour(drawn, Rect{plot.left + 14, top92, plot.left + 17, top92 + 1}, qRgb(255, 255, 255)), 0);
  for (int beat : {8, 48, 88}) {
    // Each sample is two pixels wide, so the beats at frames 8, 48 and 88 sit 16, 96 and 176
    // pixels in.
    const int x = plot.left + 2 * beat;
    EXPECT_GT(CountColour(drawn, Rect{x, plot.top + 120, x + 1, plot.bottom - 120}, qRgb(0, 255, 0)), 0) << beat;
  }
  // Only 100 samples were written, so from sample 110 onward the plot must hold no white.
  EXPECT_EQ(CountColour(drawn, Rect{plot.left + 2 * 110, plot.top, plot.right, plot.bottom}, qRgb(255, 255, 255)), 0)
      << "nothing ahead of the sweep";

  // An exposure shows the picture as it is; a full paint draws the wave again from the ring.
  Oximeter().ScreenWindow()->Widget()->repaint();
  EXPECT_EQ(Oximeter().Picture(), drawn);
  Oximeter().ScreenWindow()->Invalidate();
  const QImage repainted = Oximeter().Picture();
  // Only the first 98 samples' columns are compared, which leaves out the area at the sweep's
  // head.
  const Rect swept{plot.left, plot.top, plot.left + 2 * 98, plot.bottom};
  EXPECT_EQ(repainted.copy(swept.left, swept.top, swept.Width(), swept.Height()),
            drawn.copy(swept.left, swept.top, swept.Width(), swept.Height()));
}

TEST_F(OximeterTest, WithRefreshOffNothingIsEvenBuffered) {
  Host(50);
  auto* refresh = Oximeter().Item<ButtonControl>(CSpO2XDlg::IDC_REFRESH);
  EXPECT_EQ(refresh->GetCheck(), BST_CHECKED);
  refresh->Click();
  EXPECT_FALSE(Oximeter().Refreshing());
  FeedFrames(Wave(60));
  const Block frame = Frame(Beat{});
  Feed(Block(frame.begin(), frame.begin() + 3));
  // With refresh off, even the three bytes of a part frame are not kept in the stream.
  EXPECT_EQ(OximeterStream::Shared().Held(), 0u);
  EXPECT_EQ(Oximeter().Ring().Position(), 0);
  EXPECT_EQ(Oximeter().Pulse(), kNoPulse);
  refresh->Click();
  FeedFrames(Wave(3));
  // Once refresh is back on, only the new frames count: position 3, not 63.
  EXPECT_EQ(Oximeter().Ring().Position(), 3);
}

// The half frame stays in the shared stream while a new dialog is created, and the new dialog
// completes it as its first sample.
TEST_F(OximeterTest, BytesLeftByOneDialogAreFinishedByTheNext) {
  Host(50);
  Beat b;
  b.pulse = 133;
  const Block frame = Frame(b);
  Feed(Block(frame.begin(), frame.begin() + 3));
  EXPECT_EQ(Oximeter().Pulse(), kNoPulse);
  ASSERT_TRUE(host->CreateExperimentDialog(50));
  Feed(Block(frame.begin() + 3, frame.end()));
  EXPECT_EQ(Oximeter().Pulse(), 133);
  EXPECT_EQ(Oximeter().Ring().Position(), 1);
}

TEST_F(OximeterTest, AScreenTooNarrowForAWaveKeepsOneSampleAndDrawsNoWave) {
  Host(50);
  // Each of the three client sizes, the empty one included, leaves a wave panel no wider than its
  // two 16-pixel margins.
  for (const Rect& client : {Rect{0, 0, 240, 400}, Rect{0, 0, 60, 100}, Rect{0, 0, 0, 0}}) {
    SCOPED_TRACE(client.Width());
    Oximeter().LayOut(client);
    const CSpO2XDlg::Layout& places = Oximeter().Places();
    EXPECT_LE(places.wave.Width(), 32);
    EXPECT_EQ(Oximeter().Ring().Size(), 1);
    FeedFrames(Wave(45));
    // With a ring of one sample, 45 frames wrap the position back to 0, yet the pulse is still
    // decoded.
    EXPECT_EQ(Oximeter().Ring().Position(), 0);
    EXPECT_EQ(Oximeter().Pulse(), 72);
    const QImage& picture = Oximeter().Picture();
    EXPECT_EQ(CountColour(picture, Rect{0, 0, picture.width(), picture.height()}, qRgb(0, 255, 0)), 0);
  }
}

TEST_F(OximeterTest, RendersInEveryLanguageAndTheTabletLayout) {
  for (const testing_support::RenderCase& c : testing_support::RenderCases()) {
    SetLanguage(c.language);
    SetTabletLayout(c.tablet);
    // Host is called again here without a TearDown, so the stream is reset for each case.
    OximeterStream::Shared().Reset();
    Host(50);
    // The simulated oximeter: its finger out for a moment before the fifth second, then the
    // search for the pulse, then readings again.
    SimSpecialConfig config;
    config.oximeter.pulse = 78;
    config.oximeter.fingerOutEvery = 5;
    config.oximeter.fingerOutFor = 0.3;
    config.steady = true;
    const std::unique_ptr<SimBlockSource> oximeter = MakeSpecialSensor(50, config, 0);
    // Polls every 20 ms over 9.6 seconds of simulated time.
    for (std::uint64_t us = 0; us <= 9600000; us += 20000) Feed(oximeter->Poll(us));
    Render(host->Widget(), std::string("oximeter_") + c.name);
    // Every read-out keeps clear of its panel's right edge.
    const QImage& picture = Oximeter().Picture();
    const CSpO2XDlg::Layout& places = Oximeter().Places();
    for (const Rect* panel : {&places.pulse, &places.spo2, &places.temperature}) {
      // The strip is the 12 pixels at the panel's right edge, one pixel below its top and four
      // above its bottom, and every pixel in it must be black.
      const Rect edge{panel->right - 12, panel->top + 1, panel->right, panel->bottom - 4};
      EXPECT_EQ(CountColour(picture, edge, qRgb(0, 0, 0)), edge.Width() * edge.Height()) << c.name;
    }
  }
}

}  // namespace
