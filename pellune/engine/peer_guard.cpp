#include "pellune/engine/peer_guard.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zmq.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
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

int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// The port of a monitor's endpoint ("tcp://127.0.0.1:5555"); -1 when it has none.
int PortOf(const std::string& endpoint) {
  const std::size_t colon = endpoint.rfind(':');
  if (colon == std::string::npos) return -1;
  const char* last = endpoint.data() + endpoint.size();
  int port = -1;
  const auto [end, error] = std::from_chars(endpoint.data() + colon + 1, last, port);
  return error == std::errc() && end == last ? port : -1;
}

// The file a descriptor names: the same for a dup, and for no other open file.
bool FileOf(int fd, dev_t& device, ino_t& inode) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  device = st.st_dev;
  inode = st.st_ino;
  return true;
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
void Arm(int epoll, int fd, std::uint64_t key, int op) {
  epoll_event event{};
  event.events = EPOLLIN | EPOLLET | EPOLLONESHOT;
  event.data.u64 = key;
  ::epoll_ctl(epoll, op, fd, &event);
}

// Rounds of taking and proving descriptors in one reading of the monitors; connections heard
// later wait for the next turn, which comes at once.
constexpr int kProvingRounds = 4;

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
  while (!connections_.empty()) Forget(connections_.begin());
  endedFirst_.clear();
  std::lock_guard<std::mutex> credits(creditLock_);
  credits_.clear();
}

void PeerGuard::Delivered(int socket, int number, std::size_t frameSize) {
  // What the server takes only lowers what a peer holds, so it may wait for the guard's next look;
  // the server thread then never waits for a look under way. What stays held is judged at once.
  if (!watched_[static_cast<std::size_t>(socket)].budget.countsAll) {
    std::lock_guard<std::mutex> lock(creditLock_);
    credits_.push_back({socket, number, WireSize(frameSize)});
    return;
  }
  // All a peer sent counts, and the kernel's count of it is at least the frames taken from it:
  // the count read through our own descriptor judges, never the credit, which may name another.
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = connections_.find(KeyOf(socket, number));
  if (it == connections_.end()) return;
  Connection& c = it->second;
  if (c.stage == Stage::Watched && c.fd >= 0 && !c.dropped && Measure(c) &&
      Held(c) > watched_[static_cast<std::size_t>(socket)].budget.perPeer) {
    Drop(c);
  }
}

void PeerGuard::AddDelivered(int socket, int number, std::uint64_t bytes) {
  // Kept from the start, before the descriptor is proved: a request answered meanwhile is credited.
  const auto it = connections_.find(KeyOf(socket, number));
  if (it != connections_.end()) it->second.delivered += bytes;
}

void PeerGuard::TakeCredits() {
  {
    std::lock_guard<std::mutex> lock(creditLock_);
    credits_.swap(taking_);
  }
  for (const PendingCredit& credit : taking_) AddDelivered(credit.socket, credit.number, credit.bytes);
  taking_.clear();
}

std::uint64_t PeerGuard::Held(const Connection& c) const {
  if (watched_[static_cast<std::size_t>(c.socket)].budget.countsAll) return c.received;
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
    ReadEvents();
    LetGoOfEnded();
    // Credited before the totals are judged, for connections no look reads this turn too.
    TakeCredits();
    epoll_event events[64];
    for (int n; (n = ::epoll_wait(epoll_, events, 64, 0)) > 0;) {
      for (int i = 0; i < n; ++i) {
        const auto it = connections_.find(events[i].data.u64);
        if (it != connections_.end()) it->second.due = true;
      }
      if (n < 64) break;
    }
    const std::uint64_t now = NowMs();
    const bool sweep = now - lastSweepMs_ >= kSweepEveryMs;
    if (sweep) lastSweepMs_ = now;
    for (auto& [key, c] : connections_) {
      if (c.stage != Stage::Watched || c.fd < 0 || c.dropped) continue;
      if ((c.due || sweep) && now - c.lastLookMs >= LookEveryMs(c)) Look(c, now);
    }
    EnforceTotals();
  }
}

int PeerGuard::NextLookMs(std::uint64_t nowMs) const {
  std::uint64_t wait = kSweepEveryMs - std::min(kSweepEveryMs, nowMs - lastSweepMs_);
  for (const auto& [key, c] : connections_) {
    if (c.stage != Stage::Watched) return 0;  // still to be proved
    if (!c.due || c.dropped || c.fd < 0) continue;
    const std::uint64_t next = c.lastLookMs + LookEveryMs(c);
    wait = std::min(wait, next > nowMs ? next - nowMs : 0);
  }
  return static_cast<int>(wait);
}

// A descriptor of our own is taken only between two readings of the monitors, and kept only if
// neither ended the connection. ZeroMQ reports the end before it closes its descriptor, so a dup
// that no later reading contradicts was taken while the number was still the connection's; one
// that may be of a reused number is given back unread.
void PeerGuard::ReadEvents() {
  for (int round = 0; round < kProvingRounds; ++round) {
    for (std::size_t i = 0; i < watched_.size(); ++i) ReadEvents(watched_[i], static_cast<int>(i));
    bool taken = false;
    for (auto it = connections_.begin(); it != connections_.end();) {
      Connection& c = it->second;
      if (c.stage == Stage::Heard) {
        c.stage = Stage::Proving;
        c.fd = ::fcntl(c.number, F_DUPFD_CLOEXEC, 0);
        taken = true;
      } else if (c.stage == Stage::Proving) {
        c.stage = Stage::Watched;
        if (c.fd >= 0 && (!Address(c.fd, c.local, false) || !Address(c.fd, c.peer, true) || (c.ended && !Owned(c)))) {
          ::close(c.fd);
          c.fd = -1;
        }
        if (c.fd < 0 && c.ended) {
          // Nothing else would forget it: its end came already.
          it = connections_.erase(it);
          continue;
        }
        // Looked at at once: what came before the connection was known raises no event.
        if (c.fd >= 0) Arm(epoll_, c.fd, it->first, EPOLL_CTL_ADD);
      }
      ++it;
    }
    if (!taken) return;
  }
}

// A descriptor of ours is a connection's when it is a connection of the watched socket's port and
// ZeroMQ's number names that very file: ZeroMQ holds it still.
bool PeerGuard::Owned(Connection& c) {
  return PortOf(c.local) == c.port && !OwnDescriptor(c.number) && FileOf(c.fd, c.device, c.inode) && HeldByNumber(c);
}

// The guard's next dup may take a number ZeroMQ closed, before the start heard after its end: the
// number then names another connection of the port, watched already through that dup.
bool PeerGuard::OwnDescriptor(int number) const {
  return std::any_of(connections_.begin(), connections_.end(),
                     [number](const auto& entry) { return entry.second.fd == number; });
}

// The number is looked at only through a dup of its own, as when it was first taken: it may be
// anyone's by now.
bool PeerGuard::HeldByNumber(const Connection& c) {
  const int now = ::fcntl(c.number, F_DUPFD_CLOEXEC, 0);
  if (now < 0) return false;
  dev_t device = 0;
  ino_t inode = 0;
  const bool same = FileOf(now, device, inode) && device == c.device && inode == c.inode;
  ::close(now);
  return same;
}

// ZeroMQ closes a connection's descriptor right after its end; the number then names another file
// or none.
void PeerGuard::LetGoOfEnded() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    const Connection& c = it->second;
    if (c.ended && c.stage == Stage::Watched && !HeldByNumber(c)) {
      it = Forget(it);
    } else {
      ++it;
    }
  }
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
    std::int32_t number = -1;
    const bool known = zmq_msg_size(&head) == 6;
    if (known) {
      std::memcpy(&event, zmq_msg_data(&head), sizeof event);
      std::memcpy(&number, static_cast<const char*>(zmq_msg_data(&head)) + 2, sizeof number);
    }
    // The endpoint, the connection's own address here, follows in a frame of its own.
    std::string endpoint;
    for (bool more = zmq_msg_more(&head) != 0; more;) {
      zmq_msg_t part;
      zmq_msg_init(&part);
      more = zmq_msg_recv(&part, watched.monitor, 0) >= 0 && zmq_msg_more(&part) != 0;
      if (endpoint.empty()) endpoint.assign(static_cast<const char*>(zmq_msg_data(&part)), zmq_msg_size(&part));
      zmq_msg_close(&part);
    }
    zmq_msg_close(&head);
    if (!known || number < 0) continue;
    if (event == ZMQ_EVENT_ACCEPTED) {
      Accepted(index, number, PortOf(endpoint));
    } else if (event == ZMQ_EVENT_DISCONNECTED) {
      Disconnected(index, number);
    }
  }
}

// One number's events come in pairs that never interleave, its start and end in either order. A
// start after an end heard alone is that end's own, unless the guard missed a start; either way
// it is watched, proved by what its descriptor is rather than by the order of events, so that a
// missed start never leaves a later connection unwatched.
void PeerGuard::Accepted(int socket, int number, int port) {
  const Key key = KeyOf(socket, number);
  const bool ended = endedFirst_.erase(key) != 0;
  const auto it = connections_.find(key);
  if (it != connections_.end()) Forget(it);
  Connection c;
  c.socket = socket;
  c.number = number;
  c.port = port;
  c.ended = ended;
  connections_.emplace(key, c);
}

void PeerGuard::Disconnected(int socket, int number) {
  const Key key = KeyOf(socket, number);
  const auto it = connections_.find(key);
  // A connection whose end came first has had both its events: this end is the next one's.
  if (it == connections_.end() || it->second.ended) endedFirst_.insert(key);
  if (it != connections_.end()) Forget(it);
}

std::unordered_map<PeerGuard::Key, PeerGuard::Connection>::iterator PeerGuard::Forget(
    std::unordered_map<Key, Connection>::iterator it) {
  const Connection& c = it->second;
  if (c.fd >= 0) {
    if (c.stage == Stage::Watched) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
    ::close(c.fd);
  }
  return connections_.erase(it);
}

bool PeerGuard::Measure(Connection& c) {
  return Received(c.fd, c.received, c.taken);
}

void PeerGuard::Look(Connection& c, std::uint64_t nowMs) {
  c.lastLookMs = nowMs;
  c.due = false;
  // Armed before the counts are read: what arrives after them raises the next event.
  Arm(epoll_, c.fd, KeyOf(c.socket, c.number), EPOLL_CTL_MOD);
  if (!Measure(c)) return;
  // Credits taken after the counts: a REQ peer's next request comes only once the one before is
  // answered, and the server credits a request before it answers, so the counts hold nothing whose
  // credit is not in by now. Taken before them, a busy server's last credit could still be on its
  // way while the next request is counted, and a peer within its budget would look over it.
  TakeCredits();
  if (Held(c) > watched_[static_cast<std::size_t>(c.socket)].budget.perPeer) Drop(c);
}

void PeerGuard::Drop(Connection& c) {
  c.dropped = true;
  // Our descriptor is the connection's for as long as we hold it; the addresses are a second
  // proof, cheap beside a wrong cut.
  sockaddr_storage local{};
  sockaddr_storage peer{};
  if (!Address(c.fd, local, false) || !Address(c.fd, peer, true) || !SameAddress(local, c.local) ||
      !SameAddress(peer, c.peer)) {
    return;
  }
  // An abort, through our descriptor on the socket ZeroMQ shares: the kernel throws away what the
  // peer sent and ZeroMQ has not read, and resets the connection (a mere shutdown lets ZeroMQ read
  // all that first). ZeroMQ then ends it and frees what it held. Its I/O threads block every
  // signal, so a write to the reset connection fails instead of raising SIGPIPE.
  sockaddr none{};
  none.sa_family = AF_UNSPEC;
  if (::connect(c.fd, &none, sizeof none) == 0) ++dropped_;
}

void PeerGuard::EnforceTotals() {
  for (std::size_t s = 0; s < watched_.size(); ++s) {
    for (;;) {
      std::uint64_t total = 0;
      Connection* largest = nullptr;
      for (auto& [key, c] : connections_) {
        if (c.dropped || c.fd < 0 || c.stage != Stage::Watched || c.socket != static_cast<int>(s)) continue;
        const std::uint64_t held = Held(c);
        total += held;
        if (largest == nullptr || held > Held(*largest)) largest = &c;
      }
      if (largest == nullptr || total <= watched_[s].budget.total) break;
      Drop(*largest);
    }
  }
}
