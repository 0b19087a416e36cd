// The libudev side of the serial-port layer: enumeration of USB serial ports and device notices.
#include <libudev.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/core/wake_event.h"
#include "platform/core/window.h"
#include "platform/core/worker_thread.h"
#include "platform/devices/serial_ports.h"

namespace platform {
namespace {

// Empty when the device is null, as when no USB interface parent was found, or when the attribute
// is missing.
std::string Attr(udev_device* dev, const char* name) {
  const char* value = dev ? udev_device_get_sysattr_value(dev, name) : nullptr;
  return value ? value : "";
}

// These attributes hold hex text, so "2341" becomes 0x2341; missing or unparsable text gives 0.
std::uint16_t HexAttr(udev_device* dev, const char* name) {
  const std::string text = Attr(dev, name);
  return static_cast<std::uint16_t>(std::strtoul(text.c_str(), nullptr, 16));
}

class UdevSerialPortEnumerator : public SerialPortEnumerator {
 public:
  // Keeps only tty devices that have a device node and a USB device among their ancestors; other
  // ttys are left out.
  std::vector<SerialPortInfo> Enumerate() override {
    std::vector<SerialPortInfo> ports;
    udev* u = udev_new();
    // Without a udev context the result is empty, the same as when no ports are present.
    if (!u) return ports;
    udev_enumerate* e = udev_enumerate_new(u);
    if (e && udev_enumerate_add_match_subsystem(e, "tty") >= 0 && udev_enumerate_scan_devices(e) >= 0) {
      udev_list_entry* entry;
      udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
        udev_device* tty = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
        if (!tty) continue;
        // Parents belong to the child and are freed with it.
        udev_device* usb = udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_device");
        udev_device* iface = udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_interface");
        const char* node = udev_device_get_devnode(tty);
        if (usb && node) {
          SerialPortInfo info;
          info.devnode = node;
          info.vendorId = HexAttr(usb, "idVendor");
          info.productId = HexAttr(usb, "idProduct");
          const std::string serial = Attr(usb, "serial");
          const std::string interface = Attr(iface, "bInterfaceNumber");
          const char* path = udev_device_get_sysname(usb);
          char ids[16];
          // With vendor 0x2341, product 0x0043, serial ABC and interface 00, the identity is
          // 2341:0043:ABC:00. Without a serial it is usb-<sysname>:00, tied to the USB port. The
          // interface number keeps the ttys of one composite device apart.
          std::snprintf(ids, sizeof ids, "%04x:%04x", info.vendorId, info.productId);
          info.identity = serial.empty() ? std::string("usb-") + (path ? path : "") + ":" + interface
                                         : std::string(ids) + ":" + serial + ":" + interface;
          ports.push_back(std::move(info));
        }
        // Freeing the tty also frees usb and iface, so every string needed from them was copied
        // above.
        udev_device_unref(tty);
      }
    }
    if (e) udev_enumerate_unref(e);
    udev_unref(u);
    // Sorted by device node string, so the order, and with it which new port gets the lowest free
    // number, does not follow udev's listing order.
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortInfo& a, const SerialPortInfo& b) { return a.devnode < b.devnode; });
    return ports;
  }
};

class UdevDeviceChangeNotifier : public DeviceChangeNotifier {
 public:
  ~UdevDeviceChangeNotifier() override { Stop(); }

  bool Start(Handle target) override {
    // Ends any earlier run first, so Start can be called again on the same object.
    Stop();
    udev_ = udev_new();
    if (!udev_) return false;
    // The "udev" source delivers events after udev has processed them; only the tty and usb
    // subsystems pass the filter.
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "usb", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
      // Release frees whatever was made and leaves both pointers null, so the destructor's Stop
      // finds nothing left to free.
      Release();
      return false;
    }
    // Clears a wake left set by an earlier Stop; otherwise poll would return at once on every
    // pass.
    wake_.Reset();
    const int fd = udev_monitor_get_fd(monitor_);
    return thread_.Start([this, fd, target](WorkerThread& self) {
      while (!self.StopRequested()) {
        // Waits with no timeout on the monitor and on wake_. Stop sets wake_ so the wait ends and
        // the stop request is seen.
        pollfd p[2] = {{fd, POLLIN, 0}, {wake_.fd(), POLLIN, 0}};
        if (::poll(p, 2, -1) <= 0) continue;
        // A wake alone, or an error event, goes back to the stop check without reading the
        // monitor.
        if (!(p[0].revents & POLLIN)) continue;
        udev_device* dev = udev_monitor_receive_device(monitor_);
        if (!dev) continue;
        const char* action = udev_device_get_action(dev);
        const std::string what = action ? action : "";
        udev_device_unref(dev);
        // Only add and remove actions post a notice; any other action posts nothing.
        if (what == "add") PostMessage(target, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
        if (what == "remove") PostMessage(target, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
      }
    });
  }

  void Stop() override {
    thread_.RequestStop();
    // The request comes before the wake, so the thread sees it when poll returns. Release runs
    // only after the thread has stopped, because the thread reads monitor_.
    wake_.Set();
    thread_.Stop(1000);
    Release();
  }

 private:
  void Release() {
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
    monitor_ = nullptr;
    udev_ = nullptr;
  }

  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  WakeEvent wake_;
  WorkerThread thread_;
};

}  // namespace

std::unique_ptr<SerialPortEnumerator> MakeUdevSerialPortEnumerator() {
  return std::make_unique<UdevSerialPortEnumerator>();
}

std::unique_ptr<DeviceChangeNotifier> MakeUdevDeviceChangeNotifier() {
  return std::make_unique<UdevDeviceChangeNotifier>();
}

}  // namespace platform
