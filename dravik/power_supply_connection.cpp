/*
 * Finds the supply among the serial ports and keeps a link to it, driven by messages to its own
 * hidden window. Start sets up device watching, by notices or by a timed look, then calls Rescan,
 * which gathers the USB candidates plus the extra device paths. ConnectNextPort opens the first
 * candidate that will open and sends the probe under the probe timer. An echo swaps that timer for
 * the silence timer, which each later reply restarts; either timer firing drops the port and moves
 * to the next candidate. The poll timer writes a poll frame each second, or zeroes the values
 * while no port is open, and measurements reach the host only when they change.
 */
#include "dravik/power_supply_connection.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dravik/string_ids.h"
#include "platform/core/number_format.h"
#include "platform/core/string_table.h"
#include "platform/core/timers.h"

namespace {

constexpr unsigned kBaudRate = 115200;
constexpr std::uint32_t kPortOptions = EN_THREAD | EN_OVERLAPPED | EN_RX_BUFFER | EN_TX_BUFFER;
constexpr std::size_t kReadPiece = 128;

}  // namespace

std::wstring PowerText(double volts, double milliamps) {
  // Watts from volts and milliamperes: 12 V at 500 mA gives 6.
  return platform::FormatText(platform::LoadString(kStringPower), {volts * milliamps / 1000});
}

CSupplyConnection::CSupplyConnection(SupplyConnectionHost& host) : host_(host) {
  port_.SetOption(kPortOptions);
  // The port's receive notices come to this window, where WindowProc hands them to OnCommRecv.
  port_.SetOwner(GetSafeHwnd());
}

CSupplyConnection::~CSupplyConnection() {
  Stop();
}

void CSupplyConnection::Start(std::unique_ptr<platform::DeviceChangeNotifier> notifier) {
  // The notifier is kept only when it starts.
  if (notifier && notifier->Start(GetSafeHwnd())) {
    notifier_ = std::move(notifier);
  } else {
    // No device notices here (a container, no udev): look for changes instead.
    platform::SetTimer(GetSafeHwnd(), kDeviceWatchTimer, kDeviceWatchMs);
  }
  Rescan();
  // Until a port opens, each poll finds Write failing and zeroes the values instead.
  platform::SetTimer(GetSafeHwnd(), kPollTimer, kPollMs);
}

void CSupplyConnection::Stop() {
  // Stop runs from both WM_DESTROY and the destructor; resetting the notifier makes a second call
  // skip it.
  if (notifier_) notifier_->Stop();
  notifier_.reset();
  platform::KillAllTimers(GetSafeHwnd());
  port_.ClosePort(kCloseWaitMs);
}

std::vector<int> CSupplyConnection::FindSupplyPorts() {
  std::vector<int> numbers;
  for (const platform::SerialPortInfo& port : platform::ScanSerialPorts())
    if (port.vendorId == kSupplyVendorId && port.productId == kSupplyProductId) numbers.push_back(port.number);
  return numbers;
}

void CSupplyConnection::AddExtraPorts(std::vector<int>& numbers) const {
  for (const std::string& devnode : extraPorts_)
    if (const int n = platform::PortRegistry::Instance().RegisterFree(devnode))
      if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) numbers.push_back(n);
}

std::string CSupplyConnection::PortDevice() const {
  return IsOpen() ? platform::PortRegistry::Instance().DevicePath(PortNumber()) : std::string();
}

void CSupplyConnection::Rescan() {
  const platform::Handle self = GetSafeHwnd();
  // A probe or silence timer left from the old port must not drop the new one.
  platform::KillTimer(self, kProbeTimer);
  platform::KillTimer(self, kSilenceTimer);
  // Only the USB supplies are remembered, so OnDeviceWatch compares only them, not the extra
  // paths.
  watched_ = FindSupplyPorts();
  candidates_ = watched_;
  AddExtraPorts(candidates_);
  denied_.clear();
  ClosePort();
  if (!candidates_.empty()) {
    next_ = 0;
    ConnectNextPort();
  }
  // The host hears of the change even when no candidate exists.
  host_.OnSupplyConnectionChanged();
}

void CSupplyConnection::ConnectNextPort() {
  // The index does not wrap: once every candidate has failed, nothing is tried until the next
  // rescan, so a port that is not the supply is not probed again and again.
  for (; next_ < candidates_.size(); ++next_) {
    // The first candidate that opens wins. For each that fails, a device path that access()
    // refuses with EACCES is recorded for DeniedPorts.
    if (port_.OpenPortNumber(candidates_[next_], kBaudRate)) break;
    const std::string devnode = platform::PortRegistry::Instance().DevicePath(candidates_[next_]);
    if (!devnode.empty() && ::access(devnode.c_str(), R_OK | W_OK) != 0 && errno == EACCES) denied_.push_back(devnode);
  }
  if (!port_.IsOpen()) return;
  scanner_.Reset();
  Write(SupplyProbeFrame());
  // No echo within kProbeMs brings a WM_TIMER that calls DropAndTryNext.
  platform::SetTimer(GetSafeHwnd(), kProbeTimer, kProbeMs);
}

void CSupplyConnection::ClosePort() {
  if (!port_.IsOpen()) return;
  port_.ClosePort(kCloseWaitMs);
  // What the old port left unread must not run into the next one's replies.
  std::uint8_t piece[kReadPiece];
  while (port_.ReadReceived(piece, sizeof piece) > 0) {
  }
  scanner_.Reset();
  // Told only when an open port was really closed.
  host_.OnSupplyPortClosed();
}

void CSupplyConnection::DropAndTryNext() {
  // Both timers go: a silence timer left over from this port must not cut the next one's probe.
  platform::KillTimer(GetSafeHwnd(), kProbeTimer);
  platform::KillTimer(GetSafeHwnd(), kSilenceTimer);
  ClosePort();
  // Skips the dropped candidate.
  ++next_;
  ConnectNextPort();
  host_.OnSupplyConnectionChanged();
}

bool CSupplyConnection::Write(const SupplyFrame& frame) {
  if (!port_.IsOpen()) return false;
  // True means the frame was queued, not that it reached the supply.
  port_.QueueWrite(frame.size(), frame.data());
  return true;
}

bool CSupplyConnection::SendSetVoltage(double volts) {
  return Write(SetVoltageFrame(volts));
}

bool CSupplyConnection::SendSetCurrent(double milliamps) {
  return Write(SetCurrentFrame(milliamps));
}

void CSupplyConnection::OnCommRecv() {
  std::uint8_t piece[kReadPiece];
  std::vector<SupplyReply> replies;
  // Reads 128-byte pieces until none is left, handling each piece's replies in order before the
  // next read.
  while (const std::size_t n = port_.ReadReceived(piece, sizeof piece)) {
    replies.clear();
    scanner_.Feed(piece, n, replies);
    for (const SupplyReply& reply : replies) HandleReply(reply);
  }
}

void CSupplyConnection::HandleReply(const SupplyReply& reply) {
  const platform::Handle self = GetSafeHwnd();
  if (reply.kind == SupplyReply::Kind::ProbeEcho) {
    platform::KillTimer(self, kProbeTimer);
    platform::SetTimer(self, kSilenceTimer, kSilenceMs);
    // The host first updates its connection display, then sends the output settings.
    host_.OnSupplyConnectionChanged();
    host_.OnSupplyEcho();
    return;
  }
  // Every measurement restarts the silence timer, so the port is dropped only after kSilenceMs
  // without any reply.
  platform::SetTimer(self, kSilenceTimer, kSilenceMs);
  const double volts = CodeToVoltage(reply.voltageCode);
  const double milliamps = CodeToCurrent(reply.currentCode);
  // Doubles from the same code compare equal, so a repeated measurement sends nothing. The initial
  // 10 V and 1000 mA make the first real reading differ: code 2481 gives 2481 * 33 / 4095, about
  // 19.99 V.
  const bool voltageChanged = volts != voltage_;
  const bool currentChanged = milliamps != current_;
  voltage_ = volts;
  current_ = milliamps;
  if (voltageChanged || currentChanged)
    host_.OnSupplyValues(voltageChanged, currentChanged, PowerText(volts, milliamps));
}

void CSupplyConnection::OnPollTimer() {
  // With no open port the values go to zero, and the host hears of it only once, when they were
  // not zero already.
  if (Write(SupplyPollFrame())) return;
  const bool voltageChanged = voltage_ != 0;
  const bool currentChanged = current_ != 0;
  voltage_ = current_ = 0;
  if (voltageChanged || currentChanged)
    host_.OnSupplyValues(voltageChanged, currentChanged, platform::LoadString(kStringNoOutput));
}

void CSupplyConnection::OnDeviceWatch() {
  // A rescan is scheduled only when the set of USB supplies differs from the last look.
  if (FindSupplyPorts() != watched_) platform::SetTimer(GetSafeHwnd(), kRescanTimer, kRescanMs);
}

platform::LResult CSupplyConnection::WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) {
  switch (message) {
    case WM_SERIAL_RECEIVE:
      OnCommRecv();
      return 0;
    case platform::WM_DEVICECHANGE:
      // Only arrivals and completed removals schedule a rescan, which then waits kRescanMs.
      if (wParam == platform::DBT_DEVICEARRIVAL || wParam == platform::DBT_DEVICEREMOVECOMPLETE)
        platform::SetTimer(GetSafeHwnd(), kRescanTimer, kRescanMs);
      return 0;
    case platform::WM_TIMER:
      switch (wParam) {
        case kProbeTimer:
        case kSilenceTimer:
          // A missing echo and a silence end the same way: this port goes and the next candidate
          // is tried.
          DropAndTryNext();
          break;
        case kPollTimer:
          OnPollTimer();
          break;
        case kRescanTimer:
          // Killed first so that the rescan runs once per scheduling.
          platform::KillTimer(GetSafeHwnd(), kRescanTimer);
          Rescan();
          break;
        case kDeviceWatchTimer:
          OnDeviceWatch();
          break;
      }
      return 0;
    case platform::WM_DESTROY:
      Stop();
      // Break, not return: after stopping, the base class still handles WM_DESTROY.
      break;
  }
  return MessageWindow::WindowProc(message, wParam, lParam);
}
