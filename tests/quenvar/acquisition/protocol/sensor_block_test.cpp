// The sensors' data blocks read from their bytes alone: each decoder's value, the lengths and
// markers that drop a block, the echo readings and the oxygen unit's reply. How a channel
// calibrates, counts and stores them is tested in sensor_channel_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "quenvar/acquisition/protocol/sensor_block.h"
#include "quenvar/acquisition/protocol/sensor_catalogue.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The low bytes of v, least significant first, as many as asked for.
Bytes Le(std::uint32_t v, int bytes) {
  Bytes out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}

Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The float's IEEE-754 bits, copied with memcpy, as four little-endian bytes.
Bytes Float(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return Le(bits, 4);
}

struct Case {
  const char* name;
  int sensor;
  int range;
  Bytes bytes;
  BlockReading::Status status;
  double value;
};

BlockReading Decode(int sensor, int range, const Bytes& bytes) {
  // An exactly sized copy, so a read past its end is caught by the address sanitizer.
  const Bytes copy = bytes;
  return DecodeSensorBlock(sensor, range, copy.data(), copy.size());
}

}  // namespace

TEST(SensorBlock, EachDigitalSensorReadsItsValueOrDropsABlockOfTheWrongShape) {
  // 14 filler bytes and then the 32-bit value make 18 bytes, the only length accepted; 25 500
  // reads as 25.5.
  const Bytes dust = Join(Bytes(14, 0xAB), Le(25500, 4));
  // clang-format off
  const Case cases[] = {
      {"humidity", kSensorHumidity, 0, Le(7224, 2), BlockReading::kValue, 10},
      {"humidity, longer", kSensorHumidity, 0, Le(7224, 3), BlockReading::kValue, 10},
      {"humidity, short", kSensorHumidity, 0, {0x38}, BlockReading::kDropped, 0},
      {"frequency", kSensorFrequency, 0, Join({'F', 'Q'}, Le(123456, 4)), BlockReading::kValue, 123456},
      {"frequency, wrong marker", kSensorFrequency, 0, Join({'F', 'X'}, Le(123456, 4)), BlockReading::kDropped, 0},
      {"frequency, short", kSensorFrequency, 0, {'F', 'Q', 1, 2, 3}, BlockReading::kDropped, 0},
      {"carbon dioxide", kSensorCarbonDioxide, 0, Le(4200, 4), BlockReading::kValue, 4200},
      {"carbon dioxide, short", kSensorCarbonDioxide, 0, Le(4200, 3), BlockReading::kDropped, 0},
      {"dissolved carbon dioxide", kSensorDissolvedCarbonDioxide, 0, Le(0xFFFFFFFF, 4), BlockReading::kValue, 4294967295.0},
      {"dust", kSensorDust, 0, dust, BlockReading::kValue, 25.5},
      {"dust, 17 bytes", kSensorDust, 0, Bytes(17, 0), BlockReading::kDropped, 0},
      {"dust, 19 bytes", kSensorDust, 0, Join(dust, {0}), BlockReading::kDropped, 0},
      {"illumination, range 0", kSensorIllumination, 0, Le(480, 2), BlockReading::kValue, 480},
      {"illumination, range 1", kSensorIllumination, 1, Le(480, 2), BlockReading::kValue, 120},
      {"illumination, range 2", kSensorIllumination, 2, Le(480, 2), BlockReading::kValue, 10},
      {"illumination, another range", kSensorIllumination, 7, Le(480, 2), BlockReading::kValue, 480},
      {"illumination, too long", kSensorIllumination, 0, Le(480, 3), BlockReading::kDropped, 0},
      {"digital humidity", kSensorDigitalHumidity, 0, Le(555, 2), BlockReading::kValue, 55.5},
      {"digital temperature", kSensorDigitalTemperature, 0, Le(100, 2), BlockReading::kValue, 25},
      {"digital temperature, short", kSensorDigitalTemperature, 0, Le(100, 1), BlockReading::kDropped, 0},
      {"an analog sensor", 3, 0, Le(100, 2), BlockReading::kIgnored, 0},
      {"a special sensor", 46, 0, Le(100, 2), BlockReading::kIgnored, 0},
      {"an id outside the catalogue", 300, 0, Bytes{}, BlockReading::kIgnored, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    // In these cases humidity needs at least 2 bytes, frequency an 'FQ' marker and a 32-bit count,
    // carbon dioxide 4 bytes, illumination exactly 2 bytes divided by 1, 4 or 48 for ranges 0 to 2
    // with other ranges read as 0, and digital humidity tenths; analog, special and unknown ids
    // are ignored.
    const BlockReading r = Decode(c.sensor, c.range, c.bytes);
    EXPECT_EQ(r.status, c.status) << c.name;
    // Only kValue results carry a value to check.
    if (r.status != BlockReading::kValue) continue;
    EXPECT_NEAR(r.value, c.value, 1e-6) << c.name;  // the humidity table's slopes are rounded
    // setsConverted is false only for dust among these sensors.
    EXPECT_EQ(r.setsConverted, c.sensor != kSensorDust) << c.name;
  }
}

TEST(SensorBlock, AnEchoBlockHoldsOneReadingPerTwoBytesAsMillimetres) {
  // Two readings of two little-endian bytes each; the trailing odd byte makes no reading.
  const Bytes bytes = Join(Join(Le(5000, 2), Le(6000, 2)), {0x7F});  // an odd byte is no reading
  const BlockReading r = Decode(kSensorDisplacement, 0, bytes);
  ASSERT_EQ(r.status, BlockReading::kEchoes);
  ASSERT_EQ(r.echoes, 2u);
  EXPECT_EQ(EchoReading(bytes.data(), 0), 5000u);
  EXPECT_EQ(EchoReading(bytes.data(), 1), 6000u);
  // One count is 0.17 mm, so 5000 gives 850.
  EXPECT_DOUBLE_EQ(EchoMillimetres(5000), 850);
  EXPECT_DOUBLE_EQ(EchoMillimetres(1), 0.17);
  EXPECT_EQ(Decode(kSensorDisplacement, 0, {0x01}).echoes, 0u);
}

TEST(SensorBlock, TheOxygenUnitsReplyGivesItsTemperatureAndSaturation) {
  // A Modbus-framed reply: unit 0x01, function 0x03, 8 data bytes holding temperature then
  // saturation as little-endian floats, then two CRC bytes.
  const Bytes reply = Join(Join(Join({0x01, 0x03, 0x08}, Float(25.5f)), Float(0.75f)), {0x98, 0x40});
  BlockReading r = Decode(kSensorOxygenUnit, 2, reply);
  ASSERT_EQ(r.status, BlockReading::kOxygen);
  EXPECT_EQ(r.temperature, 25.5f);
  EXPECT_EQ(r.saturation, 0.75f);
  // The floats end at byte 11: the CRC is not read.
  r = Decode(kSensorOxygenUnit, 2, Bytes(reply.begin(), reply.begin() + 11));
  EXPECT_EQ(r.status, BlockReading::kOxygen);
  // One byte fewer leaves the saturation incomplete, and the block is dropped.
  EXPECT_EQ(Decode(kSensorOxygenUnit, 2, Bytes(reply.begin(), reply.begin() + 10)).status, BlockReading::kDropped);
}

TEST(SensorBlock, HumidityFollowsTheUnitsTable) {
  struct {
    unsigned reading;
    double percent;
  } const cases[] = {{7400, 0}, {7351, 0}, {7224, 10}, {7162, 15}, {6600, 60}, {6033, 100}, {6000, 100}, {0, 100}};
  // Readings fall as humidity rises: 7351 and above give 0, 6033 and below give 100, and the
  // table's points lie in between.
  for (const auto& c : cases) EXPECT_NEAR(HumidityFromReading(c.reading), c.percent, 1e-6) << c.reading;
}
