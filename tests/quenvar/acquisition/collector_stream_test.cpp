// A simulated collector end to end: its bytes cross a pseudo-terminal through the serial port, or
// loopback TCP through the link, then the receive scan and the packet decoder; acknowledgements
// carry the host's arrival stamp and samples land on the host clock. Each layer alone is tested in
// its own file.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <vector>

#include "platform/core/timers.h"
#include "platform/core/window.h"
#include "platform/devices/serial_ports.h"
#include "quenvar/acquisition/protocol/collector_frame.h"
#include "quenvar/acquisition/protocol/data_packet.h"
#include "quenvar/acquisition/protocol/receive_scan.h"
#include "quenvar/acquisition/tcp_link.h"
#include "shared/serial/cn_comm.h"
#include "tests/support/test_support.h"
#include "tools/collector_sim/simulated_collector.h"

using testing_support::PumpUntil;

namespace {

// The registry number under which the pseudo-terminal is opened like a serial port. It is
// unregistered at the end of the serial test.
constexpr int kPort = 41;

// What a collector window does with received bytes, in small: scan, keep the offset, decode.
struct Receiver : FrameHandler, PacketSink {
  ReceiveScanner scanner;
  std::vector<CollectorDeviceInfo> identifications;
  std::vector<OptionAck> acks;
  std::vector<std::pair<int, double>> samples;  // raw, time
  PacketContext context;
  DecodeCounters counters;

  void OnFrame(std::uint8_t* frame, std::size_t length) override {
    // frame[2] holds the command id. Frames with any other id are ignored.
    switch (frame[2]) {
      case CID_GETDEVINFO:
        identifications.push_back(ParseIdentification(frame));
        break;
      case CID_OPTION:
        acks.push_back(ParseAcknowledgement(frame));
        // Each acknowledgement replaces the clock offset, so packets decoded after it are placed
        // on the host clock using the latest acknowledgement.
        context.clockOffset = ClockOffset(acks.back());
        break;
      case CID_DATA:
        DecodeDataPacket(frame, length, context, *this, counters);
        break;
    }
  }
  // Only input 0 is bound, which is the input whose signal RunSession sets, so OnSample receives
  // only its samples.
  bool IsBound(int input) const override { return input == 0; }
  void OnSample(int, int raw, std::uint8_t, double time) override { samples.emplace_back(raw, time); }
  void OnEvent(int, int, double) override {}
  void OnBlock(int, const std::uint8_t*, std::size_t, std::uint8_t, double) override {}
};

// On WM_SERIAL_RECEIVE, drains the port in 128-byte pieces. Each piece comes with spans that say
// how many of its bytes arrived at which time, and each span is fed with its own stamp.
struct SerialCollectorWindow : platform::MessageWindow {
  CnComm port;
  Receiver receiver;
  platform::LResult WindowProc(unsigned m, platform::WParam w, platform::LParam l) override {
    if (m != WM_SERIAL_RECEIVE) return MessageWindow::WindowProc(m, w, l);
    std::uint8_t piece[128];
    std::vector<ReceivedSpan> spans;
    while (std::size_t n = port.ReadReceived(piece, sizeof piece, &spans)) {
      std::size_t at = 0;
      for (const ReceivedSpan& span : spans) {
        receiver.scanner.Feed(piece + at, span.bytes, span.arrivalMs, receiver);
        // `at` moves through the piece, so each span's bytes start where the previous span's bytes
        // ended.
        at += span.bytes;
      }
      spans.clear();
      // A short read means nothing more is buffered. A full piece may have more behind it, so the
      // loop reads again.
      if (n < sizeof piece) break;
    }
    return 0;
  }
};

struct LinkCollectorWindow : platform::MessageWindow {
  TcpLink link;
  Receiver receiver;
  platform::LResult WindowProc(unsigned m, platform::WParam w, platform::LParam l) override {
    if (m != WM_LINK_DATA) return MessageWindow::WindowProc(m, w, l);
    // Each taken block belongs to this loop, hence the delete once its bytes are fed. The loop
    // ends when the link has no block left.
    while (CSerialBlocks* block = TakeReceivedBlock(link)) {
      receiver.scanner.Feed(block->data, static_cast<std::size_t>(block->count), block->arrivalMs, receiver);
      delete block;
    }
    return 0;
  }
  // The link is stopped before the window it posts WM_LINK_DATA to is destroyed.
  ~LinkCollectorWindow() override { StopTcpLink(link); }
};

SimCollectorConfig AnalogCollector() {
  SimCollectorConfig config;
  config.sensorIds = {3, 0, 0, 0};
  config.deviceClockOrigin = 0xFFFFFFFFFF000000ull;  // wraps during the test
  return config;
}

COptionCommand AnalogOptions() {
  OptionRequest request;
  request.inputs[0] = {3, 0, 0, 0};
  request.rate = 1000;
  return BuildOptionCommand(request);
}

// Identification, options, start, and samples that sit on the host clock.
template <class Send, class Device>
void RunSession(Receiver& r, Send send, Device& device) {
  // The signal is set before anything is sent, so every sample in the session must read 1234.
  device.With([](CollectorCore& c) { c.SetSignal(0, 1234); });
  send(CCommand::Make(CID_GETDEVINFO).GetBuffer());
  ASSERT_TRUE(PumpUntil([&] { return r.identifications.size() == 1; }));
  EXPECT_EQ(r.identifications[0].sensorIds[0], 3);

  // Clock readings taken on both sides of the options exchange bound the host arrival stamp that
  // the acknowledgement must carry.
  const std::uint64_t before = HostStamp(platform::ClockMs());
  send(AnalogOptions().GetBuffer());
  ASSERT_TRUE(PumpUntil([&] { return r.acks.size() == 1; }));
  const std::uint64_t after = HostStamp(platform::ClockMs());
  EXPECT_GE(r.acks[0].hostStamp, before) << "the collector's filler was not replaced";
  EXPECT_LE(r.acks[0].hostStamp, after);
  EXPECT_EQ(r.acks[0].aggregateRate, 100);

  send(CCommand::Make(CID_DATA).GetBuffer());
  ASSERT_TRUE(PumpUntil([&] { return r.samples.size() >= 200; }));
  const double now = platform::ClockMs() / 1000.0;
  // Being within a second of now shows that the offset moved the device time onto the host clock,
  // even though the device clock wraps during the test.
  for (const auto& [raw, time] : r.samples) {
    EXPECT_EQ(raw, 1234);
    EXPECT_NEAR(time, now, 1.0);
  }
  // Times must never go backwards. The 1e-9 allows for rounding between equal stamps.
  for (std::size_t i = 1; i < r.samples.size(); ++i) EXPECT_GE(r.samples[i].second, r.samples[i - 1].second - 1e-9);
  // Skipped bytes show that the noise injected by the device really reached the scanner.
  EXPECT_GT(r.scanner.Counters().bytesSkipped, 0u);
}

}  // namespace

TEST(CollectorStream, ASerialCollectorWithNoiseAndSplitWritesDeliversTimedSamples) {
  PtyCollector device(AnalogCollector());
  ASSERT_TRUE(device.Start());
  device.With([](CollectorCore& c) {
    // Noise and split writes are set before the port opens, so the whole session, identification
    // included, goes through them.
    c.GetFaults().noiseBytes = 7;
    c.GetFaults().splitBytes = 25;
  });
  ASSERT_TRUE(platform::PortRegistry::Instance().Register(kPort, device.SlavePath()));
  SerialCollectorWindow window;
  window.port.SetOption(EN_THREAD | EN_OVERLAPPED | EN_RX_BUFFER | EN_RX_THREAD);
  window.port.SetOwner(window.GetSafeHwnd());
  // Stamps each received chunk with its arrival time, which the spans read in WindowProc carry to
  // the scanner.
  window.port.SetReceiveStamp(&StampReceivedChunk);
  ASSERT_TRUE(window.port.OpenPortNumber(kPort, 115200));
  RunSession(
      window.receiver, [&](const std::uint8_t* f) { window.port.QueueWrite(kCollectorFrameSize, f); }, device);
  window.port.ClosePort();
  platform::PortRegistry::Instance().Unregister(kPort);
}

TEST(CollectorStream, ANetworkCollectorWithNoiseAndSplitWritesDeliversTimedSamples) {
  TcpCollector device(AnalogCollector());
  ASSERT_TRUE(device.Start());
  device.With([](CollectorCore& c) {
    c.GetFaults().noiseBytes = 3;
    c.GetFaults().splitPackets = true;
  });
  LinkCollectorWindow window;
  // The owner is set before the link starts, because the window handles the link's WM_LINK_DATA.
  window.link.owner = window.GetSafeHwnd();
  ASSERT_TRUE(StartTcpLink(window.link, htonl(INADDR_LOOPBACK), device.Port()));
  // The session sends its first frame only after the link reports it is connected.
  ASSERT_TRUE(PumpUntil([&] { return window.link.connected.load(); }));
  RunSession(
      window.receiver, [&](const std::uint8_t* f) { QueueTcpSend(window.link, f, kCollectorFrameSize); }, device);
}
