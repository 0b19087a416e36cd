#pragma once
// Simulated collectors' terminals listed as the USB enumeration lists the collectors (the
// collector bridge's ids), for programs that run the engine on simulated collectors without
// plugging anything: benchmarks and the screenshot tool.
#include <string>
#include <utility>
#include <vector>

#include "platform/devices/serial_ports.h"

class SimulatedUsbPorts : public platform::SerialPortEnumerator {
 public:
  explicit SimulatedUsbPorts(std::vector<std::string> devices) : devices_(std::move(devices)) {}
  std::vector<platform::SerialPortInfo> Enumerate() override {
    std::vector<platform::SerialPortInfo> ports;
    for (const std::string& devnode : devices_) {
      platform::SerialPortInfo port;
      port.devnode = devnode;
      port.vendorId = 0x0483;
      port.productId = 0x5740;
      port.identity = "usb-" + devnode;
      ports.push_back(port);
    }
    return ports;
  }

 private:
  std::vector<std::string> devices_;
};
