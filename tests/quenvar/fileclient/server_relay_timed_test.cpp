// What the relay costs while it has nothing to do, measured on the process's CPU clock, and how
// its look-ups of a server's name are timed: never waited for, and paced.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>
#include <zmq.h>

#include <chrono>
#include <thread>

#include "quenvar/fileclient/server_relay.h"
#include "tests/quenvar/fileclient/relay_peers.h"

namespace {

using Clock = std::chrono::steady_clock;

long long Ms(Clock::duration duration) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}
constexpr int kPort = 5999;  // nothing listens: the look-up never lets a connection get so far

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One end fills the queue toward the other, which reads nothing, and is then reset: the relay
// ends the other side and goes back to sleep.
TEST(RelayCpu, AResetWhileTheQueueTowardThePeerIsFullEndsThePairAndCostsNothing) {
  for (const bool serverResets : {true, false}) {
    SCOPED_TRACE(serverResets ? "the server resets" : "the client resets");
    int port = 0;
    const int listener = Listen(port);
    ASSERT_GE(listener, 0);
    ServerRelay relay;
    ASSERT_TRUE(relay.Start("127.0.0.1", {{port, {1, 1ull << 40}, false}}));
    const int client = ConnectThrough(relay, port);
    const int server = AcceptWithin(listener, 5000);
    ASSERT_GE(client, 0);
    ASSERT_GE(server, 0);
    const int sender = serverResets ? server : client;
    const int other = serverResets ? client : server;
    ASSERT_TRUE(SendUntilStalled(sender, serverResets ? ServerGreeting() + LongFrameHeader(1ull << 40) : "", 'x'));
    Reset(sender);
    // A measurement window with this thread asleep, not a wait for something to happen.
    const double before = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_LT(ProcessCpuSeconds() - before, 0.2);
    EXPECT_TRUE(EndsWithin(other, 5000));
    ::close(other);
    ::close(listener);
    relay.Stop();
  }
}

// A ZeroMQ socket asks a relay for the server by a name, whose look-ups the test holds back.
class RelayLookUps : public ::testing::Test {
 protected:
  ~RelayLookUps() override {
    if (socket != nullptr) zmq_close(socket);
    zmq_ctx_term(context);
  }
  void AskByName(ServerRelay& relay) {
    ASSERT_TRUE(relay.Start("server.test", {{kPort, {1, 100}, false}}));
    socket = ZmqThroughRelay(context, relay, ZMQ_REQ, "tcp://server.test:" + std::to_string(kPort));
    ASSERT_NE(socket, nullptr);
  }
  void CloseSocket() {
    zmq_close(socket);
    socket = nullptr;
  }

  void* context = zmq_ctx_new();
  void* socket = nullptr;
};

TEST_F(RelayLookUps, StopReturnsAtOnceWhileALookUpHangs) {
  HeldResolver resolver(0, 3000);
  {
    ServerRelay relay(resolver.Get());
    AskByName(relay);
    ASSERT_TRUE(resolver.Started(1, 5000));
    CloseSocket();
    const auto start = Clock::now();
    relay.Stop();
    EXPECT_LT(Ms(Clock::now() - start), 200);
  }
  // The look-up ends after the relay has gone, touching only what it owns.
  EXPECT_TRUE(resolver.Ended(1, 5000));
}

TEST_F(RelayLookUps, ANameIsLookedUpAgainOnlyAWhileAfterTheLastLookUpEnded) {
  HeldResolver resolver(0, 300, false);
  ServerRelay relay(resolver.Get());
  AskByName(relay);
  ASSERT_TRUE(resolver.Started(4, 10000));
  CloseSocket();
  relay.Stop();
  const auto starts = resolver.Starts();
  const auto ends = resolver.Ends();
  for (std::size_t i = 0; i + 1 < starts.size() && i < ends.size(); ++i) {
    EXPECT_GE(Ms(starts[i + 1] - ends[i]), 100) << i;
  }
  EXPECT_TRUE(resolver.Ended(static_cast<int>(starts.size()), 5000));
}

}  // namespace
