// The receive scan over damaged and split streams: resynchronisation, waiting packets, oversized
// headers, acknowledgement stamping and equal results however the bytes are cut. Packet contents
// are decoded in data_packet_test.cpp; real ports and sockets in the serial and link tests.
#include <gtest/gtest.h>

#include <vector>

#include "quenvar/acquisition/protocol/collector_frame.h"
#include "quenvar/acquisition/protocol/receive_scan.h"
#include "tools/collector_sim/collector_core.h"

namespace {

using Stream = std::vector<std::uint8_t>;

// Keeps a copy of each frame handed over, in order, for whole-frame comparison.
struct Collected : FrameHandler {
  std::vector<Stream> frames;
  void OnFrame(std::uint8_t* frame, std::size_t length) override { frames.emplace_back(frame, frame + length); }
};

Stream Frame(std::uint8_t id, std::uint8_t fill = 0) {
  return SimFrameBytes(id, fill);
}

// The block frames are filled with 0x11 and carry no ':' marker, so the scanner can take them only
// by the counts in the header.
Stream Packet(int b, int e, int d) {
  Stream p = Frame(CID_DATA);
  p[16] = 1;
  p[28] = static_cast<std::uint8_t>(b);
  p[29] = static_cast<std::uint8_t>(e);
  p[30] = static_cast<std::uint8_t>(d);
  p.resize((1 + b + e + d) * kCollectorFrameSize, 0x11);
  return p;
}

void Append(Stream& to, const Stream& what) {
  to.insert(to.end(), what.begin(), what.end());
}

// A realistic stream from the simulator: identification, an acknowledgement, packets with
// samples, events and blocks, with noise before every frame.
Stream SimulatorStream(int noise) {
  SimCollectorConfig config;
  config.sensorIds = {3, 42, 46, 0};
  CollectorCore core(config, 0);
  core.GetFaults().noiseBytes = noise;
  Stream out;
  auto take = [&](const std::vector<SimBytes>& writes) {
    for (const auto& w : writes) Append(out, w);
  };
  Stream option = Frame(CID_OPTION);
  option[4] = 1;
  option[5] = 2;
  option[6] = 3;
  option[13] = 100;  // 1000 samples per second
  // Identification, option and data commands go in at times 0, 1000 and 2000; each of the 30 ticks
  // then yields one packet, the 30 counted below.
  take(core.Feed(Frame(CID_GETDEVINFO).data(), kCollectorFrameSize, 0));
  take(core.Feed(option.data(), kCollectorFrameSize, 1000));
  take(core.Feed(Frame(CID_DATA).data(), kCollectorFrameSize, 2000));
  for (int i = 1; i <= 30; ++i) {
    core.QueueEvent({1, i % 2, 1000u * i});
    // Every third tick also queues a block of 40 + i bytes on input 2 with kind 7, so block sizes
    // run from 43 to 70.
    if (i % 3 == 0) core.QueueBlock(2, SimBytes(40 + i, static_cast<std::uint8_t>(i)), 7);
    take(core.Tick(2000 + 20000u * i));
  }
  return out;
}

}  // namespace

TEST(ReceiveScan, NoiseBeforeAFrameIsSkippedAndTheFrameHandledOnce) {
  // ':' and '0' begin a false frame, which the scanner must give up so it resynchronises 3 bytes
  // in.
  Stream s = {0x00, 0x3A, 0x30};
  Append(s, Frame(CID_GETDEVINFO));
  ReceiveScanner scanner;
  Collected got;
  scanner.Feed(s.data(), s.size(), 1, got);
  ASSERT_EQ(got.frames.size(), 1u);
  EXPECT_EQ(got.frames[0], Frame(CID_GETDEVINFO));
  EXPECT_EQ(scanner.Counters().bytesSkipped, 3u);
  EXPECT_EQ(scanner.Pending(), 0u);
}

TEST(ReceiveScan, APacketWaitsForAllItsBlocksThenGoesWholeAndTheScanGoesOn) {
  const Stream packet = Packet(2, 1, 1);
  ReceiveScanner scanner;
  Collected got;
  // Four of the five frames arrive over two feeds; the packet is held as pending and nothing goes
  // out until its last block comes.
  scanner.Feed(packet.data(), kCollectorFrameSize, 1, got);
  scanner.Feed(packet.data() + kCollectorFrameSize, 3 * kCollectorFrameSize, 2, got);
  EXPECT_TRUE(got.frames.empty());
  EXPECT_EQ(scanner.Pending(), 4 * kCollectorFrameSize);
  Stream rest(packet.begin() + 4 * kCollectorFrameSize, packet.end());
  Append(rest, Frame(CID_GETDEVINFO));
  scanner.Feed(rest.data(), rest.size(), 3, got);
  ASSERT_EQ(got.frames.size(), 2u);
  EXPECT_EQ(got.frames[0], packet);
  EXPECT_EQ(got.frames[1], Frame(CID_GETDEVINFO));
  EXPECT_EQ(scanner.Counters().packetsFound, 1u);
}

TEST(ReceiveScan, AHeaderLongerThanTheBufferIsNoiseAndDoesNotWedgeTheReceiver) {
  Stream s = Frame(CID_DATA);
  // 1 + 60 + 20 + 8 = 89 frames, one more than the 88-frame buffer holds.
  s[28] = 60;
  s[29] = 20;
  s[30] = 8;  // 89 frames: could never fit
  Append(s, Frame(CID_GETDEVINFO));
  for (int i = 0; i < 100; ++i) Append(s, Frame(CID_GETDEVINFO, static_cast<std::uint8_t>(i)));
  ReceiveScanner scanner;
  Collected got;
  scanner.Feed(s.data(), s.size(), 1, got);
  EXPECT_EQ(scanner.Counters().oversizedHeaders, 1u);
  // The oversized header itself is not delivered: the 101 frames are the plain identification
  // frame and the 100 filled ones after it.
  EXPECT_EQ(got.frames.size(), 101u);
  EXPECT_EQ(scanner.Pending(), 0u);
}

TEST(ReceiveScan, TheLongestPacketThatFitsIsFoundEvenWhenItFillsTheBuffer) {
  Stream s = {0x01, 0x02};
  // 1 + 80 + 4 + 3 = 88 frames, exactly kReceiveBufferSize, after two noise bytes.
  Append(s, Packet(80, 4, 3));  // 88 frames, the whole buffer
  ReceiveScanner scanner;
  Collected got;
  scanner.Feed(s.data(), s.size(), 1, got);
  ASSERT_EQ(got.frames.size(), 1u);
  EXPECT_EQ(got.frames[0].size(), kReceiveBufferSize);
}

TEST(ReceiveScan, TheSameStreamGivesTheSameFramesWholeOrByteByByte) {
  // Noise of 61 bytes is longer than a whole frame.
  for (int noise : {0, 3, 61}) {
    const Stream s = SimulatorStream(noise);
    ReceiveScanner whole, bytewise, uneven;
    Collected a, b, c;
    whole.Feed(s.data(), s.size(), 1, a);
    for (std::size_t i = 0; i < s.size(); ++i) bytewise.Feed(s.data() + i, 1, 1, b);
    // Chunk sizes follow step times 7 modulo 1301 plus 1, running from 1 to 1301 bytes, so splits
    // fall at many offsets within frames and packets.
    for (std::size_t i = 0, step = 1; i < s.size(); i += step, step = step * 7 % 1301 + 1)
      uneven.Feed(s.data() + i, std::min(step, s.size() - i), 1, c);
    EXPECT_GT(a.frames.size(), 30u) << noise;
    EXPECT_EQ(a.frames, b.frames) << noise;
    EXPECT_EQ(a.frames, c.frames) << noise;
    EXPECT_EQ(whole.Counters().bytesSkipped, bytewise.Counters().bytesSkipped);
    EXPECT_EQ(whole.Counters().packetsFound, 30u);
  }
}

TEST(ReceiveScan, AnAcknowledgementIsStampedWhereverTheScanFindsIt) {
  // The acknowledgement starts after noise and its last byte comes with the second chunk.
  Stream s = {0x55, 0x66, 0x77};
  Stream ack = Frame(CID_OPTION);
  // Pre-filling stamp bytes 24 to 31 with 0xEE shows the scanner overwrites them.
  for (int i = 24; i < 32; ++i) ack[i] = 0xEE;
  Append(s, ack);
  ReceiveScanner scanner;
  Collected got;
  // The first 40 bytes hold the 3 noise bytes and 37 of the frame; the rest, with the frame's last
  // byte, arrives at 1250, and that is the time stamped.
  scanner.Feed(s.data(), 40, 1000, got);
  scanner.Feed(s.data() + 40, s.size() - 40, 1250, got);
  ASSERT_EQ(got.frames.size(), 1u);
  EXPECT_EQ(GetLeU64(got.frames[0].data() + 24), HostStamp(1250));
  EXPECT_EQ(scanner.Counters().acksStamped, 1u);
}

TEST(ReceiveScan, EachAcknowledgementTakesTheArrivalOfItsOwnLastByte) {
  Stream s = Frame(CID_OPTION);
  Append(s, Frame(CID_OPTION));
  ReceiveScanner scanner;
  Collected got;
  scanner.Feed(s.data(), 70, 10, got);  // first complete, second begun
  scanner.Feed(s.data() + 70, 50, 20, got);
  ASSERT_EQ(got.frames.size(), 2u);
  // Each acknowledgement takes the time of the feed holding its last byte: byte 59 came at 10 and
  // byte 119 at 20.
  EXPECT_EQ(GetLeU64(got.frames[0].data() + 24), HostStamp(10));
  EXPECT_EQ(GetLeU64(got.frames[1].data() + 24), HostStamp(20));
}

TEST(ReceiveScan, ManyTinyChunksStillStampWithAChunkThatHeldTheLastByte) {
  Stream s = Frame(CID_GETDEVINFO);
  Append(s, Frame(CID_OPTION));
  ReceiveScanner scanner;
  Collected got;
  // Fed one byte per call at 100 + i, the acknowledgement's last byte has index 119, so its stamp
  // is HostStamp(219).
  for (std::size_t i = 0; i < s.size(); ++i) scanner.Feed(s.data() + i, 1, 100 + i, got);
  ASSERT_EQ(got.frames.size(), 2u);
  EXPECT_EQ(GetLeU64(got.frames[1].data() + 24), HostStamp(100 + s.size() - 1));
}
