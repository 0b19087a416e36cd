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

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool ReadExactly(int fd, std::string& bytes, std::size_t size, Clock::time_point deadline) {
  bytes.assign(size, '\0');
  for (std::size_t got = 0; got < size;) {
    pollfd item{fd, POLLIN, 0};
    if (::poll(&item, 1, MsLeft(deadline)) <= 0) return false;
    const ssize_t n = ::recv(fd, &bytes[got], size - got, 0);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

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

int AcceptWithin(int listener, int timeoutMs) {
  pollfd item{listener, POLLIN, 0};
  if (::poll(&item, 1, timeoutMs) <= 0) return -1;
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

int ConnectThrough(const ServerRelay& relay, int port, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const std::string proxy = relay.ProxyAddress();
  const sockaddr_in address = Loopback(std::stoi(proxy.substr(proxy.find(':') + 1)));
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::string request = {5, 1, 0, 1, 127, 0, 0, 1};
  request += static_cast<char>(port >> 8);
  request += static_cast<char>(port & 0xff);
  std::string reply;
  const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                  ::send(fd, "\x05\x01\x00", 3, MSG_NOSIGNAL) == 3 && ReadExactly(fd, reply, 2, deadline) &&
                  reply == std::string("\x05\x00", 2) &&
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
  const std::string proxy = relay.ProxyAddress();
  if (zmq_setsockopt(socket, ZMQ_LINGER, &linger, sizeof linger) != 0 ||
      zmq_setsockopt(socket, ZMQ_RCVTIMEO, &timeout, sizeof timeout) != 0 ||
      zmq_setsockopt(socket, ZMQ_SOCKS_PROXY, proxy.c_str(), proxy.size()) != 0 ||
      (type == ZMQ_SUB && zmq_setsockopt(socket, ZMQ_SUBSCRIBE, "", 0) != 0) ||
      zmq_connect(socket, endpoint.c_str()) != 0) {
    zmq_close(socket);
    return nullptr;
  }
  return socket;
}

bool SendUntilStalled(int fd, const std::string& bytes, char filler, int stallMs) {
  const std::string more(64 << 10, filler);
  const std::string* next = &bytes;
  std::size_t sent = 0;
  for (;;) {
    pollfd item{fd, POLLOUT, 0};
    const int ready = ::poll(&item, 1, stallMs);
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
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
  }
}

std::string ServerGreeting() {
  std::string greeting(64, '\0');
  greeting[0] = '\xff';
  greeting[9] = '\x7f';
  greeting[10] = 3;
  greeting.replace(12, 4, "NULL");
  greeting[32] = 1;  // the server
  return greeting;
}

std::string LongFrameHeader(unsigned long long size) {
  std::string header(1, '\x02');
  for (int shift = 56; shift >= 0; shift -= 8) header += static_cast<char>((size >> shift) & 0xff);
  return header;
}

HeldResolver::HeldResolver(int quick, int holdMs, bool found) : quick_(quick), holdMs_(holdMs), found_(found) {}

ServerRelay::Resolver HeldResolver::Get() const {
  return [state = state_, quick = quick_, hold = std::chrono::milliseconds(holdMs_), found = found_](
             const std::string&, sockaddr_storage& address) {
    std::unique_lock<std::mutex> lock(state->mutex);
    state->starts.push_back(Clock::now());
    state->changed.notify_all();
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
