#include "shared/serial/cn_comm.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <typeinfo>

#include "platform/core/timers.h"
#include "platform/core/window.h"
#include "platform/devices/serial_ports.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kPiece = 1024;   // transmit-buffer bytes sent in one go
constexpr int kLoopMs = 50;            // read thread period, watch thread's modem-line look
constexpr int kDrainRounds = 32;       // reads of a line discipline's 4 KB in one period: 2.6 MB/s
constexpr int kUnreadRepeatMs = 10;    // receive notices while bytes stay unread
constexpr int kLastByteMs = 6;         // too little time left to wait for another byte
constexpr unsigned kIoError = 0x0400;  // the error bit a vanished device reports
constexpr std::size_t kSpareBlock = 4 * 1024;

int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(std::min<decltype(left)>(left, INT_MAX)) : 0;
}

bool BaudConstant(unsigned baud, speed_t* speed) {
  struct Pair {
    unsigned baud;
    speed_t speed;
  };
  static const Pair kRates[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},    {9600, B9600},
                                {19200, B19200},   {38400, B38400},   {57600, B57600},  {115200, B115200},
                                {230400, B230400}, {460800, B460800}, {921600, B921600}};
  for (const Pair& p : kRates)
    if (p.baud == baud) {
      *speed = p.speed;
      return true;
    }
  return false;
}

// 1: readable; 0: nothing within `ms`; -1: the device is gone.
int WaitReadable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  int r;
  while ((r = ::poll(&p, 1, ms)) < 0 && errno == EINTR) {
  }
  if (r <= 0) return 0;
  if (p.revents & POLLIN) return 1;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) ? -1 : 0;
}

// Reads what is there now, up to `count`; -1 when the device is gone and nothing came.
int ReadAvailable(int fd, std::uint8_t* buffer, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t r = ::read(fd, buffer + got, count - got);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // 0 from a non-blocking tty is a hang-up; EIO an unplugged device or a closed pty master.
    return got ? static_cast<int>(got) : -1;
  }
  return static_cast<int>(got);
}

// Writes what the port takes now, up to `count`, into `done`; false when the device has failed.
bool WriteAvailable(int fd, const std::uint8_t* bytes, std::size_t count, std::size_t* done) {
  *done = 0;
  while (*done < count) {
    const ssize_t w = ::write(fd, bytes + *done, count - *done);
    if (w > 0) {
      *done += static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    return w == 0 || errno == EAGAIN || errno == EWOULDBLOCK;
  }
  return true;
}

}  // namespace

// --- BlockBuffer ------------------------------------------------------------------------------

void CnComm::BlockBuffer::Write(const std::uint8_t* bytes, std::size_t count) {
  if (!blocks_.empty()) {
    Block& tail = blocks_.back();
    const std::size_t room = std::min(count, tail.capacity - tail.write);
    std::memcpy(tail.data.get() + tail.write, bytes, room);
    tail.write += room;
    size_ += room;
    bytes += room;
    count -= room;
  }
  if (count == 0) return;
  std::memcpy(Reserve(count), bytes, count);
  Commit(count);
}

std::size_t CnComm::BlockBuffer::Read(std::uint8_t* destination, std::size_t count) {
  std::size_t taken = 0;
  while (taken < count && !blocks_.empty()) {
    Block& head = blocks_.front();
    const std::size_t n = std::min(count - taken, head.write - head.read);
    if (destination) std::memcpy(destination + taken, head.data.get() + head.read, n);
    head.read += n;
    taken += n;
    size_ -= n;
    if (head.read < head.write) break;
    // A drained block goes unless it is the only one and small enough to keep for reuse.
    if (blocks_.size() > 1 || head.capacity > kSpareBlock) {
      blocks_.pop_front();
    } else {
      head.read = head.write = 0;
      break;
    }
  }
  return taken;
}

std::uint8_t* CnComm::BlockBuffer::Reserve(std::size_t count) {
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().write <= count) {
    Block block;
    block.capacity = std::max(kMinBlock, count);
    block.data.reset(new std::uint8_t[block.capacity]);
    blocks_.push_back(std::move(block));
  }
  Block& tail = blocks_.back();
  return tail.data.get() + tail.write;
}

void CnComm::BlockBuffer::Commit(std::size_t count) {
  if (blocks_.empty()) return;
  Block& tail = blocks_.back();
  count = std::min(count, tail.capacity - tail.write);
  tail.write += count;
  size_ += count;
}

std::size_t CnComm::BlockBuffer::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return size_;
}

// --- Opening and closing ----------------------------------------------------------------------

CnComm::CnComm() = default;

void CnComm::SetOption(std::uint32_t bits) {
  assert(!IsOpen() && "option bits change only while the port is closed");
  options_ = bits;
}

CnComm::~CnComm() {
  assert(!(subclassed_ &&
           (watchThread_.Running() || readThread_.Running() || writeThread_.Running() || pendingThread_.Running())) &&
         "a subclass must close the port in its own destructor");
  ClosePort(kCommThreadStopMs);
}

bool CnComm::OpenPortNumber(int number, unsigned baudRate) {
  if (number < 1 || number > platform::kMaxSerialPortNumber) return false;
  if (fd_ >= 0) ClosePort(kCommThreadStopMs);
  number_ = number;
  name_ = "COM" + std::to_string(number);
  const std::string path = platform::PortRegistry::Instance().DevicePath(number);
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // TIOCEXCL keeps other programs out; the lock also holds against root and this process.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  ::ioctl(fd, TIOCEXCL);
  fd_ = fd;
  lost_ = false;
  subclassed_ = typeid(*this) != typeid(CnComm);
  if (!SetLineParameters(baudRate) || !ConfigurePort() ||
      ((options_ & (EN_THREAD | EN_RX_THREAD | EN_TX_THREAD)) && !StartThreads())) {
    ClosePort(kCommThreadStopMs);
    return false;
  }
  return true;
}

bool CnComm::SetLineParameters(unsigned baudRate) {
  speed_t speed;
  termios tio{};
  if (fd_ < 0 || !BaudConstant(baudRate, &speed) || ::tcgetattr(fd_, &tio) != 0) return false;
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(INPCK | IXON | IXOFF);
  // MIN 1 makes an empty non-blocking read say EAGAIN, so a 0 can only mean a hang-up.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  return ::tcsetattr(fd_, TCSANOW, &tio) == 0;
}

bool CnComm::PurgeReceived() {
  if (fd_ < 0) return false;
  ReadReceived(nullptr, SIZE_MAX);
  return ::tcflush(fd_, TCIFLUSH) == 0;
}

bool CnComm::ConfigurePort() {
  timeouts_ = Overlapped() ? Timeouts{100, 500, 1, 10000} : Timeouts{100, 250, 0, 250};
  return ::tcflush(fd_, TCIOFLUSH) == 0;
}

bool CnComm::ClosePort(unsigned waitMs) {
  bool stopped = StopThreads(waitMs);
  if (!stopped) {
    // Every wait of the threads is bounded, so they end; the descriptor must outlive them.
    stopped = watchThread_.Stop(5000) && readThread_.Stop(5000) && writeThread_.Stop(5000);
  }
  if (fd_ < 0) return stopped;
  if ((options_ & (EN_FLUSH | EN_FLUSH_ALL)) && !lost_) {
    // tcdrain could wait for ever on a stalled peer; give the output a bounded time instead.
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    std::uint64_t last;
    {
      std::lock_guard<std::mutex> lock(writeMutex_);
      last = lastTicket_;
    }
    AwaitPending(last, deadline, false);
    int pending = 0;
    while (::ioctl(fd_, TIOCOUTQ, &pending) == 0 && pending > 0 && MsLeft(deadline) > 0) ::usleep(1000);
  }
  pendingThread_.RequestStop();
  pendingWake_.Set();
  if (!pendingThread_.Stop(5000)) stopped = false;
  {
    std::lock_guard<std::mutex> lock(writeMutex_);
    DropPendingLocked();
  }
  {
    // What the threads had not sent was meant for this device, never for the next one opened.
    std::lock_guard<std::mutex> lock(transmit_.Lock());
    droppedBytes_ += static_cast<std::int64_t>(transmit_.Read(nullptr, SIZE_MAX));
  }
  // A port told to drain keeps what it drained: on a pseudo-terminal, flushing the output would
  // also drop what the other side has not read yet.
  ::tcflush(fd_, (options_ & (EN_FLUSH | EN_FLUSH_ALL)) ? TCIFLUSH : TCIOFLUSH);
  ::ioctl(fd_, TIOCNXCL);
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
  return stopped;
}

// --- Reading and writing ----------------------------------------------------------------------

void CnComm::MarkLost() {
  if (!lost_.exchange(true)) NotifyError(kIoError);
}

long CnComm::QueueCount() const {
  int n = 0;
  if (::ioctl(fd_, FIONREAD, &n) != 0) return -1;  // a hung-up device answers EIO
  return n;
}

// Reads until `count` bytes are in or a wait runs out. A read ends when less than `minLeftMs` of
// `totalMs` is left, or when no byte comes within a wait capped at `firstCapMs` before the first
// byte and `gapCapMs` after it.
int CnComm::ReadUntil(std::uint8_t* buffer, std::size_t count, const ReadRule& rule) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(rule.totalMs);
  std::size_t got = 0;
  while (got < count) {
    const int n = ReadAvailable(fd_, buffer + got, count - got);
    if (n < 0) {
      MarkLost();
      break;
    }
    got += static_cast<std::size_t>(n);
    const int left = MsLeft(deadline);
    if (got == count || left < rule.minLeftMs) break;
    const int ready = WaitReadable(fd_, std::min(left, got > 0 ? rule.gapCapMs : rule.firstCapMs));
    if (ready < 0) MarkLost();
    if (ready <= 0) break;
  }
  return static_cast<int>(got);
}

int CnComm::ReadPort(std::uint8_t* buffer, std::size_t count, unsigned ms) {
  if (fd_ < 0 || count == 0 || !buffer) return 0;
  const bool limited = Overlapped() && ms != kCommWaitForever;
  // Time-limited: what is queued at once, then byte after byte for the rest of the limit, each
  // byte waited for at most the port's read time-out; less than 6 ms left ends it. Otherwise the
  // port's time-outs alone: the total, and the interval between bytes.
  const ReadRule rule = limited ? ReadRule{static_cast<int>(std::min<unsigned>(ms, 1u << 30)), kLastByteMs,
                                           timeouts_.readTotal, timeouts_.readTotal}
                                : ReadRule{timeouts_.readTotal, 1, timeouts_.readTotal, timeouts_.readInterval};
  const int n = ReadUntil(buffer, count, rule);
  if (n > 0) {
    totalRead_ += n;
    const ReceiveStamp stamp = stamp_;
    if (Overlapped() && stamp) stamp(buffer, static_cast<std::size_t>(n), platform::ClockMs());
  }
  return n;
}

int CnComm::WritePort(const std::uint8_t* bytes, std::size_t count) {
  if (fd_ < 0 || count == 0 || !bytes) return 0;
  if (!Overlapped()) return WaitingWrite(bytes, count);
  int now = 0;
  if (OverlappedWrite(bytes, count, &now)) StartPendingWriter();
  return now;
}

Clock::time_point CnComm::WriteDeadline(std::size_t count) const {
  return Clock::now() +
         std::chrono::milliseconds(timeouts_.writeTotal + timeouts_.writeMultiplier * static_cast<long>(count));
}

int CnComm::WaitingWrite(const std::uint8_t* bytes, std::size_t count) {
  const auto deadline = WriteDeadline(count);
  const bool onWorker = running_ && (options_ & EN_TX_BUFFER);
  std::size_t done = 0;
  while (done < count) {
    std::size_t n = 0;
    const bool ok = WriteAvailable(fd_, bytes + done, count - done, &n);
    done += n;
    if (!ok) {
      MarkLost();
      break;
    }
    if (done == count) break;
    // Output full: wait in short slices so a stop is not held up by a stalled peer.
    const int left = MsLeft(deadline);
    if (left <= 0 || (onWorker && !running_)) break;
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, std::min(left, kLoopMs)) < 0 && errno != EINTR) break;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      MarkLost();
      break;
    }
  }
  totalWritten_ += static_cast<std::int64_t>(done);
  return static_cast<int>(done);
}

std::uint64_t CnComm::OverlappedWrite(const std::uint8_t* bytes, std::size_t count, int* doneNow) {
  const auto deadline = WriteDeadline(count);
  std::size_t done = 0;
  std::uint64_t ticket = 0;
  bool ok;
  {
    std::lock_guard<std::mutex> lock(writeMutex_);
    ok = FlushPendingLocked();
    // A write behind a pending one waits its turn, as a second overlapped write on a port does:
    // written now, its bytes would overtake older ones.
    if (ok && pending_.empty()) ok = WriteAvailable(fd_, bytes, count, &done);
    totalWritten_ += static_cast<std::int64_t>(done);
    if (ok && done < count) {
      ticket = ++lastTicket_;
      pending_.push_back(PendingWrite{std::vector<std::uint8_t>(bytes + done, bytes + count), 0, deadline, ticket});
      pendingBytes_ += count - done;
    }
  }
  if (!ok) MarkLost();
  *doneNow = ok ? static_cast<int>(done) : 0;
  return ticket;
}

// Sends the pending writes in order while the port takes them. A write whose time-out has passed
// is dropped, so a stalled device costs at most the time-out and later writes still go out.
bool CnComm::FlushPendingLocked() {
  const auto now = Clock::now();
  while (!pending_.empty()) {
    PendingWrite& head = pending_.front();
    std::size_t n = 0;
    const bool ok = WriteAvailable(fd_, head.bytes.data() + head.sent, head.bytes.size() - head.sent, &n);
    head.sent += n;
    pendingBytes_ -= n;
    totalWritten_ += static_cast<std::int64_t>(n);
    if (!ok) {
      DropPendingLocked();
      return false;
    }
    const std::size_t rest = head.bytes.size() - head.sent;
    if (rest > 0 && now < head.deadline) return true;
    droppedBytes_ += static_cast<std::int64_t>(rest);
    pendingBytes_ -= rest;
    pending_.pop_front();
  }
  return true;
}

void CnComm::DropPendingLocked() {
  droppedBytes_ += static_cast<std::int64_t>(pendingBytes_);
  pendingBytes_ = 0;
  pending_.clear();
}

std::size_t CnComm::PendingWriteSize() const {
  std::lock_guard<std::mutex> lock(writeMutex_);
  return pendingBytes_;
}

int CnComm::PendingStep(std::uint64_t ticket, bool* done) {
  int waitMs = -1;
  bool ok;
  {
    std::lock_guard<std::mutex> lock(writeMutex_);
    ok = FlushPendingLocked();
    *done = pending_.empty() || pending_.front().ticket > ticket;
    if (!pending_.empty()) waitMs = std::max(1, MsLeft(pending_.front().deadline) + 1);
  }
  if (!ok) MarkLost();
  return waitMs;
}

void CnComm::WaitWritable(int ms, int wakeFd) {
  pollfd p[2] = {{ms < 0 ? -1 : fd_, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
  if (::poll(p, 2, ms) <= 0) return;
  if (p[1].revents) pendingWake_.Reset();
  if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    {
      std::lock_guard<std::mutex> lock(writeMutex_);
      DropPendingLocked();
    }
    MarkLost();
  }
}

bool CnComm::AwaitPending(std::uint64_t ticket, Clock::time_point deadline, bool onWorker) {
  for (;;) {
    bool done;
    const int waitMs = PendingStep(ticket, &done);
    const int left = MsLeft(deadline);
    if (done) return true;
    if (left <= 0 || (onWorker && !running_)) return false;
    WaitWritable(std::min({waitMs, left, kLoopMs}), -1);
  }
}

void CnComm::StartPendingWriter() {
  std::lock_guard<std::mutex> lock(writeMutex_);
  if (!pendingThread_.Running()) pendingThread_.Start([this](platform::WorkerThread& t) { PendingWriter(t); });
  pendingWake_.Set();
}

// Idle on its wake event while nothing is pending; otherwise retries as the port frees room, at
// least every 50 ms so that time-outs are kept.
void CnComm::PendingWriter(platform::WorkerThread& self) {
  while (!self.StopRequested()) {
    bool done;
    const int waitMs = PendingStep(0, &done);
    WaitWritable(waitMs < 0 ? -1 : std::min(waitMs, kLoopMs), pendingWake_.fd());
  }
}

int CnComm::QueueWrite(std::size_t count, const std::uint8_t* bytes) {
  if (!(options_ & EN_TX_BUFFER) || count == 0) return WritePort(bytes, count);
  {
    std::lock_guard<std::mutex> lock(transmit_.Lock());
    transmit_.Write(bytes, count);
  }
  ((options_ & EN_TX_THREAD) ? writeWake_ : watchWake_).Set();
  return 0;
}

bool CnComm::SendTransmitPiece() {
  std::uint8_t piece[kPiece];
  std::size_t n;
  {
    std::lock_guard<std::mutex> lock(transmit_.Lock());
    n = transmit_.Read(piece, sizeof piece);
  }
  // A piece the port does not take within the write time-out is dropped: a dead port must not
  // keep the thread repeating it. A worker may wait, so one piece is out before the next is taken.
  if (n > 0 && !Overlapped()) {
    WaitingWrite(piece, n);
  } else if (n > 0) {
    int now = 0;
    const std::uint64_t ticket = OverlappedWrite(piece, n, &now);
    if (ticket && !AwaitPending(ticket, Clock::time_point::max(), true)) StartPendingWriter();
  }
  return transmit_.Size() == 0;
}

std::size_t CnComm::FillReceiveBuffer(std::size_t count) {
  std::lock_guard<std::mutex> lock(receive_.Lock());
  std::uint8_t* place = receive_.Reserve(count);
  const int n = ReadAvailable(fd_, place, count);
  if (n < 0) {
    MarkLost();
    return 0;
  }
  if (n == 0) return 0;
  const std::uint64_t now = platform::ClockMs();
  const ReceiveStamp stamp = stamp_;
  if (Overlapped() && stamp) stamp(place, static_cast<std::size_t>(n), now);
  receive_.Commit(static_cast<std::size_t>(n));
  if (!arrivals_.empty() && arrivals_.back().arrivalMs == now)
    arrivals_.back().bytes += static_cast<std::size_t>(n);
  else
    arrivals_.push_back(ReceivedSpan{static_cast<std::size_t>(n), now});
  totalRead_ += n;
  return static_cast<std::size_t>(n);
}

std::size_t CnComm::ReadReceived(std::uint8_t* destination, std::size_t count, std::vector<ReceivedSpan>* spans) {
  std::lock_guard<std::mutex> lock(receive_.Lock());
  const std::size_t n = receive_.Read(destination, count);
  std::size_t left = n;
  while (left > 0 && !arrivals_.empty()) {
    ReceivedSpan& front = arrivals_.front();
    const std::size_t take = std::min(left, front.bytes);
    if (spans) spans->push_back(ReceivedSpan{take, front.arrivalMs});
    front.bytes -= take;
    left -= take;
    if (front.bytes == 0) arrivals_.pop_front();
  }
  return n;
}

void CnComm::NotifyOwner(unsigned message, platform::LParam lParam) {
  const platform::Handle owner = owner_;
  if (owner) platform::PostMessage(owner, message, static_cast<platform::WParam>(number_), lParam);
}

// --- Threads ----------------------------------------------------------------------------------

bool CnComm::StartThreads() {
  if (watchThread_.Running() || readThread_.Running() || writeThread_.Running()) return false;
  running_ = true;
  resumed_ = !(options_ & EN_SUSPEND);
  for (platform::WakeEvent* wake : {&watchWake_, &readWake_, &writeWake_}) wake->Reset();
  bool ok = true;
  if (options_ & EN_THREAD) ok = watchThread_.Start([this](platform::WorkerThread& t) { WatchLoop(t); });
  if (ok && (options_ & EN_RX_THREAD)) ok = readThread_.Start([this](platform::WorkerThread& t) { ReadLoop(t); });
  if (ok && (options_ & EN_TX_THREAD)) ok = writeThread_.Start([this](platform::WorkerThread& t) { WriteLoop(t); });
  if (!ok) StopThreads(kCommThreadStopMs);
  return ok;
}

void CnComm::ResumeThreads() {
  resumed_ = true;
  for (platform::WakeEvent* wake : {&watchWake_, &readWake_, &writeWake_}) wake->Set();
}

bool CnComm::WaitResumed() {
  while (running_ && !resumed_) watchWake_.Wait(kLoopMs);
  return running_;
}

bool CnComm::StopThreads(unsigned waitMs) {
  if ((options_ & EN_FLUSH_ALL) && (options_ & EN_TX_BUFFER) && running_) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    while (transmit_.Size() > 0 && !lost_ && MsLeft(deadline) > 0) ::usleep(kLoopMs * 1000);
  }
  running_ = false;
  for (platform::WakeEvent* wake : {&watchWake_, &readWake_, &writeWake_}) wake->Set();
  bool ok = true;
  for (platform::WorkerThread* thread : {&watchThread_, &readThread_, &writeThread_})
    if (!thread->Stop(waitMs)) ok = false;
  return ok;
}

void CnComm::PollModemLines(unsigned& last, bool& supported) {
  int bits = 0;
  if (::ioctl(fd_, TIOCMGET, &bits) != 0) {
    supported = false;  // pseudo-terminals have no modem lines
    return;
  }
  unsigned now = 0;
  if (bits & TIOCM_CTS) now |= MS_CTS_ON;
  if (bits & TIOCM_DSR) now |= MS_DSR_ON;
  if (bits & TIOCM_RNG) now |= MS_RING_ON;
  if (bits & TIOCM_CAR) now |= MS_RLSD_ON;
  const unsigned changed = now ^ last;
  last = now;
  if (changed & MS_CTS_ON) NotifyOwner(WM_SERIAL_CTS, (now & MS_CTS_ON) ? 1 : 0);
  if (changed & MS_DSR_ON) NotifyOwner(WM_SERIAL_DSR, (now & MS_DSR_ON) ? 1 : 0);
  if (changed & MS_RING_ON) NotifyOwner(WM_SERIAL_RING, (now & MS_RING_ON) ? 1 : 0);
  if (changed & MS_RLSD_ON) NotifyOwner(WM_SERIAL_RLSD, (now & MS_RLSD_ON) ? 1 : 0);
}

void CnComm::WatchLoop(platform::WorkerThread&) {
  if (!WaitResumed()) return;
  const bool readHere = !(options_ & EN_RX_THREAD);
  const bool sendHere = (options_ & EN_TX_BUFFER) && !(options_ & EN_TX_THREAD);
  unsigned modem = 0;
  bool modemSupported = true;
  PollModemLines(modem, modemSupported);
  while (running_) {
    if (lost_) {
      // Nothing more to watch on a vanished device; sleep until stopped.
      watchWake_.Wait(-1);
      watchWake_.Reset();
      continue;
    }
    // Room in the output stands for the transmit-empty event: the next piece goes when it can.
    const short events = static_cast<short>((readHere && Overlapped() ? POLLIN : 0) |
                                            (sendHere && Overlapped() && transmit_.Size() > 0 ? POLLOUT : 0));
    pollfd p[2] = {{fd_, events, 0}, {watchWake_.fd(), POLLIN, 0}};
    if (::poll(p, 2, kLoopMs) < 0 && errno != EINTR) break;
    if (p[1].revents) watchWake_.Reset();
    if (!running_) break;
    const short ev = p[0].revents;
    long waiting = 0;
    if (readHere && ((ev & POLLIN) || !Overlapped())) waiting = QueueCount();
    if (waiting < 0) {
      MarkLost();
    } else if (waiting > 0) {
      if (options_ & EN_RX_BUFFER) {
        FillReceiveBuffer(static_cast<std::size_t>(waiting) * 2 + 64);
        if (receive_.Size() > 0 && receive_.Size() >= threshold_) NotifyReceive();
      } else {
        if (static_cast<std::size_t>(waiting) >= threshold_) NotifyReceive();
        // The owner reads the port itself: repeat the notice while the bytes stay unread.
        watchWake_.Wait(kUnreadRepeatMs);
      }
    } else if (ev & (POLLHUP | POLLERR | POLLNVAL)) {
      // A device that has gone: once nothing is left to read there is nothing more to watch.
      if (QueueCount() <= 0)
        MarkLost();
      else
        watchWake_.Wait(kUnreadRepeatMs);
    }
    if (sendHere && transmit_.Size() > 0) {
      if (!Overlapped()) {
        while (running_ && !SendTransmitPiece()) {
        }
      } else {
        SendTransmitPiece();
      }
      if (transmit_.Size() == 0) NotifyTxEmpty();
    }
    if (modemSupported) PollModemLines(modem, modemSupported);
  }
}

void CnComm::ReadLoop(platform::WorkerThread&) {
  if (!WaitResumed()) return;
  while (running_) {
    if (readWake_.Wait(lost_ ? -1 : kLoopMs)) readWake_.Reset();
    if (!running_) break;
    if (lost_) continue;
    const long waiting = QueueCount();
    if (waiting <= 0) {
      pollfd p{fd_, POLLIN, 0};
      if (waiting < 0 || (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))) MarkLost();
      continue;
    }
    if (options_ & EN_RX_BUFFER) {
      // A terminal hands over at most its line discipline's 4 KB at a time, whatever the device
      // has sent: read on while more follows at once, or a fast collector outruns a read every
      // 50 ms and its bytes back up in the driver, which drops them once its own buffer is full.
      std::size_t got = FillReceiveBuffer(static_cast<std::size_t>(waiting));
      for (int round = 1; got > 0 && round < kDrainRounds && WaitReadable(fd_, 1) > 0; ++round) {
        const long more = QueueCount();
        got = more > 0 ? FillReceiveBuffer(static_cast<std::size_t>(more)) : 0;
      }
      if (receive_.Size() > 0 && receive_.Size() >= threshold_) NotifyReceive();
    } else if (static_cast<std::size_t>(waiting) >= threshold_) {
      NotifyReceive();
    }
  }
}

void CnComm::WriteLoop(platform::WorkerThread&) {
  if (!WaitResumed()) return;
  while (running_) {
    if (writeWake_.Wait(200)) writeWake_.Reset();
    while (running_ && !lost_ && !SendTransmitPiece()) {
    }
  }
}
