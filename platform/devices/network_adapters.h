#pragma once
// The computer's network adapters: name, hardware address, whether it sits on the PCI bus, and
// its IPv4 addresses, from the system's interface list (getifaddrs) and sysfs. Tests put in a
// lister of their own, so a search can run over loopback whatever the machine has.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct NetworkAdapterAddress {
  std::uint32_t address = 0;  // IPv4, network byte order
  std::uint32_t mask = 0;
};

struct NetworkAdapter {
  std::string name;
  std::array<std::uint8_t, 6> hardwareAddress{};
  bool pci = false;  // a card on the PCI bus, not a virtual or loopback interface
  std::vector<NetworkAdapterAddress> addresses;
};

class NetworkAdapterLister {
 public:
  virtual ~NetworkAdapterLister() = default;
  // The adapters present now, in the system's order; false when the list cannot be had.
  virtual bool List(std::vector<NetworkAdapter>* adapters) = 0;
};
std::unique_ptr<NetworkAdapterLister> MakeSystemNetworkAdapterLister();

// The lister ListNetworkAdapters uses; a test puts its own in (null restores the system's).
void SetNetworkAdapterLister(std::unique_ptr<NetworkAdapterLister> lister);
bool ListNetworkAdapters(std::vector<NetworkAdapter>* adapters);

}  // namespace platform
