/*
 * Speaks ZMTP 3.0 by hand over loopback TCP sockets. A ZmtpPeer, made by connecting or from a
 * socket that ZmtpListener::Accept took, first runs Handshake. Handshake writes the greeting and
 * READY command, then reads the other side's 64-byte greeting and one command frame. Afterwards
 * Send writes raw bytes while it drains anything incoming, and Read gathers whatever arrives until
 * its time-out. Any end of the connection seen along the way closes the descriptor, which
 * Connected and Dropped report.
 */
#include "tools/fileshare_peer/zmtp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace {

std::string Greeting() {
  std::string greeting;
  // Layout: 0xff, eight zero bytes, 0x7f, version 3.0, the mechanism padded to 20 bytes, the
  // as-server byte and 31 filler bytes, which add up to 64.
  greeting += '\xff';
  greeting += std::string(8, '\0');
  greeting += '\x7f';
  greeting += '\x03';  // version 3.0
  greeting += '\x00';
  std::string mechanism = "NULL";
  mechanism.resize(20, '\0');
  greeting += mechanism;
  greeting += '\0';  // not the server
  greeting += std::string(31, '\0');
  return greeting;
}

std::string Ready(const std::string& socketType) {
  // Each name is preceded by its one-byte length (5 for READY, 11 for Socket-Type), and the
  // property value by a four-byte big-endian length.
  std::string body = "\x05READY";
  body += "\x0bSocket-Type";
  const std::uint32_t size = htonl(static_cast<std::uint32_t>(socketType.size()));
  body.append(reinterpret_cast<const char*>(&size), sizeof size);
  body += socketType;
  return ZmtpFrame(body, false, true);
}

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Pinned at 0 once the deadline has passed, since a negative time-out would make poll wait
  // without end.
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

std::string ZmtpFrame(const std::string& body, bool more, bool command) {
  std::string frame;
  const bool isLong = body.size() > 255;
  // Flag bits are 1 for more frames, 2 for a long size and 4 for a command; a 300-byte body gets
  // flag 2 and size bytes 00 00 00 00 00 00 01 2C, while 255 bytes still fit in one byte.
  frame += static_cast<char>((more ? 1 : 0) | (isLong ? 2 : 0) | (command ? 4 : 0));
  if (isLong) {
    for (int shift = 56; shift >= 0; shift -= 8) {
      frame += static_cast<char>((static_cast<std::uint64_t>(body.size()) >> shift) & 0xff);
    }
  } else {
    frame += static_cast<char>(body.size());
  }
  return frame + body;
}

ZmtpPeer::ZmtpPeer(int port, const std::string& socketType, int timeoutMs) : timeoutMs_(timeoutMs) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || !Handshake(socketType)) {
    Close();
  }
}

ZmtpPeer::ZmtpPeer(Accepted accepted, const std::string& socketType, int timeoutMs)
    : fd_(accepted.fd), timeoutMs_(timeoutMs) {
  if (fd_ >= 0 && !Handshake(socketType)) Close();
}

ZmtpPeer::~ZmtpPeer() {
  Close();
}

void ZmtpPeer::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool ReadExactly(int fd, std::string& bytes, std::size_t size, Clock::time_point deadline) {
  bytes.assign(size, '\0');
  for (std::size_t got = 0; got < size;) {
    pollfd item{fd, POLLIN, 0};
    // Each wait gets only what is left of the one deadline, and a closed connection reads 0 and
    // fails.
    if (::poll(&item, 1, MsLeft(deadline)) <= 0) return false;
    const ssize_t n = ::recv(fd, &bytes[got], size - got, 0);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool ZmtpPeer::ReadExactly(std::string& bytes, std::size_t size) {
  return ::ReadExactly(fd_, bytes, size, Clock::now() + std::chrono::milliseconds(timeoutMs_));
}

// A server sends its READY only after reading the peer's, and takes frames only after its own
// went out: so the peer reads the server's greeting and READY before it sends anything more.
bool ZmtpPeer::Handshake(const std::string& socketType) {
  if (!Write(Greeting() + Ready(socketType), false)) return false;
  std::string bytes;
  if (!ReadExactly(bytes, 64) || !ReadExactly(bytes, 2)) return false;
  // The frame header is the flags and the first size byte; with the long flag that byte becomes
  // the top of an eight-byte big-endian size, completed by seven more.
  std::uint64_t size = static_cast<unsigned char>(bytes[1]);
  if ((bytes[0] & 2) != 0) {
    std::string rest;
    if (!ReadExactly(rest, 7)) return false;
    for (char c : rest) size = size << 8 | static_cast<unsigned char>(c);
  }
  // The server's command body is read and ignored; a size of 1 MiB or more fails instead of being
  // allocated.
  return size < (1 << 20) && ReadExactly(bytes, size);
}

bool ZmtpPeer::Send(const std::string& bytes) {
  return Write(bytes, true);
}

bool ZmtpPeer::Write(const std::string& bytes, bool discardIncoming) {
  if (fd_ < 0) return false;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // While discarding, POLLIN is watched too, so replies are drained while the write waits; a
    // time-out returns false but keeps the connection open.
    pollfd item{fd_, static_cast<short>(discardIncoming ? POLLIN | POLLOUT : POLLOUT), 0};
    if (::poll(&item, 1, MsLeft(deadline)) <= 0) return false;
    if ((item.revents & POLLIN) != 0) {
      char discard[4096];
      const ssize_t n = ::recv(fd_, discard, sizeof discard, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        Close();
        return false;
      }
    }
    // POLLERR or POLLHUP also lead to send, whose failure then closes the socket; MSG_NOSIGNAL
    // keeps a dropped peer from raising SIGPIPE.
    if ((item.revents & (POLLOUT | POLLERR | POLLHUP)) == 0) continue;
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      Close();
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string ZmtpPeer::Read(int timeoutMs) {
  std::string bytes;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Reads on until the deadline passes, so Read always takes the full time-out unless the
  // connection ends, which Close marks with fd_ = -1.
  while (fd_ >= 0) {
    pollfd item{fd_, POLLIN, 0};
    const int ready = ::poll(&item, 1, MsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      Close();
    }
  }
  return bytes;
}

ZmtpListener::ZmtpListener(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  const int on = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 8) == 0 &&
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port_ = ntohs(address.sin_port);
  }
}

ZmtpListener::~ZmtpListener() {
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<ZmtpPeer> ZmtpListener::Accept(const std::string& socketType, int timeoutMs) {
  pollfd item{fd_, POLLIN, 0};
  if (port_ == 0 || ::poll(&item, 1, timeoutMs) <= 0) return nullptr;
  const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return nullptr;
  auto peer = std::make_unique<ZmtpPeer>(ZmtpPeer::Accepted{fd}, socketType, timeoutMs);
  // A connection whose handshake failed is dropped, and the peer's destructor closes its
  // descriptor.
  return peer->Connected() ? std::move(peer) : nullptr;
}
