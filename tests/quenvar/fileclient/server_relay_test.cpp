// The relay between a client's ZeroMQ sockets and its server, with real sockets on loopback: an
// honest exchange with a server that comes up late, what it refuses to relay to, a server cut off
// for breaking its limits and connected to again, and a stop while ZeroMQ still waits for a
// server that never came.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zmq.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "quenvar/fileclient/server_relay.h"
#include "shared/fileshare/fileshare_socket.h"
#include "tests/quenvar/fileclient/relay_peers.h"
#include "tools/fileshare_peer/fileshare_peer.h"
#include "tools/fileshare_peer/zmtp_peer.h"

namespace {

using Clock = std::chrono::steady_clock;

class RelayTest : public ::testing::Test {
 protected:
  RelayTest() : context(zmq_ctx_new()), port(FreePortBase()) {}
  ~RelayTest() override {
    for (void* socket : sockets) CloseSocketNoLinger(socket);
    relay.Stop();
    zmq_ctx_term(context);
  }

  void* Socket(int type) {
    void* socket = zmq_socket(context, type);
    const int linger = 0;
    const int timeout = 5000;
    zmq_setsockopt(socket, ZMQ_LINGER, &linger, sizeof linger);
    zmq_setsockopt(socket, ZMQ_RCVTIMEO, &timeout, sizeof timeout);
    sockets.push_back(socket);
    return socket;
  }
  void* ThroughRelay(int type, int offset = 0, const std::string& host = "127.0.0.1") {
    void* socket = ZmqThroughRelay(context, relay, type, "tcp://" + host + ":" + std::to_string(port + offset));
    EXPECT_NE(socket, nullptr);
    if (socket != nullptr) sockets.push_back(socket);
    return socket;
  }
  static std::string Receive(void* socket) {
    char buffer[256];
    const int n = zmq_recv(socket, buffer, sizeof buffer, 0);
    return n < 0 ? "(nothing)" : std::string(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer)));
  }
  // One request and its reply between a REQ client and a REP server.
  static void Exchange(void* client, void* server) {
    ASSERT_EQ(zmq_send(client, "hello", 5, 0), 5);
    EXPECT_EQ(Receive(server), "hello");
    ASSERT_EQ(zmq_send(server, "world", 5, 0), 5);
    EXPECT_EQ(Receive(client), "world");
  }

  void* context;
  int port;
  ServerRelay relay;
  std::vector<void*> sockets;
};

TEST_F(RelayTest, RelaysAnHonestExchangeWithAServerThatComesUpLate) {
  ASSERT_NE(port, 0);
  // The address as a person may write it, and as ZeroMQ reads it.
  ASSERT_TRUE(relay.Start("127.1", {{port, {3, 1 << 20}, true}}));
  void* client = ThroughRelay(ZMQ_REQ, 0, "127.1");
  ASSERT_EQ(zmq_send(client, "hello", 5, 0), 5);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  void* server = Socket(ZMQ_REP);
  ASSERT_EQ(zmq_bind(server, ("tcp://127.0.0.1:" + std::to_string(port)).c_str()), 0);
  EXPECT_EQ(Receive(server), "hello");
  ASSERT_EQ(zmq_send(server, "world", 5, 0), 5);
  EXPECT_EQ(Receive(client), "world");
  EXPECT_EQ(relay.Cuts(), 0u);
}

TEST_F(RelayTest, RelaysAgainWhenStartedAfterAStop) {
  void* server = Socket(ZMQ_REP);
  ASSERT_EQ(zmq_bind(server, ("tcp://127.0.0.1:" + std::to_string(port)).c_str()), 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(relay.Start("127.0.0.1", {{port, {3, 1 << 20}, false}}));
    void* client = ThroughRelay(ZMQ_REQ);
    ASSERT_NO_FATAL_FAILURE(Exchange(client, server));
    CloseSocketNoLinger(client);
    sockets.pop_back();
    relay.Stop();
  }
}

TEST_F(RelayTest, RelaysWhileALookUpOfTheServersNameHangs) {
  HeldResolver resolver(1, 10000);
  ServerRelay named(resolver.Get());
  ASSERT_TRUE(named.Start("server.test", {{port, {3, 1 << 20}, false}, {port + 1, {1, 100}, false}}));
  void* server = Socket(ZMQ_REP);
  ASSERT_EQ(zmq_bind(server, ("tcp://127.0.0.1:" + std::to_string(port)).c_str()), 0);
  const std::string endpoint = "tcp://server.test:" + std::to_string(port);
  void* client = ZmqThroughRelay(context, named, ZMQ_REQ, endpoint);
  // A socket whose server is not up: its connection waits for a look-up that hangs.
  void* waiting = ZmqThroughRelay(context, named, ZMQ_SUB, "tcp://server.test:" + std::to_string(port + 1));
  ASSERT_NE(client, nullptr);
  ASSERT_NE(waiting, nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) {
      ASSERT_TRUE(resolver.Started(2, 5000));
    }
    ASSERT_NO_FATAL_FAILURE(Exchange(client, server));
  }
  EXPECT_FALSE(resolver.Ended(2, 0));
  CloseSocketNoLinger(client);
  CloseSocketNoLinger(waiting);
  named.Stop();
  resolver.Open();
  EXPECT_TRUE(resolver.Ended(2, 5000));
}

TEST_F(RelayTest, TakesOnlyConnectionsThatLogInWithItsSecret) {
  ASSERT_TRUE(relay.Start("127.0.0.1", {{port, {1, 100}, false}}));
  ServerRelay other;
  ASSERT_TRUE(other.Start("127.0.0.1", {{port, {1, 100}, false}}));
  const std::string login = SocksLogin(relay);
  ASSERT_FALSE(login.empty());
  std::string wrong = login;
  wrong.back() = static_cast<char>(wrong.back() ^ 1);
  const struct {
    const char* what;
    std::string greeting;
    std::string login;
    bool taken;
  } cases[] = {
      {"no login offered", kGreetingWithoutLogin, "", false},
      {"a wrong password", kGreetingWithLogin, wrong, false},
      {"another relay's secret", kGreetingWithLogin, SocksLogin(other), false},
      {"its own secret", kGreetingWithLogin, login, true},
  };
  for (const auto& c : cases) {
    const int fd = SocksOpen(relay, c.greeting, c.login);
    EXPECT_EQ(fd >= 0, c.taken) << c.what;
    if (fd >= 0) ::close(fd);
  }
  other.Stop();
}

// A peer may send its greeting, login and request at once; each is answered in turn.
TEST_F(RelayTest, AnswersAGreetingLoginAndRequestSentAtOnce) {
  ASSERT_TRUE(relay.Start("127.0.0.1", {{port, {1, 100}, false}}));
  void* server = Socket(ZMQ_REP);
  ASSERT_EQ(zmq_bind(server, ("tcp://127.0.0.1:" + std::to_string(port)).c_str()), 0);
  const int fd = ConnectToRelay(relay);
  ASSERT_GE(fd, 0);
  std::string all = kGreetingWithLogin + SocksLogin(relay) + std::string{5, 1, 0, 1, 127, 0, 0, 1};
  all += static_cast<char>(port >> 8);
  all += static_cast<char>(port & 0xff);
  ASSERT_EQ(::send(fd, all.data(), all.size(), MSG_NOSIGNAL), static_cast<ssize_t>(all.size()));
  char reply[14];
  pollfd item{fd, POLLIN, 0};
  std::size_t got = 0;
  while (got < sizeof reply && ::poll(&item, 1, 5000) == 1) {
    const ssize_t n = ::recv(fd, reply + got, sizeof reply - got, 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ASSERT_EQ(got, sizeof reply);
  EXPECT_EQ(std::string(reply, 4), std::string("\x05\x02\x01\x00", 4));
  EXPECT_EQ(reply[5], 0);  // connected
  ::close(fd);
}

// Peers keep knocking, one with the login of the run before, while the relay stops and starts:
// each run takes its own secret only, and relays.
TEST_F(RelayTest, ARestartedRelayTakesOnlyItsOwnRunsSecretWhilePeersKeepKnocking) {
  void* server = Socket(ZMQ_REP);
  ASSERT_EQ(zmq_bind(server, ("tcp://127.0.0.1:" + std::to_string(port)).c_str()), 0);
  std::atomic<int> proxyPort{0};
  std::atomic<bool> knocking{true};
  std::thread knocker([&] {
    for (int i = 0; knocking; ++i) {
      const int fd = ConnectToPort(proxyPort);
      if (fd < 0) continue;
      const std::string garbage = i % 2 == 0 ? kGreetingWithLogin : "GET /";
      ::send(fd, garbage.data(), garbage.size(), MSG_NOSIGNAL);
      ::close(fd);
    }
  });
  std::string before;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(relay.Start("127.0.0.1", {{port, {3, 1 << 20}, false}}));
    const std::string proxy = relay.ProxyAddress();
    proxyPort = std::stoi(proxy.substr(proxy.find(':') + 1));
    const std::string login = SocksLogin(relay);
    if (!before.empty()) {
      EXPECT_NE(login, before);
      EXPECT_LT(SocksOpen(relay, kGreetingWithLogin, before), 0);
    }
    before = login;
    void* client = ThroughRelay(ZMQ_REQ);
    ASSERT_NO_FATAL_FAILURE(Exchange(client, server));
    CloseSocketNoLinger(client);
    sockets.pop_back();
    relay.Stop();
  }
  knocking = false;
  knocker.join();
}

// Relays stopped and destroyed one after another while their look-ups hang: each look-up ends
// later touching only what it owns (the sanitizers watch).
TEST_F(RelayTest, LookUpsThatOutliveTheirRelayTouchNothingOfIt) {
  HeldResolver resolver(0, 10000);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    auto named = std::make_unique<ServerRelay>(resolver.Get());
    ASSERT_TRUE(named->Start("server.test", {{port, {1, 100}, false}}));
    void* socket = ZmqThroughRelay(context, *named, ZMQ_REQ, "tcp://server.test:" + std::to_string(port));
    ASSERT_NE(socket, nullptr);
    ASSERT_TRUE(resolver.Started(round + 1, 5000));
    CloseSocketNoLinger(socket);
    named.reset();
  }
  resolver.Open();
  EXPECT_TRUE(resolver.Ended(5, 5000));
}

// What a ZeroMQ socket says to its proxy, caught by a listener that plays the proxy, then said to
// the relay: routed, the socket logs in with the relay's secret; without it, it is refused.
TEST_F(RelayTest, ZeroMQLogsInWithTheSecretItIsRoutedWithAndIsRefusedWithout) {
  ASSERT_TRUE(relay.Start("127.0.0.1", {{port, {1, 100}, false}}));
  int proxyPort = 0;
  const int listener = Listen(proxyPort);
  ASSERT_GE(listener, 0);
  const std::string proxy = "127.0.0.1:" + std::to_string(proxyPort);
  for (const bool routed : {true, false}) {
    SCOPED_TRACE(routed ? "routed" : "only the proxy's address");
    void* socket = Socket(ZMQ_REQ);
    if (routed) {
      ASSERT_TRUE(relay.Route(socket));
    }
    ASSERT_EQ(zmq_setsockopt(socket, ZMQ_SOCKS_PROXY, proxy.c_str(), proxy.size()), 0);
    ASSERT_EQ(zmq_connect(socket, ("tcp://127.0.0.1:" + std::to_string(port)).c_str()), 0);
    const int caught = AcceptWithin(listener, 5000);
    ASSERT_GE(caught, 0);
    const SocksHello hello = CatchHello(caught);
    EXPECT_EQ(hello.greeting, routed ? kGreetingWithLogin : kGreetingWithoutLogin);
    EXPECT_EQ(hello.login, routed ? SocksLogin(relay) : "");
    const int fd = SocksOpen(relay, hello.greeting, hello.login);
    EXPECT_EQ(fd >= 0, routed);
    if (fd >= 0) ::close(fd);
    // ZeroMQ lets go first: a connection that fails under it during SOCKS aborts it at its close.
    CloseSocketNoLinger(socket);
    sockets.pop_back();
    EXPECT_TRUE(EndsWithin(caught, 5000));
    ::close(caught);
  }
  ::close(listener);
}

// Megabytes each way, read by a peer that takes small bites: the relay's buffers fill, are sent
// in parts and wrap; every byte must come through once and in order.
TEST_F(RelayTest, PassesLongStreamsWholeAndInOrderToASlowReader) {
  int serverPort = 0;
  const int listener = Listen(serverPort);
  ASSERT_GE(listener, 0);
  ASSERT_TRUE(relay.Start("127.0.0.1", {{serverPort, {1, 1ull << 40}, false}}));
  std::mt19937 random(7);
  std::string body(16 << 20, '\0');
  for (char& c : body) c = static_cast<char>(random());
  for (const bool fromServer : {true, false}) {
    SCOPED_TRACE(fromServer ? "from the server" : "to the server");
    const int client = ConnectThrough(relay, serverPort);
    const int server = AcceptWithin(listener, 5000);
    ASSERT_GE(client, 0);
    ASSERT_GE(server, 0);
    const std::string sent = fromServer ? ServerGreeting() + LongFrameHeader(body.size()) + body : body;
    std::thread writer([&] {
      const int to = fromServer ? server : client;
      for (std::size_t at = 0; at < sent.size();) {
        const ssize_t n = ::send(to, sent.data() + at, sent.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
    });
    std::string heard;
    char bite[777];
    const int from = fromServer ? client : server;
    while (heard.size() < sent.size()) {
      pollfd item{from, POLLIN, 0};
      if (::poll(&item, 1, 5000) <= 0) break;
      const ssize_t n = ::recv(from, bite, sizeof bite, 0);
      if (n <= 0) break;
      heard.append(bite, static_cast<std::size_t>(n));
    }
    // Ends a writer still held in its send, should the bytes have stopped coming.
    ::shutdown(client, SHUT_RDWR);
    ::shutdown(server, SHUT_RDWR);
    writer.join();
    EXPECT_EQ(heard.size(), sent.size());
    EXPECT_TRUE(heard == sent);
    ::close(client);
    ::close(server);
  }
  ::close(listener);
}

// A SOCKS request as ZeroMQ sends it, after its greeting.
std::string SocksRequest(unsigned char type, const std::string& address, int port) {
  std::string request = {5, 1, 0, static_cast<char>(type)};
  if (type == 3) request += static_cast<char>(address.size());
  request += address;
  request += static_cast<char>(port >> 8);
  request += static_cast<char>(port & 0xff);
  return request;
}

// Whether the relay closes a connection that asks for `request` (after a proper greeting and login).
bool Refused(const ServerRelay& relay, const std::string& request) {
  const int fd = SocksOpen(relay, kGreetingWithLogin, SocksLogin(relay));
  bool closed = false;
  if (fd >= 0 && ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0) {
    char reply[16];
    pollfd item{fd, POLLIN, 0};
    closed = ::poll(&item, 1, 1000) == 1 && ::recv(fd, reply, sizeof reply, 0) == 0;
  }
  if (fd >= 0) ::close(fd);
  return closed;
}

TEST_F(RelayTest, RelaysToNoOtherHostOrPort) {
  ASSERT_NE(port, 0);
  ASSERT_TRUE(relay.Start("127.0.0.1", {{port, {1, 100}, false}}));
  const std::string self("\x7f\x00\x00\x01", 4);
  const std::string other("\x7f\x00\x00\x02", 4);
  const struct {
    const char* what;
    std::string request;
    bool refused;
  } cases[] = {
      {"another address", SocksRequest(1, other, port), true},
      {"another port", SocksRequest(1, self, port + 1), true},
      {"a name for the address", SocksRequest(3, "localhost", port), true},
      {"an IPv6 address", SocksRequest(4, std::string(15, '\0') + "\x01", port), true},
      {"a command other than connect", std::string("\x05\x02\x00\x01", 4) + self + "\x00\x01", true},
      {"the server itself", SocksRequest(1, self, port), false},
  };
  for (const auto& c : cases) EXPECT_EQ(Refused(relay, c.request), c.refused) << c.what;
}

TEST_F(RelayTest, CutsAServerBeyondItsLimitsAndZeroMQConnectsAgain) {
  ZmtpListener listener(port);
  ASSERT_NE(listener.port(), 0);
  ASSERT_TRUE(relay.Start("127.0.0.1", {{port, {1, 100}, false}}));
  void* client = ThroughRelay(ZMQ_SUB);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const auto server = listener.Accept("PUB");
    ASSERT_TRUE(server);
    // A subscription joins a moment after the connection; the first messages may go unheard.
    std::string heard;
    for (int i = 0; i < 50 && heard != "news"; ++i) {
      ASSERT_TRUE(server->SendFrame("news", false));
      char buffer[16];
      const int n = zmq_recv(client, buffer, sizeof buffer, ZMQ_DONTWAIT);
      if (n > 0) heard.assign(buffer, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(heard, "news");
    server->SendFrame("one", true);
    server->SendFrame("two", false);
    EXPECT_TRUE(server->Dropped(2000));
    EXPECT_EQ(relay.Cuts(), static_cast<std::uint64_t>(round + 1));
  }
}

TEST_F(RelayTest, StopsWhileZeroMQStillWaitsForAServerThatNeverCame) {
  ASSERT_TRUE(relay.Start("127.0.0.1", {{port, {1, 100}, false}}));
  void* client = ThroughRelay(ZMQ_REQ);
  zmq_send(client, "hello", 5, ZMQ_DONTWAIT);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CloseSocketNoLinger(client);
  sockets.clear();
  const auto start = Clock::now();
  relay.Stop();
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
}

}  // namespace
