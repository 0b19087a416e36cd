/*
 * Finds the serial ports of collector bridges, keeps that list current through device-change
 * notices, and matches listed ports to collector windows. It also checks whether the user may open
 * the USB serial devices. CCollectorsDiscover scans once when built, then rescans on a debounce
 * timer after device notices. It posts WM_PORTS_CHANGED to its parent when the port list, the kind
 * list or the PortLost flag says so. AssignCollectorPorts takes such a pair of lists: it frees
 * windows whose port vanished, then OfferCollectorPorts hands each unserved port to a free window.
 * CheckCollectorDriverThread runs MayOpenCollectorDevices off the GUI thread.
 */
#include "quenvar/acquisition/collector_discovery.h"

#include <glob.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/core/timers.h"
#include "quenvar/acquisition/collector.h"

namespace {

constexpr const char* kUsualSerialGroup = "dialout";

// Only the low four bits are ignored, for example 0x5742 & 0xFFF0 = 0x5740 matches
// kCollectorProductId, while 0x5750 does not.
bool ProductMatches(std::uint16_t product, std::uint16_t expected) {
  return (product & 0xFFF0u) == (expected & 0xFFF0u);
}

}  // namespace

// The vendor id must match exactly; only the product id gets the masked comparison.
int CollectorPortKind(const platform::SerialPortInfo& port) {
  if (port.vendorId == kCollectorVendorId && ProductMatches(port.productId, kCollectorProductId)) return kPortFrames;
  if (port.vendorId == kOxygenUnitVendorId && ProductMatches(port.productId, kOxygenUnitProductId)) return kPortModbus;
  return -1;
}

// --- The discovery window ---------------------------------------------------------------------

CCollectorsDiscover::CCollectorsDiscover(platform::MessageWindow* parent,
                                         std::unique_ptr<platform::DeviceChangeNotifier> notifier)
    : MessageWindow(parent), notifier_(notifier ? std::move(notifier) : platform::MakeUdevDeviceChangeNotifier()) {
  // The notifier gets this window's handle, so its notices arrive as WM_DEVICECHANGE in
  // WindowProc.
  notifier_->Start(GetSafeHwnd());
  ScanUsbPorts();
  // An empty first scan posts nothing; the parent hears of ports only once a later rescan finds
  // them.
  if (!ports_.empty()) PostChanged();
}

CCollectorsDiscover::~CCollectorsDiscover() {
  DestroyWindow();
}

void CCollectorsDiscover::ScanUsbPorts() {
  // Both lists are rebuilt in step, so kinds_[i] is always the kind of ports_[i].
  ports_.clear();
  kinds_.clear();
  for (const platform::SerialPortInfo& port : platform::ScanSerialPorts()) {
    const int kind = CollectorPortKind(port);
    // Ports of other devices and ports without a positive number are left out of both lists.
    if (kind < 0 || port.number <= 0) continue;
    ports_.push_back(port.number);
    kinds_.push_back(kind);
  }
}

void CCollectorsDiscover::PostChanged() {
  // Without a parent the change is not reported anywhere.
  if (GetParent()) platform::PostMessage(GetParent()->GetSafeHwnd(), WM_PORTS_CHANGED, 0, 0);
}

platform::LResult CCollectorsDiscover::WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) {
  switch (message) {
    case platform::WM_DEVICECHANGE:
      // A plug-in comes as a burst of notices: scan once, after the last.
      platform::SetTimer(GetSafeHwnd(), kTimerRescan, kDiscoveryDebounceMs);
      return 0;
    case platform::WM_TIMER:
      if (wParam == kTimerRescan) {
        // The timer is killed first, so one burst of notices leads to a single rescan.
        platform::KillTimer(GetSafeHwnd(), kTimerRescan);
        // Copies are taken before ScanUsbPorts clears the members, so the new lists can be
        // compared with the old. A port whose kind changed also counts as a change.
        const std::vector<int> ports = ports_;
        const std::vector<int> kinds = kinds_;
        ScanUsbPorts();
        if (ports != ports_ || kinds != kinds_ || portLost_) PostChanged();
        // The lost flag covers exactly one rescan, whether or not that rescan posted.
        portLost_ = false;
      }
      return 0;
    case platform::WM_DESTROY:
      notifier_->Stop();
      return 0;
    default:
      return MessageWindow::WindowProc(message, wParam, lParam);
  }
}

// --- Matching ports to collector windows ------------------------------------------------------

namespace {

bool IsFree(const CCollector& c) {
  return c.IsSerial() && !c.IsLinkUp();
}

}  // namespace

bool AssignCollectorPorts(const std::vector<CCollector*>& collectors, const std::vector<int>& ports,
                          const std::vector<int>& kinds, double rate, const std::function<void(CCollector&)>& release) {
  const std::array<int, kCollectorInputs> noRanges{};
  bool changed = false;
  for (CCollector* collector : collectors) {
    // Only serial windows with a live link are candidates for release. Example: with ports {3, 5},
    // a window linked on port 4 is released and freed.
    if (!collector->IsSerial() || !collector->IsLinkUp()) continue;
    if (std::find(ports.begin(), ports.end(), collector->ComPort()) != ports.end()) continue;
    // The release callback is optional and runs before the window is reopened with port -1.
    if (release) release(*collector);
    collector->OpenCollector(-1, kPortFrames);
    collector->SetSampling(rate, noRanges);
    changed = true;
  }
  // OfferCollectorPorts sits on the left of the ||, so it runs even when nothing was released.
  return OfferCollectorPorts(collectors, ports, kinds, rate) || changed;
}

bool OfferCollectorPorts(const std::vector<CCollector*>& collectors, const std::vector<int>& ports,
                         const std::vector<int>& kinds, double rate) {
  const std::array<int, kCollectorInputs> noRanges{};
  bool changed = false;
  for (std::size_t p = 0; p < ports.size(); ++p) {
    // A port counts as served when any linked serial window already holds it.
    const bool served = std::any_of(collectors.begin(), collectors.end(), [&](const CCollector* c) {
      return c->IsSerial() && c->IsLinkUp() && c->ComPort() == ports[p];
    });
    if (served) continue;
    const auto free =
        std::find_if(collectors.begin(), collectors.end(), [](const CCollector* c) { return IsFree(*c); });
    // Nothing frees a window inside this loop, so once no window is free, later ports cannot be
    // placed either.
    if (free == collectors.end()) break;
    (*free)->OpenCollector(ports[p], p < kinds.size() ? kinds[p] : kPortFrames);
    (*free)->SetSampling(rate, noRanges);
    changed = true;
  }
  return changed;
}

// --- The driver check -------------------------------------------------------------------------

std::vector<std::string> UsbSerialDevices() {
  std::vector<std::string> devices;
  // ttyACM paths come before ttyUSB paths. A pattern with no match makes glob fail and adds
  // nothing, and globfree still runs for it.
  for (const char* pattern : {"/dev/ttyACM*", "/dev/ttyUSB*"}) {
    glob_t found{};
    if (::glob(pattern, 0, nullptr, &found) == 0)
      for (std::size_t i = 0; i < found.gl_pathc; ++i) devices.emplace_back(found.gl_pathv[i]);
    ::globfree(&found);
  }
  return devices;
}

std::string SerialDeviceGroup() {
  for (const std::string& device : UsbSerialDevices()) {
    struct stat info {};
    // A device that cannot be stat'ed is skipped. The first device whose group id resolves to a
    // name decides the answer.
    if (::stat(device.c_str(), &info) != 0) continue;
    if (const group* g = ::getgrgid(info.st_gid)) return g->gr_name;
  }
  // If no device gives a group, the answer is "dialout" when that group exists, otherwise an empty
  // string.
  return ::getgrnam(kUsualSerialGroup) ? kUsualSerialGroup : "";
}

bool MayOpenCollectorDevices(const std::vector<std::string>& devices) {
  // With devices given, each one must pass access() for both reading and writing.
  if (!devices.empty())
    return std::all_of(devices.begin(), devices.end(),
                       [](const std::string& d) { return ::access(d.c_str(), R_OK | W_OK) == 0; });
  const group* g = ::getgrnam(kUsualSerialGroup);
  // With no devices, the answer is true when the group does not exist, when running as root, or
  // when the group is the effective group.
  if (!g || ::geteuid() == 0 || ::getegid() == g->gr_gid) return true;
  // The first call only counts the supplementary groups. The second call may return fewer, or -1,
  // in which case max(n, 0) makes the search range empty and the answer false.
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int n = ::getgroups(count, groups.data());
  return std::find(groups.begin(), groups.begin() + std::max(n, 0), g->gr_gid) != groups.begin() + std::max(n, 0);
}

CheckCollectorDriverThread::~CheckCollectorDriverThread() {
  // Waits at most kCommThreadStopMs for the check to finish.
  thread_.Stop(kCommThreadStopMs);
}

bool CheckCollectorDriverThread::Start(platform::Handle view) {
  // The view handle is captured by value, and the check runs once on the worker thread.
  return thread_.Start([view](platform::WorkerThread&) {
    if (!MayOpenCollectorDevices(UsbSerialDevices())) platform::PostMessage(view, WM_COLLECTOR_DRIVER_MISSING, 0, 0);
  });
}
