// Frame layouts byte for byte: builders, parsers, the option frame's modes and rate, the time base,
// CRC-16/MODBUS and Modbus reply framing. The receive scan, packet decoding and the upgrade frames
// have their own files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "quenvar/acquisition/protocol/collector_frame.h"
#include "quenvar/acquisition/protocol/crc16.h"
#include "quenvar/acquisition/protocol/modbus_rtu.h"

namespace {

// Copies n bytes into a vector so a frame buffer compares whole with EXPECT_EQ.
std::vector<std::uint8_t> Bytes(const std::uint8_t* p, std::size_t n) {
  return {p, p + n};
}

// Builds the expected frame from its leading bytes: zero-filled to 58, then CR and LF, 60 bytes in
// all, which is the size the comparisons against kCollectorFrameSize bytes require.
std::vector<std::uint8_t> FrameOf(std::initializer_list<std::uint8_t> head) {
  std::vector<std::uint8_t> f(head);
  f.resize(58, 0);
  f.push_back('\r');
  f.push_back('\n');
  return f;
}

}  // namespace

TEST(CollectorFrame, AnOwnedCommandCarriesMarkersAndItsIdWithAZeroPayload) {
  CCommand plain;
  EXPECT_TRUE(plain.OwnsBuffer());
  // Make writes the id at byte 2 as an ASCII digit, '0' for CID_GETDEVINFO and '2' for CID_DATA,
  // while a default command leaves that byte zero.
  EXPECT_EQ(Bytes(plain.GetBuffer(), kCollectorFrameSize), FrameOf({':', '0', 0}));
  EXPECT_EQ(Bytes(CCommand::Make(CID_GETDEVINFO).GetBuffer(), kCollectorFrameSize), FrameOf({':', '0', '0'}));
  EXPECT_EQ(Bytes(CCommand::Make(CID_DATA).GetBuffer(), kCollectorFrameSize), FrameOf({':', '0', '2'}));
  COptionCommand option;
  EXPECT_EQ(option.Id(), CID_OPTION);
  // Built over no buffer, it owns one rather than wrapping null.
  CCommand unwrapped(nullptr);
  ASSERT_TRUE(unwrapped.OwnsBuffer());
  EXPECT_EQ(Bytes(unwrapped.GetBuffer(), kCollectorFrameSize), FrameOf({':', '0', 0}));
  EXPECT_EQ(COptionCommand(nullptr).Id(), CID_OPTION);
}

TEST(CollectorFrame, AWrappingCommandNeitherOwnsNorWritesTheBuffer) {
  // Any write would disturb the 0xAB fill, so a wrapping command is shown to stamp neither the
  // markers nor its id, and GetBuffer returns the caller's own pointer.
  std::vector<std::uint8_t> buffer(kCollectorFrameSize, 0xAB);
  COptionCommand wrapped(buffer.data());
  EXPECT_FALSE(wrapped.OwnsBuffer());
  EXPECT_EQ(wrapped.GetBuffer(), buffer.data());
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(kCollectorFrameSize, 0xAB));
}

TEST(CollectorFrame, IdentificationReplyReadsLowIdBytesVariantsKindAndFirmware) {
  // Ids are 16-bit fields at 4, 6, 8 and 10 of which only the low byte is read, so 3 followed by
  // 0x01 gives 3; variant 0 sits at byte 12, the kind at 16 and firmware major and minor at 17 and
  // 18.
  auto f = FrameOf({':', '0', '0', 0, 3, 0x01, 42, 0, 0, 0, 0, 0, 10, 0, 0, 0, 1, 2, 3});
  const CollectorDeviceInfo info = ParseIdentification(f.data());
  EXPECT_EQ(info.sensorIds, (std::array<int, 4>{3, 42, 0, 0}));  // the high byte 0x01 is ignored
  EXPECT_EQ(info.variants[0], 10);
  EXPECT_EQ(info.kind, 1);
  EXPECT_EQ(info.firmwareMajor, 2);
  EXPECT_EQ(info.firmwareMinor, 3);
}

TEST(CollectorFrame, ChannelCountFollowsTheKind) {
  // Only kinds 1 and 2 give four channels and kind 4 gives one; every other kind tried gives none.
  const std::pair<int, int> cases[] = {{1, 4}, {2, 4}, {4, 1}, {0, 0}, {3, 0}, {255, 0}};
  for (auto [kind, count] : cases) EXPECT_EQ(ChannelCount(kind), count) << kind;
}

TEST(CollectorFrame, OptionFrameForAnAnalogSensorAndAPhotogateIsByteExact) {
  OptionRequest request;
  request.inputs[0] = {3, 0, 0, 0};
  request.inputs[1] = {42, 0, 4, 0};
  request.rate = 10.0;
  const COptionCommand command = BuildOptionCommand(request);
  // Bytes 4 to 7 hold one mode per input (1 for sensor 3, 2 for the photogate, 0 for the empty
  // inputs), 8 to 11 the ranges as ASCII digits, 12 the format and 13 to 14 the little-endian
  // aggregate, here raised to 25.
  EXPECT_EQ(Bytes(command.GetBuffer(), kCollectorFrameSize),
            FrameOf({':', '0', '1', 0, 1, 2, 0, 0, '0', '0', '0', '0', 1, 0x19, 0x00}));
}

TEST(CollectorFrame, InputModesFollowTheSensorAndItsCategory) {
  struct Case {
    int id;
    std::uint8_t variant;
    int category;
    std::uint8_t mode;
    bool counted;
  };
  const Case cases[] = {
      {0, 0, 0, kModeOff, false},      {101, 0, 0, kModeOff, false},   {255, 0, 0, kModeOff, false},
      {14, 1, 1, kModeBlocks, false},  {14, 0, 0, kModeSamples, true}, {3, 0, 0, kModeSamples, true},
      {43, 0, 5, kModeSamples, false}, {45, 0, 1, kModeBlocks, false}, {46, 0, 2, kModeBlocks, false},
      {51, 0, 2, kModeEvents, false},  {42, 0, 3, kModeEvents, false}, {44, 0, 4, kModeEvents, false},
      {60, 0, 6, kModeOff, false},
  };
  for (const Case& c : cases) {
    // counted starts true, so each false case proves the function clears it rather than leaving it
    // alone.
    bool counted = true;
    // With 101 as the second argument, ids 0, 101 and 255 are off; among the rest, category 0
    // sends counted samples, 1 and 2 send blocks except id 51's events, 3 and 4 send events, 5
    // sends uncounted samples and 6 is off.
    EXPECT_EQ(OptionInputMode(OptionInput{c.id, c.variant, c.category, 0}, 101, &counted), c.mode) << c.id;
    EXPECT_EQ(counted, c.counted) << c.id;
  }
}

TEST(CollectorFrame, AnInputWithoutASensorIsSentOffWithRangeZeroAndItsRequestIsReset) {
  OptionRequest request;
  request.inputs[0] = {3, 0, 0, 2};
  request.inputs[1] = {0, 0, 0, 5};
  request.inputs[2] = {200, 0, 0, 7};
  // The request is updated in place: ids 0 and 200 go out as kModeOff with range '0' and have
  // their rangeIndex reset to 0, while sensor 3 keeps range 2 and sends '2'.
  const COptionCommand command = BuildOptionCommand(request);
  const std::uint8_t* f = command.GetBuffer();
  EXPECT_EQ(f[4 + 1], kModeOff);
  EXPECT_EQ(f[8 + 0], '2');
  EXPECT_EQ(f[8 + 1], '0');
  EXPECT_EQ(f[8 + 2], '0');
  EXPECT_EQ(request.inputs[1].rangeIndex, 0);
  EXPECT_EQ(request.inputs[2].rangeIndex, 0);
  EXPECT_EQ(request.inputs[0].rangeIndex, 2);
}

TEST(CollectorFrame, AResistorKitRangeWrapsLikeAByte) {
  OptionRequest request;
  request.inputs[0] = {99, 0, 5, 240};
  // The range byte is '0' plus the index kept to 8 bits: 0x30 + 240 = 0x120, so 0x20 goes out.
  EXPECT_EQ(BuildOptionCommand(request).GetBuffer()[8], 0x20);
}

TEST(CollectorFrame, AggregateRateAndPacketFormat) {
  struct Case {
    int analogInputs;
    double rate;
    std::uint16_t aggregate;
    std::uint8_t format;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The aggregate is rate times analog inputs over ten, made whole (3875 on four gives 1550), at
  // least 25 per input (100 on two gives 50, not 20) and at most 0xFFFF; NaN, negative, zero and
  // infinite rates give the floor, and only the 1600 and 0xFFFF aggregates bring format 2.
  const Case cases[] = {
      {2, 100.0, 50, 1},   {4, 4000.0, 1600, 2}, {1, 250.0, 25, 1},
      {1, 1000.4, 100, 1}, {3, 1000.5, 300, 1},  {4, 3875.0, 1550, 1},
      {0, 1000.0, 0, 1},   {1, nan, 25, 1},      {1, -5.0, 25, 1},
      {1, 0.0, 25, 1},     {4, 1e12, 0xFFFF, 2}, {1, std::numeric_limits<double>::infinity(), 25, 1},
  };
  for (const Case& c : cases) {
    OptionRequest request;
    for (int i = 0; i < c.analogInputs; ++i) request.inputs[i] = {3, 0, 0, 0};
    request.rate = c.rate;
    const COptionCommand command = BuildOptionCommand(request);
    EXPECT_EQ(GetLeU16(command.GetBuffer() + 13), c.aggregate) << c.analogInputs << " x " << c.rate;
    EXPECT_EQ(command.GetBuffer()[12], c.format) << c.analogInputs << " x " << c.rate;
  }
}

TEST(CollectorFrame, AcknowledgementFieldsAndTheClockOffsetWrapAround) {
  auto f = FrameOf({':', '0', '1', 0, 1, 0, 0, 2, '3', '0', '0', '1', 1, 0x19, 0x00});
  PutLeU64(f.data() + 16, 0xFFFFFFFFFFF00000ull);
  PutLeU64(f.data() + 24, 10000000ull);
  const OptionAck ack = ParseAcknowledgement(f.data());
  EXPECT_EQ(ack.modes[0], 1);
  EXPECT_EQ(ack.modes[3], 2);
  EXPECT_EQ(ack.ranges[0], 3);
  EXPECT_EQ(ack.ranges[3], 1);
  EXPECT_EQ(ack.format, 1);
  EXPECT_EQ(ack.aggregateRate, 25);
  // The device clock is about to wrap; a packet 1 s later still lands 1 s after the acknowledgement.
  const std::int64_t offset = ClockOffset(ack);
  // ClockOffset acts as host stamp minus device clock modulo 2^64, here 10 000 000 + 0x100000, so
  // the device time maps back to 10 000 000, which at 2 000 000 ticks a second is 5 s; 2 000 000
  // ticks later, across the wrap, it is 6 s, and HostStamp puts 5000 ms on the same scale.
  EXPECT_DOUBLE_EQ(DeviceSeconds(0xFFFFFFFFFFF00000ull, offset), 5.0);
  EXPECT_DOUBLE_EQ(DeviceSeconds(0xFFFFFFFFFFF00000ull + 2000000ull, offset), 6.0);
  EXPECT_EQ(HostStamp(5000), 10000000ull);
}

TEST(CollectorFrame, ChunkStampReachesOnlyAcknowledgementsAtFrameBoundaries) {
  // An acknowledgement followed by a data frame, then a misaligned acknowledgement.
  std::vector<std::uint8_t> chunk = FrameOf({':', '0', '1'});
  const auto data = FrameOf({':', '0', '2'});
  chunk.insert(chunk.end(), data.begin(), data.end());
  // This stray byte shifts the second acknowledgement to offset 121, off the 60-byte grid, so it
  // is passed over unstamped and the count stays at one.
  chunk.push_back(0x00);
  const auto late = FrameOf({':', '0', '1'});
  chunk.insert(chunk.end(), late.begin(), late.end());
  EXPECT_EQ(StampFrames(chunk.data(), chunk.size(), 0x1122334455667788ull), 1);
  EXPECT_EQ(GetLeU64(chunk.data() + 24), 0x1122334455667788ull);
  EXPECT_EQ(GetLeU64(chunk.data() + 60 + 24), 0u);
  EXPECT_EQ(GetLeU64(chunk.data() + 121 + 24), 0u);
  // A 90-byte chunk: the complete acknowledgement is stamped, the rest passes unchanged.
  std::vector<std::uint8_t> ninety(chunk.begin(), chunk.begin() + 90);
  // Clearing the copied stamp makes the second call write it again; the 30 bytes of the cut data
  // frame must come through untouched.
  PutLeU64(ninety.data() + 24, 0);
  EXPECT_EQ(StampFrames(ninety.data(), ninety.size(), 7), 1);
  EXPECT_TRUE(std::equal(ninety.begin() + 60, ninety.end(), chunk.begin() + 60));
}

TEST(Crc16, BothFormsAgreeWithTheCheckValue) {
  const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // 0x4B37 is the standard CRC-16/MODBUS check value for the ASCII digits 1 to 9, so the table and
  // bitwise forms must both produce it.
  EXPECT_EQ(Crc16Modbus(check, sizeof check), 0x4B37);
  EXPECT_EQ(Crc16ModbusBitwise(check, sizeof check), 0x4B37);
  std::vector<std::uint8_t> noise(300);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 37 + 11);
  for (std::size_t n : {0u, 1u, 56u, 255u, 300u})
    EXPECT_EQ(Crc16Modbus(noise.data(), n), Crc16ModbusBitwise(noise.data(), n)) << n;
}

TEST(Modbus, RequestsMatchTheUnitsMessages) {
  using R = ModbusRequest;
  // Each request is unit 0x01, function 0x03, register and count big-endian, then the CRC with its
  // low byte first, so 0x068F goes out as 8F 06.
  EXPECT_EQ(MakeModbusRequest(kModbusStatusRegister, 1), (R{0x01, 0x03, 0x25, 0x00, 0x00, 0x01, 0x8F, 0x06}));
  EXPECT_EQ(MakeModbusRequest(kModbusMeasurementRegister, 4), (R{0x01, 0x03, 0x26, 0x00, 0x00, 0x04, 0x4F, 0x41}));
  EXPECT_EQ(MakeModbusRequest(kModbusInfoRegister, 7), (R{0x01, 0x03, 0x09, 0x00, 0x00, 0x07, 0x07, 0x94}));
}

TEST(Modbus, RepliesAreToldApartByTheirByteCount) {
  // The third byte sizes a reply: 2 data bytes make 7 in all, 8 make 13 and 14 make 19, counting
  // unit, function, count and two CRC bytes; any other count, or a first byte other than 0x01, is
  // unknown, and fewer bytes than the count needs is incomplete.
  const std::vector<std::uint8_t> measurement = {0x01, 0x03, 0x08, 0x00, 0x00, 0xc8, 0x41,
                                                 0x00, 0x00, 0x80, 0x3f, 0x98, 0x40};
  std::vector<std::uint8_t> badCrc = measurement;
  badCrc[12] ^= 1;
  std::vector<std::uint8_t> info = {0x01, 0x03, 0x0e};
  info.resize(19, 0xAA);  // its CRC is not checked
  struct Case {
    std::vector<std::uint8_t> bytes;
    ModbusReply reply;
    std::size_t length;
  };
  const Case cases[] = {
      {{0x01, 0x03, 0x02, 0x00, 0x00, 0xb8, 0x44}, ModbusReply::kComplete, 7},
      {measurement, ModbusReply::kComplete, 13},
      {badCrc, ModbusReply::kBadCrc, 13},
      {info, ModbusReply::kComplete, 19},
      {{0x01}, ModbusReply::kIncomplete, 0},
      {{0x01, 0x03, 0x08, 0x00}, ModbusReply::kIncomplete, 0},
      {{0x01, 0x03, 0x05, 0x00}, ModbusReply::kUnknown, 0},
      {{0x02}, ModbusReply::kUnknown, 0},
  };
  for (const Case& c : cases) {
    // 99 is overwritten in every case, which shows incomplete and unknown replies set the length
    // to 0.
    std::size_t length = 99;
    EXPECT_EQ(ClassifyModbusReply(c.bytes.data(), c.bytes.size(), &length), c.reply) << c.bytes.size();
    EXPECT_EQ(length, c.length);
  }
}
