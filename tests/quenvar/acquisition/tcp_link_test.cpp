// The network link against the simulated Wi-Fi module on loopback: connecting, sending and
// receiving blocks, silence and reconnection (not faster than once a second), bounded stops, and
// the block pool. The frames it carries are decoded in collector_stream_test.cpp.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/timers.h"
#include "platform/core/window.h"
#include "quenvar/acquisition/block_pool.h"
#include "quenvar/acquisition/protocol/collector_frame.h"
#include "quenvar/acquisition/tcp_link.h"
#include "tests/support/test_support.h"
#include "tools/collector_sim/simulated_collector.h"

using testing_support::MsSince;
using testing_support::PumpUntil;

namespace {

struct LinkWindow : platform::MessageWindow {
  std::vector<unsigned> messages;
  std::vector<platform::LParam> connected;  // the number each connection reported
  int Count(unsigned m) const { return static_cast<int>(std::count(messages.begin(), messages.end(), m)); }
  platform::LResult WindowProc(unsigned m, platform::WParam w, platform::LParam l) override {
    // Only the three link messages are recorded, so counts stay unaffected by the window's other
    // traffic.
    if (m == WM_LINK_DATA || m == WM_LINK_CONNECTED || m == WM_LINK_LOST) messages.push_back(m);
    if (m == WM_LINK_CONNECTED) connected.push_back(l);
    // Every message still goes on to the base window procedure after recording.
    return MessageWindow::WindowProc(m, w, l);
  }
};

// The address is in network byte order, as StartTcpLink and sockaddr_in take it.
std::uint32_t Loopback() {
  return htonl(INADDR_LOOPBACK);
}

// Frees every block waiting in the receive queue; returns their bytes.
std::vector<std::uint8_t> Drain(TcpLink& link) {
  std::vector<std::uint8_t> bytes;
  // TakeReceivedBlock gives null once the queue is empty. Each block is deleted here, which
  // returns it to the block pool, so later waits on data are not starved of blocks.
  while (CSerialBlocks* block = TakeReceivedBlock(link)) {
    bytes.insert(bytes.end(), block->data, block->data + block->count);
    delete block;
  }
  return bytes;
}

// Switching the test clock off in a destructor means an ASSERT that returns early still leaves the
// real clock in place for the next test.
struct TestClockScope {
  TestClockScope() { platform::testclock::Enable(true); }
  ~TestClockScope() { platform::testclock::Enable(false); }
};

class TcpLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The simulated module must be listening before any test starts the link against its port.
    ASSERT_TRUE(module.Start());
    // The owner is set before StartTcpLink so that the connected, data and lost messages reach
    // this window.
    link.owner = window.GetSafeHwnd();
  }
  void TearDown() override {
    // The link is stopped before draining, so the worker cannot queue another block after the
    // queue was emptied.
    StopTcpLink(link);
    Drain(link);
  }
  TcpCollector module;
  LinkWindow window;
  TcpLink link;
};

}  // namespace

TEST_F(TcpLinkTest, ConnectsSendsAFrameAndHandsTheReplyOverAsAQueuedBlock) {
  const std::uint8_t request[kCollectorFrameSize] = {':', '0', CID_GETDEVINFO};
  // A send queued while the link is not connected is dropped rather than kept for later. That is
  // why the module below counts only one received frame.
  QueueTcpSend(link, request, kCollectorFrameSize);  // not connected yet: dropped
  EXPECT_TRUE(link.sendQueue.empty());

  ASSERT_TRUE(StartTcpLink(link, Loopback(), module.Port()));
  // The first connection is awaited by its message rather than by the flag, since the window sees
  // it only through pumping.
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_LINK_CONNECTED) == 1; }));
  EXPECT_TRUE(link.connected);
  CCommand identify = CCommand::Make(CID_GETDEVINFO);
  QueueTcpSend(link, identify.GetBuffer(), kCollectorFrameSize);
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_LINK_DATA) >= 1; }));
  const std::vector<std::uint8_t> reply = Drain(link);
  ASSERT_GE(reply.size(), kCollectorFrameSize);
  EXPECT_TRUE(IsCollectorFrameAt(reply.data()));
  EXPECT_EQ(reply[2], CID_GETDEVINFO);
  // Exactly one frame reached the module: the identification request, not the request dropped
  // before the connection.
  EXPECT_EQ(module.With([](CollectorCore& c) { return c.Received().size(); }), 1u);
}

TEST_F(TcpLinkTest, AnAcknowledgementArrivesStampedByTheReceiver) {
  ASSERT_TRUE(StartTcpLink(link, Loopback(), module.Port()));
  ASSERT_TRUE(PumpUntil([&] { return link.connected.load(); }));
  COptionCommand option;
  QueueTcpSend(link, option.GetBuffer(), kCollectorFrameSize);
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_LINK_DATA) >= 1; }));
  const std::vector<std::uint8_t> ack = Drain(link);
  ASSERT_EQ(ack.size(), kCollectorFrameSize);
  // Bytes 24 to 31 of the acknowledgement hold a little-endian 64-bit stamp. It must differ from
  // that fixed pattern and be no later than the host stamp of now.
  EXPECT_NE(GetLeU64(&ack[24]), 0xEEEEEEEEEEEEEEEEull);
  EXPECT_LE(GetLeU64(&ack[24]), HostStamp(platform::ClockMs()));
}

TEST_F(TcpLinkTest, SilenceLosesTheModuleAndTheLinkConnectsAgain) {
  ASSERT_TRUE(StartTcpLink(link, Loopback(), module.Port()));
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_LINK_CONNECTED) == 1; }));
  // The test clock is enabled only once connected, so from here the silence limit is reached
  // through Advance rather than real time.
  TestClockScope clock;
  EXPECT_EQ(window.Count(WM_LINK_LOST), 0);
  // Moving the clock by exactly the silence limit is enough for the link to give the module up.
  platform::testclock::Advance(kLinkSilenceMs);
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_LINK_LOST) == 1; }));
  // The module's own connection count confirms that a second TCP connection was made, not just a
  // second message.
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_LINK_CONNECTED) == 2 && module.Connections() == 2; }));
}

TEST_F(TcpLinkTest, AStreamingModuleKeepsTheLink) {
  ASSERT_TRUE(StartTcpLink(link, Loopback(), module.Port()));
  ASSERT_TRUE(PumpUntil([&] { return link.connected.load(); }));
  COptionCommand option;
  QueueTcpSend(link, option.GetBuffer(), kCollectorFrameSize);
  CCommand start = CCommand::Make(CID_DATA);
  QueueTcpSend(link, start.GetBuffer(), kCollectorFrameSize);
  ASSERT_TRUE(PumpUntil([&] { return module.With([](CollectorCore& c) { return c.Streaming(); }); }));
  TestClockScope clock;
  // Thirty steps of 100 ms carry the test clock 3000 ms forward. Each step waits for fresh data
  // and drains it, so the pool never runs dry and the link keeps hearing the module.
  for (int step = 0; step < 30; ++step) {
    platform::testclock::Advance(100);
    const int seen = window.Count(WM_LINK_DATA);
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_LINK_DATA) > seen; }));
    Drain(link);
  }
  EXPECT_EQ(window.Count(WM_LINK_LOST), 0);
  EXPECT_EQ(module.Connections(), 1);
}

TEST_F(TcpLinkTest, APeerThatClosesIsLostAndReconnected) {
  ASSERT_TRUE(StartTcpLink(link, Loopback(), module.Port()));
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_LINK_CONNECTED) == 1; }));
  // The simulator closes its side; the link must notice the close and reconnect without a clock
  // change.
  module.DropConnection();
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_LINK_LOST) == 1; }));
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_LINK_CONNECTED) == 2; }));
}

// The collector window tells the connections' bytes apart by their number: it never repeats, not
// even after a restart, and nothing the link received before a restart is left queued.
TEST_F(TcpLinkTest, EachConnectionHasANumberOfItsOwnAndARestartKeepsNothingOfTheOneBefore) {
  ASSERT_TRUE(StartTcpLink(link, Loopback(), module.Port()));
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_LINK_CONNECTED) == 1; }));
  CCommand identify = CCommand::Make(CID_GETDEVINFO);
  QueueTcpSend(link, identify.GetBuffer(), kCollectorFrameSize);
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_LINK_DATA) == 1; }));
  {
    std::lock_guard<std::mutex> lock(link.receiveLock);
    ASSERT_EQ(link.receiveQueue.size(), 1u);
    // A queued block carries the number that the connection reported in WM_LINK_CONNECTED's
    // parameter.
    EXPECT_EQ(link.receiveQueue.front()->connection, static_cast<std::uint32_t>(window.connected[0]));
  }
  module.DropConnection();
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_LINK_CONNECTED) == 2; }));

  TcpCollector other;
  ASSERT_TRUE(other.Start());
  // The link is started again without a stop in between, which must discard the reply still queued
  // from the earlier connection.
  ASSERT_TRUE(StartTcpLink(link, Loopback(), other.Port()));
  EXPECT_EQ(TakeReceivedBlock(link), nullptr) << "the reply to the old link is still queued";
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_LINK_CONNECTED) == 3; }));
  // Numbers start above zero and rise strictly across a reconnection and a restart.
  EXPECT_GT(window.connected[0], 0);
  EXPECT_LT(window.connected[0], window.connected[1]);
  EXPECT_LT(window.connected[1], window.connected[2]);
}

TEST_F(TcpLinkTest, APeerThatDropsEveryConnectionAtOnceIsTriedAgainAfterAPause) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = Loopback();
  socklen_t len = sizeof at;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &len);
  std::atomic<int> accepted{0};
  std::atomic<bool> stop{false};
  // The peer accepts and closes at once, so every connection the link makes is lost immediately.
  // The 20 ms poll timeout lets the loop notice stop.
  std::thread peer([&] {
    while (!stop) {
      pollfd p{listener, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept(listener, nullptr, nullptr);
      if (fd >= 0) ::close(fd);
      ++accepted;
    }
  });
  ASSERT_TRUE(StartTcpLink(link, Loopback(), ntohs(at.sin_port)));
  // Messages are pumped for 1500 ms with no early exit, long enough for the first attempt and one
  // retry a second later.
  PumpUntil([] { return false; }, 1500);
  // The link is stopped before the peer thread, so no attempt lands after accepting ends.
  StopTcpLink(link);
  stop = true;
  peer.join();
  ::close(listener);
  EXPECT_GE(accepted, 1);
  EXPECT_LE(accepted, 2) << "one attempt a second, the first at once";
  // Each accepted connection was reported once as connected.
  EXPECT_EQ(window.Count(WM_LINK_CONNECTED), accepted);
}

TEST_F(TcpLinkTest, StopsWithinItsBoundWhileConnectedAndWhileRetrying) {
  ASSERT_TRUE(StartTcpLink(link, Loopback(), module.Port()));
  ASSERT_TRUE(PumpUntil([&] { return link.connected.load(); }));
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(StopTcpLink(link));
  // Stopping while connected must finish inside kLinkStopMs.
  EXPECT_LT(MsSince(start), static_cast<long>(kLinkStopMs));
  EXPECT_FALSE(link.connected);
  EXPECT_TRUE(PumpUntil([&] { return window.Count(WM_LINK_LOST) == 1; }));

  // Nobody listens on this port: the worker sits in its pause between attempts.
  int deadPort = 0;
  {
    // A collector is started and destroyed only to obtain a port on which nothing listens
    // afterwards.
    TcpCollector gone;
    ASSERT_TRUE(gone.Start());
    deadPort = gone.Port();
  }
  ASSERT_TRUE(StartTcpLink(link, Loopback(), deadPort));
  start = std::chrono::steady_clock::now();
  EXPECT_TRUE(StopTcpLink(link));
  EXPECT_LT(MsSince(start), static_cast<long>(kLinkStopMs));
  EXPECT_FALSE(link.connected) << "a link that never connected does not report itself up";
  // A start that never connected still reports one WM_LINK_LOST when stopped, bringing the count
  // to two.
  EXPECT_TRUE(PumpUntil([&] { return window.Count(WM_LINK_LOST) == 2; })) << "each end is reported once";
}

// A module that streams without pause (or, `once`, sends one buffer and waits) until told to
// stop, then closes.
class StreamingPeer {
 public:
  // One connection is accepted on an ephemeral loopback port. With once, 1200 zero bytes are sent
  // a single time and then the thread idles until Stop.
  explicit StreamingPeer(bool once = false) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = Loopback();
    socklen_t len = sizeof at;
    ::bind(listen_, reinterpret_cast<sockaddr*>(&at), sizeof at);
    ::listen(listen_, 1);
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&at), &len);
    port_ = ntohs(at.sin_port);
    // MSG_NOSIGNAL keeps a closed link from raising SIGPIPE. MSG_DONTWAIT in the streaming loop
    // keeps a full socket buffer from blocking, so stop_ is still checked.
    thread_ = std::thread([this, once] {
      const int fd = ::accept(listen_, nullptr, nullptr);
      std::uint8_t bytes[1200] = {};
      if (once && fd >= 0) ::send(fd, bytes, sizeof bytes, MSG_NOSIGNAL);
      while (once && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      while (!stop_ && fd >= 0) ::send(fd, bytes, sizeof bytes, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (fd >= 0) ::close(fd);
    });
  }
  // The thread is joined before the listening socket is closed.
  ~StreamingPeer() {
    Stop();
    ::close(listen_);
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int Port() const { return port_; }

 private:
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(TcpLinkTest, StopsWithinItsBoundWhileTheModuleStreamsUnderAFrozenClock) {
  StreamingPeer peer;
  ASSERT_TRUE(StartTcpLink(link, Loopback(), peer.Port()));
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_LINK_DATA) > 0; }));
  bool stopped = false;
  {
    TestClockScope clock;
    // Stop is called with the clock frozen and the module still sending, so the bound cannot
    // depend on test time moving.
    stopped = StopTcpLink(link);
  }
  peer.Stop();
  EXPECT_TRUE(stopped) << "closing the socket keeps draining what the module sends";
}

TEST_F(TcpLinkTest, WaitingForAFreeBlockPausesEvenWithAWakeLeftSet) {
  std::vector<CSerialBlocks*> held;
  while (CSerialBlocks* b = new (std::nothrow) CSerialBlocks) held.push_back(b);
  StreamingPeer peer(true);
  ASSERT_TRUE(StartTcpLink(link, Loopback(), peer.Port()));
  // poolWaits counts the worker's turns that found no free block.
  ASSERT_TRUE(PumpUntil([&] { return link.poolWaits > 0; }));
  // As a send queued just after the worker emptied the queue leaves it.
  link.wake.Set();
  // Over ten pool-wait periods, fewer than 30 new turns shows that the set wake did not make the
  // worker spin.
  const std::uint64_t before = link.poolWaits;
  std::this_thread::sleep_for(std::chrono::milliseconds(10 * kLinkPoolWaitMs));
  EXPECT_LT(link.poolWaits - before, 30u) << "each turn without a block pauses";

  // Returning the blocks must let the held bytes through as data.
  for (CSerialBlocks* b : held) delete b;
  EXPECT_TRUE(PumpUntil([&] { return window.Count(WM_LINK_DATA) > 0; })) << "the bytes come once blocks are back";
  StopTcpLink(link);
  peer.Stop();
}

TEST(BlockPool, BitSetSizesAndCallerBytes) {
  // The sizes match four bytes for each started group of 32 bits plus one: 200 gives 7 words (28
  // bytes), 32 gives 8, and 1 gives 4.
  EXPECT_EQ(CBitSet::SizeFor(200), 28u);
  EXPECT_EQ(CBitSet::SizeFor(32), 8u);
  EXPECT_EQ(CBitSet::SizeFor(1), 4u);
  std::uint8_t small[8];
  CBitSet bits;
  // Setup refuses caller bytes too small for the bit count: 200 bits need 28 bytes but only 8 are
  // given, while 33 bits need exactly 8.
  EXPECT_FALSE(bits.Setup(small, 200, sizeof small));
  EXPECT_TRUE(bits.Setup(small, 33, sizeof small));
  bits.Set(32);
  EXPECT_TRUE(bits.Test(32));
  EXPECT_FALSE(bits.Test(31));
  // A bit index past the set's size tests false rather than reading beyond it.
  EXPECT_FALSE(bits.Test(500));
}

TEST(BlockPool, AnExhaustedPoolHandsOutNothingAndRecoversWhenBlocksComeBack) {
  std::vector<CSerialBlocks*> taken;
  while (CSerialBlocks* b = new (std::nothrow) CSerialBlocks) taken.push_back(b);
  EXPECT_EQ(taken.size(), kSerialBlockPool);
  EXPECT_EQ(CSerialBlocks::InUse(), kSerialBlockPool);
  // Another thread finds the pool's lock free and gets a block once one is back.
  delete taken.back();
  taken.pop_back();
  CSerialBlocks* fromThread = nullptr;
  // The allocation runs on another thread to show the pool's lock is not left held by this one.
  std::thread([&] { fromThread = new (std::nothrow) CSerialBlocks; }).join();
  ASSERT_NE(fromThread, nullptr);
  taken.push_back(fromThread);
  // A pointer one byte into a pool block is not the start of a block and is refused.
  EXPECT_FALSE(CSerialBlocks::PoolFreeBlock(reinterpret_cast<std::uint8_t*>(taken[0]) + 1));
  int local = 0;
  // A pointer outside the pool is refused.
  EXPECT_FALSE(CSerialBlocks::PoolFreeBlock(&local));
  for (CSerialBlocks* b : taken) delete b;
  EXPECT_EQ(CSerialBlocks::InUse(), 0u);
  // After every block is back, block 0 is already free, so freeing it again is refused.
  EXPECT_FALSE(CSerialBlocks::PoolFree(0)) << "a block given back twice is refused";
}
