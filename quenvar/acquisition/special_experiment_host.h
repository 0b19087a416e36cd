#pragma once
// The special-experiment host (the main frame's view of the special experiments) as acquisition
// sees it: the raw blocks of the special sensors reach it unchanged. The application fills it at
// start-up; tests fill it with a recorder.
#include <cstdint>

class SpecialExperimentHost {
 public:
  // True while the host has a window and holds an experiment dialog.
  virtual bool HoldsExperiment() const = 0;
  // One raw block with the kind byte the data packet gave it; the bytes are valid only during
  // the call.
  virtual void OnSensorPacket(std::uint8_t kindByte, std::uint16_t byteCount, const std::uint8_t* bytes) = 0;

 protected:
  ~SpecialExperimentHost() = default;
};

// The host, or null while there is none.
SpecialExperimentHost* GetSpecialExperimentHost();
void SetSpecialExperimentHost(SpecialExperimentHost* host);
