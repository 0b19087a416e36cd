#pragma once
// The search for network collectors: the identification request sent by UDP to each address of a
// range, and a listener that hears the modules answer.
//
// A Wi-Fi module answers the request with a 60-byte frame to the search port of the computer
// that asked; the listener posts each answering address to its owner window. Probes go out once
// per PCI network adapter of the computer (none without one, but one to the computer's own
// loopback, where a simulated module answers). GUI thread, except the listener,
// which touches only its socket and posts.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/messages.h"
#include "platform/core/wake_event.h"
#include "platform/core/worker_thread.h"
#include "platform/devices/network_adapters.h"

constexpr std::uint16_t kCollectorSearchPort = 8890;

enum : unsigned {
  // From the listener to its owner: a module answered. wParam: its IPv4 address, network order.
  WM_COLLECTOR_FOUND = platform::WM_USER + 2010,
};

// The UDP ports of the search: where probes go and where answers come back. Both are 8890; a test
// puts in loopback ports of its own before it opens a search.
struct CollectorSearchPorts {
  std::uint16_t probe = kCollectorSearchPort;
  std::uint16_t listen = kCollectorSearchPort;  // 0: any free port
};
void SetCollectorSearchPorts(const CollectorSearchPorts& ports);
CollectorSearchPorts GetCollectorSearchPorts();

class CollectorSearch {
 public:
  CollectorSearch();
  // Stops and joins the listener.
  ~CollectorSearch();
  CollectorSearch(const CollectorSearch&) = delete;
  CollectorSearch& operator=(const CollectorSearch&) = delete;

  // Lists the PCI adapters and starts the listener, which posts WM_COLLECTOR_FOUND to `owner`.
  // True when it runs (also when it already did); false when the adapters cannot be listed or
  // the thread cannot start.
  bool StartCollectorSearch(platform::Handle owner);
  // Stops the listener and waits for it.
  void Stop();
  bool Running() const { return running_; }
  // The listener's UDP port once it is bound; 0 before, or when it could not bind.
  std::uint16_t ListenPort() const { return boundPort_.load(); }

  // Sends the identification request to `address` (IPv4, network order) at the probe port, once
  // per PCI adapter (ProbesFor times). True when at least one datagram went out.
  bool ProbeAddress(std::uint32_t address);
  // How many requests a probe of `address` sends: one per PCI adapter, and at least one to a
  // loopback address (127.x.x.x), where a simulated module may answer.
  std::size_t ProbesFor(std::uint32_t address) const;

  // Fills the two lists from the computer's PCI adapters; false when the system cannot list them.
  bool ListPciAdapters();
  const std::vector<std::array<std::uint8_t, 6>>& HardwareAddresses() const { return hardwareAddresses_; }
  const std::vector<platform::NetworkAdapterAddress>& AdapterAddresses() const { return adapterAddresses_; }

 private:
  void Listen(platform::WorkerThread& self);

  CollectorSearchPorts ports_;
  bool running_ = false;
  platform::Handle owner_ = 0;
  std::vector<std::array<std::uint8_t, 6>> hardwareAddresses_;
  std::vector<platform::NetworkAdapterAddress> adapterAddresses_;
  std::atomic<std::uint16_t> boundPort_{0};
  platform::WakeEvent wake_;
  platform::WorkerThread listener_;
};

// Whether a datagram is a module's answer: a whole frame with the identification id that is not
// the request itself (a search that probes its own computer hears its own request).
bool IsCollectorSearchReply(const std::uint8_t* data, std::size_t length);
