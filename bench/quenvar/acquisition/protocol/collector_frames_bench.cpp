// Collector frames decoded per second: through the receive scan and the packet decoder in memory,
// and read from a pseudo-terminal pair first. The wire carries at most 192 frames a second
// (115200 baud, 10 bits a byte, 60 bytes a frame); items/s over 192 is the headroom.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "quenvar/acquisition/protocol/collector_frame.h"
#include "quenvar/acquisition/protocol/data_packet.h"
#include "quenvar/acquisition/protocol/receive_scan.h"

namespace {

// Counts frames and folds every decoded sample, event and block into `sum`, so the decoder's
// output is used and cannot be optimized away.
struct Counting : FrameHandler, PacketSink {
  PacketContext context;
  DecodeCounters counters;
  std::uint64_t frames = 0;
  double sum = 0;
  void OnFrame(std::uint8_t* frame, std::size_t length) override {
    // One call can carry several frames: a three-frame data packet from `Stream` adds 3.
    frames += length / kCollectorFrameSize;
    // Only data packets reach the decoder; byte 2 holds the command id, as `Stream` writes it.
    if (frame[2] == CID_DATA) DecodeDataPacket(frame, length, context, *this, counters);
  }
  // Every input counts as bound, so the decoder delivers each sample instead of dropping any.
  bool IsBound(int) const override { return true; }
  void OnSample(int, int raw, std::uint8_t, double time) override { sum += raw + time; }
  void OnEvent(int, int, double time) override { sum += time; }
  void OnBlock(int, const std::uint8_t* data, std::size_t, std::uint8_t, double) override { sum += data[0]; }
};

// Typical traffic: packets of a header and two sample blocks (60 samples of 2 inputs), an
// acknowledgement now and then, and a little noise.
std::vector<std::uint8_t> Stream(int packets) {
  std::vector<std::uint8_t> s;
  for (int p = 0; p < packets; ++p) {
    // Three zeroed frames: the header, then two sample blocks.
    std::vector<std::uint8_t> packet(3 * kCollectorFrameSize, 0);
    CCommand header(packet.data());
    std::uint8_t* h = header.GetBuffer();
    h[0] = ':';
    h[1] = '0';
    h[2] = CID_DATA;
    h[58] = '\r';
    h[59] = '\n';
    h[16] = kFormatTimed;
    PutLeU16(h + 17, 100);
    PutLeU64(h + 19, 2000u * p);
    h[28] = 2;
    PutLeU16(h + 31, 60);
    // Only the first block gets values, 60 little-endian words; i = 3 gives (1 | 48) = 49. The
    // second block stays zero.
    for (int i = 0; i < 60; ++i)
      PutLeU16(&packet[kCollectorFrameSize + 2 * i], static_cast<std::uint16_t>((i & 1) | (i << 4)));
    s.insert(s.end(), packet.begin(), packet.end());
    // Packets 0, 50, 100 and so on are each followed by an acknowledgement frame and one stray
    // zero byte, so 1000 packets carry 20 of each.
    if (p % 50 == 0) {
      COptionCommand ack;
      s.insert(s.end(), ack.GetBuffer(), ack.GetBuffer() + kCollectorFrameSize);
      s.push_back(0x00);
    }
  }
  return s;
}

void BM_ScanAndDecode(benchmark::State& state) {
  const std::vector<std::uint8_t> stream = Stream(1000);
  // The chunk size each `Feed` gets: 128 is not a multiple of the 60-byte frame, so frames
  // straddle calls.
  const std::size_t piece = static_cast<std::size_t>(state.range(0));
  std::uint64_t frames = 0;
  for (auto _ : state) {
    // A new sink and scanner each iteration, so no partial frame or count carries over.
    Counting sink;
    ReceiveScanner scanner;
    for (std::size_t at = 0; at < stream.size(); at += piece)
      scanner.Feed(stream.data() + at, std::min(piece, stream.size() - at), at, sink);
    frames += sink.frames;
    benchmark::DoNotOptimize(sink.sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(frames));
  // `kIsRate` divides by seconds, so this is decoded frames per second over the wire's 192.
  state.counters["wire_ratio"] = benchmark::Counter(static_cast<double>(frames) / 192.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanAndDecode)->Arg(128)->Arg(1320)->Arg(5280);

void BM_PtyScanAndDecode(benchmark::State& state) {
  int master = -1;
  int slave = -1;
  termios raw{};
  // Raw mode keeps the line discipline from altering bytes such as the frames' CR LF.
  cfmakeraw(&raw);
  if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  // A non-blocking slave makes `read` return at once when `poll` times out with nothing to read.
  fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
  const std::vector<std::uint8_t> stream = Stream(1000);
  std::uint64_t frames = 0;
  std::vector<std::uint8_t> buffer(4096);
  for (auto _ : state) {
    // The writer runs on its own thread so a full pseudo-terminal buffer does not block the
    // reader.
    std::thread writer([&] {
      std::size_t done = 0;
      while (done < stream.size()) {
        const ssize_t n = write(master, stream.data() + done, stream.size() - done);
        if (n > 0) done += static_cast<std::size_t>(n);
      }
    });
    Counting sink;
    ReceiveScanner scanner;
    std::size_t got = 0;
    while (got < stream.size()) {
      pollfd p{slave, POLLIN, 0};
      poll(&p, 1, 1000);
      const ssize_t n = read(slave, buffer.data(), buffer.size());
      if (n <= 0) continue;
      got += static_cast<std::size_t>(n);
      scanner.Feed(buffer.data(), static_cast<std::size_t>(n), got, sink);
    }
    writer.join();
    frames += sink.frames;
  }
  close(master);
  close(slave);
  state.SetItemsProcessed(static_cast<std::int64_t>(frames));
  state.counters["wire_ratio"] = benchmark::Counter(static_cast<double>(frames) / 192.0, benchmark::Counter::kIsRate);
}
// Real time, because writing happens on another thread whose CPU time the main thread's clock
// would miss.
BENCHMARK(BM_PtyScanAndDecode)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
