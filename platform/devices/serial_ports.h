#pragma once
// Serial ports by number: USB serial devices with their vendor and product ids, the registry that
// gives each a stable COM-like number, and notices of devices coming and going.
//
// The system addresses serial ports by number (1..1024). A USB device keeps its number across
// plug-ins (kept in the profile, section "SerialPorts"); a device seen for the first time takes
// the lowest number no other device holds. Tests register pseudo-terminals under numbers of their
// choice and replace the enumerator and the notifier with their own.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/messages.h"

namespace platform {

constexpr int kMaxSerialPortNumber = 1024;

struct SerialPortInfo {
  int number = 0;       // 0 until the registry assigns one
  std::string devnode;  // /dev/ttyACM0, /dev/ttyUSB0, or a pseudo-terminal in tests
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::string identity;  // what the number sticks to: the USB serial number, else the USB port path
};

// Lists the USB serial ports present now, in a stable order.
class SerialPortEnumerator {
 public:
  virtual ~SerialPortEnumerator() = default;
  virtual std::vector<SerialPortInfo> Enumerate() = 0;
};
std::unique_ptr<SerialPortEnumerator> MakeUdevSerialPortEnumerator();

// Posts WM_DEVICECHANGE to a window whenever a tty or USB device is added or removed. The first
// parameter is DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE.
class DeviceChangeNotifier {
 public:
  virtual ~DeviceChangeNotifier() = default;
  // False when notices cannot be had here (no udev, no netlink in a container).
  virtual bool Start(Handle target) = 0;
  virtual void Stop() = 0;
};
std::unique_ptr<DeviceChangeNotifier> MakeUdevDeviceChangeNotifier();

enum : unsigned { DBT_DEVICEARRIVAL = 0x8000, DBT_DEVICEREMOVECOMPLETE = 0x8004 };

// The process-wide map from port numbers to devices. Thread-safe.
class PortRegistry {
 public:
  static PortRegistry& Instance();

  // The device behind a number; empty when none.
  std::string DevicePath(int number) const;
  // Puts a device under a number, replacing what was there; false outside 1..1024.
  bool Register(int number, const std::string& devnode);
  void Unregister(int number);
  // The number `devnode` is registered under, else registers it under the lowest number that no
  // device holds or has held (a port named by hand, such as a simulator's pseudo-terminal);
  // 0 when all are taken.
  int RegisterFree(const std::string& devnode);
  // Numbers the enumerated ports (stored number, else the lowest free one, then stored), puts each
  // device under its number and takes away numbers whose device has gone.
  std::vector<SerialPortInfo> Assign(std::vector<SerialPortInfo> ports);

 private:
  int NumberFor(const std::string& identity);
  mutable std::mutex mutex_;
  std::map<int, std::string> devices_;
  std::map<int, std::string> assigned_;  // numbers Assign gave out, by identity
};

// The enumerator the scan uses; a test puts its own in (null restores the udev one).
void SetSerialPortEnumerator(std::unique_ptr<SerialPortEnumerator> enumerator);
// Enumerates the ports and numbers them through the registry.
std::vector<SerialPortInfo> ScanSerialPorts();

}  // namespace platform
