#pragma once
// The Wi-Fi module's side of the network search: a UDP socket on a loopback address that answers
// the identification request with the collector's identification, sent back to the asker's
// address at the search's listening port. It counts every datagram it gets. Test support only.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/core/wake_event.h"
#include "platform/core/worker_thread.h"
#include "tools/collector_sim/collector_core.h"

class SearchResponder {
 public:
  explicit SearchResponder(const SimCollectorConfig& config = SimCollectorConfig());
  ~SearchResponder();
  SearchResponder(const SearchResponder&) = delete;
  SearchResponder& operator=(const SearchResponder&) = delete;

  // Listens on `address` (dotted, a loopback address) at `port` (0: a free one) and answers to
  // `replyPort`; false for another address, or when the socket cannot be had. The port is
  // shared with a search listening on it for answers (as the module's port and the search's are
  // both 8890), which hears the answers sent to its own address.
  bool Start(const std::string& address, std::uint16_t port, std::uint16_t replyPort);
  void Stop();
  std::uint16_t Port() const { return port_; }
  // Datagrams received, and how many were answered.
  int Received() const { return received_; }
  int Answered() const { return answered_; }
  // Where answers go from now on (the search's listening port, known once its dialog is open).
  void SetReplyPort(std::uint16_t port) { replyPort_ = port; }
  // A silent module counts what it gets and answers nothing.
  void SetSilent(bool silent) { silent_ = silent; }

 private:
  void Serve(platform::WorkerThread& self);

  CollectorCore core_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<std::uint16_t> replyPort_{0};
  std::atomic<int> received_{0};
  std::atomic<int> answered_{0};
  std::atomic<bool> silent_{false};
  platform::WakeEvent wake_;
  platform::WorkerThread thread_;
};
