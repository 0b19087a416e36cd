// Port numbers for USB serial devices: stable across plug-ins, lowest free for a newcomer, gone
// with their device; and the udev enumerator and notifier where the machine has them. Opening
// ports by number is tested with the serial port.
#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/core/window.h"
#include "platform/devices/serial_ports.h"

using namespace platform;

namespace {

struct FakeEnumerator : SerialPortEnumerator {
  std::vector<SerialPortInfo>* ports;
  explicit FakeEnumerator(std::vector<SerialPortInfo>* p) : ports(p) {}
  std::vector<SerialPortInfo> Enumerate() override { return *ports; }
};

SerialPortInfo Usb(const std::string& node, const std::string& identity, std::uint16_t vid = 0x0483,
                   std::uint16_t pid = 0x5740) {
  SerialPortInfo info;
  info.devnode = node;
  info.identity = identity;
  info.vendorId = vid;
  info.productId = pid;
  return info;
}

std::vector<int> Numbers(const std::vector<SerialPortInfo>& ports) {
  std::vector<int> n;
  for (const auto& p : ports) n.push_back(p.number);
  return n;
}

}  // namespace

TEST(SerialPorts, DevicesKeepTheirNumbersAndNewcomersTakeTheLowestFree) {
  std::vector<SerialPortInfo> present;
  SetSerialPortEnumerator(std::make_unique<FakeEnumerator>(&present));
  PortRegistry& registry = PortRegistry::Instance();
  ASSERT_TRUE(registry.Register(2, "/dev/pts/test"));  // a number held by hand is not handed out

  present = {Usb("/dev/ttyACM0", "a"), Usb("/dev/ttyUSB0", "b", 0x10C4, 0xEA60)};
  auto ports = ScanSerialPorts();
  EXPECT_EQ(Numbers(ports), (std::vector<int>{1, 3}));
  EXPECT_EQ(ports[1].vendorId, 0x10C4);
  EXPECT_EQ(registry.DevicePath(1), "/dev/ttyACM0");

  // "a" is unplugged: its number goes with it but stays reserved for it.
  present = {Usb("/dev/ttyUSB0", "b", 0x10C4, 0xEA60)};
  EXPECT_EQ(Numbers(ScanSerialPorts()), (std::vector<int>{3}));
  EXPECT_EQ(registry.DevicePath(1), "");
  present = {Usb("/dev/ttyUSB0", "b"), Usb("/dev/ttyACM1", "c")};
  EXPECT_EQ(Numbers(ScanSerialPorts()), (std::vector<int>{3, 4}));

  // "a" comes back on another node and gets its old number.
  present = {Usb("/dev/ttyACM3", "a"), Usb("/dev/ttyUSB0", "b")};
  ports = ScanSerialPorts();
  EXPECT_EQ(Numbers(ports), (std::vector<int>{1, 3}));
  EXPECT_EQ(registry.DevicePath(1), "/dev/ttyACM3");
  EXPECT_EQ(registry.DevicePath(2), "/dev/pts/test");

  // A port named by hand takes a number no device holds or has held, and keeps it.
  EXPECT_EQ(registry.RegisterFree("/dev/pts/sim"), 5);
  EXPECT_EQ(registry.RegisterFree("/dev/pts/sim"), 5);
  EXPECT_EQ(registry.RegisterFree("/dev/pts/test"), 2);
  registry.Unregister(5);

  registry.Unregister(2);
  present.clear();
  ScanSerialPorts();
  SetSerialPortEnumerator(nullptr);
}

TEST(SerialPorts, TheRegistryRefusesNumbersOutsideItsRange) {
  for (int n : {0, -3, 1025}) EXPECT_FALSE(PortRegistry::Instance().Register(n, "/dev/null")) << n;
  EXPECT_FALSE(PortRegistry::Instance().Register(5, ""));
  EXPECT_EQ(PortRegistry::Instance().DevicePath(5), "");
}

TEST(SerialPorts, TheUdevEnumeratorListsOnlyUsbPortsWithTheirIds) {
  // A build machine usually has none; what is listed must still be complete.
  for (const SerialPortInfo& port : MakeUdevSerialPortEnumerator()->Enumerate()) {
    EXPECT_FALSE(port.devnode.empty());
    EXPECT_FALSE(port.identity.empty());
    EXPECT_NE(port.vendorId, 0);
  }
}

TEST(SerialPorts, TheUdevNotifierSaysWhetherItStartedAndStartsAsWellAfterAStop) {
  MessageWindow target;
  auto notifier = MakeUdevDeviceChangeNotifier();
  const bool started = notifier->Start(target.GetSafeHwnd());
  // Its notices come over a netlink socket: where the machine allows none, it cannot start.
  const int probe = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
  if (probe >= 0) ::close(probe);
  EXPECT_TRUE(probe >= 0 || !started) << "started where no netlink socket opens";
  // A stop frees the socket and the thread, so the next start fares as the first; so does a start
  // over a running one, and a stop too many does nothing.
  notifier->Stop();
  EXPECT_EQ(notifier->Start(target.GetSafeHwnd()), started);
  EXPECT_EQ(notifier->Start(target.GetSafeHwnd()), started);
  notifier->Stop();
  notifier->Stop();
}
