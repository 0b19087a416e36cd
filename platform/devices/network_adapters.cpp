/*
 * Merges the entries getifaddrs gives for each interface into one NetworkAdapter per name, and
 * marks PCI cards by walking up sysfs. ListNetworkAdapters goes through a process-wide lister.
 * That lister is made as the system one on first use unless SetNetworkAdapterLister put another
 * in. One mutex guards it and stays held for the whole List call, so listings never overlap and a
 * swap waits for a listing in progress.
 */
#include "platform/devices/network_adapters.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace platform {
namespace {

// An interface is a PCI card when, going up from its device in sysfs, the first bus that is PCI or
// USB is PCI (a virtual machine's virtio card sits on a PCI device; a USB stick on a USB
// controller that itself is on PCI is a USB device).
bool OnPciBus(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code error;
  // An interface with no device link, such as loopback, fails here and counts as not PCI.
  fs::path device = fs::canonical("/sys/class/net/" + name + "/device", error);
  // Goes up at most 16 levels and stops at the filesystem root, where has_relative_path turns
  // false.
  for (int depth = 0; !error && depth < 16 && device.has_relative_path(); ++depth, device = device.parent_path()) {
    const fs::path bus = fs::canonical(device / "subsystem", error);
    // A level without a subsystem link is skipped rather than ending the walk; the error is
    // cleared so the loop goes on to the parent.
    if (error) {
      error.clear();
      continue;
    }
    if (bus.filename() == "pci") return true;
    if (bus.filename() == "usb") return false;
  }
  return false;
}

class SystemNetworkAdapterLister : public NetworkAdapterLister {
 public:
  bool List(std::vector<NetworkAdapter>* adapters) override {
    adapters->clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    // getifaddrs yields one entry per address and family, so entries are merged by name. An
    // adapter is appended when its name first appears, and its PCI check runs only then.
    auto adapterNamed = [adapters](const char* name) -> NetworkAdapter& {
      auto it =
          std::find_if(adapters->begin(), adapters->end(), [name](const NetworkAdapter& a) { return a.name == name; });
      if (it != adapters->end()) return *it;
      adapters->push_back(NetworkAdapter{name, {}, OnPciBus(name), {}});
      return adapters->back();
    };
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
      if (!entry->ifa_name || !entry->ifa_addr) continue;
      const int family = entry->ifa_addr->sa_family;
      if (family == AF_PACKET) {
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        NetworkAdapter& adapter = adapterNamed(entry->ifa_name);
        // Copies no more than the six bytes the array holds; a shorter link address leaves the
        // remaining bytes zero.
        std::memcpy(adapter.hardwareAddress.data(), link->sll_addr,
                    std::min<std::size_t>(link->sll_halen, adapter.hardwareAddress.size()));
      } else if (family == AF_INET) {
        NetworkAdapterAddress address;
        address.address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        // Without a netmask the mask stays 0.
        if (entry->ifa_netmask)
          address.mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
        adapterNamed(entry->ifa_name).addresses.push_back(address);
      }
    }
    ::freeifaddrs(list);
    return true;
  }
};

std::mutex g_listerMutex;
std::unique_ptr<NetworkAdapterLister> g_lister;

}  // namespace

std::unique_ptr<NetworkAdapterLister> MakeSystemNetworkAdapterLister() {
  return std::make_unique<SystemNetworkAdapterLister>();
}

void SetNetworkAdapterLister(std::unique_ptr<NetworkAdapterLister> lister) {
  std::lock_guard<std::mutex> lock(g_listerMutex);
  g_lister = std::move(lister);
}

bool ListNetworkAdapters(std::vector<NetworkAdapter>* adapters) {
  std::lock_guard<std::mutex> lock(g_listerMutex);
  // Null, whether never set or reset by SetNetworkAdapterLister(nullptr), makes the system lister
  // here.
  if (!g_lister) g_lister = MakeSystemNetworkAdapterLister();
  return g_lister->List(adapters);
}

}  // namespace platform
