#pragma once
// A simulated device on a transport: a pseudo-terminal (a USB serial device) or a TCP listener on
// loopback (a network module). Each runs the device's core on a thread of its own; tests change
// the core through `With` while it runs.
//
//   PtyCollector device(config);   // = SimOn<CollectorCore, PtyDevice>
//   device.Start();
//   PortRegistry::Instance().Register(n, device.SlavePath());
//   device.With([](CollectorCore& c) { c.GetFaults().silent = true; });
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "platform/core/wake_event.h"
#include "platform/core/worker_thread.h"
#include "tools/sim_device/sim_device_core.h"

// The steady clock in microseconds, the time base every simulated device runs on.
std::uint64_t SimNowUs();

// A dotted IPv4 address in 127.0.0.0/8, in network byte order: simulated devices serve loopback
// only. False for anything else.
bool ParseLoopbackAddress(const std::string& text, std::uint32_t* networkOrder);

class SimulatedDevice {
 public:
  explicit SimulatedDevice(SimDeviceCore& core);
  virtual ~SimulatedDevice();
  SimulatedDevice(const SimulatedDevice&) = delete;
  SimulatedDevice& operator=(const SimulatedDevice&) = delete;

  // Sends raw bytes as they are, past every fault switch of the core.
  void SendRaw(const SimBytes& bytes);
  // Pause between the writes of one answer, so the host reads them separately.
  void SetSplitPause(int ms) { splitPauseMs_ = ms; }
  void Stop();
  // True once everything the core has made to send, and every raw send, is written. The core's
  // state (read through `With`) changes before its answer goes out, so a test that saw a frame
  // taken waits on this before it counts on the answer being on the line rather than still to come.
  bool AllWritten() const { return unwritten_.load() == 0; }

 protected:
  // Runs `f()` under the lock the device's thread holds while it uses the core.
  template <class F>
  auto Locked(F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f();
  }
  bool StartThread();
  // The transport's descriptors: the one bytes travel on (-1 when none) and one that accepts (-1).
  virtual int IoFd() const = 0;
  virtual int ListenFd() const { return -1; }
  virtual void OnAcceptable() {}
  virtual void OnClosed() {}
  // Runs on the device's thread between polls (closing on request).
  virtual void Housekeeping() {}
  platform::WakeEvent wake_;

 private:
  void Loop(platform::WorkerThread& self);
  void WriteAll(const std::vector<SimBytes>& writes);

  std::mutex mutex_;
  SimDeviceCore& core_;
  std::mutex rawMutex_;
  std::deque<SimBytes> raw_;
  std::atomic<int> splitPauseMs_{2};
  std::atomic<int> unwritten_{0};  // batches made under the lock or sent raw, not yet written
  platform::WorkerThread thread_;
};

class PtyDevice : public SimulatedDevice {
 public:
  explicit PtyDevice(SimDeviceCore& core) : SimulatedDevice(core) {}
  ~PtyDevice() override;
  // Opens the pseudo-terminal (raw mode before anyone opens the other side) and starts.
  bool Start();
  // The device path the host opens.
  const std::string& SlavePath() const { return slavePath_; }
  // Takes the device away: the host's side hangs up. Returns once it is gone.
  void Unplug();

 protected:
  int IoFd() const override { return master_; }
  void Housekeeping() override;

 private:
  int master_ = -1;
  int slave_ = -1;  // held so the master keeps working while the host has the port closed
  std::string slavePath_;
  std::atomic<bool> unplug_{false};
  std::atomic<bool> unplugged_{false};
};

class TcpDevice : public SimulatedDevice {
 public:
  explicit TcpDevice(SimDeviceCore& core) : SimulatedDevice(core) {}
  ~TcpDevice() override;
  // Listens at `port` (0: an ephemeral one) on `address`, a loopback address (127.x.x.x, dotted;
  // anything else is refused), and starts.
  bool Start(int port = 0, const std::string& address = "127.0.0.1");
  int Port() const { return port_; }
  int Connections() const { return connections_; }
  bool Connected() const { return conn_ >= 0; }
  // Closes the current connection from the device's side.
  void DropConnection();

 protected:
  int IoFd() const override { return conn_; }
  int ListenFd() const override { return listen_; }
  void OnAcceptable() override;
  void OnClosed() override;
  void Housekeeping() override;

 private:
  int listen_ = -1;
  std::atomic<int> conn_{-1};
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::atomic<bool> drop_{false};
};

namespace sim_detail {
// Holds the core as the first base, so it is built before the transport and outlives its thread.
template <class Core>
struct CoreHolder {
  template <class... Args>
  explicit CoreHolder(Args&&... args) : core(std::forward<Args>(args)...) {}
  Core core;
};
}  // namespace sim_detail

// A device core on a transport. The device's thread calls the transport's virtual functions, so
// the class that ends the chain stops it first thing in its own destructor:
//   class PtySupply : public SimOn<SupplyCore, PtyDevice> {
//    public:
//     ~PtySupply() override { Stop(); }
//   };
template <class Core, class Transport>
class SimOn : private sim_detail::CoreHolder<Core>, public Transport {
 public:
  template <class... Args>
  explicit SimOn(Args&&... args) : sim_detail::CoreHolder<Core>(std::forward<Args>(args)...), Transport(this->core) {}

  // Runs `f(core)` under the device's lock.
  template <class F>
  auto With(F&& f) {
    return this->Locked([&] { return f(this->core); });
  }
};
