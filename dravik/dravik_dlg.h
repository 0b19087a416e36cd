#pragma once
// Dravik's window: the supply's connection, the measured voltage and current on two meters, and
// the output it sets. Constant-voltage or constant-current mode, each with static output (a value
// is sent as soon as it is set, and all it shows on coming back from a ramp) or dynamic output (a
// ramp from a start value to an end value in N steps of M seconds, again and again until stopped;
// its current limit is sent as soon as it is set, and again at Go). The three value groups mean
// what the mode makes them mean:
//
//   mode              group 0              group 1              group 2
//   voltage, static   output voltage (V)   current limit (mA)   -
//   voltage, dynamic  from (V)             to (V)               current limit (mA)
//   current, static   output current (mA)  -                    -
//   current, dynamic  from (mA)            to (mA)              -
//
// The mode, the output kind and the three values are kept in the profile ("state").
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "dravik/meter_control.h"
#include "dravik/power_supply_connection.h"
#include "dravik/ramp_stepper.h"
#include "dravik/value_group.h"
#include "platform/ui/dialog.h"
#include "shared/bitmap/gdip_bitmap.h"

class CDravikDlg : public platform::Dialog, public SupplyConnectionHost, public ValueGroupOwner {
 public:
  enum { IDD = 102 };
  enum : int {
    IDC_STATIC_OUTPUT = 1001,
    IDC_DYNAMIC_OUTPUT = 1002,
    IDC_GO_STOP = 1013,
    IDC_MODE_SWITCH = 1014,
    IDC_PICTURE = 1016,
    IDC_CONNECTION = 1017,
    IDC_CURRENT_METER = 1018,
    IDC_VOLTAGE_METER = 1019,
    IDC_POWER = 1020,
    IDC_MODE_GROUP = 1021,
    IDC_STEPS = 1010,
    IDC_SECONDS = 1011,
    IDC_RAMP_LABEL = 1038,
    IDC_PORT_NAME = 1046,
    IDC_PERMISSION_HINT = 1047,
    IDC_ABOUT = 1048,
    IDC_LANGUAGE = 3,
  };
  static constexpr platform::TimerId kRampTimer = 4;
  static constexpr unsigned kRampMs = 1000;

  // `extraPorts`: device paths to try besides the supplies found by their USB ids (--port).
  // `notifier`: where device notices come from (tests pass their own).
  explicit CDravikDlg(
      std::vector<std::string> extraPorts = {},
      std::unique_ptr<platform::DeviceChangeNotifier> notifier = platform::MakeUdevDeviceChangeNotifier());
  ~CDravikDlg() override;

  // Clamps the value to the group's limits, shows it, and sends it in static output; in dynamic
  // output only the current limit is sent (the ramp sends the rest).
  void SetGroupValue(double value, int group) override;
  // A message box with the group's range: "Enter a value from 0 to 20 V."
  void OnValueRefused(int group) override;
  void UpdateModeLayout();
  void UpdateConnectState();

  bool ConstVoltMode() const { return constVoltage_; }
  bool StaticOutput() const { return staticOutput_; }
  const TValueGroup& Group(int index) const { return groups_[index]; }
  const RampStepper& Ramp() const { return ramp_; }
  CSupplyConnection& Connection() { return connection_; }
  CMeter* VoltageMeter() const { return voltageMeter_.get(); }
  CMeter* CurrentMeter() const { return currentMeter_.get(); }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnInitDialog() override;
  // Enter moves on to the next control (leaving an edit applies its value).
  void OnOK() override;
  // Escape and Close ask first.
  void OnCancel() override;
  bool OnCommand(int id, unsigned code) override;
  void OnScroll(bool vertical, unsigned code, int pos, platform::Control* bar) override;

  void OnSupplyEcho() override;
  void OnSupplyValues(bool voltageChanged, bool currentChanged, const std::wstring& powerText) override;
  void OnSupplyPortClosed() override;
  void OnSupplyConnectionChanged() override;

 private:
  class Picture;

  void BindGroup(int index);
  void SetGroupRange(TValueGroup& group, unsigned captionId, bool milliamps);
  void ShowRampControls(bool show);
  void OnOutputKind();
  void OnModeSwitch();
  void OnGoStop();
  void OnRampTimer();
  void SendSettings();
  void ShowPermissionHint();
  void OnDestroy();

  CSupplyConnection connection_;
  std::unique_ptr<platform::DeviceChangeNotifier> notifier_;
  std::array<TValueGroup, 3> groups_;
  std::unique_ptr<CMeter> currentMeter_;
  std::unique_ptr<CMeter> voltageMeter_;
  std::unique_ptr<Picture> picture_;
  CGdipBitmap connectedPicture_;
  CGdipBitmap disconnectedPicture_;
  RampStepper ramp_;
  bool constVoltage_ = true;
  bool staticOutput_ = true;
  bool started_ = false;
  bool destroyed_ = false;
};

// The device paths named by "--port <device>" (or "--port=<device>") among the arguments.
std::vector<std::string> SupplyPortArguments(const std::vector<std::string>& arguments);
