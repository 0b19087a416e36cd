// The firmware-upgrade frames byte for byte, and whole images cut into chunks and put together
// again by the simulator's loader. Sending them to collectors on ports is tested with the
// upgrade itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "quenvar/acquisition/protocol/crc16.h"
#include "quenvar/acquisition/protocol/upgrade_frame.h"
#include "tools/collector_sim/collector_core.h"

namespace {

// Copies the whole fixed-size frame out of the command's buffer, so frames compare as vectors and
// a stray byte anywhere shows in the failure.
std::vector<std::uint8_t> Bytes(const CCommand& frame) {
  return {frame.GetBuffer(), frame.GetBuffer() + kCollectorFrameSize};
}

// Each byte is i * 131 + 7 cut to 8 bits (bytes 0, 1 and 2 are 7, 138 and 13), so neighbouring
// bytes differ and a chunk taken from the wrong offset does not match.
std::vector<std::uint8_t> Image(std::size_t length) {
  std::vector<std::uint8_t> image(length);
  for (std::size_t i = 0; i < length; ++i) image[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return image;
}

// Both control frames share one layout: ':' '0' '@', the step at byte 4, the length little-endian
// at bytes 5 and 6 (4800 is 0x12C0, so 0xC0 then 0x12), two checksum bytes at 56 and 57, CR LF at
// 58 and 59, and zeros everywhere else. The checksum bytes differ between the two frames because
// the step byte does.
TEST(UpgradeFrame, StartAndEndFramesCarryTheLengthAndTheirChecksums) {
  for (auto [step, lo, hi] :
       {std::tuple<std::uint8_t, int, int>{kUpgradeStart, 0xb9, 0xa5}, {kUpgradeEnd, 0xcd, 0x5a}}) {
    const std::vector<std::uint8_t> f = Bytes(BuildUpgradeControl(step, 4800));
    std::vector<std::uint8_t> expected(60, 0);
    expected[0] = ':';
    expected[1] = '0';
    expected[2] = '@';
    expected[4] = step;
    expected[5] = 4800 & 0xFF;
    expected[6] = 4800 >> 8;
    expected[56] = static_cast<std::uint8_t>(lo);
    expected[57] = static_cast<std::uint8_t>(hi);
    expected[58] = '\r';
    expected[59] = '\n';
    EXPECT_EQ(f, expected) << int{step};
  }
}

// At 48 bytes a chunk, 4800 bytes make 100 chunks and 4801 make 101, the last carrying the single
// byte at offset 4800. Chunk 99 starts at 99 * 48 = 4752.
TEST(UpgradeFrame, ChunksTakeFortyEightBytesAndTheLastOneTheRest) {
  const std::vector<std::uint8_t> image = Image(4801);
  EXPECT_EQ(UpgradeChunkCount(4800), 100u);
  EXPECT_EQ(UpgradeChunkCount(4801), 101u);
  EXPECT_EQ(UpgradeChunkCount(0), 0u);
  struct Case {
    std::uint32_t index;
    std::size_t offset;
    std::size_t length;
  } const cases[] = {{0, 0, 48}, {1, 48, 48}, {99, 4752, 48}, {100, 4800, 1}};
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> f = Bytes(BuildUpgradeChunk(image.data(), image.size(), c.index));
    EXPECT_EQ(f[2], 'A');
    EXPECT_EQ(f[kUpgradeChunkLengthAt], c.length);
    EXPECT_EQ(GetLeU32(&f[kUpgradeOffsetAt]), c.offset);
    EXPECT_TRUE(std::equal(image.begin() + c.offset, image.begin() + c.offset + c.length, f.begin() + 8));
    // The data runs from byte 8, and a short last chunk is padded with zeros up to byte 56.
    EXPECT_TRUE(std::all_of(f.begin() + 8 + c.length, f.begin() + 56, [](std::uint8_t b) { return b == 0; }));
    // The CRC covers the first 56 bytes, which are all the bytes before the checksum.
    EXPECT_EQ(GetLeU16(&f[kUpgradeCrcAt]), Crc16Modbus(f.data(), 56));
    EXPECT_EQ(f[58], '\r');
  }
}

TEST(UpgradeFrame, ALoaderPutsEveryImageTogetherAroundAChunkBoundaryAndEchoesEachFrame) {
  // The lengths sit on both sides of one and two chunks (47/48/49 and 95/96/97), so an off-by-one
  // in the chunk count or in the last chunk's length shows.
  for (std::size_t length : {1u, 47u, 48u, 49u, 95u, 96u, 97u, 4800u, 4801u}) {
    SCOPED_TRACE(length);
    const std::vector<std::uint8_t> image = Image(length);
    CollectorCore loader(SimCollectorConfig{});
    // Each frame must come back as exactly one reply that repeats the frame byte for byte.
    auto send = [&loader](const CCommand& frame) {
      const std::vector<SimBytes> echo = loader.Feed(frame.GetBuffer(), kCollectorFrameSize, 0);
      ASSERT_EQ(echo.size(), 1u);
      EXPECT_EQ(echo[0], Bytes(frame));
    };
    send(BuildUpgradeControl(kUpgradeStart, static_cast<std::uint32_t>(length)));
    for (std::uint32_t i = 0; i < UpgradeChunkCount(length); ++i) send(BuildUpgradeChunk(image.data(), length, i));
    send(BuildUpgradeControl(kUpgradeEnd, static_cast<std::uint32_t>(length)));
    const SimUpgrade& upgrade = loader.Upgrade();
    EXPECT_EQ(upgrade.image, image);
    EXPECT_EQ(upgrade.chunks, UpgradeChunkCount(length));
    EXPECT_EQ(upgrade.strayChunks, 0u);
    EXPECT_TRUE(upgrade.ended);
  }
}

// With fault 0 chunk 1 of the 97-byte image is never sent. With fault 1 all three chunks are sent,
// but the end frame announces 96 bytes. Either way the image must not be marked as ended.
TEST(UpgradeFrame, ALoaderMissingAChunkOrGivenAnotherLengthDoesNotCallTheImageWhole) {
  const std::vector<std::uint8_t> image = Image(97);
  for (int fault : {0, 1}) {
    CollectorCore loader(SimCollectorConfig{});
    auto send = [&loader](const CCommand& frame) { loader.Feed(frame.GetBuffer(), kCollectorFrameSize, 0); };
    send(BuildUpgradeControl(kUpgradeStart, 97));
    for (std::uint32_t i = 0; i < 3; ++i)
      if (fault != 0 || i != 1) send(BuildUpgradeChunk(image.data(), image.size(), i));
    // A 97-byte image has chunks 0 to 2 (48 + 48 + 1 bytes), so index 3 has no place in it and is
    // the one stray chunk counted in both cases.
    send(BuildUpgradeChunk(image.data(), image.size(), 3));  // beyond the image
    send(BuildUpgradeControl(kUpgradeEnd, fault == 0 ? 97 : 96));
    EXPECT_FALSE(loader.Upgrade().ended) << fault;
    EXPECT_EQ(loader.Upgrade().strayChunks, 1u);
  }
}

}  // namespace
