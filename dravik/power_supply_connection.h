#pragma once
// Finding the power supply among the serial ports and keeping in touch with it: candidates are
// the USB serial ports with the supply's ids (0483:5740); each in turn is opened at 115200 8N1 and
// probed, and the first to echo within 2.1 s is the supply. It is polled every second and dropped
// after 4.1 s of silence, when the next candidate is tried; a device coming or going rescans after
// 0.5 s. The window (its host) decides what to send after the echo and shows what comes back.
//
// A hidden message window of its own on the GUI thread: the port's notices and the timers come
// here. The timers are the window's own numbers, so that a log of the timings reads the same.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dravik/power_supply_protocol.h"
#include "platform/core/window.h"
#include "platform/devices/serial_ports.h"
#include "shared/serial/cn_comm.h"

constexpr std::uint16_t kSupplyVendorId = 0x0483;
constexpr std::uint16_t kSupplyProductId = 0x5740;

class SupplyConnectionHost {
 public:
  virtual ~SupplyConnectionHost() = default;
  // The supply echoed the probe: send the output settings of the mode in force.
  virtual void OnSupplyEcho() = 0;
  // The measured values changed (a measurement, or zero while no port is open): redraw the
  // meters named and show the power text ("Power 9.999W" or "No Output").
  virtual void OnSupplyValues(bool voltageChanged, bool currentChanged, const std::wstring& powerText) = 0;
  // The port was closed (silence, a rescan): a running ramp stops.
  virtual void OnSupplyPortClosed() = 0;
  // A port was opened or closed: the connection display follows.
  virtual void OnSupplyConnectionChanged() = 0;
};

class CSupplyConnection : public platform::MessageWindow {
 public:
  enum : platform::TimerId {
    kProbeTimer = 1,        // 2100 ms: the echo did not come
    kSilenceTimer = 2,      // 4100 ms: the measurements stopped
    kPollTimer = 3,         // 1000 ms: poll, or zero the values while no port is open
    kRescanTimer = 5,       // 500 ms after a device came or went
    kDeviceWatchTimer = 6,  // 2000 ms: looks for changes where device notices cannot be had
  };
  static constexpr unsigned kProbeMs = 2100, kSilenceMs = 4100, kPollMs = 1000, kRescanMs = 500, kDeviceWatchMs = 2000,
                            kCloseWaitMs = 500;

  explicit CSupplyConnection(SupplyConnectionHost& host);
  ~CSupplyConnection() override;

  // Device paths to try after the USB candidates, registered under free port numbers (a
  // simulator's pseudo-terminal). Set before Start.
  void SetExtraPorts(std::vector<std::string> devnodes) { extraPorts_ = std::move(devnodes); }
  // Watches devices coming and going (through `notifier`; when it cannot start, by looking every
  // 2 s), scans and connects, and starts the poll timer.
  void Start(std::unique_ptr<platform::DeviceChangeNotifier> notifier = platform::MakeUdevDeviceChangeNotifier());
  // Closes the port and stops watching.
  void Stop();

  // Finds the candidates again and starts from the first.
  void Rescan();
  // Write a set frame; false without an open port.
  bool SendSetVoltage(double volts);
  bool SendSetCurrent(double milliamps);

  bool IsOpen() const { return port_.IsOpen(); }
  int PortNumber() const { return port_.GetPortNumber(); }
  // The device behind the open port ("/dev/ttyACM0"), empty while none is open.
  std::string PortDevice() const;
  const std::vector<int>& Candidates() const { return candidates_; }
  std::size_t NextCandidate() const { return next_; }
  double Voltage() const { return voltage_; }
  double Current() const { return current_; }
  const SupplyScanCounters& Counters() const { return scanner_.Counters(); }
  bool WatchesByNotices() const { return notifier_ != nullptr; }
  // Candidates this user may not open (not in the group that owns the device, usually
  // "dialout"), since the last rescan: the window can say how to get that right.
  const std::vector<std::string>& DeniedPorts() const { return denied_; }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

  // The port numbers of the present supplies, in a stable order.
  static std::vector<int> FindSupplyPorts();

 private:
  void AddExtraPorts(std::vector<int>& numbers) const;
  void ConnectNextPort();
  void ClosePort();
  void DropAndTryNext();
  void OnCommRecv();
  void HandleReply(const SupplyReply& reply);
  void OnPollTimer();
  void OnDeviceWatch();
  bool Write(const SupplyFrame& frame);

  SupplyConnectionHost& host_;
  CnComm port_;
  SupplyFrameScanner scanner_;
  std::vector<std::string> extraPorts_;
  std::vector<int> candidates_;
  std::size_t next_ = 0;
  double voltage_ = 10.0;    // volts
  double current_ = 1000.0;  // milliamperes
  std::unique_ptr<platform::DeviceChangeNotifier> notifier_;
  std::vector<int> watched_;  // the supplies the last look found
  std::vector<std::string> denied_;
};

// "Power 9.999W" for the measured volts and milliamperes, in the current language.
std::wstring PowerText(double volts, double milliamps);
