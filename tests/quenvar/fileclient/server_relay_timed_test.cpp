// What the relay costs while it has nothing to do, measured on the process's CPU clock; how its
// look-ups of a server's name are timed (never waited for, and paced); and how soon a client's
// socket gets through connections that never log in.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>
#include <zmq.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "quenvar/fileclient/server_relay.h"
#include "tests/quenvar/fileclient/relay_peers.h"
#include "tests/support/test_support.h"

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
    EXPECT_LT(testing_support::MsSince(start), 200);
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

// Sends garbage on one connection after another, each once the relay has closed the last (or a
// second has passed), until told to stop.
void Flood(const ServerRelay& relay, const std::atomic<bool>& flooding) {
  static const std::string kGarbage[] = {kGreetingWithoutLogin, "GET / HTTP/1.0\r\n\r\n", std::string(600, '\x05'),
                                         kGreetingWithLogin + std::string(20, '\x01')};
  for (int i = 0; flooding; ++i) {
    const int fd = ConnectToRelay(relay);
    if (fd < 0) continue;
    const std::string& garbage = kGarbage[i % 4];
    ::send(fd, garbage.data(), garbage.size(), MSG_NOSIGNAL);
    EndsWithin(fd, 1000);
    ::close(fd);
  }
}

// Local connections that never log in hold the relay's few places only for a moment: a client's
// socket still exchanges with its server within about a second, behind twenty that never log in
// (every place taken and four more waiting) or through a flood of garbage.
TEST(RelayCrowd, AClientsSocketGetsThroughWithinASecondPastConnectionsThatNeverLogIn) {
  for (const bool garbage : {false, true}) {
    SCOPED_TRACE(garbage ? "a flood of garbage" : "twenty that never log in");
    void* context = zmq_ctx_new();
    void* server = zmq_socket(context, ZMQ_REP);
    const int linger = 0;
    const int timeout = 5000;
    zmq_setsockopt(server, ZMQ_LINGER, &linger, sizeof linger);
    zmq_setsockopt(server, ZMQ_RCVTIMEO, &timeout, sizeof timeout);
    char endpoint[64];
    std::size_t size = sizeof endpoint;
    ASSERT_EQ(zmq_bind(server, "tcp://127.0.0.1:*"), 0);
    ASSERT_EQ(zmq_getsockopt(server, ZMQ_LAST_ENDPOINT, endpoint, &size), 0);
    const std::string address = endpoint;
    ServerRelay relay;
    ASSERT_TRUE(relay.Start("127.0.0.1", {{std::stoi(address.substr(address.rfind(':') + 1)), {3, 1 << 20}, false}}));
    std::vector<int> idle;
    for (int i = 0; !garbage && i < 20; ++i) {
      idle.push_back(ConnectToRelay(relay));
      // The first sixteen take every place; the others wait to be accepted.
      if (i < 16) {
        ASSERT_TRUE(testing_support::PumpUntil([&] { return WaitingToBeAccepted(relay) == 0; }));
      }
    }
    std::atomic<bool> flooding{garbage};
    std::vector<std::thread> floods;
    for (int i = 0; garbage && i < 4; ++i) floods.emplace_back([&] { Flood(relay, flooding); });
    const auto start = Clock::now();
    void* client = ZmqThroughRelay(context, relay, ZMQ_REQ, address);
    char heard[8] = {};
    EXPECT_EQ(zmq_send(client, "hello", 5, 0), 5);
    EXPECT_EQ(zmq_recv(server, heard, sizeof heard, 0), 5);
    EXPECT_EQ(zmq_send(server, "world", 5, 0), 5);
    EXPECT_EQ(zmq_recv(client, heard, sizeof heard, 0), 5);
    EXPECT_LT(testing_support::MsSince(start), 1000);
    flooding = false;
    for (std::thread& flood : floods) flood.join();
    for (const int fd : idle) {
      EXPECT_GE(fd, 0);
      if (fd >= 0) ::close(fd);
    }
    zmq_close(client);
    zmq_close(server);
    relay.Stop();
    zmq_ctx_term(context);
  }
}

}  // namespace
