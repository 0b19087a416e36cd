// Decoding data packets into samples, events and blocks, and what a damaged header may not do.
// Cutting packets out of a stream is in receive_scan_test.cpp.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "quenvar/acquisition/protocol/collector_frame.h"
#include "quenvar/acquisition/protocol/data_packet.h"
#include "quenvar/acquisition/protocol/receive_scan.h"
#include "tools/collector_sim/collector_core.h"

namespace {

// One captured callback; operator== leaves time out, so each test checks times on their own,
// exactly or within a tolerance.
struct Reading {
  std::string what;
  int input;
  int value;  // raw reading, event type, or block length
  int extra;  // variant or kind
  double time;
  std::vector<std::uint8_t> bytes;
  bool operator==(const Reading& o) const {
    return what == o.what && input == o.input && value == o.value && extra == o.extra && bytes == o.bytes;
  }
};

// Records every callback in order; clearing an entry of bound makes the decoder skip that input's
// readings.
struct Recorder : PacketSink {
  std::array<bool, 4> bound{{true, true, true, true}};
  std::vector<Reading> got;
  bool IsBound(int input) const override { return bound[static_cast<std::size_t>(input)]; }
  void OnSample(int input, int raw, std::uint8_t variant, double time) override {
    got.push_back({"sample", input, raw, variant, time, {}});
  }
  void OnEvent(int input, int type, double time) override { got.push_back({"event", input, type, 0, time, {}}); }
  void OnBlock(int input, const std::uint8_t* data, std::size_t length, std::uint8_t kind, double time) override {
    got.push_back({"block", input, static_cast<int>(length), kind, time, {data, data + length}});
  }
};

// Header fields by offset; blocks appended as given.
std::vector<std::uint8_t> Packet(int b, int e, int d) {
  // One header frame followed by b sample blocks, e event blocks and d data blocks, each a whole
  // 60-byte frame and decoded in that order.
  std::vector<std::uint8_t> p((1 + b + e + d) * kCollectorFrameSize, 0);
  p[0] = ':';
  p[1] = '0';
  p[2] = CID_DATA;
  p[16] = kFormatTimed;
  p[28] = static_cast<std::uint8_t>(b);
  p[29] = static_cast<std::uint8_t>(e);
  p[30] = static_cast<std::uint8_t>(d);
  p[58] = '\r';
  p[59] = '\n';
  return p;
}

}  // namespace

TEST(DataPacket, TimedSamplesEndAtThePacketTimeAndAreEvenlySpaced) {
  auto p = Packet(1, 0, 0);
  PutLeU16(&p[4], 3);
  PutLeU16(&p[17], 25);
  PutLeU64(&p[19], 3000000);
  PutLeU16(&p[31], 4);
  // Each word is little-endian with the reading in its top 12 bits and the input in its low 4:
  // 0x3e80 is 1000 on input 0 and 0xfff0 is 4095.
  const std::uint8_t words[] = {0x80, 0x3e, 0x00, 0x7d, 0x80, 0xbb, 0xf0, 0xff};
  std::copy(std::begin(words), std::end(words), p.begin() + 60);
  PacketContext context;
  context.variants = {9, 0, 0, 0};
  context.clockOffset = 9000000;  // acknowledgement at device 1 000 000, host 5000 ms
  Recorder sink;
  DecodeCounters counters;
  DecodeDataPacket(p.data(), p.size(), context, sink, counters);
  ASSERT_EQ(sink.got.size(), 4u);
  const int raws[] = {1000, 2000, 3000, 4095};
  // Rate 25 means 250 words a second, so samples lie 4 ms apart, and the last lands on the packet
  // time, (3 000 000 + 9 000 000) / 2 000 000 = 6 s.
  const double times[] = {5.988, 5.992, 5.996, 6.0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(sink.got[i], (Reading{"sample", 0, raws[i], 9, 0, {}}));
    EXPECT_NEAR(sink.got[i].time, times[i], 1e-12);
  }
  EXPECT_EQ(counters.samples, 4u);
}

// The far end of every stream test: however unevenly its packets go out, each input's samples stay
// on one grid, so the host never places a sample on or before the one before it, and the inputs
// take the words in turn across packets as within one.
TEST(DataPacket, TheSimulatorsSamplesStayEvenlySpacedAcrossPacketsSentAtUnevenTimes) {
  // Passes each data frame the scanner cuts from the simulator's writes to the decoder with a
  // default context.
  struct Packets : FrameHandler {
    Recorder sink;
    DecodeCounters counters;
    void OnFrame(std::uint8_t* frame, std::size_t length) override {
      if (frame[kFrameIdAt] == CID_DATA) DecodeDataPacket(frame, length, PacketContext{}, sink, counters);
    }
  } packets;
  ReceiveScanner scanner;
  auto take = [&](const std::vector<SimBytes>& writes) {
    for (const SimBytes& w : writes) scanner.Feed(w.data(), w.size(), 0, packets);
  };
  SimCollectorConfig config;
  config.sensorIds = {3, 3, 0, 0};
  CollectorCore core(config);
  SimBytes option = SimFrameBytes(CID_OPTION);
  option[4] = option[5] = 1;
  option[13] = 30;  // 300 words a second, 150 for each input: a period of 3333.3 us, off every microsecond
  take(core.Feed(option.data(), option.size(), 1000));
  take(core.Feed(SimFrameBytes(CID_DATA).data(), kCollectorFrameSize, 2000));
  std::uint64_t now = 2000;
  // Steps of 20 000 plus up to 13 000 from a fixed sequence, so packets close at uneven points
  // against the sample grid.
  for (int i = 0; i < 200; ++i) take(core.Tick(now += 20000 + (i * 7919) % 13001));
  std::array<std::vector<double>, 2> times;
  for (const Reading& r : packets.sink.got) times.at(static_cast<std::size_t>(r.input)).push_back(r.time);
  for (const std::vector<double>& input : times) {
    ASSERT_GT(input.size(), 500u);
    // 300 words a second shared by two inputs puts each input's samples 2/300 s apart, and over
    // 500 of them cross many packet boundaries.
    for (std::size_t i = 1; i < input.size(); ++i)
      ASSERT_NEAR(input[i] - input[i - 1], 2.0 / 300, 1e-6) << "sample " << i;
  }
}

TEST(DataPacket, BlocksComeAfterTheEventBlocksWhateverTheRecordCountThenEventsThenTicks) {
  auto p = Packet(0, 2, 1);
  // With the default context a packet time of 2 000 000 reads as 1 s, and the event times below
  // convert the same way.
  PutLeU64(&p[19], 2000000);
  p[33] = 2;  // two records in two event blocks
  p[34] = 3;
  p[35] = 0;
  // Block lengths sit at 34 to 37 and kinds at 38 to 41, one per input: input 0 takes 3 bytes of
  // kind 5, input 1 none, input 2 two bytes of kind 6.
  p[36] = 2;
  p[38] = 5;
  p[40] = 6;
  // Event records are 10 bytes: input, raw type, then the 64-bit device time; raw type 1 comes out
  // as a leading edge and 0 as a trailing edge.
  std::uint8_t* ev = &p[60];
  ev[0] = 1;
  ev[1] = 1;
  PutLeU64(ev + 2, 4000000);
  ev[10] = 3;
  ev[11] = 0;
  PutLeU64(ev + 12, 6000000);
  // The data area starts after both event blocks even though two records fill only 20 bytes of the
  // first; lengths are taken in input order, so 1, 2, 3 go to input 0 and 4, 5 to input 2.
  std::uint8_t* blocks = &p[180];
  const std::uint8_t area[] = {1, 2, 3, 4, 5};
  std::copy(std::begin(area), std::end(area), blocks);
  PacketContext context;
  context.sensorIds = {0, 42, 0, 68};
  Recorder sink;
  DecodeCounters counters;
  DecodeDataPacket(p.data(), p.size(), context, sink, counters);
  // Blocks first, then events, then one packet tick at the packet time for inputs 1 and 3, which
  // carry sensor ids 42 and 68 in the context.
  const std::vector<Reading> want = {
      {"block", 0, 3, 5, 1.0, {1, 2, 3}},          {"block", 2, 2, 6, 1.0, {4, 5}},
      {"event", 1, kEventLeadingEdge, 0, 2.0, {}}, {"event", 3, kEventTrailingEdge, 0, 3.0, {}},
      {"event", 1, kEventPacketTick, 0, 1.0, {}},  {"event", 3, kEventPacketTick, 0, 1.0, {}},
  };
  ASSERT_EQ(sink.got, want);
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_DOUBLE_EQ(sink.got[i].time, want[i].time) << i;
}

TEST(DataPacket, EventsOfSensor51TravelAsOneRawBlock) {
  auto p = Packet(0, 1, 0);
  PutLeU16(&p[4], 51);
  // Three 10-byte records become a single 30-byte block of kind 0 instead of three events.
  p[33] = 3;
  for (int i = 0; i < 30; ++i) p[60 + i] = static_cast<std::uint8_t>(i);
  Recorder sink;
  DecodeCounters counters;
  DecodeDataPacket(p.data(), p.size(), PacketContext{}, sink, counters);
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(sink.got[0].what, "block");
  EXPECT_EQ(sink.got[0].value, 30);
  EXPECT_EQ(sink.got[0].extra, 0);
}

TEST(DataPacket, ReadingsForUnboundOrUnknownInputsAreSkippedAndCounted) {
  auto p = Packet(1, 1, 0);
  PutLeU16(&p[17], 100);
  PutLeU16(&p[31], 3);
  PutLeU16(&p[60], 0x0101);  // input 1: unbound
  PutLeU16(&p[62], 0x0105);  // input 5: none
  PutLeU16(&p[64], 0x0100);  // input 0
  p[33] = 1;
  p[120] = 7;  // an event on input 7
  Recorder sink;
  sink.bound[1] = false;
  DecodeCounters counters;
  DecodeDataPacket(p.data(), p.size(), PacketContext{}, sink, counters);
  ASSERT_EQ(sink.got.size(), 1u);
  EXPECT_EQ(sink.got[0].input, 0);
  // The sample for unbound input 1, the one for input 5 and the event for input 7 make three
  // skipped readings; only input 0's sample gets through.
  EXPECT_EQ(counters.skippedReadings, 3u);
}

TEST(DataPacket, ADamagedHeaderIsReadOnlyAsFarAsItsBlocksReach) {
  struct Case {
    const char* name;
    int words, records, block0, block1;
    std::size_t readings;
  };
  // One 60-byte block holds 30 sample words or 6 event records, so reading stops there: 30
  // samples, 30 samples and 6 events, or 30 samples and the 50-byte block while the 200-byte
  // block, past the 60-byte area, is left out.
  const Case cases[] = {
      {"sample words beyond one block", 500, 0, 0, 0, 30},
      {"event records beyond one block", 0, 255, 0, 0, 30 + 6},
      {"block bytes beyond the area", 0, 0, 50, 200, 30 + 1},
  };
  for (const Case& c : cases) {
    auto p = Packet(1, 1, 1);
    PutLeU16(&p[17], 100);
    // Zero in the table selects 30 words, exactly one full block, so only the field under test
    // overruns.
    PutLeU16(&p[31], static_cast<std::uint16_t>(c.words ? c.words : 30));
    p[33] = static_cast<std::uint8_t>(c.records);
    p[34] = static_cast<std::uint8_t>(c.block0);
    p[35] = static_cast<std::uint8_t>(c.block1);
    std::fill(p.begin() + 120, p.begin() + 180, 0);  // events on input 0
    Recorder sink;
    DecodeCounters counters;
    DecodeDataPacket(p.data(), p.size(), PacketContext{}, sink, counters);
    EXPECT_EQ(sink.got.size(), c.readings) << c.name;
    EXPECT_EQ(counters.damagedHeaders, 1u) << c.name;
  }
}

TEST(DataPacket, PacketsThatCannotBePlacedAreDropped) {
  struct Case {
    const char* name;
    int format;
    int rate;
    std::size_t cut;
  };
  // A timed packet needs a nonzero rate to space its samples, and cutting 60 bytes removes the
  // sample block the header announces; each such packet yields nothing and is counted once.
  const Case cases[] = {
      {"timed samples without a rate", kFormatTimed, 0, 0},
      {"an unknown format", 7, 100, 0},
      {"a packet shorter than its header says", kFormatTimed, 100, 60},
  };
  for (const Case& c : cases) {
    auto p = Packet(1, 0, 0);
    p[16] = static_cast<std::uint8_t>(c.format);
    PutLeU16(&p[17], static_cast<std::uint16_t>(c.rate));
    PutLeU16(&p[31], 5);
    Recorder sink;
    DecodeCounters counters;
    DecodeDataPacket(p.data(), p.size() - c.cut, PacketContext{}, sink, counters);
    EXPECT_TRUE(sink.got.empty()) << c.name;
    EXPECT_EQ(counters.droppedPackets, 1u) << c.name;
  }
}

TEST(DataPacket, UntimedSamplesGoOutWithTimeZero) {
  auto p = Packet(1, 0, 0);
  // Untimed packets need no rate, as byte 17 stays zero, and every sample goes out at time 0:
  // 0x1232 is 0x123 on input 2.
  p[16] = kFormatUntimed;
  PutLeU16(&p[31], 2);
  PutLeU16(&p[60], 0x1232);
  PutLeU16(&p[62], 0x4560);
  Recorder sink;
  DecodeCounters counters;
  DecodeDataPacket(p.data(), p.size(), PacketContext{}, sink, counters);
  const std::vector<Reading> want = {{"sample", 2, 0x123, 0, 0, {}}, {"sample", 0, 0x456, 0, 0, {}}};
  EXPECT_EQ(sink.got, want);
  EXPECT_EQ(sink.got[0].time, 0.0);
}
