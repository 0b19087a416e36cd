#include "quenvar/fileclient/server_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zmq.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "shared/fileshare/fileshare_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// ZeroMQ opens one connection per socket; a few more wait while old ones close.
constexpr std::size_t kMaxPairs = 16;
// What waits to be written in one direction before the relay stops reading the other side.
constexpr std::size_t kMaxPending = 256 << 10;
// A read that leaves less room than this at a buffer's end first moves what waits to the front.
constexpr std::size_t kLeastRoom = 64 << 10;
constexpr auto kRetryEvery = std::chrono::milliseconds(100);
// How long a connection still in SOCKS is left for ZeroMQ to close once the relay stops.
constexpr auto kCloseWait = std::chrono::seconds(2);
// How long a connection may take to prove it is one of the client's own sockets. Theirs do it at
// once; anyone else's would otherwise hold one of the few places for as long as it liked.
constexpr auto kLoginTime = std::chrono::milliseconds(500);
// ZMQ_SOCKS_USERNAME and ZMQ_SOCKS_PASSWORD, which zmq.h declares among its draft options and
// Debian's library takes: they make ZeroMQ log in to its proxy.
constexpr int kZmqSocksUsername = 99;
constexpr int kZmqSocksPassword = 100;
constexpr char kUser[] = "quenvar";

constexpr unsigned char kSocksVersion = 5;
constexpr unsigned char kUserPassword = 2;
constexpr unsigned char kNoAcceptableMethod = 0xff;
constexpr unsigned char kLoginVersion = 1;
constexpr unsigned char kLoginFailed = 1;
constexpr unsigned char kConnect = 1;
constexpr unsigned char kIpv4 = 1;
constexpr unsigned char kDomain = 3;
constexpr unsigned char kIpv6 = 4;

void SetInt(int fd, int level, int option, int value) {
  setsockopt(fd, level, option, &value, sizeof value);
}

// A literal address's bytes (4 or 16), or nothing for a name: read as ZeroMQ reads it when it
// asks for a connection, so that the two agree on what the server's address is.
std::string AddressBytes(const std::string& host) {
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  std::string bytes;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found != nullptr) {
    if (found->ai_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
      bytes.assign(reinterpret_cast<const char*>(&in->sin_addr), 4);
    } else if (found->ai_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(found->ai_addr);
      bytes.assign(reinterpret_cast<const char*>(&in6->sin6_addr), 16);
    }
  }
  if (found != nullptr) freeaddrinfo(found);
  return bytes;
}

// Whether `size` bytes at `a` are `b`, in a time that tells nothing of where they differ.
bool SameSecret(const unsigned char* a, std::size_t size, const std::string& b) {
  if (size != b.size()) return false;
  volatile unsigned char differ = 0;
  for (std::size_t i = 0; i < size; ++i) differ = differ | (a[i] ^ static_cast<unsigned char>(b[i]));
  return differ == 0;
}

}  // namespace

// What waits to be written to one side: read into straight from the other side and written
// straight from, so the bytes are never copied on the way; never more than kMaxPending.
class ServerRelay::Buffer {
 public:
  std::size_t size() const { return tail_ - head_; }
  bool empty() const { return tail_ == head_; }
  bool full() const { return size() >= kMaxPending; }
  // Where the next bytes read go, and how many fit; the buffer is made when first needed.
  char* Room(std::size_t& room) {
    if (!bytes_) bytes_.reset(new char[kMaxPending]);
    if (head_ > 0 && kMaxPending - tail_ < kLeastRoom) {
      std::memmove(bytes_.get(), bytes_.get() + head_, size());
      tail_ -= head_;
      head_ = 0;
    }
    room = kMaxPending - tail_;
    return bytes_.get() + tail_;
  }
  void Added(std::size_t size) { tail_ += size; }
  void Append(const char* data, std::size_t size) {
    std::size_t room = 0;
    char* to = Room(room);
    size = std::min(size, room);
    std::memcpy(to, data, size);
    Added(size);
  }
  const char* data() const { return bytes_.get() + head_; }
  void Taken(std::size_t size) {
    head_ += size;
    if (head_ == tail_) head_ = tail_ = 0;
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
};

struct ServerRelay::Pair {
  enum class State { Greeting, Login, Request, Resolving, Connecting, Waiting, Relaying };

  std::uint64_t id = 0;
  State state = State::Greeting;
  int local = -1;     // from ZeroMQ
  int upstream = -1;  // to the server
  std::string socks;  // what ZeroMQ said of SOCKS so far
  Buffer toLocal;
  Buffer toUpstream;
  const Target* target = nullptr;
  std::unique_ptr<ZmtpCheck> check;
  sockaddr_storage address{};
  socklen_t addressSize = 0;
  Clock::time_point retryAt;
  Clock::time_point closeBy;
  Clock::time_point loginBy;
  bool byName = false;  // the server's address is looked up anew for every try
  int port = 0;
  std::uint32_t localEvents = 0;
  std::uint32_t upstreamEvents = 0;
  bool localWatched = false;
  bool upstreamWatched = false;
};

// What a look-up shares with the relay. Its thread is never waited for and may outlive the relay,
// so it holds this, the resolver and the name, and nothing of the relay's.
struct ServerRelay::Lookup {
  platform::WakeEvent ended;  // set once the answer is in
  std::mutex mutex;
  bool found = false;
  sockaddr_storage address{};

  void End(bool found, const sockaddr_storage& address) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      this->found = found;
      this->address = address;
    }
    ended.Set();
  }
};

bool ServerRelay::ResolveName(const std::string& name, sockaddr_storage& address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const bool ok = getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0 && found != nullptr &&
                  found->ai_addrlen <= sizeof address;
  if (ok) std::memcpy(&address, found->ai_addr, found->ai_addrlen);
  if (found != nullptr) freeaddrinfo(found);
  return ok;
}

ServerRelay::ServerRelay(Resolver resolve) : resolve_(std::move(resolve)) {}

ServerRelay::~ServerRelay() {
  Stop();
}

bool ServerRelay::Start(const std::string& host, std::vector<Target> targets) {
  if (thread_.joinable() || !stop_.Valid()) return false;
  // What a run before left behind: its stop, and its thread's ending.
  stop_.Reset();
  stopping_ = false;
  accepting_ = true;
  // A secret of its own for every run: the client's sockets log in with it, nobody else can.
  password_ = NewGuidText();
  if (password_.empty()) return false;
  login_ = {static_cast<char>(kLoginVersion), static_cast<char>(sizeof kUser - 1)};
  login_ += kUser;
  login_ += static_cast<char>(password_.size());
  login_ += password_;
  host_ = host;
  hostBytes_ = AddressBytes(host);
  targets_ = std::move(targets);
  lookupEnded_ = {};
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bool ok = listener_ >= 0 && epoll_ >= 0 &&
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener_, static_cast<int>(kMaxPairs)) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  if (ok) {
    port_ = ntohs(address.sin_port);
    epoll_event listen{EPOLLIN, {}};
    listen.data.u64 = 0;
    epoll_event stop{EPOLLIN, {}};
    stop.data.u64 = 1;
    ok = epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &listen) == 0 &&
         epoll_ctl(epoll_, EPOLL_CTL_ADD, stop_.fd(), &stop) == 0;
  }
  try {
    if (ok) thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    ok = false;
  }
  if (!ok) Stop();
  return ok;
}

void ServerRelay::Stop() {
  if (thread_.joinable()) {
    stop_.Set();
    thread_.join();
  }
  for (auto& [id, pair] : pairs_) {
    if (pair->local >= 0) ::close(pair->local);
    if (pair->upstream >= 0) ::close(pair->upstream);
  }
  pairs_.clear();
  DropLookup();
  for (int* fd : {&listener_, &epoll_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

std::string ServerRelay::ProxyAddress() const {
  return "127.0.0.1:" + std::to_string(port_);
}

bool ServerRelay::Route(void* socket) const {
  const std::string proxy = ProxyAddress();
  return zmq_setsockopt(socket, ZMQ_SOCKS_PROXY, proxy.data(), proxy.size()) == 0 &&
         zmq_setsockopt(socket, kZmqSocksUsername, kUser, sizeof kUser - 1) == 0 &&
         zmq_setsockopt(socket, kZmqSocksPassword, password_.data(), password_.size()) == 0;
}

void ServerRelay::Run() {
  epoll_event events[32];
  // Learnt from epoll, which watches the stop event: asking the event itself would cost a
  // system call on every turn.
  bool stop = false;
  for (;;) {
    if (stop && !stopping_) {
      stopping_ = true;
      // Relayed connections are the relay's to close; the others wait for ZeroMQ.
      std::vector<Pair*> closing;
      for (auto& [id, pair] : pairs_) closing.push_back(pair.get());
      for (Pair* pair : closing) {
        if (pair->state == Pair::State::Relaying) {
          Close(*pair);
        } else {
          pair->closeBy = Clock::now() + kCloseWait;
          if (!LoggedIn(*pair)) pair->closeBy = std::min(pair->closeBy, pair->loginBy);
        }
      }
      epoll_ctl(epoll_, EPOLL_CTL_DEL, stop_.fd(), nullptr);
      epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
      // A look-up under way is left to end on its own.
      DropLookup();
    }
    if (stopping_) {
      const auto now = Clock::now();
      for (auto it = pairs_.begin(); it != pairs_.end();) {
        Pair& pair = *(it++)->second;
        if (now >= pair.closeBy) Close(pair);
      }
      if (pairs_.empty()) return;
    }
    // Until the next try of a server not reached, the next look-up of its name, or the end of
    // the wait for ZeroMQ to close.
    auto next = Clock::time_point::max();
    for (const auto& [id, pair] : pairs_) {
      if (stopping_) {
        next = std::min(next, pair->closeBy);
      } else if (pair->state == Pair::State::Waiting) {
        next = std::min(next, pair->retryAt);
      } else if (pair->state == Pair::State::Resolving && !lookup_) {
        next = std::min(next, lookupEnded_ + kRetryEvery);
      } else if (!LoggedIn(*pair)) {
        next = std::min(next, pair->loginBy);
      }
    }
    int timeout = -1;
    if (next != Clock::time_point::max()) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count() + 1;
      timeout = static_cast<int>(std::clamp<long long>(ms, 0, 1000));
    }
    const int ready = epoll_wait(epoll_, events, 32, timeout);
    if (ready < 0 && errno != EINTR) return;
    for (int i = 0; i < ready; ++i) {
      const std::uint64_t key = events[i].data.u64;
      if (key == 0) {
        Accept();
        continue;
      }
      if (key == 1) {
        stop = true;  // taken at the top
        continue;
      }
      if (key == 2) {
        Resolved();
        continue;
      }
      const auto it = pairs_.find(key >> 1);
      if (it != pairs_.end()) OnEvent(*it->second, (key & 1) != 0, events[i].events);
    }
    if (!stopping_) {
      Retry();
      Expire();
    }
  }
}

void ServerRelay::Accept() {
  while (pairs_.size() < kMaxPairs) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) break;
    SetInt(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    auto pair = std::make_unique<Pair>();
    pair->id = ++nextId_;
    pair->local = fd;
    pair->loginBy = Clock::now() + kLoginTime;
    Pair& added = *pair;
    pairs_.emplace(added.id, std::move(pair));
    Watch(added);
  }
  // Full: the listener waits until a pair closes.
  const bool accept = pairs_.size() < kMaxPairs;
  if (accept != accepting_) {
    accepting_ = accept;
    epoll_event listen{accept ? static_cast<std::uint32_t>(EPOLLIN) : 0u, {}};
    listen.data.u64 = 0;
    epoll_ctl(epoll_, EPOLL_CTL_MOD, listener_, &listen);
  }
}

// Registers the pair's descriptors for what it can do now: read a side while the other side's
// queue has room, write a side that has something queued, and learn that a connect ended.
void ServerRelay::Watch(Pair& pair) {
  const bool relaying = pair.state == Pair::State::Relaying;
  std::uint32_t local = EPOLLRDHUP;
  // A connection waiting for the server says nothing, but is watched for ZeroMQ closing it.
  if (!relaying || !pair.toUpstream.full()) local |= EPOLLIN;
  if (!pair.toLocal.empty()) local |= EPOLLOUT;
  if (!pair.localWatched || local != pair.localEvents) {
    epoll_event event{local, {}};
    event.data.u64 = pair.id << 1;
    epoll_ctl(epoll_, pair.localWatched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, pair.local, &event);
    pair.localEvents = local;
    pair.localWatched = true;
  }
  if (pair.upstream < 0) return;
  std::uint32_t upstream = 0;
  if (pair.state == Pair::State::Connecting || !pair.toUpstream.empty()) upstream |= EPOLLOUT;
  if (relaying && !pair.toLocal.full()) upstream |= EPOLLIN | EPOLLRDHUP;
  if (!pair.upstreamWatched || upstream != pair.upstreamEvents) {
    epoll_event event{upstream, {}};
    event.data.u64 = pair.id << 1 | 1;
    epoll_ctl(epoll_, pair.upstreamWatched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, pair.upstream, &event);
    pair.upstreamEvents = upstream;
    pair.upstreamWatched = true;
  }
}

void ServerRelay::Close(Pair& pair) {
  for (int* fd : {&pair.local, &pair.upstream}) {
    if (*fd < 0) continue;
    epoll_ctl(epoll_, EPOLL_CTL_DEL, *fd, nullptr);
    ::close(*fd);
    *fd = -1;
  }
  pairs_.erase(pair.id);
  if (!stopping_ && !accepting_) Accept();
}

void ServerRelay::OnEvent(Pair& pair, bool upstream, std::uint32_t events) {
  if (pair.state == Pair::State::Relaying) {
    const std::uint64_t id = pair.id;
    // A side left unread while the queue toward the other is full still reports its hang-up or
    // error; read nothing more, it would be reported again at once, for ever.
    const bool unread = (upstream ? pair.toLocal : pair.toUpstream).full();
    if (unread && (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0) {
      End(pair, upstream);
      return;
    }
    if ((events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0) Relay(pair, upstream);
    if (pairs_.count(id) == 0) return;
    if ((events & EPOLLOUT) != 0 && !Flush(pair, upstream)) {
      Close(pair);
      return;
    }
    Watch(pair);
    return;
  }
  if (upstream) {
    if (pair.state == Pair::State::Connecting) Connected(pair);
    return;
  }
  if ((events & EPOLLOUT) != 0 && !Flush(pair, false)) {
    Close(pair);
    return;
  }
  if ((events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0) ReadSocks(pair);
}

// Reads ZeroMQ's greeting, login and request. A malformed one is no ZeroMQ socket, and a wrong
// login none of the client's: either is closed.
void ServerRelay::ReadSocks(Pair& pair) {
  char buffer[512];
  const ssize_t n = ::recv(pair.local, buffer, sizeof buffer, 0);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    Close(pair);
    return;
  }
  if (n < 0) return;
  if (LoggedIn(pair) && pair.state != Pair::State::Request) {
    // Nothing is said before the relay's reply: whoever speaks now is not ZeroMQ.
    Close(pair);
    return;
  }
  pair.socks.append(buffer, static_cast<std::size_t>(n));
  if (pair.socks.size() > 300) {
    Close(pair);
    return;
  }
  // The greeting and the login each have an answer before the next may come.
  while (!LoggedIn(pair)) {
    const auto* s = reinterpret_cast<const unsigned char*>(pair.socks.data());
    const std::size_t size = pair.socks.size();
    if (size < 2) return;
    std::size_t end = 2 + s[1];
    if (pair.state == Pair::State::Greeting) {
      if (s[0] != kSocksVersion) {
        Close(pair);
        return;
      }
      if (size < end) return;
      if (std::find(s + 2, s + end, kUserPassword) == s + end) {
        Refuse(pair, kSocksVersion, kNoAcceptableMethod);
        return;
      }
      const char reply[] = {static_cast<char>(kSocksVersion), static_cast<char>(kUserPassword)};
      pair.toLocal.Append(reply, sizeof reply);
      pair.state = Pair::State::Login;
    } else {
      if (size <= end) return;
      end += 1 + s[end];
      if (size < end) return;
      if (!SameSecret(s, end, login_)) {
        Refuse(pair, kLoginVersion, kLoginFailed);
        return;
      }
      const char reply[] = {static_cast<char>(kLoginVersion), 0};
      pair.toLocal.Append(reply, sizeof reply);
      pair.state = Pair::State::Request;
    }
    pair.socks.erase(0, end);
    if (!Flush(pair, false)) {
      Close(pair);
      return;
    }
    Watch(pair);
  }
  const auto* s = reinterpret_cast<const unsigned char*>(pair.socks.data());
  const std::size_t have = pair.socks.size();
  if (have < 5) return;
  if (s[0] != kSocksVersion || s[1] != kConnect || s[2] != 0) {
    Close(pair);
    return;
  }
  std::size_t addressSize = s[3] == kIpv4 ? 4 : s[3] == kIpv6 ? 16 : s[3] == kDomain ? 1u + s[4] : 0;
  if (addressSize == 0) {
    Close(pair);
    return;
  }
  if (have < 4 + addressSize + 2) return;
  if (have > 4 + addressSize + 2) {
    Close(pair);
    return;
  }
  const int port = s[4 + addressSize] << 8 | s[5 + addressSize];
  const auto target = std::find_if(targets_.begin(), targets_.end(), [&](const Target& t) { return t.port == port; });
  // Only the server the relay is for: the literal address asked must be the host's, a name the
  // host's name as written.
  const std::string asked = s[3] == kDomain ? std::string(reinterpret_cast<const char*>(s + 5), addressSize - 1)
                                            : std::string(reinterpret_cast<const char*>(s + 4), addressSize);
  const bool sameHost = s[3] == kDomain ? hostBytes_.empty() && asked == host_ : asked == hostBytes_;
  if (target == targets_.end() || !sameHost) {
    Close(pair);
    return;
  }
  pair.target = &*target;
  pair.check = std::make_unique<ZmtpCheck>(target->limits);
  pair.port = port;
  if (s[3] == kDomain) {
    pair.byName = true;
  } else if (s[3] == kIpv4) {
    auto* in = reinterpret_cast<sockaddr_in*>(&pair.address);
    in->sin_family = AF_INET;
    std::memcpy(&in->sin_addr, s + 4, 4);
    pair.addressSize = sizeof *in;
  } else {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&pair.address);
    in6->sin6_family = AF_INET6;
    std::memcpy(&in6->sin6_addr, s + 4, 16);
    pair.addressSize = sizeof *in6;
  }
  pair.socks.clear();
  Connect(pair);
}

// Answers a greeting or a login that cannot pass, and closes.
void ServerRelay::Refuse(Pair& pair, unsigned char version, unsigned char status) {
  const char reply[] = {static_cast<char>(version), static_cast<char>(status)};
  ::send(pair.local, reply, sizeof reply, MSG_NOSIGNAL | MSG_DONTWAIT);
  Close(pair);
}

bool ServerRelay::LoggedIn(const Pair& pair) {
  return pair.state != Pair::State::Greeting && pair.state != Pair::State::Login;
}

void ServerRelay::Expire() {
  const auto now = Clock::now();
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    Pair& pair = *(it++)->second;
    if (!LoggedIn(pair) && now >= pair.loginBy) Close(pair);
  }
}

// Starts a connection to the server; one that cannot start is tried again later. A name is
// looked up first, off this thread.
void ServerRelay::Connect(Pair& pair) {
  if (pair.byName) {
    pair.state = Pair::State::Resolving;
    Watch(pair);
    Look();
    return;
  }
  Dial(pair);
}

void ServerRelay::Dial(Pair& pair) {
  pair.state = Pair::State::Waiting;
  pair.retryAt = Clock::now() + kRetryEvery;
  // Both families keep the port at the same place.
  reinterpret_cast<sockaddr_in*>(&pair.address)->sin_port = htons(static_cast<std::uint16_t>(pair.port));
  const int fd = ::socket(pair.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    SetInt(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    if (pair.target->keepAlive) SetInt(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&pair.address), pair.addressSize) == 0 ||
        errno == EINPROGRESS) {
      pair.upstream = fd;
      pair.upstreamWatched = false;
      pair.state = Pair::State::Connecting;
    } else {
      ::close(fd);
    }
  }
  Watch(pair);
}

// Starts a look-up of the server's name for the pairs that wait for one: one at a time, and the
// next no sooner than a while after the last ended, however long that one took.
void ServerRelay::Look() {
  if (lookup_ || Clock::now() < lookupEnded_ + kRetryEvery) return;
  auto lookup = std::make_shared<Lookup>();
  epoll_event ended{EPOLLIN, {}};
  ended.data.u64 = 2;
  if (!lookup->ended.Valid() || epoll_ctl(epoll_, EPOLL_CTL_ADD, lookup->ended.fd(), &ended) != 0) return;
  lookup_ = lookup;
  try {
    std::thread([lookup, resolve = resolve_, name = host_] {
      sockaddr_storage address{};
      const bool found = resolve(name, address);
      lookup->End(found, address);
    }).detach();
  } catch (const std::system_error&) {
    lookup->End(false, {});
  }
}

void ServerRelay::Resolved() {
  if (!lookup_) return;
  bool found = false;
  sockaddr_storage address{};
  {
    std::lock_guard<std::mutex> lock(lookup_->mutex);
    found = lookup_->found;
    address = lookup_->address;
  }
  DropLookup();
  lookupEnded_ = Clock::now();
  const socklen_t size = address.ss_family == AF_INET    ? sizeof(sockaddr_in)
                         : address.ss_family == AF_INET6 ? sizeof(sockaddr_in6)
                                                         : 0;
  std::vector<Pair*> waiting;
  for (auto& [id, pair] : pairs_) {
    if (pair->state == Pair::State::Resolving) waiting.push_back(pair.get());
  }
  for (Pair* pair : waiting) {
    if (found && size != 0) {
      pair->address = address;
      pair->addressSize = size;
      Dial(*pair);
    } else {
      pair->state = Pair::State::Waiting;
      pair->retryAt = lookupEnded_ + kRetryEvery;
    }
  }
}

void ServerRelay::DropLookup() {
  if (!lookup_) return;
  if (epoll_ >= 0) epoll_ctl(epoll_, EPOLL_CTL_DEL, lookup_->ended.fd(), nullptr);
  lookup_.reset();
}

void ServerRelay::Connected(Pair& pair) {
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(pair.upstream, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
    epoll_ctl(epoll_, EPOLL_CTL_DEL, pair.upstream, nullptr);
    ::close(pair.upstream);
    pair.upstream = -1;
    pair.upstreamWatched = false;
    pair.state = Pair::State::Waiting;
    pair.retryAt = Clock::now() + kRetryEvery;
    Watch(pair);
    return;
  }
  // Succeeded, bound to no address worth telling.
  static const char kReply[] = {kSocksVersion, 0, 0, kIpv4, 0, 0, 0, 0, 0, 0};
  pair.toLocal.Append(kReply, sizeof kReply);
  pair.state = Pair::State::Relaying;
  if (!Flush(pair, false)) {
    Close(pair);
    return;
  }
  Watch(pair);
}

void ServerRelay::Retry() {
  const auto now = Clock::now();
  std::vector<Pair*> due;
  for (auto& [id, pair] : pairs_) {
    if (pair->state == Pair::State::Waiting && now >= pair->retryAt) due.push_back(pair.get());
  }
  for (Pair* pair : due) Connect(*pair);
  const bool resolving = std::any_of(pairs_.begin(), pairs_.end(),
                                     [](const auto& entry) { return entry.second->state == Pair::State::Resolving; });
  if (resolving) Look();
}

// Moves what one side sent to the other; what the server sends passes its check first. A read
// that fills less than its room took all there was: the next would only find nothing.
void ServerRelay::Relay(Pair& pair, bool fromUpstream) {
  const int from = fromUpstream ? pair.upstream : pair.local;
  Buffer& buffer = fromUpstream ? pair.toLocal : pair.toUpstream;
  while (!buffer.full()) {
    std::size_t room = 0;
    char* into = buffer.Room(room);
    const ssize_t n = ::recv(from, into, room, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    if (n <= 0) {
      End(pair, fromUpstream);
      return;
    }
    const auto got = static_cast<std::size_t>(n);
    if (fromUpstream) {
      buffer.Added(pair.check->Feed(reinterpret_cast<const unsigned char*>(into), got));
      if (pair.check->fault() != ZmtpCheck::Fault::None) {
        ++cuts_;
        Close(pair);
        return;
      }
    } else {
      buffer.Added(got);
    }
    if (got < room) break;
  }
  if (!Flush(pair, !fromUpstream)) Close(pair);
}

// Either end gone ends the other; the server's data still queued for ZeroMQ goes first.
void ServerRelay::End(Pair& pair, bool fromUpstream) {
  if (fromUpstream) Flush(pair, false);
  Close(pair);
}

// Writes what waits for one side; false when that side has gone.
bool ServerRelay::Flush(Pair& pair, bool toUpstream) {
  const int to = toUpstream ? pair.upstream : pair.local;
  Buffer& buffer = toUpstream ? pair.toUpstream : pair.toLocal;
  while (!buffer.empty()) {
    const ssize_t n = ::send(to, buffer.data(), buffer.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    if (n < 0) return false;
    const bool whole = static_cast<std::size_t>(n) == buffer.size();
    buffer.Taken(static_cast<std::size_t>(n));
    // A part sent: the socket's buffer is full, and another try would only be refused.
    if (!whole) break;
  }
  return true;
}
