#pragma once
// What the collector window tests share: a stand-in for the engine that records what a collector
// tells it, a recorder in an input's channel slot, simulated collectors on pseudo-terminals under
// port numbers of the test's own, the USB ports a test says are present, and the test clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/timers.h"
#include "platform/core/window.h"
#include "platform/devices/serial_ports.h"
#include "quenvar/acquisition/collector.h"
#include "quenvar/acquisition/collector_discovery.h"
#include "tests/support/test_support.h"
#include "tools/collector_sim/simulated_collector.h"

namespace collector_test {

// The engine's window: counts the messages collectors and the discovery post, and the calls.
struct EngineSpy : platform::MessageWindow, CollectorEngine {
  int collectorChanges = 0;
  int portChanges = 0;
  int linkSelections = 0;
  std::vector<std::pair<int, double>> firstSamples;
  std::vector<std::pair<int, int>> identificationTimeouts;  // collector index, port
  std::function<void()> onPortsChanged;
  std::function<void()> onCollectorChanged;

  platform::LResult WindowProc(unsigned m, platform::WParam w, platform::LParam l) override {
    if (m == WM_COLLECTOR_CHANGED) {
      ++collectorChanges;
      if (onCollectorChanged) onCollectorChanged();
      return 0;
    }
    if (m == WM_PORTS_CHANGED) {
      ++portChanges;
      if (onPortsChanged) onPortsChanged();
      return 0;
    }
    return MessageWindow::WindowProc(m, w, l);
  }
  void OnFirstSample(int index, double time) override { firstSamples.emplace_back(index, time); }
  void SelectCollectorLinks() override { ++linkSelections; }
  void OnIdentificationTimeout(int index, int port) override { identificationTimeouts.emplace_back(index, port); }
};

// Stands in a channel slot and keeps every reading.
struct InputRecorder : CollectorInput {
  struct Sample {
    std::uint16_t raw;
    std::uint8_t variant;
    double time;
  };
  struct Block {
    std::vector<std::uint8_t> bytes;
    std::uint8_t kind;
    double time;
  };
  std::vector<Sample> samples;
  std::vector<std::pair<int, double>> events;
  std::vector<Block> blocks;

  void ConvertSample(std::uint16_t raw, std::uint8_t variant, double time) override {
    samples.push_back({raw, variant, time});
  }
  void OnEvent(int type, double time) override { events.emplace_back(type, time); }
  void DecodeBlock(std::uint16_t count, const std::uint8_t* bytes, std::uint8_t kind, double time) override {
    blocks.push_back({std::vector<std::uint8_t>(bytes, bytes + count), kind, time});
  }
};

// The frames with `id` that a simulated collector received from the host.
template <class Device>
std::vector<SimFrame> FramesFrom(Device& device, std::uint8_t id) {
  return device.With([id](CollectorCore& core) {
    std::vector<SimFrame> frames;
    for (const SimFrame& f : core.Received())
      if (f[2] == id) frames.push_back(f);
    return frames;
  });
}

template <class Device>
std::size_t CountFrom(Device& device, std::uint8_t id) {
  return FramesFrom(device, id).size();
}

// The ports "present" on the machine; a test changes them as it plugs and unplugs.
struct FakePorts {
  std::mutex mutex;
  std::vector<platform::SerialPortInfo> present;
  int scans = 0;
  void Set(std::vector<platform::SerialPortInfo> now) {
    std::lock_guard<std::mutex> lock(mutex);
    present = std::move(now);
  }
};

class FakeEnumerator : public platform::SerialPortEnumerator {
 public:
  explicit FakeEnumerator(FakePorts& ports) : ports_(ports) {}
  std::vector<platform::SerialPortInfo> Enumerate() override {
    std::lock_guard<std::mutex> lock(ports_.mutex);
    ++ports_.scans;
    return ports_.present;
  }

 private:
  FakePorts& ports_;
};

// Notices come from the test, which sends WM_DEVICECHANGE itself.
class QuietNotifier : public platform::DeviceChangeNotifier {
 public:
  bool Start(platform::Handle) override { return true; }
  void Stop() override {}
};

// A USB serial device as the enumeration reports it.
inline platform::SerialPortInfo Usb(const std::string& devnode, std::uint16_t vendor = 0x0483,
                                    std::uint16_t product = 0x5740) {
  platform::SerialPortInfo port;
  port.devnode = devnode;
  port.vendorId = vendor;
  port.productId = product;
  port.identity = "usb-" + devnode;
  return port;
}

struct TestClockScope {
  TestClockScope() { platform::testclock::Enable(true); }
  ~TestClockScope() { platform::testclock::Enable(false); }
};

// Simulated collectors on pseudo-terminals, each registered under a port number of its own while
// the holder lives.
class PtyCollectors {
 public:
  PtyCollectors() = default;
  PtyCollectors(const PtyCollectors&) = delete;
  PtyCollectors& operator=(const PtyCollectors&) = delete;
  ~PtyCollectors() {
    for (int n : numbers_) platform::PortRegistry::Instance().Unregister(n);
  }

  PtyCollector& Add(const SimCollectorConfig& config, int* number) {
    devices_.push_back(std::make_unique<PtyCollector>(config));
    PtyCollector& device = *devices_.back();
    EXPECT_TRUE(device.Start());
    static int next = 700;
    *number = next++;
    EXPECT_TRUE(platform::PortRegistry::Instance().Register(*number, device.SlavePath()));
    numbers_.push_back(*number);
    return device;
  }

 private:
  std::vector<std::unique_ptr<PtyCollector>> devices_;
  std::vector<int> numbers_;
};

// Simulated USB collectors a test plugs in and pulls out: each on its terminal, registered as a
// port, and listed by the enumeration (which the holder puts in place while it lives).
class UsbCollectors {
 public:
  UsbCollectors() { platform::SetSerialPortEnumerator(std::make_unique<FakeEnumerator>(ports_)); }
  ~UsbCollectors() { platform::SetSerialPortEnumerator(nullptr); }
  UsbCollectors(const UsbCollectors&) = delete;
  UsbCollectors& operator=(const UsbCollectors&) = delete;

  // Present from now on on a bridge with these USB ids; the discovery sees it at its next scan.
  PtyCollector& Plug(const SimCollectorConfig& config, std::uint16_t vendor = kCollectorVendorId,
                     std::uint16_t product = kCollectorProductId) {
    int number = 0;
    PtyCollector& device = ptys_.Add(config, &number);
    present_.push_back(Usb(device.SlavePath(), vendor, product));
    ports_.Set(present_);
    return device;
  }
  // The same collector plugged in again on a new terminal: the enumeration lists it under the
  // identity it had (its USB serial number), so it takes the port number it had.
  PtyCollector& PlugAgain(const PtyCollector& gone, const SimCollectorConfig& config) {
    PtyCollector& device = Plug(config);
    present_.back().identity = "usb-" + gone.SlavePath();
    ports_.Set(present_);
    return device;
  }
  // Gone: its side hangs up and the enumeration no longer lists it.
  void Unplug(PtyCollector& device) {
    device.Unplug();
    for (auto it = present_.begin(); it != present_.end(); ++it)
      if (it->devnode == device.SlavePath()) {
        present_.erase(it);
        break;
      }
    ports_.Set(present_);
  }

 private:
  FakePorts ports_;
  std::vector<platform::SerialPortInfo> present_;
  PtyCollectors ptys_;
};

class CollectorTest : public ::testing::Test {
 protected:
  // A simulated collector on a pseudo-terminal, registered under a port number of its own.
  PtyCollector& AddPty(const SimCollectorConfig& config, int* number) { return ptys_.Add(config, number); }

  EngineSpy engine;

 private:
  PtyCollectors ptys_;
};

}  // namespace collector_test
