#pragma once
// Collector discovery: the USB serial ports of the collectors' two bridges, followed through plug
// and unplug, and matched to the engine's collector windows.
//
// The USB collector and the wireless receiver sit behind a virtual COM port (USB 0483:5740), the
// optical dissolved-oxygen unit behind a USB-to-UART bridge (10C4:EA60). Product ids match with
// their low nibble ignored (574x, EA6x): the bridges' sibling ids are collectors too.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/window.h"
#include "platform/core/worker_thread.h"
#include "platform/devices/serial_ports.h"

class CCollector;

constexpr std::uint16_t kCollectorVendorId = 0x0483;
constexpr std::uint16_t kCollectorProductId = 0x5740;
constexpr std::uint16_t kOxygenUnitVendorId = 0x10C4;
constexpr std::uint16_t kOxygenUnitProductId = 0xEA60;
constexpr unsigned kDiscoveryDebounceMs = 120;
constexpr platform::TimerId kTimerRescan = 1;

// The port kind of a serial port (kPortFrames or kPortModbus), or -1 when it is no collector's.
int CollectorPortKind(const platform::SerialPortInfo& port);

// A hidden window under the engine's window: lists the collectors' ports, rescans 120 ms after
// the last of a burst of device changes, and posts WM_PORTS_CHANGED to the parent when the lists
// change (and once at creation when it found a port).
class CCollectorsDiscover : public platform::MessageWindow {
 public:
  // Watches device changes through `notifier`, the udev one when null; where there are no
  // notices (no udev in a container) the lists are those of the first scan.
  explicit CCollectorsDiscover(platform::MessageWindow* parent,
                               std::unique_ptr<platform::DeviceChangeNotifier> notifier = nullptr);
  ~CCollectorsDiscover() override;

  // The port numbers found, in the enumeration's order, and each one's port kind.
  const std::vector<int>& Ports() const { return ports_; }
  const std::vector<int>& Kinds() const { return kinds_; }
  // Rebuilds both lists from the serial ports present now.
  void ScanUsbPorts();
  // A port's device vanished: the next scan tells a change whatever it finds, so a device back
  // by then (plugged straight in again, or a collector that reset itself) is served anew rather
  // than staying listed and served by nobody.
  void PortLost() { portLost_ = true; }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 private:
  void PostChanged();

  std::unique_ptr<platform::DeviceChangeNotifier> notifier_;
  std::vector<int> ports_;
  std::vector<int> kinds_;
  bool portLost_ = false;
};

// The engine's matching of ports to collector windows, the part of its port reconciliation that
// needs neither channels nor columns. A serial window whose port is no longer listed is released
// (`release` first lets go of its inputs' channels), freed and given the rate with ranges 0; then
// the listed ports are offered (OfferCollectorPorts). True when anything changed.
bool AssignCollectorPorts(const std::vector<CCollector*>& collectors, const std::vector<int>& ports,
                          const std::vector<int>& kinds, double rate, const std::function<void(CCollector&)>& release);
// Every port of the list (with its port kind) that no window serves goes to the first free serial
// window, in the list's order, with the rate and ranges 0. A port without a free window waits.
// True when a port was given.
bool OfferCollectorPorts(const std::vector<CCollector*>& collectors, const std::vector<int>& ports,
                         const std::vector<int>& kinds, double rate);

// The collectors' drivers are part of Linux; what can be missing is the right to open their
// devices. True when the user may read and write each of `devices` (serial device paths), and
// with none given, when the user belongs to the group that owns serial devices or there is none.
bool MayOpenCollectorDevices(const std::vector<std::string>& devices);
// The group that owns the serial devices here ("dialout" where there is one): the group a user
// joins to reach the collectors.
std::string SerialDeviceGroup();
// The serial device paths of USB bridges present now (/dev/ttyACM*, /dev/ttyUSB*).
std::vector<std::string> UsbSerialDevices();

// A one-shot check on a thread of its own: posts WM_COLLECTOR_DRIVER_MISSING to `view` when the
// user may not open the collectors' devices. The object joins its thread when destroyed.
class CheckCollectorDriverThread {
 public:
  CheckCollectorDriverThread() = default;
  ~CheckCollectorDriverThread();
  CheckCollectorDriverThread(const CheckCollectorDriverThread&) = delete;
  CheckCollectorDriverThread& operator=(const CheckCollectorDriverThread&) = delete;

  bool Start(platform::Handle view);

 private:
  platform::WorkerThread thread_;
};
