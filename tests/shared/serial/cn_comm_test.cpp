// The serial port against a simulated collector on a pseudo-terminal: opening by number and
// exclusively, the read forms and their time-outs, stamping, the worker threads and their posted
// notices, bounded stops and unplugging, and writes to a device that stalls. Frame contents are
// tested with the collector frames.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/core/timers.h"
#include "platform/core/window.h"
#include "platform/devices/serial_ports.h"
#include "shared/serial/cn_comm.h"
#include "tests/support/test_support.h"
#include "tools/collector_sim/simulated_collector.h"

using testing_support::MsSince;
using testing_support::PumpUntil;

namespace {

using Clock = std::chrono::steady_clock;

// The tests treat each simulated frame as 60 bytes: two of them fill the 120-byte buffers below.
SimBytes Frame(std::uint8_t id) {
  return SimFrameBytes(id);
}

// Records every serial notice from WM_SERIAL_RECEIVE through WM_SERIAL_RXFLAG with its wParam, in
// the order the pump delivers them. Count filters that record by message.
struct Owner : platform::MessageWindow {
  std::vector<std::pair<unsigned, platform::WParam>> notices;
  int Count(unsigned m) const {
    int n = 0;
    for (const auto& [message, w] : notices) n += message == m;
    return n;
  }
  platform::LResult WindowProc(unsigned m, platform::WParam w, platform::LParam l) override {
    if (m >= WM_SERIAL_RECEIVE && m <= WM_SERIAL_RXFLAG) notices.emplace_back(m, w);
    return MessageWindow::WindowProc(m, w, l);
  }
};

constexpr std::uint32_t kCollectorBits = EN_THREAD | EN_OVERLAPPED | EN_RX_BUFFER | EN_RX_THREAD;

// SetUp starts the simulated collector on a pseudo-terminal and registers its terminal path as
// port 17, so OpenPortNumber(17) reaches it. TearDown closes the port before unregistering the
// number.
class CnCommTest : public ::testing::Test {
 protected:
  static constexpr int kNumber = 17;
  void SetUp() override {
    ASSERT_TRUE(device.Start());
    ASSERT_TRUE(platform::PortRegistry::Instance().Register(kNumber, device.SlavePath()));
    // Every port opened in these tests posts its notices to `owner`.
    port.SetOwner(owner.GetSafeHwnd());
  }
  void TearDown() override {
    port.ClosePort();
    platform::PortRegistry::Instance().Unregister(kNumber);
  }
  // Reads the collector's received-frame count inside device.With. The tests poll it through
  // PumpUntil.
  std::size_t FramesAtDevice() {
    return device.With([](CollectorCore& c) { return c.Received().size(); });
  }
  PtyCollector device;
  Owner owner;
  CnComm port;
};

// A pseudo-terminal whose device end nobody reads until the test says so: the host's writes fill
// its few kilobytes of buffer and then stall, as behind stuck flow control.
struct StalledDevice {
  // A number of its own, so a stalled device never clashes with the fixture's port 17.
  static constexpr int kNumber = 18;
  int master = -1;
  int slave = -1;  // held so the master keeps working while the host has the port closed
  StalledDevice() {
    char name[256] = {};
    // Raw mode passes the bytes unchanged, so Drain compares exactly what was written. The master
    // is made non-blocking so a read after poll cannot hang. If openpty fails, nothing is
    // registered and opening number 18 fails in the test.
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&master, &slave, name, &raw, nullptr) != 0) return;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    platform::PortRegistry::Instance().Register(kNumber, name);
  }
  ~StalledDevice() {
    platform::PortRegistry::Instance().Unregister(kNumber);
    Unplug();
    if (slave >= 0) ::close(slave);
  }
  // Closing the master is the hang-up the port treats as unplugging. The slave stays open until
  // the destructor.
  void Unplug() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  // Reads until `count` bytes came or five seconds passed.
  std::vector<std::uint8_t> Drain(std::size_t count) {
    std::vector<std::uint8_t> got(count);
    std::size_t n = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (n < count && Clock::now() < deadline) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t r = ::read(master, got.data() + n, count - n);
      if (r > 0) n += static_cast<std::size_t>(r);
    }
    got.resize(n);
    return got;
  }
};

// Byte i is (i × 31 + i / 251) mod 256. For example, i = 1 gives 31, i = 9 gives 279 → 23, and i =
// 251 gives 7782 → 102. Two positions 4096 apart agree in i × 31 mod 256 but differ by 16 or 17 in
// i / 251, so a 4096-byte chunk delivered in the wrong place no longer matches.
std::vector<std::uint8_t> Stream(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 251);
  return bytes;
}

}  // namespace

TEST_F(CnCommTest, NumbersOutsideTheRangeOrWithoutADeviceDoNotOpen) {
  // None of these four numbers opens. A failed open leaves the port closed, and so does the
  // registered number 17 when asked for a baud rate of 12345.
  for (int number : {0, -1, 1025, 1000}) EXPECT_FALSE(port.OpenPortNumber(number)) << number;
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(port.OpenPortNumber(kNumber, 12345)) << "a baud rate the line cannot take";
  EXPECT_FALSE(port.IsOpen());
}

// While one CnComm holds port 17, another cannot open it; after the close it can. The name "COM17"
// comes from the number, and the number is still reported after closing.
TEST_F(CnCommTest, APortOpensOnceAtATime) {
  port.SetOption(kCollectorBits);
  ASSERT_TRUE(port.OpenPortNumber(kNumber, 115200));
  EXPECT_EQ(port.GetPortNumber(), kNumber);
  EXPECT_EQ(port.GetPortName(), "COM17");
  CnComm second;
  second.SetOption(0);
  EXPECT_FALSE(second.OpenPortNumber(kNumber));
  port.ClosePort();
  EXPECT_EQ(port.GetPortNumber(), kNumber) << "the number is kept after closing";
  EXPECT_TRUE(second.OpenPortNumber(kNumber));
}

// With no options, the read blocks until the port's own time-outs end it, after 200 to 1000 ms.
// The 5000 ms passed by the caller does not extend it.
TEST_F(CnCommTest, ABlockingReadIsBoundByThePortsTimeOutsNotTheCallersLimit) {
  port.SetOption(0);
  ASSERT_TRUE(port.OpenPortNumber(kNumber));
  std::uint8_t buffer[60];
  const auto start = Clock::now();
  EXPECT_EQ(port.ReadPort(buffer, sizeof buffer, 5000), 0);
  EXPECT_GE(MsSince(start), 200);
  EXPECT_LT(MsSince(start), 1000);
}

// With EN_OVERLAPPED the caller's limit counts: 30 of the 60 requested bytes come, the read waits
// out about 300 ms for the rest, and then it returns 30. TotalRead counts them.
TEST_F(CnCommTest, AReadWithALimitReturnsWhatArrivedWhenTheLimitRunsOut) {
  port.SetOption(EN_OVERLAPPED);
  ASSERT_TRUE(port.OpenPortNumber(kNumber));
  device.SendRaw(SimBytes(30, 0x42));
  std::uint8_t buffer[60];
  const auto start = Clock::now();
  EXPECT_EQ(port.ReadPort(buffer, sizeof buffer, 300), 30);
  EXPECT_GE(MsSince(start), 290);
  EXPECT_LT(MsSince(start), 900);
  EXPECT_EQ(port.TotalRead(), 30);
}

// The stamp marks byte 24 of each 60-byte frame whose first byte is ':' and third is '1'. Both
// frames go out in one raw write and arrive in one read, so only the frame built with id '1'
// should carry the mark. The third stamp argument is unused here.
TEST_F(CnCommTest, TheReceiveStampReachesOnlyTheAcknowledgementOfAChunk) {
  port.SetOption(EN_OVERLAPPED);
  port.SetReceiveStamp([](std::uint8_t* data, std::size_t length, std::uint64_t) {
    for (std::size_t at = 0; at + 60 <= length; at += 60)
      if (data[at] == ':' && data[at + 2] == '1') data[at + 24] = 0x77;
  });
  ASSERT_TRUE(port.OpenPortNumber(kNumber));
  SimBytes chunk = Frame('1');
  const auto data = Frame('2');
  chunk.insert(chunk.end(), data.begin(), data.end());
  device.SendRaw(chunk);
  std::uint8_t buffer[120];
  ASSERT_EQ(port.ReadPort(buffer, sizeof buffer, 1000), 120);
  EXPECT_EQ(buffer[24], 0x77);
  EXPECT_EQ(buffer[60 + 24], 0x00);
}

// The read thread's notice carries the port number, 17, as its wParam. Each span it records has an
// arrival time no earlier than `before`, and the spans add up to 60. Reading empties the receive
// buffer.
TEST_F(CnCommTest, TheReadThreadFillsTheBufferAndPostsWithThePortNumber) {
  port.SetOption(kCollectorBits);
  ASSERT_TRUE(port.OpenPortNumber(kNumber));
  const auto before = platform::ClockMs();
  device.SendRaw(Frame('0'));
  ASSERT_TRUE(PumpUntil([&] { return owner.Count(WM_SERIAL_RECEIVE) > 0 && port.ReceivedSize() == 60; }));
  EXPECT_EQ(owner.notices[0].second, static_cast<platform::WParam>(kNumber));
  std::uint8_t buffer[128];
  std::vector<ReceivedSpan> spans;
  EXPECT_EQ(port.ReadReceived(buffer, sizeof buffer, &spans), 60u);
  std::size_t total = 0;
  for (const ReceivedSpan& s : spans) {
    total += s.bytes;
    EXPECT_GE(s.arrivalMs, before);
  }
  EXPECT_EQ(total, 60u);
  EXPECT_EQ(port.ReceivedSize(), 0u);
}

// A terminal hands over 4 KB at a time: the read thread must not take only that much every 50 ms,
// or a collector at its highest rate (400 KB a second) outruns it.
TEST_F(CnCommTest, TheReadThreadTakesABurstFarLargerThanTheTerminalsBufferInOnePeriod) {
  port.SetOption(kCollectorBits);
  ASSERT_TRUE(port.OpenPortNumber(kNumber));
  // 48 × 1024 = 49152 bytes, twelve times the terminal's 4 KB. Setting the threshold to the whole
  // burst means the one notice comes only after every byte is in.
  const std::vector<std::uint8_t> burst = Stream(48 * 1024);
  port.SetNotifyThreshold(burst.size());
  device.SendRaw(burst);
  ASSERT_TRUE(PumpUntil([&] { return owner.Count(WM_SERIAL_RECEIVE) > 0; }));
  std::vector<std::uint8_t> got(burst.size());
  std::vector<ReceivedSpan> spans;
  ASSERT_EQ(port.ReadReceived(got.data(), got.size(), &spans), burst.size());
  EXPECT_EQ(got, burst);
  // Twelve periods at 4 KB each; a loaded machine may split the burst across a few.
  EXPECT_LT(spans.back().arrivalMs - spans.front().arrivalMs, 200u);
}

TEST_F(CnCommTest, TheThresholdAndTheStampMayChangeWhileTheThreadsRun) {
  port.SetOption(kCollectorBits);
  ASSERT_TRUE(port.OpenPortNumber(kNumber));
  // A threshold of 120 holds back the notice after the first 60 bytes and releases it at 120. The
  // stamp, set while the threads already run, still marks data read later.
  port.SetNotifyThreshold(120);
  port.SetReceiveStamp([](std::uint8_t* data, std::size_t length, std::uint64_t) {
    if (length > 24) data[24] = 0x77;
  });
  device.SendRaw(Frame('1'));
  ASSERT_TRUE(PumpUntil([&] { return port.ReceivedSize() == 60; }));
  device.SendRaw(Frame('2'));
  ASSERT_TRUE(PumpUntil([&] { return owner.Count(WM_SERIAL_RECEIVE) > 0; }));
  EXPECT_EQ(port.ReceivedSize(), 120u) << "no notice before the threshold was reached";
  std::uint8_t buffer[120];
  ASSERT_EQ(port.ReadReceived(buffer, sizeof buffer), 120u);
  EXPECT_EQ(buffer[24], 0x77);
}

TEST_F(CnCommTest, WritesReachTheDeviceDirectlyOrThroughTheTransmitBuffer) {
  const std::uint32_t options[] = {kCollectorBits, 0, EN_TX_BUFFER | EN_TX_THREAD | EN_OVERLAPPED,
                                   EN_TX_BUFFER | EN_THREAD, EN_TX_BUFFER | EN_THREAD | EN_OVERLAPPED};
  std::size_t expected = 0;
  // Each option set sends two frames. `expected` accumulates because the collector keeps every
  // frame received across reopenings, so the check after the fifth set is for 10.
  for (std::uint32_t bits : options) {
    port.SetOption(bits);
    ASSERT_TRUE(port.OpenPortNumber(kNumber)) << bits;
    const auto frame = Frame('0');
    port.QueueWrite(frame.size(), frame.data());
    port.QueueWrite(frame.size(), frame.data());
    expected += 2;
    EXPECT_TRUE(PumpUntil([&] { return FramesAtDevice() == expected; })) << bits;
    port.ClosePort();
  }
}

TEST_F(CnCommTest, WhatTheTransmitBufferHeldAtCloseNeverReachesThePortOpenedNext) {
  constexpr std::uint32_t kQueued = EN_TX_BUFFER | EN_THREAD | EN_OVERLAPPED;
  // Suspended threads send nothing, as a worker that has not had its turn before the close.
  port.SetOption(kQueued | EN_SUSPEND);
  ASSERT_TRUE(port.OpenPortNumber(kNumber));
  const auto stale = Frame('1');
  port.QueueWrite(stale.size(), stale.data());
  const std::int64_t droppedBefore = port.DroppedWriteBytes();
  port.ClosePort();
  EXPECT_EQ(port.TransmitSize(), 0u);
  EXPECT_EQ(port.DroppedWriteBytes() - droppedBefore, static_cast<std::int64_t>(stale.size()));

  port.SetOption(kQueued);
  ASSERT_TRUE(port.OpenPortNumber(kNumber));
  const auto fresh = Frame('2');
  port.QueueWrite(fresh.size(), fresh.data());
  ASSERT_TRUE(PumpUntil([&] { return FramesAtDevice() >= 1; }));
  const auto received = device.With([](CollectorCore& c) { return c.Received(); });
  // A single received frame equal to the fresh one shows the stale bytes never went out after
  // reopening.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), received[0].begin()));
}

TEST_F(CnCommTest, ClosingReturnsWithinTheStopTimeWhileThreadsWait) {
  for (std::uint32_t bits : {kCollectorBits, EN_THREAD | EN_OVERLAPPED, EN_THREAD | EN_TX_BUFFER | EN_TX_THREAD,
                             kCollectorBits | EN_SUSPEND}) {
    port.SetOption(bits);
    ASSERT_TRUE(port.OpenPortNumber(kNumber)) << bits;
    const auto start = Clock::now();
    // Each option set, suspended threads included, must stop its threads and close within
    // kCommThreadStopMs, and report success.
    EXPECT_TRUE(port.ClosePort(kCommThreadStopMs)) << bits;
    EXPECT_LT(MsSince(start), static_cast<long>(kCommThreadStopMs)) << bits;
    EXPECT_FALSE(port.IsOpen());
  }
}

TEST_F(CnCommTest, AnUnpluggedDeviceEndsTheReadsOnceWithoutSpinning) {
  port.SetOption(kCollectorBits);
  ASSERT_TRUE(port.OpenPortNumber(kNumber));
  device.Unplug();
  // The hang-up is reported by exactly one WM_SERIAL_ERROR, and DeviceLost turns true.
  ASSERT_TRUE(PumpUntil([&] { return owner.Count(WM_SERIAL_ERROR) == 1; }));
  EXPECT_TRUE(port.DeviceLost());

  // Measured over a while with this thread asleep: a worker polling a hung-up device would burn
  // a core. This is a measurement window, not a wait for something to happen.
  timespec cpu0{}, cpu1{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
  // Process CPU time over the sleep, in milliseconds. For example, 1 s 100000000 ns to 1 s
  // 160000000 ns gives 60 ms. Under 150 ms out of 300 ms means no worker is polling the dead
  // device.
  const double cpuMs = (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
  EXPECT_LT(cpuMs, 150.0);
  EXPECT_EQ(owner.Count(WM_SERIAL_ERROR), 1);

  std::uint8_t buffer[60];
  const auto start = Clock::now();
  // Once the device is lost, a read returns 0 well before its 2000 ms limit, and a write takes
  // less than asked. Closing still succeeds.
  EXPECT_EQ(port.ReadPort(buffer, sizeof buffer, 2000), 0);
  EXPECT_LT(MsSince(start), 100);
  EXPECT_LT(port.WritePort(buffer, sizeof buffer), 60);
  EXPECT_TRUE(port.ClosePort());
}

TEST_F(CnCommTest, WritesToAStalledDeviceReturnAtOnceAndAllBytesFollowInOrder) {
  struct Case {
    std::uint32_t bits;
    bool queued;  // through QueueWrite and the transmit buffer
  };
  const Case cases[] = {{EN_THREAD | EN_OVERLAPPED, false},
                        {kCollectorBits, false},
                        {EN_OVERLAPPED, false},
                        {EN_TX_BUFFER | EN_THREAD | EN_OVERLAPPED, true},
                        {EN_TX_BUFFER | EN_TX_THREAD | EN_OVERLAPPED, true}};
  // 64 chunks of 4096 bytes make a 262144-byte stream.
  constexpr std::size_t kChunk = 4096;
  constexpr std::size_t kMostChunks = 64;  // far beyond what a pseudo-terminal holds
  for (const Case& c : cases) {
    StalledDevice device;
    port.SetOption(c.bits);
    ASSERT_TRUE(port.OpenPortNumber(StalledDevice::kNumber)) << c.bits;
    const auto stream = Stream(kChunk * kMostChunks);
    const std::int64_t writtenBefore = port.TotalWritten();
    bool shortWrite = false;
    for (std::size_t at = 0; at < stream.size(); at += kChunk) {
      const auto start = Clock::now();
      // The result is only what the call took now. A short count does not lose the rest: the
      // stream arrives complete and in order without the test resending anything.
      const int n = c.queued ? port.QueueWrite(kChunk, stream.data() + at) : port.WritePort(stream.data() + at, kChunk);
      EXPECT_LT(MsSince(start), 250) << c.bits << " returns promptly at " << at;
      shortWrite |= n < static_cast<int>(kChunk);
    }
    // Some call must come back short, and the total written must lag the stream, or the device
    // never stalled and the case proved nothing.
    EXPECT_TRUE(shortWrite) << c.bits;
    EXPECT_LT(port.TotalWritten() - writtenBefore, static_cast<std::int64_t>(stream.size()))
        << c.bits << " the device held everything: nothing stalled";

    // Once the device is read, the pending bytes flow. TotalWritten reaches the full stream,
    // nothing stays pending, and nothing is dropped.
    const auto arrived = device.Drain(stream.size());
    ASSERT_EQ(arrived.size(), stream.size()) << c.bits;
    EXPECT_TRUE(std::equal(arrived.begin(), arrived.end(), stream.begin())) << c.bits;
    EXPECT_TRUE(PumpUntil([&] { return port.TotalWritten() - writtenBefore == std::int64_t{kChunk * kMostChunks}; }))
        << c.bits;
    EXPECT_EQ(port.PendingWriteSize(), 0u);
    EXPECT_EQ(port.DroppedWriteBytes(), 0) << c.bits;
    port.ClosePort();
  }
}

TEST_F(CnCommTest, APendingWriteIsDroppedAndCountedWhenThePortClosesOrTheDeviceGoes) {
  // A 256 KB write is left pending on a stalled device, then ended either by closing the port or
  // by unplugging the device.
  for (bool unplug : {false, true}) {
    StalledDevice device;
    port.SetOption(kCollectorBits);
    ASSERT_TRUE(port.OpenPortNumber(StalledDevice::kNumber));
    const std::int64_t writtenBefore = port.TotalWritten();
    const std::int64_t droppedBefore = port.DroppedWriteBytes();
    const auto stream = Stream(256 * 1024);  // far beyond what a pseudo-terminal holds
    port.WritePort(stream.data(), stream.size());
    if (unplug) {
      device.Unplug();
      // After an unplug, the pending write is abandoned, and a further write takes nothing.
      ASSERT_TRUE(PumpUntil([&] { return owner.Count(WM_SERIAL_ERROR) == 1 && port.PendingWriteSize() == 0; }));
      EXPECT_TRUE(port.DeviceLost());
      EXPECT_EQ(port.WritePort(stream.data(), stream.size()), 0);
    } else {
      const auto start = Clock::now();
      EXPECT_TRUE(port.ClosePort());
      EXPECT_LT(MsSince(start), static_cast<long>(kCommThreadStopMs));
    }
    const std::int64_t dropped = port.DroppedWriteBytes() - droppedBefore;
    EXPECT_GT(dropped, 0) << unplug;
    // Every byte is accounted for once: written plus dropped equals the stream's size.
    EXPECT_EQ(port.TotalWritten() - writtenBefore + dropped, static_cast<std::int64_t>(stream.size())) << unplug;
    port.ClosePort();
  }
}

// A null destination makes Read discard bytes, so out[10..14] are never written and are skipped in
// the comparison.
TEST(BlockBuffer, BytesComeOutInOrderAcrossBlocksAndDrainedBlocksAreKeptOrFreed) {
  CnComm::BlockBuffer buffer;
  std::vector<std::uint8_t> in(3000);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i * 7);
  buffer.Write(in.data(), 1000);
  buffer.Write(in.data() + 1000, 2000);  // fills the first block's 24 free bytes, then a new block
  EXPECT_EQ(buffer.Size(), 3000u);
  std::vector<std::uint8_t> out(3000);
  EXPECT_EQ(buffer.Read(out.data(), 10), 10u);
  EXPECT_EQ(buffer.Read(nullptr, 5), 5u);
  // Only 3000 − 15 = 2985 bytes remain, so a request for 5000 returns that many and leaves the
  // buffer empty.
  EXPECT_EQ(buffer.Read(out.data() + 15, 5000), 2985u);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 10, in.begin()));
  EXPECT_TRUE(std::equal(out.begin() + 15, out.end(), in.begin() + 15));
  EXPECT_EQ(buffer.Size(), 0u);

  // Reserve takes the tail only when more than the count is free there.
  std::uint8_t* place = buffer.Reserve(100);
  // Commit(1) makes one of the reserved bytes readable, and it comes out as the value put there.
  place[0] = 9;
  buffer.Commit(1);
  std::uint8_t one = 0;
  EXPECT_EQ(buffer.Read(&one, 1), 1u);
  EXPECT_EQ(one, 9);
}

TEST(CnCommDrain, APortToldToDrainLetsItsLastWriteReachTheDeviceAndAPurgeDropsWhatCameIn) {
  // The device's terminal stays open across both ports, so the second port finds the same device.
  StalledDevice device;  // nobody reads until the port has closed
  const std::vector<std::uint8_t> frame = Stream(60);
  {
    CnComm port;
    port.SetOption(EN_FLUSH);
    ASSERT_TRUE(port.OpenPortNumber(StalledDevice::kNumber));
    // With EN_FLUSH, the 60 bytes written just before the close reach the device, even though
    // nothing read them until afterwards.
    ASSERT_EQ(port.WritePort(frame.data(), frame.size()), 60);
    port.ClosePort();
  }
  EXPECT_EQ(device.Drain(60), frame);

  CnComm port;
  port.SetOption(EN_THREAD | EN_RX_BUFFER | EN_RX_THREAD);
  ASSERT_TRUE(port.OpenPortNumber(StalledDevice::kNumber));
  ASSERT_EQ(::write(device.master, "stale", 5), 5);
  ASSERT_TRUE(PumpUntil([&] { return port.ReceivedSize() == 5; }));
  // The purge drops the 5 stale bytes already taken in. The next 5 bytes are then read alone, with
  // nothing stale before them.
  EXPECT_TRUE(port.PurgeReceived());
  EXPECT_EQ(port.ReceivedSize(), 0u);
  ASSERT_EQ(::write(device.master, "fresh", 5), 5);
  ASSERT_TRUE(PumpUntil([&] { return port.ReceivedSize() == 5; }));
  std::uint8_t got[5] = {};
  EXPECT_EQ(port.ReadReceived(got, sizeof got), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 5), "fresh");
}
