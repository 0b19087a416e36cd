#pragma once
// A simulated programmable power supply, without transport: the host's frames in, its replies out.
//
// It speaks the supply's 14-byte frames with its own small parser (so a fault in the host's codec
// is not mirrored here): it echoes the probe, answers a poll with a measurement and takes the set
// commands. A measurement is the next scripted one, or else what a resistive load would draw from
// the settings in force: the voltage set, or less where the current limit holds it down. Switches
// make it silent or deaf to the probe, split its replies, or put noise before them;
// merged replies are what a test sends with SendRaw. Test support, and a
// stand-in for a supply when a person tries Dravik.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "tools/sim_device/sim_device_core.h"

struct SupplyFaults {
  bool silent = false;         // nothing is sent
  bool answerProbe = true;     // the probe is echoed
  bool answerPolls = true;     // polls are answered
  std::size_t splitBytes = 0;  // every reply cut into writes of at most this many bytes (0: whole)
  int noiseBytes = 0;          // bytes of noise before every reply
};

class SupplyCore : public SimDeviceCore {
 public:
  SupplyCore();

  std::vector<SimBytes> Feed(const std::uint8_t* data, std::size_t length, std::uint64_t nowUs) override;

  SupplyFaults& GetFaults() { return faults_; }
  // The next polls are answered with these four-digit codes, in order, before the load model.
  void QueueMeasurement(int voltageCode, int currentCode) { script_.emplace_back(voltageCode, currentCode); }
  // The load the output drives, in ohms (10 at the start).
  void SetLoadOhms(double ohms) { loadOhms_ = ohms; }

  // What the host sent: every frame in order, as text.
  const std::vector<std::string>& Received() const { return received_; }
  // The codes of the last set commands (-1 before any).
  int VoltageCode() const { return voltageCode_; }
  int CurrentCode() const { return currentCode_; }
  int Probes() const { return probes_; }
  int Polls() const { return polls_; }
  // The output the settings give, as the supply's codes of the measurement.
  std::pair<int, int> ModelMeasurement() const;

 private:
  void OnFrame(const std::string& frame, std::vector<SimBytes>& replies);

  SupplyFaults faults_;
  std::string input_;
  std::vector<std::string> received_;
  std::deque<std::pair<int, int>> script_;
  double loadOhms_ = 10.0;
  int voltageCode_ = -1;
  int currentCode_ = -1;
  int probes_ = 0;
  int polls_ = 0;
  std::uint32_t noiseSeed_ = 4711;
};
