#pragma once
// The serial-port class: opens a port by number, sets the line, reads and writes, and can run
// worker threads that watch the port, move received bytes into a receive buffer and report to an
// owner window by posted messages.
//
// Written on termios and poll(). Every wait of a worker also watches its wake event, so stopping
// the threads ends within the given wait and nothing is ever forcibly terminated. A device that
// goes away (EIO, hang-up) ends the reads: the threads report the error once and stop touching it.
//
// An overlapped write never blocks its caller: it writes what the port takes now and leaves the
// rest pending, which a background writer sends in order within the write time-out, or drops.
//
// The workers call the notification functions. A subclass that overrides them must call
// ClosePort in its own destructor: the base destructor would stop the workers too late, while
// they could still reach a half-destroyed object.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/messages.h"
#include "platform/core/wake_event.h"
#include "platform/core/worker_thread.h"

// Notifications to the owner window; the first parameter is the port number.
enum : unsigned {
  WM_SERIAL_RECEIVE = 1642,
  WM_SERIAL_CTS = 1643,
  WM_SERIAL_DSR = 1644,
  WM_SERIAL_RING = 1645,
  WM_SERIAL_RLSD = 1646,
  WM_SERIAL_BREAK = 1647,
  WM_SERIAL_TXEMPTY = 1648,
  WM_SERIAL_ERROR = 1649,
  WM_SERIAL_RXFLAG = 1650,
};

// Option bits.
enum : std::uint32_t {
  EN_THREAD = 0x01,        // watch thread
  EN_OVERLAPPED = 0x02,    // overlapped I/O and its time-outs
  EN_RX_BUFFER = 0x04,     // the threads move received bytes into the receive buffer
  EN_TX_BUFFER = 0x08,     // writes are queued and sent by the threads
  EN_RX_THREAD = 0x10,     // read thread, every 50 ms
  EN_TX_THREAD = 0x20,     // write thread
  EN_SUSPEND = 0x40,       // threads wait for ResumeThreads before their first step
  EN_ABOVE_NORMAL = 0x80,  // accepted; raising priority needs privileges the programs do not have
  EN_FLUSH = 0x100,        // drain the output when closing
  EN_FLUSH_ALL = 0x200,    // wait for the transmit buffer to empty when stopping; drain when closing
};

// Modem-status bits as the notifications carry them.
enum : unsigned { MS_CTS_ON = 0x10, MS_DSR_ON = 0x20, MS_RING_ON = 0x40, MS_RLSD_ON = 0x80 };

constexpr unsigned kCommWaitForever = 0xFFFFFFFFu;
constexpr unsigned kCommThreadStopMs = 500;

// One piece of received bytes and the host clock (platform::ClockMs) when it came in.
struct ReceivedSpan {
  std::size_t bytes = 0;
  std::uint64_t arrivalMs = 0;
};

class CnComm {
 public:
  // A byte queue of blocks; each operation takes the buffer's own lock.
  class BlockBuffer {
   public:
    static constexpr std::size_t kMinBlock = 1024;
    virtual ~BlockBuffer() = default;
    void Write(const std::uint8_t* bytes, std::size_t count);
    // Copies (or with a null destination drops) up to `count` bytes from the head.
    std::size_t Read(std::uint8_t* destination, std::size_t count);
    // A place for `count` bytes at the tail; `Commit` accounts for what was put there.
    std::uint8_t* Reserve(std::size_t count);
    void Commit(std::size_t count);
    std::size_t Size() const;
    std::mutex& Lock() const { return mutex_; }

   private:
    struct Block {
      std::unique_ptr<std::uint8_t[]> data;
      std::size_t read = 0;
      std::size_t write = 0;
      std::size_t capacity = 0;
    };
    std::size_t ReadLocked(std::uint8_t* destination, std::size_t count);
    mutable std::mutex mutex_;
    std::deque<Block> blocks_;
    std::size_t size_ = 0;
  };

  // Stamps what a read brought in (Quenvar's collector time-stamps its acknowledgements).
  using ReceiveStamp = void (*)(std::uint8_t* data, std::size_t length, std::uint64_t arrivalMs);

  CnComm();
  virtual ~CnComm();
  CnComm(const CnComm&) = delete;
  CnComm& operator=(const CnComm&) = delete;

  // The option bits decide which threads an open starts: set them while the port is closed.
  void SetOption(std::uint32_t bits);
  std::uint32_t GetOption() const { return options_; }
  // These three may change while the threads run.
  void SetOwner(platform::Handle owner) { owner_ = owner; }
  void SetNotifyThreshold(std::size_t bytes) { threshold_ = bytes; }
  void SetReceiveStamp(ReceiveStamp stamp) { stamp_ = stamp; }

  // Opens the port that the port registry has under `number` (1..1024), exclusively, sets the
  // line to 8N1 at `baudRate` and starts the threads the option bits ask for.
  bool OpenPortNumber(int number, unsigned baudRate = 115200);
  virtual bool ClosePort(unsigned waitMs = kCommThreadStopMs);
  bool IsOpen() const { return fd_ >= 0; }
  int GetPortNumber() const { return number_; }
  const std::string& GetPortName() const { return name_; }

  bool SetLineParameters(unsigned baudRate);
  // Drops what the device sent that nobody has read yet, in the device and the receive buffer.
  bool PurgeReceived();
  // See the reading rules in the .cpp; `ms` = kCommWaitForever waits for the read to finish.
  int ReadPort(std::uint8_t* buffer, std::size_t count, unsigned ms = kCommWaitForever);
  // Without overlapped I/O a blocking write, bound by the write time-out; returns the bytes
  // written. With it, returns at once with the bytes the port took then (0 when the write is
  // pending or failed); the rest goes out in the background.
  int WritePort(const std::uint8_t* bytes, std::size_t count);
  int QueueWrite(std::size_t count, const std::uint8_t* bytes);

  bool StartThreads();
  bool StopThreads(unsigned waitMs = kCommThreadStopMs);
  void ResumeThreads();

  // Drains the receive buffer; `spans` gets the arrival time of each piece taken.
  std::size_t ReadReceived(std::uint8_t* destination, std::size_t count, std::vector<ReceivedSpan>* spans = nullptr);
  std::size_t ReceivedSize() const { return receive_.Size(); }
  std::size_t TransmitSize() const { return transmit_.Size(); }
  std::int64_t TotalRead() const { return totalRead_; }
  std::int64_t TotalWritten() const { return totalWritten_; }
  // Overlapped writes not yet on the port, and the bytes dropped because the port did not take
  // them within the write time-out, went away, or was closed first (the transmit buffer too).
  std::size_t PendingWriteSize() const;
  std::int64_t DroppedWriteBytes() const { return droppedBytes_; }
  // True once the device has gone away (read error or hang-up) while open.
  bool DeviceLost() const { return lost_; }

 protected:
  virtual void NotifyOwner(unsigned message, platform::LParam lParam);
  virtual void NotifyReceive() { NotifyOwner(WM_SERIAL_RECEIVE, 0); }
  virtual void NotifyError(unsigned errors) { NotifyOwner(WM_SERIAL_ERROR, errors); }
  virtual void NotifyTxEmpty() { NotifyOwner(WM_SERIAL_TXEMPTY, 0); }

 private:
  struct Timeouts {
    int readInterval = 100;
    int readTotal = 250;
    int writeMultiplier = 0;
    int writeTotal = 250;
  };
  bool Overlapped() const { return options_ & EN_OVERLAPPED; }
  bool ConfigurePort();
  struct ReadRule {
    int totalMs;
    int minLeftMs;
    int firstCapMs;
    int gapCapMs;
  };
  int ReadUntil(std::uint8_t* buffer, std::size_t count, const ReadRule& rule);
  struct PendingWrite {
    std::vector<std::uint8_t> bytes;
    std::size_t sent = 0;
    std::chrono::steady_clock::time_point deadline;
    std::uint64_t ticket = 0;
  };
  std::chrono::steady_clock::time_point WriteDeadline(std::size_t count) const;
  int WaitingWrite(const std::uint8_t* bytes, std::size_t count);
  std::uint64_t OverlappedWrite(const std::uint8_t* bytes, std::size_t count, int* doneNow);
  bool FlushPendingLocked();
  void DropPendingLocked();
  int PendingStep(std::uint64_t ticket, bool* done);
  void WaitWritable(int ms, int wakeFd);
  bool AwaitPending(std::uint64_t ticket, std::chrono::steady_clock::time_point deadline, bool onWorker);
  void StartPendingWriter();
  void PendingWriter(platform::WorkerThread& self);
  std::size_t FillReceiveBuffer(std::size_t count);
  bool SendTransmitPiece();
  void MarkLost();
  long QueueCount() const;  // bytes waiting in the device, -1 when it cannot say
  void PollModemLines(unsigned& last, bool& supported);
  void WatchLoop(platform::WorkerThread& self);
  void ReadLoop(platform::WorkerThread& self);
  void WriteLoop(platform::WorkerThread& self);
  bool WaitResumed();

  std::uint32_t options_ = EN_THREAD | EN_OVERLAPPED;
  int fd_ = -1;
  int number_ = -1;
  std::string name_;
  Timeouts timeouts_;
  BlockBuffer receive_;
  BlockBuffer transmit_;
  std::deque<ReceivedSpan> arrivals_;  // guarded by the receive buffer's lock
  std::atomic<std::int64_t> totalRead_{0};
  std::atomic<std::int64_t> totalWritten_{0};
  std::atomic<std::int64_t> droppedBytes_{0};
  mutable std::mutex writeMutex_;  // held only for writes that do not block
  std::deque<PendingWrite> pending_;
  std::size_t pendingBytes_ = 0;
  std::uint64_t lastTicket_ = 0;
  bool subclassed_ = false;
  std::atomic<bool> running_{false};
  std::atomic<bool> resumed_{true};
  std::atomic<bool> lost_{false};
  std::atomic<platform::Handle> owner_{0};
  std::atomic<std::size_t> threshold_{0};
  std::atomic<ReceiveStamp> stamp_{nullptr};
  platform::WorkerThread watchThread_, readThread_, writeThread_;
  platform::WakeEvent watchWake_, readWake_, writeWake_;
  platform::WorkerThread pendingThread_;  // started by the first write left pending
  platform::WakeEvent pendingWake_;
};
