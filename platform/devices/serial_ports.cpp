/*
 * Gives serial ports stable numbers from 1 to kMaxSerialPortNumber. For enumerated USB ports,
 * section SerialPorts of the profile maps COMn to an identity and dev_<identity> back to n.
 * PortRegistry keeps, under one mutex, the device node each number opens now. Ports named by hand
 * get numbers through Register or RegisterFree and never reach the profile. ScanSerialPorts passes
 * the enumerator's list to Assign.
 */
#include "platform/devices/serial_ports.h"

#include <algorithm>
#include <cctype>

#include "platform/core/profile.h"
#include "platform/core/text.h"

namespace platform {
namespace {

const wchar_t kSection[] = L"SerialPorts";

// Profile keys hold letters, digits and '_' only: identities carry ':' and '/'.
std::wstring IdentityKey(const std::string& identity) {
  // For example, identity 2341:0043:ABC:00 gives the key dev_2341_0043_ABC_00.
  std::string key = "dev_";
  for (char c : identity) key += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return FromUtf8(key);
}

std::wstring NumberKey(int number) {
  // 3 gives COM3, the key whose value is the identity holding number 3.
  return L"COM" + std::to_wstring(number);
}

std::mutex g_enumeratorMutex;
std::unique_ptr<SerialPortEnumerator> g_enumerator;

}  // namespace

PortRegistry& PortRegistry::Instance() {
  static PortRegistry registry;
  return registry;
}

std::string PortRegistry::DevicePath(int number) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = devices_.find(number);
  return it == devices_.end() ? std::string() : it->second;
}

bool PortRegistry::Register(int number, const std::string& devnode) {
  if (number < 1 || number > kMaxSerialPortNumber || devnode.empty()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  devices_[number] = devnode;
  return true;
}

void PortRegistry::Unregister(int number) {
  std::lock_guard<std::mutex> lock(mutex_);
  devices_.erase(number);
  assigned_.erase(number);
}

int PortRegistry::RegisterFree(const std::string& devnode) {
  if (devnode.empty()) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  // A node already registered keeps its number, so a second call returns the same one.
  for (const auto& [number, node] : devices_)
    if (node == devnode) return number;
  for (int n = 1; n <= kMaxSerialPortNumber; ++n) {
    // Numbers with a COMn entry are skipped, so a hand-named port never takes a number a USB
    // device may come back to.
    if (devices_.count(n) || !GetProfileString(kSection, NumberKey(n)).empty()) continue;
    devices_[n] = devnode;
    return n;
  }
  return 0;
}

int PortRegistry::NumberFor(const std::string& identity) {
  // The stored number is used only while it is in range and COMn still names this identity.
  const int stored = GetProfileInt(kSection, IdentityKey(identity), 0);
  if (stored >= 1 && stored <= kMaxSerialPortNumber &&
      GetProfileString(kSection, NumberKey(stored)) == FromUtf8(identity))
    return stored;
  // Assign calls this with mutex_ held. COMn is written at once, so the next port in the same scan
  // skips n: two new devices on an empty profile get 1 and 2.
  for (int n = 1; n <= kMaxSerialPortNumber; ++n) {
    if (devices_.count(n) || !GetProfileString(kSection, NumberKey(n)).empty()) continue;
    WriteProfileString(kSection, NumberKey(n), FromUtf8(identity));
    WriteProfileInt(kSection, IdentityKey(identity), n);
    return n;
  }
  return 0;
}

std::vector<SerialPortInfo> PortRegistry::Assign(std::vector<SerialPortInfo> ports) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::map<int, std::string> now;
  for (SerialPortInfo& port : ports) {
    // Numbers only this scan handed out go away with their device; registered ones stay.
    port.number = NumberFor(port.identity.empty() ? port.devnode : port.identity);
    if (port.number == 0) continue;
    now[port.number] = port.devnode;
  }
  // Numbers the previous scan gave out and this one did not are dropped. Numbers from Register are
  // not in assigned_, so they stay.
  for (const auto& [number, devnode] : assigned_)
    if (!now.count(number)) devices_.erase(number);
  for (const auto& [number, devnode] : now) devices_[number] = devnode;
  assigned_ = now;
  // Ports left without a number, when all numbers are taken, are left out of the result.
  ports.erase(std::remove_if(ports.begin(), ports.end(), [](const SerialPortInfo& p) { return p.number == 0; }),
              ports.end());
  return ports;
}

void SetSerialPortEnumerator(std::unique_ptr<SerialPortEnumerator> enumerator) {
  std::lock_guard<std::mutex> lock(g_enumeratorMutex);
  g_enumerator = std::move(enumerator);
}

std::vector<SerialPortInfo> ScanSerialPorts() {
  std::vector<SerialPortInfo> ports;
  {
    std::lock_guard<std::mutex> lock(g_enumeratorMutex);
    if (!g_enumerator) g_enumerator = MakeUdevSerialPortEnumerator();
    // The enumerator lock is released before Assign takes the registry lock, so the two are never
    // held together.
    ports = g_enumerator->Enumerate();
  }
  return PortRegistry::Instance().Assign(std::move(ports));
}

}  // namespace platform
