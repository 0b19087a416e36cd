/*
 * Answers loopback UDP search datagrams on a worker thread: Start binds the socket and runs Serve,
 * which waits on the socket and a wake event and passes each datagram to the collector core. Serve
 * sends every reply the core returns to the sender's address at the reply port. Start first calls
 * Stop, so a second Start replaces the earlier socket and thread.
 */
#include "tools/collector_sim/search_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tools/sim_device/simulated_device.h"

SearchResponder::SearchResponder(const SimCollectorConfig& config) : core_(config) {}

SearchResponder::~SearchResponder() {
  Stop();
}

bool SearchResponder::Start(const std::string& address, std::uint16_t port, std::uint16_t replyPort) {
  Stop();
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  socklen_t length = sizeof at;
  if (!ParseLoopbackAddress(address, &at.sin_addr.s_addr)) return false;
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  const int shared = 1;
  if (::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &shared, sizeof shared) != 0 ||
      ::bind(fd_, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  // With port 0 the kernel chose the port, and getsockname above read it back.
  port_ = ntohs(at.sin_port);
  replyPort_ = replyPort;
  wake_.Reset();
  return thread_.Start([this](platform::WorkerThread& self) { Serve(self); });
}

void SearchResponder::Stop() {
  thread_.RequestStop();
  wake_.Set();
  thread_.Stop(2000);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void SearchResponder::Serve(platform::WorkerThread& self) {
  std::uint8_t datagram[1024];
  while (!self.StopRequested()) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {wake_.fd(), POLLIN, 0}};
    // The one-second time-out and the wake event both let the loop see a stop request; a wake
    // alone reads nothing.
    if (::poll(p, 2, 1000) <= 0 || !(p[0].revents & POLLIN)) continue;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(fd_, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n <= 0) continue;
    ++received_;
    if (silent_) continue;
    // The answer keeps the asker's address but goes to replyPort_, not to the port it came from.
    from.sin_port = htons(replyPort_);
    for (const SimBytes& reply : core_.Feed(datagram, static_cast<std::size_t>(n), 0))
      if (::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from) > 0)
        ++answered_;
  }
}
