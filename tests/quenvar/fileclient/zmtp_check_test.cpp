// The frame-by-frame judge of what a server sends: greetings of other protocols, commands,
// messages of too many frames or bytes, and a stream fed whole or a byte at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quenvar/fileclient/zmtp_check.h"
#include "tools/fileshare_peer/zmtp_peer.h"

namespace {

// Builds the 64-byte ZMTP greeting: a 10-byte signature (0xff, eight zeros, 0x7f), the major
// version, minor version 1, the mechanism "NULL" padded to 20 bytes, then 32 filler bytes; 10 + 2
// + 20 + 32 = 64, the 64 that the expected counts below start from.
std::string Greeting(char major = 3) {
  std::string greeting = std::string("\xff") + std::string(8, '\0') + "\x7f";
  greeting += major;
  greeting += '\x01';
  greeting += std::string("NULL") + std::string(16, '\0');
  greeting += std::string(32, '\0');
  return greeting;
}

// Every frame but the last is flagged "more", so the sizes form one message; as ZMTP frames, the
// small ones here take a 2-byte header and the 300-, 400-, 600- and 1000-byte ones a 9-byte
// header, as the expected byte counts assume.
std::string Frames(const std::vector<std::size_t>& sizes) {
  std::string bytes;
  for (std::size_t i = 0; i < sizes.size(); ++i) bytes += ZmtpFrame(std::string(sizes[i], 'x'), i + 1 < sizes.size());
  return bytes;
}

// Empty frames, each flagged "more".
std::string Endless() {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += ZmtpFrame("", true);
  return bytes;
}

// Byte at a time, the count stops at the first call that passes nothing, so both ways report the
// bytes passed before the fault.
std::size_t FeedAll(ZmtpCheck& check, const std::string& bytes, bool byByte) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (!byByte) return check.Feed(data, bytes.size());
  std::size_t passed = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::size_t n = check.Feed(data + i, 1);
    passed += n;
    if (n == 0) break;
  }
  return passed;
}

TEST(ZmtpCheckTest, PassesWhatKeepsToTheLimitsAndStopsAtTheFirstByteBeyond) {
  // In the order the cases test them: at most 3 frames per message, 1000 bytes per message, 100
  // bytes per command.
  const ZmtpLimits limits{3, 1000, 100};
  const std::string ready = ZmtpFrame("\x05READY" + std::string(50, 'p'), false, true);
  // Each message sits at a limit: 0 + 400 + 600 is exactly 1000 bytes in exactly 3 frames, then
  // one frame of 1000; the 56-byte READY command counts as no message, so three are expected.
  const std::string ok = Greeting() + ready + Frames({0, 400, 600}) + Frames({1000}) + Frames({0, 0});
  // The refused frame's header passes before the fault: four empty frames pass 3 × 2 bytes plus
  // the fourth 2-byte header, 600 + 401 > 1000 passes the second 9-byte header, and an older
  // version passes the 10 signature bytes and stops at the version byte.
  const struct {
    const char* what;
    std::string stream;
    std::size_t passes;  // bytes that may go on, a refused frame's header among them
    ZmtpCheck::Fault fault;
    std::uint64_t messages;
  } cases[] = {
      {"honest messages and a command", ok, ok.size(), ZmtpCheck::Fault::None, 3},
      {"a long frame", Greeting() + ZmtpFrame(std::string(300, 'y'), false), 64 + 9 + 300, ZmtpCheck::Fault::None, 1},
      {"not the protocol", "GET / HTTP/1.1\r\n", 0, ZmtpCheck::Fault::NotZmtp3, 0},
      {"an older version", Greeting(2), 10, ZmtpCheck::Fault::NotZmtp3, 0},
      {"a command too large", Greeting() + ZmtpFrame(std::string(101, 'c'), false, true), 64 + 2,
       ZmtpCheck::Fault::CommandTooLarge, 0},
      {"a frame too many", Greeting() + Frames({0, 0, 0, 0}), 64 + 3 * 2 + 2, ZmtpCheck::Fault::TooManyFrames, 0},
      {"empty frames without end", Greeting() + Endless(), 64 + 3 * 2 + 2, ZmtpCheck::Fault::TooManyFrames, 0},
      {"a message too large", Greeting() + Frames({600, 401}), 64 + 9 + 600 + 9, ZmtpCheck::Fault::MessageTooLarge, 0},
      {"a frame longer than any limit", Greeting() + "\x02\xff\xff\xff\xff\xff\xff\xff\xff", 64 + 9,
       ZmtpCheck::Fault::MessageTooLarge, 0},
  };
  for (const auto& c : cases) {
    for (const bool byByte : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (byByte ? ", a byte at a time" : ", whole"));
      // A new check for each run, since a fault stays once set.
      ZmtpCheck check(limits);
      EXPECT_EQ(FeedAll(check, c.stream, byByte), c.passes);
      EXPECT_EQ(check.fault(), c.fault);
      EXPECT_EQ(check.messages(), c.messages);
      // Nothing passes after a fault.
      if (c.fault != ZmtpCheck::Fault::None) EXPECT_EQ(FeedAll(check, ok, false), 0u);
    }
  }
}

}  // namespace
