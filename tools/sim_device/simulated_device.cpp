/*
 * Runs a device core on a worker thread that polls a wake event, the transport's data descriptor
 * and its listening socket, feeds what the host sends into the core and writes back the replies,
 * the raw sends and the writes the core makes on its own. Closes asked for by Unplug or
 * DropConnection are done in Housekeeping, at the top of each pass, so they happen on the loop's
 * thread and not under a running poll. The core is touched only under mutex_, and the raw queue
 * only under rawMutex_. PtyDevice supplies a pseudo-terminal master; TcpDevice supplies a loopback
 * listener that keeps one connection at a time.
 */
#include "tools/sim_device/simulated_device.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// Longest poll wait when no write of the core's own is due, so housekeeping requests are seen
// within about this long.
constexpr int kIdleMs = 20;
// How long a full output buffer may stay full before the rest of the batch is dropped.
constexpr int kWriteWaitMs = 200;

}  // namespace

std::uint64_t SimNowUs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

bool ParseLoopbackAddress(const std::string& text, std::uint32_t* networkOrder) {
  in_addr a{};
  if (::inet_pton(AF_INET, text.c_str(), &a) != 1 || (ntohl(a.s_addr) >> 24) != 127) return false;
  *networkOrder = a.s_addr;
  return true;
}

SimulatedDevice::SimulatedDevice(SimDeviceCore& core) : core_(core) {}

SimulatedDevice::~SimulatedDevice() {
  Stop();
}

void SimulatedDevice::Stop() {
  thread_.RequestStop();
  // Wakes the poll so the loop sees the stop request now instead of after its timeout.
  wake_.Set();
  thread_.Stop(2000);
}

bool SimulatedDevice::StartThread() {
  return thread_.Start([this](platform::WorkerThread& self) { Loop(self); });
}

void SimulatedDevice::SendRaw(const SimBytes& bytes) {
  {
    std::lock_guard<std::mutex> lock(rawMutex_);
    raw_.push_back(bytes);
    // Counted before the loop can write it, so AllWritten turns false as soon as this returns.
    ++unwritten_;
  }
  wake_.Set();
}

void SimulatedDevice::WriteAll(const std::vector<SimBytes>& writes) {
  const int fd = IoFd();
  if (fd < 0) return;
  bool first = true;
  for (const SimBytes& w : writes) {
    // The pause goes only between the writes of one batch, so a batch of three writes gets two
    // pauses.
    if (!first && writes.size() > 1) std::this_thread::sleep_for(std::chrono::milliseconds(splitPauseMs_.load()));
    first = false;
    std::size_t done = 0;
    while (done < w.size()) {
      const ssize_t n = ::send(fd, w.data() + done, w.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      // A pseudo-terminal master is not a socket, so send fails with ENOTSOCK and write is used;
      // the master is non-blocking, so both return EAGAIN when full.
      const ssize_t m = (n < 0 && errno == ENOTSOCK) ? ::write(fd, w.data() + done, w.size() - done) : n;
      if (m > 0) {
        done += static_cast<std::size_t>(m);
        continue;
      }
      if (m < 0 && errno == EINTR) continue;
      if (m < 0 && errno != EAGAIN) return;
      pollfd p{fd, POLLOUT, 0};
      // A zero or failing poll ends the whole batch, not just this write.
      if (::poll(&p, 1, kWriteWaitMs) <= 0) return;  // the host stopped reading: drop the rest
    }
  }
}

void SimulatedDevice::Loop(platform::WorkerThread& self) {
  std::uint8_t buf[4096];
  while (!self.StopRequested()) {
    Housekeeping();
    int timeout = kIdleMs;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const std::int64_t us = core_.UsUntilTick(SimNowUs());
      // Shortens the wait so a timed write is not late; the microseconds are truncated, so 1500
      // gives 1 ms and anything under 1000 gives 0.
      if (us >= 0) timeout = std::min<int>(timeout, static_cast<int>(us / 1000));
    }
    // A descriptor of -1 is ignored by poll, so a transport without a connection or listener still
    // waits on the wake event.
    pollfd p[3] = {{wake_.fd(), POLLIN, 0}, {IoFd(), POLLIN, 0}, {ListenFd(), POLLIN, 0}};
    ::poll(p, 3, timeout);
    // Cleared so the next poll blocks again until the next Set.
    if (p[0].revents) wake_.Reset();
    if (self.StopRequested()) break;
    if (p[2].revents & POLLIN) OnAcceptable();
    std::vector<SimBytes> out;
    if (IoFd() >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = ::read(IoFd(), buf, sizeof buf);
      if (n > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        out = core_.Feed(buf, static_cast<std::size_t>(n), SimNowUs());
        // Incremented while mutex_ is held, so a test that sees the core's changed state through
        // With already sees AllWritten false.
        if (!out.empty()) ++unwritten_;
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        // A read of 0 bytes, or an error other than EAGAIN or EINTR, means the host side is gone.
        OnClosed();
      }
    }
    const bool answered = !out.empty();
    int raws = 0;
    {
      std::lock_guard<std::mutex> lock(rawMutex_);
      while (!raw_.empty()) {
        // Raw sends are appended after the core's answer, so they go out in the same batch, behind
        // it.
        out.push_back(std::move(raw_.front()));
        raw_.pop_front();
        ++raws;
      }
    }
    WriteAll(out);
    // Lowered only after the bytes are written, so AllWritten waits for the line.
    unwritten_ -= raws + (answered ? 1 : 0);
    std::vector<SimBytes> packets;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Timed writes come last in each pass, after any answer and raw bytes.
      packets = core_.Tick(SimNowUs());
      if (!packets.empty()) ++unwritten_;
    }
    WriteAll(packets);
    if (!packets.empty()) --unwritten_;
  }
}

// --- Pseudo-terminal --------------------------------------------------------------------------

PtyDevice::~PtyDevice() {
  // Stopped before closing, so the loop no longer polls or writes the descriptors.
  Stop();
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

bool PtyDevice::Start() {
  char name[256] = {};
  termios raw{};
  ::cfmakeraw(&raw);
  // The raw terminal settings are applied as the pair is created, before the host can open the
  // slave side.
  if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) return false;
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  slavePath_ = name;
  return StartThread();
}

void PtyDevice::Housekeeping() {
  // Closes at most once, on the loop's thread, after Unplug asks.
  if (!unplug_ || unplugged_) return;
  ::close(master_);
  ::close(slave_);
  master_ = slave_ = -1;
  unplugged_ = true;
}

void PtyDevice::Unplug() {
  unplug_ = true;
  wake_.Set();
  // Waits up to 200 × 5 ms, one second, for the loop to close the pair.
  for (int i = 0; i < 200 && !unplugged_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// --- TCP --------------------------------------------------------------------------------------

TcpDevice::~TcpDevice() {
  Stop();
  if (conn_ >= 0) ::close(conn_);
  if (listen_ >= 0) ::close(listen_);
}

bool TcpDevice::Start(int port, const std::string& address) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<std::uint16_t>(port));
  if (!ParseLoopbackAddress(address, &at.sin_addr.s_addr)) return false;
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listen_ < 0) return false;
  const int one = 1;
  ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  socklen_t len = sizeof at;
  // With port 0, getsockname reports the ephemeral port the system chose, which port_ keeps.
  if (::bind(listen_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listen_, 4) != 0 ||
      ::getsockname(listen_, reinterpret_cast<sockaddr*>(&at), &len) != 0)
    return false;
  port_ = ntohs(at.sin_port);
  return StartThread();
}

void TcpDevice::OnAcceptable() {
  const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  // The module serves one host at a time; a new connection replaces the old one.
  if (conn_ >= 0) ::close(conn_);
  conn_ = fd;
  ++connections_;
}

void TcpDevice::OnClosed() {
  if (conn_ >= 0) ::close(conn_);
  conn_ = -1;
}

void TcpDevice::Housekeeping() {
  // exchange clears the request, so each DropConnection closes the connection once.
  if (drop_.exchange(false)) OnClosed();
}

void TcpDevice::DropConnection() {
  drop_ = true;
  wake_.Set();
}
