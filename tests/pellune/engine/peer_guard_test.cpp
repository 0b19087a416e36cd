// The peer guard on its own, over a real ZeroMQ server socket on loopback: connections come and go
// by the hundred while the process opens and closes descriptors of its own at a high rate, so the
// numbers ZeroMQ gives back are taken again at once. The guard must only ever arm and cut
// descriptors of the server's connections, never one of those, and still cut the peers that hold
// too much, also on the numbers of connections whose start it never heard, and never watch one
// connection twice when ZeroMQ reports an end before its start. Run under
// ThreadSanitizer too (label tsan-able), which reports any descriptor the guard touches while
// another thread closes it.
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <zmq.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "pellune/engine/peer_guard.h"
#include "tests/pellune/engine/knocking_peers.h"
#include "tests/support/test_support.h"
#include "tools/fileshare_peer/fileshare_peer.h"
#include "tools/fileshare_peer/zmtp_peer.h"

namespace {

constexpr std::uint64_t kEdgeTriggered = 1u << 31;  // EPOLLET as the kernel prints it

// An entry of an epoll set, as /proc shows it: the file it watches.
struct Entry {
  int fd;
  unsigned long inode;
  std::string device;
};

// The edge-triggered entries of every epoll set in the process: the guard's (ZeroMQ's own sets
// are level-triggered).
std::vector<Entry> GuardEntries() {
  std::vector<Entry> entries;
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) return entries;
  while (const dirent* item = ::readdir(folder)) {
    const std::string name = item->d_name;
    char target[64] = {};
    if (::readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target - 1) <= 0 ||
        std::string(target) != "anon_inode:[eventpoll]") {
      continue;
    }
    std::ifstream info("/proc/self/fdinfo/" + name);
    for (std::string line; std::getline(info, line);) {
      if (line.rfind("tfd:", 0) != 0) continue;
      std::istringstream fields(line);
      std::string word;
      Entry entry{};
      std::uint64_t events = 0;
      while (fields >> word) {
        if (word == "tfd:") fields >> entry.fd;
        if (word == "events:") fields >> std::hex >> events >> std::dec;
        if (word.rfind("ino:", 0) == 0) entry.inode = std::stoul(word.substr(4), nullptr, 16);
        if (word.rfind("sdev:", 0) == 0) entry.device = word.substr(5);
      }
      if ((events & kEdgeTriggered) != 0) entries.push_back(entry);
    }
  }
  ::closedir(folder);
  return entries;
}

// The local port of every TCP socket on this machine's IPv4 loopback, by inode.
std::unordered_map<unsigned long, int> LocalPorts() {
  std::unordered_map<unsigned long, int> ports;
  std::ifstream table("/proc/self/net/tcp");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits;
    int uid = 0;
    unsigned long timeout = 0, inode = 0;
    if (fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode &&
        inode != 0) {
      ports[inode] = std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
    }
  }
  return ports;
}

// The device /proc names for the files of a descriptor kind, read off an epoll set of our own.
std::string DeviceOf(int fd) {
  const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event event{};
  event.events = EPOLLIN;
  ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
  std::ifstream info("/proc/self/fdinfo/" + std::to_string(epoll));
  std::string device;
  for (std::string word; info >> word;) {
    if (word.rfind("sdev:", 0) == 0) device = word.substr(5);
  }
  ::close(epoll);
  return device;
}

// A server socket on loopback, served on a thread of its own as the engine serves its sockets:
// every frame taken is credited to the guard, every whole request answered. It is watched from
// before it binds, as the engine's are; `unheard`, when given, is called once it is bound and
// before it is watched, to make connections whose start the guard never hears.
class GuardedServer {
 public:
  static constexpr PeerGuard::Budget kBudget{4 << 10, 1 << 20, false, 0};

  GuardedServer(void* context, std::atomic<std::uint64_t>& dropped, const std::function<void(int)>& unheard = {})
      : guard_(dropped) {
    socket_ = zmq_socket(context, ZMQ_ROUTER);
    const int linger = 0;
    zmq_setsockopt(socket_, ZMQ_LINGER, &linger, sizeof linger);
    if (!unheard) watch_ = guard_.Watch(context, socket_, kBudget);
    for (int attempt = 0; attempt < 20 && port_ == 0; ++attempt) {
      const int port = FreePortBase();
      if (port != 0 && zmq_bind(socket_, ("tcp://127.0.0.1:" + std::to_string(port)).c_str()) == 0) port_ = port;
    }
    if (unheard && port_ != 0) {
      unheard(port_);
      watch_ = guard_.Watch(context, socket_, kBudget);
    }
    started_ = port_ != 0 && watch_ >= 0 && guard_.Start();
    if (started_) thread_ = std::thread([this] { Serve(); });
  }
  ~GuardedServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    guard_.Stop();
    zmq_close(socket_);
  }
  bool Started() const { return started_; }
  std::string Endpoint() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
  int Port() const { return port_; }

 private:
  void Serve() {
    std::vector<std::string> message;
    while (!stop_) {
      zmq_pollitem_t item{socket_, 0, ZMQ_POLLIN, 0};
      if (zmq_poll(&item, 1, 20) <= 0) continue;
      zmq_msg_t frame;
      zmq_msg_init(&frame);
      while (zmq_msg_recv(&frame, socket_, ZMQ_DONTWAIT) >= 0) {
        guard_.Delivered(watch_, zmq_msg_get(&frame, ZMQ_SRCFD), zmq_msg_size(&frame));
        message.emplace_back(static_cast<const char*>(zmq_msg_data(&frame)), zmq_msg_size(&frame));
        if (!zmq_msg_more(&frame)) {
          for (std::size_t i = 0; i < message.size(); ++i) {
            zmq_send(socket_, message[i].data(), message[i].size(),
                     ZMQ_DONTWAIT | (i + 1 < message.size() ? ZMQ_SNDMORE : 0));
          }
          message.clear();
        }
      }
      zmq_msg_close(&frame);
    }
  }

  PeerGuard guard_;
  void* socket_ = nullptr;
  int port_ = 0;
  int watch_ = -1;
  bool started_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Descriptors of the process's own, opened and closed without pause while the test runs: files,
// eventfds and pipes, a few dozen of them open at any time so that a number the guard wrongly
// took stays taken long enough to be seen.
class Churn {
 public:
  explicit Churn(std::string folder) : folder_(std::move(folder)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Churn() {
    stop_ = true;
    thread_.join();
  }
  int Opened() const { return opened_; }

 private:
  void Run() {
    std::mt19937 random(5);
    std::vector<int> open(48, -1);
    const std::string file = folder_ + "/churn.txt";
    for (unsigned step = 0; !stop_; ++step) {
      int& slot = open[random() % open.size()];
      if (slot >= 0) ::close(slot);
      switch (step % 3) {
        case 0:
          slot = ::eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);
          break;
        case 1:
          slot = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
          break;
        default: {
          int ends[2];
          if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            ::close(ends[1]);
            slot = ends[0];
          }
        }
      }
      ++opened_;
    }
    for (int fd : open) {
      if (fd >= 0) ::close(fd);
    }
  }

  std::string folder_;
  std::atomic<bool> stop_{false};
  std::atomic<int> opened_{0};
  std::thread thread_;
};

// A connection made, a request sent, and the connection gone at once or once answered.
void ShortConnections(void* context, const std::string& endpoint, const std::atomic<bool>& stop, std::atomic<int>& made,
                      unsigned seed) {
  std::mt19937 random(seed);
  while (!stop) {
    void* peer = zmq_socket(context, ZMQ_DEALER);
    const int linger = 0;
    zmq_setsockopt(peer, ZMQ_LINGER, &linger, sizeof linger);
    if (zmq_connect(peer, endpoint.c_str()) == 0) {
      zmq_send(peer, "ask", 3, 0);
      char reply[16];
      zmq_pollitem_t item{peer, 0, ZMQ_POLLIN, 0};
      if (random() % 2 == 0 && zmq_poll(&item, 1, 20) > 0) zmq_recv(peer, reply, sizeof reply, ZMQ_DONTWAIT);
      ++made;
    }
    zmq_close(peer);
  }
}

// Messages that never end, beyond the budget, each on a connection of its own that the guard must
// cut.
void UnendingMessages(int port, const std::atomic<bool>& stop, std::atomic<int>& cut) {
  const std::string big(6 << 10, 'x');
  while (!stop) {
    ZmtpPeer peer(port, "DEALER", 1000);
    if (peer.SendFrame(big, true) && peer.Dropped(1000)) ++cut;
  }
}

TEST(PeerGuardTest, ArmsAndCutsOnlyTheConnectionsItWatchesWhileTheirNumbersAreReusedAtOnce) {
  const std::string folder = testing_support::MakeTempFolder("guard");
  void* context = zmq_ctx_new();
  zmq_ctx_set(context, ZMQ_IO_THREADS, 4);  // as the engine: a connection's events come from several
  std::atomic<std::uint64_t> dropped{0};
  {
    GuardedServer server(context, dropped);
    ASSERT_TRUE(server.Started());
    std::string sockets;
    std::string others;
    {
      const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const int event = ::eventfd(0, EFD_CLOEXEC);
      sockets = DeviceOf(probe);
      others = DeviceOf(event);
      ::close(probe);
      ::close(event);
    }
    ASSERT_FALSE(sockets.empty());
    ASSERT_NE(sockets, others);

    std::atomic<bool> stop{false};
    std::atomic<int> made{0};
    std::atomic<int> cut{0};
    std::vector<Entry> wrong;
    int seen = 0;
    {
      Churn churn(folder);
      std::vector<std::thread> peers;
      for (unsigned i = 0; i < 4; ++i) {
        peers.emplace_back([&, i] { ShortConnections(context, server.Endpoint(), stop, made, i + 1); });
      }
      peers.emplace_back([&] { UnendingMessages(server.Port(), stop, cut); });
      const auto start = std::chrono::steady_clock::now();
      while (testing_support::MsSince(start) < 3000 && wrong.size() < 4) {
        const std::vector<Entry> entries = GuardEntries();
        const auto ports = LocalPorts();
        for (const Entry& entry : entries) {
          ++seen;
          if (entry.device != sockets) {
            wrong.push_back(entry);
            continue;
          }
          // A socket of the server's port, or one gone by now; never a peer's own end.
          const auto port = ports.find(entry.inode);
          if (port != ports.end() && port->second != server.Port()) wrong.push_back(entry);
        }
      }
      stop = true;
      for (std::thread& peer : peers) peer.join();
      std::printf("%d connections, %d descriptors churned, %d entries of the guard seen, %d cut\n", made.load(),
                  churn.Opened(), seen, cut.load());
    }
    for (const Entry& entry : wrong) {
      ADD_FAILURE() << "the guard watches descriptor " << entry.fd << " (inode " << entry.inode << ", device "
                    << entry.device << "), not a connection of its own";
    }
    // Every peer gone, the guard holds none of their connections open.
    EXPECT_TRUE(testing_support::PumpUntil([] { return GuardEntries().empty(); }, 5000));
    EXPECT_GT(made.load(), 100);
    EXPECT_GT(seen, 0);
    // Peers beyond the budget were cut, and saw it.
    EXPECT_GT(dropped.load(), 0u);
    EXPECT_GT(cut.load(), 0);
  }
  zmq_ctx_term(context);
}

// Connections the guard never heard start (made before it watched) end under its eyes, and the
// process gives their numbers to the connections after them: an end without its start must not
// pair with a later connection's start, which would leave that one, and the one after it on the
// same number, unwatched. Every later peer that holds too much is cut.
TEST(PeerGuardTest, AnEndHeardWithoutItsStartLeavesNoLaterConnectionUnwatched) {
  void* context = zmq_ctx_new();
  zmq_ctx_set(context, ZMQ_IO_THREADS, 4);
  std::atomic<std::uint64_t> dropped{0};
  {
    constexpr int kUnheard = 8;
    constexpr int kWaves = 3;
    constexpr int kPeersAtOnce = 12;
    std::vector<std::unique_ptr<ZmtpPeer>> unheard;
    GuardedServer server(context, dropped, [&](int port) {
      for (int i = 0; i < kUnheard; ++i) unheard.push_back(std::make_unique<ZmtpPeer>(port, "DEALER"));
    });
    ASSERT_TRUE(server.Started());
    for (const auto& peer : unheard) ASSERT_TRUE(peer->Connected());
    unheard.clear();
    const std::string frames = ZmtpFrame(std::string(6 << 10, 'x'), true);
    for (int wave = 0; wave < kWaves; ++wave) {
      SCOPED_TRACE(wave);
      std::atomic<int> uncut{0};
      std::vector<std::thread> peers;
      for (int i = 0; i < kPeersAtOnce; ++i) {
        peers.emplace_back([&] {
          ZmtpPeer peer(server.Port(), "DEALER");
          if (!peer.Connected()) {
            ++uncut;
            return;
          }
          for (int sent = 0; sent < 1000 && peer.Send(frames); ++sent) {
          }
          if (peer.Connected() && !peer.Dropped(2000)) ++uncut;
        });
      }
      for (std::thread& peer : peers) peer.join();
      EXPECT_EQ(uncut.load(), 0) << "peers on the numbers of connections never heard start were never cut";
    }
  }
  zmq_ctx_term(context);
}

// Peers in a process of their own (knocking_peers) reset connections as soon as they are made, so
// that ZeroMQ now and then reports a connection's end before its start, while others connect and
// stay a while. The number of an end heard first is free by the time its start is heard, and the
// guard's next dup, of another connection of the port, may take it: the start must not then watch
// that connection a second time, through a number ZeroMQ no longer holds, for the rest of its life
// (it would count all the connection has ever sent, with none of the credits, and cut it).
TEST(PeerGuardTest, AStartHeardAfterItsEndNeverWatchesAConnectionASecondTime) {
  void* context = zmq_ctx_new();
  zmq_ctx_set(context, ZMQ_IO_THREADS, 4);
  std::atomic<std::uint64_t> dropped{0};
  {
    GuardedServer server(context, dropped);
    ASSERT_TRUE(server.Started());
    KnockingPeers peers({server.Port()}, 3, 40);
    ASSERT_TRUE(peers.Running());
    std::vector<Entry> twice;
    const auto start = std::chrono::steady_clock::now();
    while (testing_support::MsSince(start) < 8000 && twice.empty()) {
      std::unordered_map<unsigned long, int> watched;
      for (const Entry& entry : GuardEntries()) {
        if (++watched[entry.inode] == 2) twice.push_back(entry);
      }
    }
    EXPECT_TRUE(peers.Stop());
    for (const Entry& entry : twice) {
      ADD_FAILURE() << "the guard watches inode " << entry.inode << " twice (descriptor " << entry.fd << " among them)";
    }
    EXPECT_TRUE(testing_support::PumpUntil([] { return GuardEntries().empty(); }, 5000));
  }
  zmq_ctx_term(context);
}

}  // namespace
