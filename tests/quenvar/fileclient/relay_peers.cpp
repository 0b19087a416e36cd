#include "tests/quenvar/fileclient/relay_peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zmq.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/fileshare_peer/zmtp_peer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative time-out as "wait forever"; a deadline already past
// must return at once.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Port 0 asks the kernel for a free one when bound.
sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

// SO_REUSEADDR lets a port left by a listener just closed be bound again; getsockname reads back
// the port the kernel chose when `port` was 0.
int Listen(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(port);
  socklen_t size = sizeof address;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

// Polls first so accept4 never blocks past `timeoutMs`; a time-out or poll error gives -1.
int AcceptWithin(int listener, int timeoutMs) {
  pollfd item{listener, POLLIN, 0};
  if (::poll(&item, 1, timeoutMs) <= 0) return -1;
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// Reads two text options back from a socket the relay routed, in a throwaway context, and returns
// empty when any step fails.
std::string SocksLogin(const ServerRelay& relay) {
  void* context = zmq_ctx_new();
  void* socket = zmq_socket(context, ZMQ_REQ);
  std::string login;
  char user[256];
  char password[256];
  std::size_t userSize = sizeof user;
  std::size_t passwordSize = sizeof password;
  // ZeroMQ gives the texts back with a NUL.
  if (relay.Route(socket) && zmq_getsockopt(socket, 99, user, &userSize) == 0 &&
      zmq_getsockopt(socket, 100, password, &passwordSize) == 0 && userSize > 0 && passwordSize > 0) {
    // The SOCKS5 username/password message: version 1, then each text after a length byte. The
    // sizes count ZeroMQ's NUL, hence the -1: a user of 2 characters comes back with size 3 and is
    // sent as length 2.
    login = {1, static_cast<char>(userSize - 1)};
    login.append(user, userSize - 1);
    login += static_cast<char>(passwordSize - 1);
    login.append(password, passwordSize - 1);
  }
  zmq_close(socket);
  zmq_ctx_term(context);
  return login;
}

// SOCKS5 version 5 offering one method: 2 (username and password) or 0 (none).
const std::string kGreetingWithLogin("\x05\x01\x02", 3);
const std::string kGreetingWithoutLogin("\x05\x01\x00", 3);

int ConnectToPort(int port) {
  const sockaddr_in address = Loopback(port);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// Only the port after the first colon is used; the host is always loopback.
int ConnectToRelay(const ServerRelay& relay) {
  const std::string proxy = relay.ProxyAddress();
  return ConnectToPort(std::stoi(proxy.substr(proxy.find(':') + 1)));
}

int WaitingToBeAccepted(const ServerRelay& relay) {
  const std::string proxy = relay.ProxyAddress();
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", std::stoi(proxy.substr(proxy.find(':') + 1)));
  // A listening socket's line holds its accept queue where a connection's holds its unread bytes.
  std::ifstream table("/proc/net/tcp");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state, queues;
    // State 0A is a listening socket; the queues field is "tx:rx" in hex, and its rx half is the
    // count taken.
    if (fields >> slot >> address >> remote >> state >> queues && address == local && state == "0A") {
      return static_cast<int>(std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16));
    }
  }
  return -1;
}

// One deadline covers every read, so a slow greeting leaves less time for the login reply.
int SocksOpen(const ServerRelay& relay, const std::string& greeting, const std::string& login, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const int fd = ConnectToRelay(relay);
  std::string reply;
  bool ok = fd >= 0 &&
            ::send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(greeting.size()) &&
            ReadExactly(fd, reply, 2, deadline) && (reply[1] == 0 || reply[1] == 2);
  if (ok && reply[1] == 2) {
    // The login is taken only with the reply 01 00: version 1 and success.
    ok = ::send(fd, login.data(), login.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(login.size()) &&
         ReadExactly(fd, reply, 2, deadline) && reply == std::string("\x01\x00", 2);
  }
  if (!ok && fd >= 0) ::close(fd);
  return ok ? fd : -1;
}

SocksHello CatchHello(int fd, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  SocksHello hello;
  std::string part;
  // The version and method count come first, then that many method bytes.
  if (!ReadExactly(fd, hello.greeting, 2, deadline) ||
      !ReadExactly(fd, part, static_cast<unsigned char>(hello.greeting[1]), deadline)) {
    return hello;
  }
  hello.greeting += part;
  // The login is asked for only when method 2 was offered; otherwise the login stays empty.
  if (hello.greeting.find('\x02', 2) == std::string::npos || ::send(fd, "\x05\x02", 2, MSG_NOSIGNAL) != 2) return hello;
  // Version and user name, then the password, each after its length.
  for (int field = 0; field < 2; ++field) {
    // The user name comes after the version and its length byte, the password after its length
    // byte alone; part.back() is that length.
    const std::size_t header = field == 0 ? 2 : 1;
    if (!ReadExactly(fd, part, header, deadline)) return hello;
    hello.login += part;
    if (!ReadExactly(fd, part, static_cast<unsigned char>(part.back()), deadline)) return hello;
    hello.login += part;
  }
  return hello;
}

int ConnectThrough(const ServerRelay& relay, int port, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const int fd = SocksOpen(relay, kGreetingWithLogin, SocksLogin(relay), timeoutMs);
  std::string request = {5, 1, 0, 1, 127, 0, 0, 1};
  request += static_cast<char>(port >> 8);
  request += static_cast<char>(port & 0xff);
  std::string reply;
  const bool ok = fd >= 0 &&
                  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()) &&
                  ReadExactly(fd, reply, 10, deadline) && reply[1] == 0;
  if (!ok && fd >= 0) ::close(fd);
  return ok ? fd : -1;
}

void* ZmqThroughRelay(void* context, const ServerRelay& relay, int type, const std::string& endpoint) {
  void* socket = zmq_socket(context, type);
  if (socket == nullptr) return nullptr;
  const int linger = 0;
  const int timeout = 5000;
  // All options, the relay's routing among them, are set before zmq_connect so the connection uses
  // them; the empty SUBSCRIBE takes every message.
  if (zmq_setsockopt(socket, ZMQ_LINGER, &linger, sizeof linger) != 0 ||
      zmq_setsockopt(socket, ZMQ_RCVTIMEO, &timeout, sizeof timeout) != 0 || !relay.Route(socket) ||
      (type == ZMQ_SUB && zmq_setsockopt(socket, ZMQ_SUBSCRIBE, "", 0) != 0) ||
      zmq_connect(socket, endpoint.c_str()) != 0) {
    zmq_close(socket);
    return nullptr;
  }
  return socket;
}

bool SendUntilStalled(int fd, const std::string& bytes, char filler, int stallMs) {
  // After `bytes`, one 64 KiB block of filler is resent again and again.
  const std::string more(64 << 10, filler);
  const std::string* next = &bytes;
  std::size_t sent = 0;
  for (;;) {
    pollfd item{fd, POLLOUT, 0};
    const int ready = ::poll(&item, 1, stallMs);
    // poll waits only while the socket cannot take more, so a full `stallMs` without POLLOUT means
    // the buffers filled.
    if (ready == 0) return true;
    if (ready < 0 || (item.revents & (POLLERR | POLLHUP)) != 0) return false;
    const ssize_t n = ::send(fd, next->data() + sent, next->size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (n > 0) sent += static_cast<std::size_t>(n);
    if (sent == next->size()) {
      next = &more;
      sent = 0;
    }
  }
}

void Reset(int fd) {
  // Linger on with a zero time makes close send a reset instead of a FIN.
  const linger abortive{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  ::close(fd);
}

bool EndsWithin(int fd, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd item{fd, POLLIN, 0};
    if (::poll(&item, 1, MsLeft(deadline)) <= 0) return false;
    char buffer[64 << 10];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    // A read of 0 is an orderly end and a hard error such as a reset ends it too; data is dropped
    // and the loop goes on.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
  }
}

// A ZMTP 3.0 greeting: signature 0xFF, padding, 0x7F; version 3.0; mechanism "NULL" zero-padded to
// 20 bytes; the as-server byte; zero filler up to 64.
std::string ServerGreeting() {
  std::string greeting(64, '\0');
  greeting[0] = '\xff';
  greeting[9] = '\x7f';
  greeting[10] = 3;
  greeting.replace(12, 4, "NULL");
  greeting[32] = 1;  // the server
  return greeting;
}

// Flag 0x02 marks a long frame; the size follows as 8 big-endian bytes, so 16 MiB is 00 00 00 00
// 01 00 00 00.
std::string LongFrameHeader(unsigned long long size) {
  std::string header(1, '\x02');
  for (int shift = 56; shift >= 0; shift -= 8) header += static_cast<char>((size >> shift) & 0xff);
  return header;
}

HeldResolver::HeldResolver(int quick, int holdMs, bool found) : quick_(quick), holdMs_(holdMs), found_(found) {}

ServerRelay::Resolver HeldResolver::Get() const {
  // The closure holds its own copy of the shared_ptr, so look-ups that outlive the relay and this
  // HeldResolver still have a State to touch.
  return [state = state_, quick = quick_, hold = std::chrono::milliseconds(holdMs_), found = found_](
             const std::string&, sockaddr_storage& address) {
    std::unique_lock<std::mutex> lock(state->mutex);
    state->starts.push_back(Clock::now());
    state->changed.notify_all();
    // With quick 1, the first look-up answers at once and the second waits for Open or `holdMs`.
    if (static_cast<int>(state->starts.size()) > quick)
      state->changed.wait_for(lock, hold, [&] { return state->open; });
    auto* in = reinterpret_cast<sockaddr_in*>(&address);
    in->sin_family = AF_INET;
    in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    state->ends.push_back(Clock::now());
    state->changed.notify_all();
    return found;
  };
}

void HeldResolver::Open() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->open = true;
  state_->changed.notify_all();
}

// The member pointer picks the starts or the ends, so one wait serves Started and Ended.
bool HeldResolver::Counted(const std::vector<Clock::time_point> State::*times, int count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(state_->mutex);
  return state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return static_cast<int>(((*state_).*times).size()) >= count; });
}

bool HeldResolver::Started(int count, int timeoutMs) const {
  return Counted(&State::starts, count, timeoutMs);
}

bool HeldResolver::Ended(int count, int timeoutMs) const {
  return Counted(&State::ends, count, timeoutMs);
}

std::vector<HeldResolver::Clock::time_point> HeldResolver::Starts() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->starts;
}

std::vector<HeldResolver::Clock::time_point> HeldResolver::Ends() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->ends;
}
