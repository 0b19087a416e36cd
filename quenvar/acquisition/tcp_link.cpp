#include "quenvar/acquisition/tcp_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/core/timers.h"
#include "platform/core/window.h"
#include "quenvar/acquisition/protocol/collector_frame.h"

namespace {

constexpr int kConnectWaitMs = 1000;
constexpr int kRetryWaitMs = 1000;
constexpr int kReceiveWaitMs = 100;
constexpr int kDrainMs = 100;

void Post(TcpLink& link, unsigned message, std::uint32_t connection, platform::WParam w = 0) {
  platform::PostMessage(link.owner.load(), message, w, static_cast<platform::LParam>(connection));
}

// Shuts sending down, drops what the peer still sends for a bounded time, then closes. The
// drain is bounded on the steady clock, not the program's clock, so neither a peer that never
// stops sending nor a frozen test clock can hold the worker.
void CloseSocketGracefully(int& fd) {
  if (fd < 0) return;
  ::shutdown(fd, SHUT_WR);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainMs);
  char scrap[512];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    if (::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT) <= 0) break;
  }
  ::close(fd);
  fd = -1;
}

// Waits for `events` on the socket or for the wake event; returns the socket's revents (0 on time-out
// or wake).
short WaitSocket(TcpLink& link, int fd, short events, int ms) {
  pollfd p[2] = {{fd, events, 0}, {link.wake.fd(), POLLIN, 0}};
  int r;
  while ((r = ::poll(p, 2, ms)) < 0 && errno == EINTR) {
  }
  if (r <= 0) return 0;
  return p[0].revents;
}

bool SendAll(TcpLink& link, int fd, const std::uint8_t* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      data += n;
      length -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    if (!link.running) return true;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, kReceiveWaitMs) <= 0 || (p.revents & (POLLERR | POLLHUP))) return false;
  }
  return true;
}

// Connects within the worker's waits; false when the link was stopped first.
bool Connect(TcpLink& link, int& fd) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(link.port));
  to.sin_addr.s_addr = link.address;
  while (link.running) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (r == 0 || errno == EINPROGRESS) {
      const short ev = r == 0 ? POLLOUT : WaitSocket(link, fd, POLLOUT, kConnectWaitMs);
      int error = 0;
      socklen_t len = sizeof error;
      if ((ev & POLLOUT) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0) return true;
    }
    // No module there (yet): try again after a pause that a stop cuts short. A refused
    // connection leaves the socket unusable here, so each attempt takes a new one.
    ::close(fd);
    fd = -1;
    if (link.running) link.wake.Wait(kRetryWaitMs);
    link.wake.Reset();
  }
  return false;
}

void TcpLinkThread(TcpLink& link) {
  int fd = -1;
  bool lossReported = false;  // the owner hears of every end of a connection once
  std::uint32_t connection = 0;
  while (link.running) {
    link.connected = false;
    CloseSocketGracefully(fd);
    if (!Connect(link, fd)) break;
    link.connected = true;
    lossReported = false;
    connection = ++link.connections;
    Post(link, WM_LINK_CONNECTED, connection);
    std::uint64_t lastData = platform::ClockMs();
    bool lost = false;
    while (link.running && !lost) {
      CSerialBlocks* out = nullptr;
      {
        std::lock_guard<std::mutex> lock(link.sendLock);
        if (!link.sendQueue.empty()) {
          out = link.sendQueue.front();
          link.sendQueue.pop_front();
        }
      }
      if (out) {
        link.wake.Reset();
        const bool sent = SendAll(link, fd, out->data, static_cast<std::size_t>(out->count));
        delete out;
        if (!sent) {
          lost = true;
          break;
        }
        continue;
      }
      const short ev = WaitSocket(link, fd, POLLIN, kReceiveWaitMs);
      if (!link.running) break;
      if (!(ev & (POLLIN | POLLHUP | POLLERR))) {
        link.wake.Reset();
        const std::uint64_t now = platform::ClockMs();
        if (now > lastData && now - lastData >= kLinkSilenceMs) lost = true;
        continue;
      }
      CSerialBlocks* block = new (std::nothrow) CSerialBlocks;
      if (!block) {
        // Leave the bytes in the socket until the GUI thread gives blocks back. A wake left set
        // after the send queue was emptied would end every pause at once: clear it first (each
        // turn looks at the send queue and the stop flag anyway).
        ++link.poolWaits;
        link.wake.Reset();
        if (link.running) link.wake.Wait(kLinkPoolWaitMs);
        continue;
      }
      const ssize_t n = ::recv(fd, block->data, kSerialBlockBytes, MSG_DONTWAIT);
      if (n <= 0) {
        delete block;
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        lost = true;
        break;
      }
      lastData = platform::ClockMs();
      block->count = static_cast<int>(n);
      block->connection = connection;
      block->arrivalMs = lastData;
      StampFrames(block->data, static_cast<std::size_t>(n), HostStamp(lastData));
      {
        std::lock_guard<std::mutex> lock(link.receiveLock);
        link.receiveQueue.push_back(block);
      }
      Post(link, WM_LINK_DATA, connection, reinterpret_cast<platform::WParam>(block));
    }
    link.connected = false;
    Post(link, WM_LINK_LOST, connection);
    lossReported = true;
    // Something on the address that takes a connection and drops it at once (another device
    // where the module should be) is tried again after the pause a refused connection gets,
    // not as fast as it answers: each round trip is identification work on the GUI thread.
    if (link.running) link.wake.Wait(kRetryWaitMs);
    link.wake.Reset();
  }
  link.connected = false;
  if (!lossReported) Post(link, WM_LINK_LOST, connection);
  CloseSocketGracefully(fd);
}

// What an ended worker left queued goes back to the pool: bytes of its connections must not reach
// the next one, and a stopped link must not keep blocks the pool's other users wait for.
void GiveQueuedBlocksBack(TcpLink& link) {
  for (auto [lock, queue] :
       {std::pair{&link.receiveLock, &link.receiveQueue}, std::pair{&link.sendLock, &link.sendQueue}}) {
    std::lock_guard<std::mutex> hold(*lock);
    for (CSerialBlocks* block : *queue) delete block;
    queue->clear();
  }
}

// A worker that overran the stop bound still uses the link's queues and event: wait for it (all
// its waits are bounded) before they are freed or a second worker is started.
void EndWorker(TcpLink& link) {
  if (StopTcpLink(link)) return;
  while (!link.worker.Stop(1000)) {
  }
  GiveQueuedBlocksBack(link);
}

}  // namespace

TcpLink::~TcpLink() {
  EndWorker(*this);
}

bool StartTcpLink(TcpLink& link, std::uint32_t address, int port) {
  EndWorker(link);
  link.wake.Reset();
  link.running = true;
  link.address = address;
  link.port = port;
  return link.worker.Start([&link](platform::WorkerThread&) { TcpLinkThread(link); });
}

bool StopTcpLink(TcpLink& link) {
  link.running = false;
  link.wake.Set();
  if (link.worker.Running() && !link.worker.Stop(kLinkStopMs)) return false;
  GiveQueuedBlocksBack(link);
  return true;
}

int QueueTcpSend(TcpLink& link, const std::uint8_t* bytes, int count) {
  if (!link.connected || count <= 0 || !bytes) return 0;
  CSerialBlocks* block = new (std::nothrow) CSerialBlocks;
  if (!block) return 0;
  std::memset(block->data, 0, kCollectorFrameSize);
  block->count = std::min<int>(count, static_cast<int>(kSerialBlockBytes));
  std::memcpy(block->data, bytes, static_cast<std::size_t>(block->count));
  {
    std::lock_guard<std::mutex> lock(link.sendLock);
    link.sendQueue.push_back(block);
  }
  link.wake.Set();
  return 0;
}

CSerialBlocks* TakeReceivedBlock(TcpLink& link) {
  std::lock_guard<std::mutex> lock(link.receiveLock);
  if (link.receiveQueue.empty()) return nullptr;
  CSerialBlocks* block = link.receiveQueue.front();
  link.receiveQueue.pop_front();
  return block;
}
