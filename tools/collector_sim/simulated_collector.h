#pragma once
// The simulated collector on a transport: a pseudo-terminal (a USB collector or the oxygen unit)
// or a TCP listener on loopback (the Wi-Fi module). Each runs its own thread; tests change the
// collector through `With` while it runs.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "platform/core/wake_event.h"
#include "platform/core/worker_thread.h"
#include "tools/collector_sim/collector_core.h"

class SimulatedCollector {
 public:
  explicit SimulatedCollector(const SimCollectorConfig& config);
  virtual ~SimulatedCollector();
  SimulatedCollector(const SimulatedCollector&) = delete;
  SimulatedCollector& operator=(const SimulatedCollector&) = delete;

  // Runs `f(core)` under the collector's lock.
  template <class F>
  auto With(F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(core_);
  }
  // Sends raw bytes as they are, past every fault switch.
  void SendRaw(const SimBytes& bytes);
  // Pause between the pieces of a split write, so the host reads them separately.
  void SetSplitPause(int ms) { splitPauseMs_ = ms; }
  void Stop();

 protected:
  bool StartThread();
  std::uint64_t NowUs() const;
  // The transport's descriptors: the one bytes travel on (-1 when none) and one that accepts (-1).
  virtual int IoFd() const = 0;
  virtual int ListenFd() const { return -1; }
  virtual void OnAcceptable() {}
  virtual void OnClosed() {}
  // Runs on the collector's thread between polls (closing on request).
  virtual void Housekeeping() {}
  platform::WakeEvent wake_;

 private:
  void Loop(platform::WorkerThread& self);
  void WriteAll(const std::vector<SimBytes>& writes);

  std::mutex mutex_;
  CollectorCore core_;
  std::mutex rawMutex_;
  std::deque<SimBytes> raw_;
  std::atomic<int> splitPauseMs_{2};
  std::uint64_t startUs_;
  platform::WorkerThread thread_;
};

class PtyCollector : public SimulatedCollector {
 public:
  explicit PtyCollector(const SimCollectorConfig& config = SimCollectorConfig());
  ~PtyCollector() override;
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

class TcpCollector : public SimulatedCollector {
 public:
  explicit TcpCollector(const SimCollectorConfig& config = SimCollectorConfig());
  ~TcpCollector() override;
  // Listens on 127.0.0.1 at an ephemeral port and starts.
  bool Start();
  int Port() const { return port_; }
  int Connections() const { return connections_; }
  bool Connected() const { return conn_ >= 0; }
  // Closes the current connection from the module's side.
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
