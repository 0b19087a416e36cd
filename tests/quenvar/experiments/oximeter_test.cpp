// The oximeter's frames: decoding against the worked numbers, the status line and read-out texts,
// frames put together from blocks cut anywhere (damaged, overflowing), and the wave's ring. The
// dialog that draws them is spo2_dlg_test's.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/string_table.h"
#include "quenvar/experiments/oximeter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The worked frame: strength 5, wave 64, bar 8, pulse 133 (with the high bit), SpO2 98, 36.3 degrees.
const Bytes kFrame = {0x85, 0x40, 0x48, 0x05, 0x62, 0x24, 0x03};

// Fixture for the tests that compare texts. The string tables load once for the suite and must
// report three tables. Each test sets English first, so the English expectations hold whatever
// language an earlier test left.
class Oximeter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(platform::LoadStringTables(":/quenvar/strings"), 3); }
  void SetUp() override { platform::SetLanguage(platform::Language::English); }
};

// Each row gives seven raw bytes and every decoded field. Pulse 133 is 0x05 plus 128 from the high
// pulse bit. Temperature is whole degrees times ten plus the tenths byte: 0x24, 0x03 gives 363,
// and 0x7F, 0x7F gives 1270 + 127 = 1397. A beat in the start byte appears as bit 7 of the wave,
// turning 0x40 into 0xC0. The four flags follow the 0x30 bits of the start byte and of the third
// byte.
TEST_F(Oximeter, EachFrameDecodesAsItsBitsSay) {
  struct Case {
    const char* what;
    Bytes frame;
    int wave, strength, bar, pulse, spo2, temperature;
    unsigned status;
  };
  const Case cases[] = {
      {"the worked frame", kFrame, 64, 5, 5, 133, 98, 363, 0},
      {"a beat marks the sample", {0xC5, 0x40, 0x48, 0x05, 0x62, 0x24, 0x03}, 0xC0, 5, 5, 133, 98, 363, 0},
      {"no high pulse bit", {0x8F, 0x7F, 0x0F, 0x48, 0x61, 0x25, 0x09}, 127, 15, 28, 72, 97, 379, 0},
      {"no values yet", {0x80, 0x00, 0x40, 0x7F, 0x7F, 0x00, 0x00}, 0, 0, 0, 255, 127, 0, 0},
      {"every trouble",
       {0xB0, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00},
       0,
       0,
       0,
       0,
       0,
       0,
       kOximeterProbeFailure | kOximeterFingerOut | kOximeterSearching | kOximeterNoSignal},
      {"finger out while searching",
       {0x83, 0x10, 0x34, 0x00, 0x00, 0x24, 0x05},
       16,
       3,
       1,
       0,
       0,
       365,
       kOximeterFingerOut | kOximeterSearching},
      {"tenths beyond nine are taken as sent", {0x81, 0x01, 0x01, 0x01, 0x01, 0x7F, 0x7F}, 1, 1, 0, 1, 1, 1397, 0},
  };
  for (const Case& c : cases) {
    // The decoder takes a pointer and no length, so every row holds a full seven bytes.
    const OximeterFrame f = DecodeOximeterFrame(c.frame.data());
    EXPECT_EQ(f.wave, c.wave) << c.what;
    EXPECT_EQ(f.strength, c.strength) << c.what;
    EXPECT_EQ(f.barLevel, c.bar) << c.what;
    EXPECT_EQ(f.pulse, c.pulse) << c.what;
    EXPECT_EQ(f.spo2, c.spo2) << c.what;
    EXPECT_EQ(f.temperature, c.temperature) << c.what;
    EXPECT_EQ(f.status, c.status) << c.what;
  }
}

// Only one trouble text appears: that of the last flag set, in the order probe failure, finger
// out, searching, no signal. A temperature of zero then adds the probe-off text. Each piece ends
// in a space, so the pieces join directly and keep a trailing space.
TEST_F(Oximeter, TheLastTroubleInOrderWinsAndAMissingTemperatureIsAdded) {
  struct Case {
    unsigned status;
    int temperature;
    const wchar_t* text;
  };
  const Case cases[] = {
      {0, 363, L""},
      {0, 0, L"Temperature probe off "},
      {kOximeterProbeFailure, 363, L"Probe failure "},
      {kOximeterProbeFailure | kOximeterFingerOut, 363, L"Finger clip is empty "},
      {kOximeterFingerOut | kOximeterSearching, 363, L"Searching pulse "},
      {kOximeterProbeFailure | kOximeterNoSignal, 0, L"No pulse signal Temperature probe off "},
      {kOximeterProbeFailure | kOximeterFingerOut | kOximeterSearching | kOximeterNoSignal, 1, L"No pulse signal "},
  };
  for (const Case& c : cases) {
    OximeterFrame f;
    f.status = c.status;
    f.temperature = c.temperature;
    EXPECT_EQ(OximeterStatusText(f), c.text) << c.status << " " << c.temperature;
  }
  // Bits 4 and 5 of the start byte both set, no temperature.
  const Bytes frame = {0xB0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // The same text comes through the decoder. The start byte's two flags end in no signal, and zero
  // temperature bytes add probe-off.
  EXPECT_EQ(OximeterStatusText(DecodeOximeterFrame(frame.data())), L"No pulse signal Temperature probe off ");
}

// Only the marker values become dashes: 255 for pulse, 127 for SpO2 and 0 for temperature, so a
// pulse of 0 still prints. Strength levels 0 to 15 pass through, and higher levels draw nothing.
TEST_F(Oximeter, ReadoutsShowDashesForNoValueAndTheBarNothingAbove15) {
  EXPECT_EQ(PulseText(255), L"--");
  EXPECT_EQ(PulseText(133), L"133");
  EXPECT_EQ(PulseText(0), L"0");
  EXPECT_EQ(SpO2Text(127), L"--");
  EXPECT_EQ(SpO2Text(98), L"98");
  EXPECT_EQ(TemperatureText(0), L"--");
  EXPECT_EQ(TemperatureText(363), L"36.3");
  EXPECT_EQ(TemperatureText(5), L"0.5");
  EXPECT_EQ(TemperatureText(1397), L"139.7");
  for (const auto& [level, blocks] : std::vector<std::pair<int, int>>{{0, 0}, {5, 5}, {15, 15}, {16, 0}, {28, 0}})
    EXPECT_EQ(StrengthBlocks(level), blocks) << level;
}

struct Fed {
  std::size_t frames;  // completed by this block
  std::size_t held;    // bytes held after it
};

// One stream takes the blocks in order, so a frame can span blocks. Feed appends to the one frames
// vector and returns what this block completed. When fed is given, the held count is sampled after
// each call.
std::vector<OximeterStream::Frame> FeedAll(OximeterStream& stream, const std::vector<Bytes>& blocks,
                                           std::vector<Fed>* fed = nullptr) {
  std::vector<OximeterStream::Frame> frames;
  for (const Bytes& b : blocks) {
    const std::size_t n = stream.Feed(b.data(), b.size(), frames);
    if (fed) fed->push_back({n, stream.Held()});
  }
  return frames;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes Slice(const Bytes& b, std::size_t from, std::size_t to) {
  return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to));
}

// A frame is a high-bit start byte and the six bytes after it. Bytes with no start byte are held,
// not dropped. Once a start byte arrives, whatever came before it is counted as dropped, so a
// three-byte partial cut off by a new start costs three.
TEST(OximeterReassembly, FramesAreFoundWhereverTheBlocksCutThem) {
  const Bytes two = Cat({kFrame, kFrame});
  struct Case {
    const char* what;
    std::vector<Bytes> blocks;
    std::vector<Fed> fed;
    std::size_t dropped;
  };
  // In the frame-and-a-half case, 14 bytes cut at 10 complete one frame and hold three; the last
  // four complete the second.
  const Case cases[] = {
      {"three bytes, then four", {Slice(kFrame, 0, 3), Slice(kFrame, 3, 7)}, {{0, 3}, {1, 0}}, 0},
      {"four, then three", {Slice(kFrame, 0, 4), Slice(kFrame, 4, 7)}, {{0, 4}, {1, 0}}, 0},
      {"a frame and a half, then the rest", {Slice(two, 0, 10), Slice(two, 10, 14)}, {{1, 3}, {1, 0}}, 0},
      {"a byte at a time",
       {{0x85}, {0x40}, {0x48}, {0x05}, {0x62}, {0x24}, {0x03}},
       {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {1, 0}},
       0},
      {"bytes before the start go with the frame", {Cat({{0x01, 0x7F}, kFrame})}, {{1, 0}}, 2},
      {"a start byte inside a frame begins it anew", {Slice(kFrame, 0, 3), kFrame}, {{0, 3}, {1, 0}}, 3},
      {"two start bytes in a row", {Cat({{0x81}, kFrame})}, {{1, 0}}, 1},
      {"no start byte: everything waits", {{1, 2, 3, 4, 5, 6, 7, 8}}, {{0, 8}}, 0},
      {"a start byte at the end waits for its frame", {Cat({kFrame, {0x85}})}, {{1, 1}}, 0},
      {"an empty block", {Bytes{}}, {{0, 0}}, 0},
  };
  for (const Case& c : cases) {
    OximeterStream stream;
    std::vector<Fed> fed;
    const auto frames = FeedAll(stream, c.blocks, &fed);
    ASSERT_EQ(fed.size(), c.fed.size()) << c.what;
    for (std::size_t i = 0; i < fed.size(); ++i) {
      EXPECT_EQ(fed[i].frames, c.fed[i].frames) << c.what << ", block " << i;
      EXPECT_EQ(fed[i].held, c.fed[i].held) << c.what << ", block " << i;
    }
    // Each frame found must decode to the worked pulse, so a frame stitched from stray bytes would
    // fail here.
    for (const auto& f : frames) EXPECT_EQ(f.values.pulse, 133) << c.what;
    EXPECT_EQ(stream.DroppedBytes(), c.dropped) << c.what;
  }
}

// Wave bytes i % 100 never reach 0x80, so none passes for a start byte. Readout turns fall on
// indices 50 and 101, which are 51 apart, and not on frame 0.
TEST(OximeterReassembly, AStreamInBlocksOfThreeAndFourGivesEveryFrameAndAReadoutTurnEvery51st) {
  Bytes all;
  for (int i = 0; i < 120; ++i) {
    Bytes f = kFrame;
    f[1] = static_cast<std::uint8_t>(i % 100);
    all.insert(all.end(), f.begin(), f.end());
  }
  OximeterStream stream;
  std::vector<OximeterStream::Frame> frames;
  for (std::size_t at = 0, k = 0; at < all.size(); ++k) {
    // Blocks alternate 3 and 4 bytes, starting with 3. 840 bytes are exactly 120 pairs, so the cut
    // after each three-byte block lands inside a frame.
    const std::size_t n = std::min<std::size_t>(k % 2 ? 4 : 3, all.size() - at);
    stream.Feed(all.data() + at, n, frames);
    at += n;
  }
  ASSERT_EQ(frames.size(), 120u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].values.wave, i % 100) << i;
    EXPECT_EQ(frames[i].readoutTurn, i == 50 || i == 101) << i;
  }
  EXPECT_EQ(stream.Held(), 0u);
  EXPECT_EQ(stream.Frames(), 120u);
  EXPECT_EQ(stream.DroppedBytes(), 0u);
}

// 505 + 6 = 511 held bytes still fit. One more byte would make 512, so the held bytes and that
// block go together: 511 + 1 = 512 dropped.
TEST(OximeterReassembly, ABlockThatWouldFill512BytesIsDroppedWithEverythingHeld) {
  OximeterStream stream;
  std::vector<OximeterStream::Frame> frames;
  const Bytes noise(505, 0x11);
  stream.Feed(noise.data(), noise.size(), frames);
  const Bytes six(6, 0x22);
  stream.Feed(six.data(), six.size(), frames);
  EXPECT_EQ(stream.Held(), 511u);
  EXPECT_EQ(stream.Overflows(), 0u);

  const Bytes one = {0x85};
  stream.Feed(one.data(), one.size(), frames);
  EXPECT_EQ(stream.Held(), 0u);
  EXPECT_EQ(stream.Overflows(), 1u);
  EXPECT_EQ(stream.DroppedBytes(), 512u);

  // A single block of 512 is too much even for an empty buffer.
  const Bytes big = Cat({kFrame, Bytes(505, 0x01)});
  // 7 + 505 = 512 bytes: the whole block is dropped, including its complete leading frame.
  EXPECT_EQ(stream.Feed(big.data(), big.size(), frames), 0u);
  EXPECT_EQ(stream.Overflows(), 2u);
  EXPECT_TRUE(frames.empty());

  stream.Feed(kFrame.data(), kFrame.size(), frames);
  EXPECT_EQ(frames.size(), 1u);
}

// Shared returns one instance, so held bytes carry across calls and tests. Resetting first keeps
// earlier use out of Held.
TEST(OximeterReassembly, TheSharedStreamKeepsWhatIsHeldUntilReset) {
  OximeterStream& shared = OximeterStream::Shared();
  shared.Reset();
  std::vector<OximeterStream::Frame> frames;
  shared.Feed(kFrame.data(), 3, frames);
  EXPECT_EQ(&OximeterStream::Shared(), &shared);
  EXPECT_EQ(OximeterStream::Shared().Held(), 3u);
  shared.Reset();
  EXPECT_EQ(shared.Held(), 0u);
  EXPECT_EQ(shared.Frames(), 0u);
}

// The expected sizes fit (width - 32) / 2 with a floor of one. For example, 433 gives 401 / 2 =
// 200, and 35 and below give 1.
TEST(PlethysmogramRing, TheRingFitsTheWaveAreaAndKeepsAtLeastOneSample) {
  for (const auto& [width, size] :
       std::vector<std::pair<int, int>>{{600, 284}, {433, 200}, {36, 2}, {35, 1}, {33, 1}, {32, 1}, {0, 1}, {-500, 1}})
    EXPECT_EQ(PlethRing::SizeFor(width), size) << width;

  // Push writes at Position and then advances it, wrapping to 0 at Size. Filled stops at Size, and
  // a fourth push into three slots overwrites slot 0.
  PlethRing ring(3);
  EXPECT_EQ(ring.Size(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ring.At(i), PlethRing::kBlank);
  EXPECT_EQ(ring.Filled(), 0);
  ring.Push(10);
  ring.Push(20);
  EXPECT_EQ(ring.Position(), 2);
  EXPECT_EQ(ring.Filled(), 2);
  EXPECT_EQ(ring.Newest(), 20);
  EXPECT_EQ(ring.BeforeNewest(), 10);
  ring.Push(30);
  EXPECT_EQ(ring.Position(), 0);
  ring.Push(40);
  EXPECT_EQ(ring.Filled(), 3);
  EXPECT_EQ(ring.At(0), 40);
  EXPECT_EQ(ring.Newest(), 40);
  EXPECT_EQ(ring.BeforeNewest(), 30);

  // SizeFor(10) gives one slot, so Position stays 0 and each push replaces the only sample. A
  // negative Resize also keeps one slot.
  PlethRing tiny(PlethRing::SizeFor(10));
  for (int i = 0; i < 5; ++i) tiny.Push(static_cast<std::uint8_t>(i));
  EXPECT_EQ(tiny.Position(), 0);
  EXPECT_EQ(tiny.Newest(), 4);
  tiny.Resize(-3);
  EXPECT_EQ(tiny.Size(), 1);
}

}  // namespace
