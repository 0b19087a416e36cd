#include "pellune/engine/peer_guard.h"

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <zmq.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <system_error>

namespace {

// Every connection is looked at this often, whether or not it seemed to bring anything.
constexpr std::uint64_t kSweepEveryMs = 250;

std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

bool Address(int fd, sockaddr_storage& address, bool peer) {
  socklen_t size = sizeof address;
  address = {};
  auto* a = reinterpret_cast<sockaddr*>(&address);
  return (peer ? ::getpeername(fd, a, &size) : ::getsockname(fd, a, &size)) == 0;
}

bool SameAddress(const sockaddr_storage& a, const sockaddr_storage& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// What connection `fd` has received so far, and how much of it the kernel has passed on to ZeroMQ.
bool Received(int fd, std::uint64_t& received, std::uint64_t& taken) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
      size < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received) {
    return false;
  }
  int waiting = 0;
  if (::ioctl(fd, SIOCINQ, &waiting) != 0) waiting = 0;
  received = info.tcpi_bytes_received;
  taken = received - std::min<std::uint64_t>(received, static_cast<std::uint64_t>(waiting));
  return true;
}

// Edge-triggered: an event for an arrival, none for what waits unread because ZeroMQ is not
// reading (a look would find nothing new). One event only: a busy peer would wake the guard at
// every request, while the look it makes due comes later anyway; the look arms it again.
void Arm(int epoll, int fd, bool added) {
  epoll_event event{};
  event.events = EPOLLIN | EPOLLET | EPOLLONESHOT;
  event.data.fd = fd;
  if (added) {
    if (::epoll_ctl(epoll, EPOLL_CTL_MOD, fd, &event) != 0 && errno == ENOENT) {
      ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
    }
  } else if (::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) != 0 && errno == EEXIST) {
    ::epoll_ctl(epoll, EPOLL_CTL_MOD, fd, &event);
  }
}

}  // namespace

PeerGuard::PeerGuard(std::atomic<std::uint64_t>& dropped) : dropped_(dropped) {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
}

PeerGuard::~PeerGuard() {
  Stop();
  if (epoll_ >= 0) ::close(epoll_);
}

int PeerGuard::Watch(void* context, void* socket, const Budget& budget) {
  if (epoll_ < 0 || !stop_.Valid() || thread_.joinable()) return -1;
  const int index = static_cast<int>(watched_.size());
  const std::string endpoint =
      "inproc://peer-guard." + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "." + std::to_string(index);
  if (zmq_socket_monitor(socket, endpoint.c_str(), ZMQ_EVENT_ACCEPTED | ZMQ_EVENT_DISCONNECTED) != 0) return -1;
  void* monitor = zmq_socket(context, ZMQ_PAIR);
  // Never full: the I/O thread that reports an event would wait for room.
  const int unbounded = 0;
  const int linger = 0;
  if (monitor == nullptr || zmq_setsockopt(monitor, ZMQ_RCVHWM, &unbounded, sizeof unbounded) != 0 ||
      zmq_setsockopt(monitor, ZMQ_LINGER, &linger, sizeof linger) != 0 || zmq_connect(monitor, endpoint.c_str()) != 0) {
    if (monitor != nullptr) zmq_close(monitor);
    zmq_socket_monitor(socket, nullptr, 0);
    return -1;
  }
  watched_.push_back({socket, monitor, budget});
  return index;
}

bool PeerGuard::Start() {
  if (thread_.joinable() || watched_.empty()) return false;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void PeerGuard::Stop() {
  // The monitors stop first: an event sent to a monitor nobody reads any more could hold an I/O
  // thread.
  for (Watched& w : watched_) zmq_socket_monitor(w.socket, nullptr, 0);
  stop_.Set();
  if (thread_.joinable()) thread_.join();
  for (Watched& w : watched_) zmq_close(w.monitor);
  watched_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  connections_.clear();
  std::lock_guard<std::mutex> credits(creditLock_);
  credits_.clear();
}

void PeerGuard::Delivered(int socket, int fd, std::size_t frameSize) {
  // What the server takes only lowers what a peer holds, so it may wait for the guard's next look;
  // the server thread then never waits for a look under way. What stays held is judged at once.
  if (!watched_[static_cast<std::size_t>(socket)].budget.countsAll) {
    std::lock_guard<std::mutex> lock(creditLock_);
    credits_.push_back({socket, fd, WireSize(frameSize)});
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  AddDelivered(socket, fd, WireSize(frameSize));
}

void PeerGuard::AddDelivered(int socket, int fd, std::uint64_t bytes) {
  const auto it = connections_.find(fd);
  if (it == connections_.end() || it->second.socket != socket) return;
  Connection& c = it->second;
  c.delivered += bytes;
  if (watched_[static_cast<std::size_t>(socket)].budget.countsAll && !c.dropped &&
      c.delivered > watched_[static_cast<std::size_t>(socket)].budget.perPeer) {
    Drop(fd, c);
  }
}

void PeerGuard::TakeCredits() {
  {
    std::lock_guard<std::mutex> lock(creditLock_);
    credits_.swap(taking_);
  }
  for (const PendingCredit& credit : taking_) AddDelivered(credit.socket, credit.fd, credit.bytes);
  taking_.clear();
}

std::uint64_t PeerGuard::Held(const Connection& c) const {
  if (watched_[static_cast<std::size_t>(c.socket)].budget.countsAll) return std::max(c.received, c.delivered);
  return c.taken > c.delivered ? c.taken - c.delivered : 0;
}

void PeerGuard::Run() {
  const std::size_t count = watched_.size();
  std::vector<zmq_pollitem_t> items(count + 2);
  for (std::size_t i = 0; i < count; ++i) items[i] = {watched_[i].monitor, 0, ZMQ_POLLIN, 0};
  items[count] = {nullptr, epoll_, ZMQ_POLLIN, 0};
  items[count + 1] = {nullptr, stop_.fd(), ZMQ_POLLIN, 0};
  while (!stop_.IsSet()) {
    int timeout;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      timeout = NextLookMs(NowMs());
    }
    if (zmq_poll(items.data(), static_cast<int>(items.size()), timeout) < 0 && zmq_errno() != EINTR) break;
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < count; ++i) ReadEvents(watched_[i], static_cast<int>(i));
    // Credited before the totals are judged, for connections no look reads this turn too.
    TakeCredits();
    epoll_event events[64];
    for (int n; (n = ::epoll_wait(epoll_, events, 64, 0)) > 0;) {
      for (int i = 0; i < n; ++i) {
        const auto it = connections_.find(events[i].data.fd);
        if (it != connections_.end()) it->second.due = true;
      }
      if (n < 64) break;
    }
    const std::uint64_t now = NowMs();
    const bool sweep = now - lastSweepMs_ >= kSweepEveryMs;
    if (sweep) lastSweepMs_ = now;
    for (auto& [fd, c] : connections_) {
      if (c.dropped) continue;
      if ((c.due || sweep) && now - c.lastLookMs >= LookEveryMs(c)) Look(fd, c, now);
    }
    EnforceTotals();
  }
}

int PeerGuard::NextLookMs(std::uint64_t nowMs) const {
  std::uint64_t wait = kSweepEveryMs - std::min(kSweepEveryMs, nowMs - lastSweepMs_);
  for (const auto& [fd, c] : connections_) {
    if (!c.due || c.dropped) continue;
    const std::uint64_t next = c.lastLookMs + LookEveryMs(c);
    wait = std::min(wait, next > nowMs ? next - nowMs : 0);
  }
  return static_cast<int>(wait);
}

void PeerGuard::ReadEvents(Watched& watched, int index) {
  for (;;) {
    zmq_msg_t head;
    zmq_msg_init(&head);
    if (zmq_msg_recv(&head, watched.monitor, ZMQ_DONTWAIT) < 0) {
      zmq_msg_close(&head);
      return;
    }
    std::uint16_t event = 0;
    std::int32_t fd = -1;
    const bool known = zmq_msg_size(&head) == 6;
    if (known) {
      std::memcpy(&event, zmq_msg_data(&head), sizeof event);
      std::memcpy(&fd, static_cast<const char*>(zmq_msg_data(&head)) + 2, sizeof fd);
    }
    // The endpoint follows in a frame of its own.
    for (bool more = zmq_msg_more(&head) != 0; more;) {
      zmq_msg_t part;
      zmq_msg_init(&part);
      more = zmq_msg_recv(&part, watched.monitor, 0) >= 0 && zmq_msg_more(&part) != 0;
      zmq_msg_close(&part);
    }
    zmq_msg_close(&head);
    if (!known) continue;
    if (event == ZMQ_EVENT_ACCEPTED) {
      Accepted(index, fd);
    } else if (event == ZMQ_EVENT_DISCONNECTED) {
      // The descriptor closes with the connection, which takes it out of the epoll set. Each
      // socket reports in order, but not in order with the others: the number may already be a
      // connection of another socket's.
      const auto it = connections_.find(fd);
      if (it != connections_.end() && it->second.socket == index) connections_.erase(it);
    }
  }
}

void PeerGuard::Accepted(int socket, int fd) {
  Connection c;
  c.socket = socket;
  if (!Address(fd, c.local, false) || !Address(fd, c.peer, true)) return;  // gone already
  connections_[fd] = c;
  // Looked at at once: what came before the connection was known raises no event.
  Arm(epoll_, fd, false);
}

void PeerGuard::Look(int fd, Connection& c, std::uint64_t nowMs) {
  c.lastLookMs = nowMs;
  c.due = false;
  // Armed before the counts are read: what arrives after them raises the next event.
  Arm(epoll_, fd, true);
  if (!Received(fd, c.received, c.taken)) return;
  // Credits taken after the counts: a REQ peer's next request comes only once the one before is
  // answered, and the server credits a request before it answers, so the counts hold nothing whose
  // credit is not in by now. Taken before them, a busy server's last credit could still be on its
  // way while the next request is counted, and a peer within its budget would look over it.
  TakeCredits();
  if (Held(c) > watched_[static_cast<std::size_t>(c.socket)].budget.perPeer) Drop(fd, c);
}

void PeerGuard::Drop(int fd, Connection& c) {
  c.dropped = true;
  // ZeroMQ closes the descriptor when its connection ends, and the number may then be another
  // connection's: it is cut only while it is still the same connection.
  sockaddr_storage local{};
  sockaddr_storage peer{};
  if (!Address(fd, local, false) || !Address(fd, peer, true) || !SameAddress(local, c.local) ||
      !SameAddress(peer, c.peer)) {
    return;
  }
  // An abort: the kernel throws away what the peer sent and ZeroMQ has not read, and resets the
  // connection (a mere shutdown lets ZeroMQ read all that first). ZeroMQ then ends it and frees
  // what it held. Its I/O threads block every signal, so a write to the reset connection fails
  // instead of raising SIGPIPE.
  sockaddr none{};
  none.sa_family = AF_UNSPEC;
  if (::connect(fd, &none, sizeof none) == 0) ++dropped_;
}

void PeerGuard::EnforceTotals() {
  for (std::size_t s = 0; s < watched_.size(); ++s) {
    for (;;) {
      std::uint64_t total = 0;
      Connection* largest = nullptr;
      int largestFd = -1;
      for (auto& [fd, c] : connections_) {
        if (c.dropped || c.socket != static_cast<int>(s)) continue;
        const std::uint64_t held = Held(c);
        total += held;
        if (largest == nullptr || held > Held(*largest)) {
          largest = &c;
          largestFd = fd;
        }
      }
      if (largest == nullptr || total <= watched_[s].budget.total) break;
      Drop(largestFd, *largest);
    }
  }
}
