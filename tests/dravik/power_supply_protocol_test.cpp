// The supply's frames and the receive scan, with no port: what each setting sends, what a
// measurement means, and how replies are cut out of any pieces with noise between them. The
// connection over a port is power_supply_connection_test.cpp's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dravik/power_supply_protocol.h"

namespace {

std::string Text(const SupplyFrame& f) {
  return std::string(f.begin(), f.end());
}

struct Scan {
  SupplyFrameScanner scanner;
  std::vector<SupplyReply> replies;
  void Feed(const std::string& bytes) {
    scanner.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), replies);
  }
};

const std::string kEcho = "EU0000000000eu";
const std::string kMeasurement = "EU0312411737eu";

}  // namespace

TEST(SupplyFrames, EachSettingSendsItsFourDigits) {
  struct Case {
    SupplyFrame frame;
    const char* expected;
  } const cases[] = {
      {SupplyProbeFrame(), "EU0000000000eu"},
      {SupplyPollFrame(), "EU0300000000eu"},
      {SetVoltageFrame(12.5), "EU0815510000eu"},
      {SetVoltageFrame(20), "EU0824810000eu"},
      {SetVoltageFrame(0), "EU0800000000eu"},
      {SetCurrentFrame(500), "EU0908680000eu"},
      {SetCurrentFrame(2000), "EU0934740000eu"},
      {SetCurrentFrame(50), "EU0900860000eu"},
      // Beyond the supply's digits: held, never a character past '9' or before '0'.
      {SetVoltageFrame(1e6), "EU0899990000eu"},
      {SetVoltageFrame(-3), "EU0800000000eu"},
      {SetCurrentFrame(0.0 / 0.0), "EU0900000000eu"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.frame), c.expected);
}

TEST(SupplyFrames, AMeasurementsDigitsGiveVoltsAndMilliamperes) {
  EXPECT_NEAR(CodeToVoltage(1241), 10.0007, 1e-4);
  EXPECT_NEAR(CodeToCurrent(1737), 999.84, 1e-2);
  EXPECT_DOUBLE_EQ(CodeToVoltage(4095), 33.0);
  EXPECT_NEAR(CodeToCurrent(4095), 2357.14, 1e-2);
}

TEST(SupplyScan, RepliesComeThroughWholeSplitMergedOrAmidNoise) {
  const std::string stream = kEcho + kMeasurement + "EU0312410000eu";
  // In one piece, byte by byte, and cut anywhere: the same replies.
  std::vector<std::vector<SupplyReply>> results;
  for (std::size_t cut : {stream.size(), std::size_t{1}, std::size_t{5}, std::size_t{13}, std::size_t{17}}) {
    Scan s;
    for (std::size_t at = 0; at < stream.size(); at += cut) s.Feed(stream.substr(at, cut));
    results.push_back(s.replies);
    EXPECT_EQ(s.scanner.Counters().bytesSkipped, 0u) << cut;
  }
  for (const auto& replies : results) {
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].kind, SupplyReply::Kind::ProbeEcho);
    EXPECT_EQ(replies[1].kind, SupplyReply::Kind::Measurement);
    EXPECT_EQ(replies[1].voltageCode, 1241);
    EXPECT_EQ(replies[1].currentCode, 1737);
    EXPECT_EQ(replies[2].currentCode, 0);
  }

  Scan noisy;
  noisy.Feed("xx" + kMeasurement + "EUeu!" + kEcho + "EU07" + "12345678eu" + "junk");
  ASSERT_EQ(noisy.replies.size(), 2u);
  EXPECT_EQ(noisy.replies[1].kind, SupplyReply::Kind::ProbeEcho);
  EXPECT_EQ(noisy.scanner.Counters().framesIgnored, 1u);       // the well-framed command 07
  EXPECT_EQ(noisy.scanner.Counters().bytesSkipped, 7u);        // "xx" and "EUeu!"
  EXPECT_LE(noisy.scanner.Waiting(), kSupplyFrameLength - 1);  // at most an unfinished frame waits
}

TEST(SupplyScan, AMeasurementOfNoDigitsOrBeyondTheConverterIsCountedNotShown) {
  struct Case {
    const char* frame;
    bool shown;
  } const cases[] = {
      {"EU031a34 678eu", false}, {"EU03-0010010eu", false},
      {"EU0399999999eu", false},  // 80.58 V and 5755.6 mA on a 20 V supply
      {"EU0340960000eu", false}, {"EU0300004096eu", false},
      {"EU0340954095eu", true},  // the converter's top: 33 V, 2357 mA
      {"EU0300000000eu", true},
  };
  for (const Case& c : cases) {
    Scan s;
    s.Feed(c.frame);
    EXPECT_EQ(s.replies.size(), c.shown ? 1u : 0u) << c.frame;
    EXPECT_EQ(s.scanner.Counters().badMeasurements, c.shown ? 0u : 1u) << c.frame;
  }
}

TEST(SupplyScan, AReadThatWouldOverfillTheBufferEmptiesIt) {
  Scan s;
  s.Feed("EU0312");  // the start of a frame waits
  s.Feed(std::string(250, 'z'));
  EXPECT_EQ(s.scanner.Waiting(), 0u);
  EXPECT_EQ(s.scanner.Counters().overflows, 1u);
  EXPECT_EQ(s.scanner.Counters().bytesDropped, 256u);
  s.Feed(kMeasurement);  // and the next frame comes through
  ASSERT_EQ(s.replies.size(), 1u);
  EXPECT_EQ(s.scanner.Counters().bytesReceived, 256u + kSupplyFrameLength);
}
