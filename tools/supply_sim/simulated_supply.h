#pragma once
// The simulated power supply on a pseudo-terminal, as the supply's USB serial port appears.
#include "tools/sim_device/simulated_device.h"
#include "tools/supply_sim/supply_core.h"

class PtySupply : public SimOn<SupplyCore, PtyDevice> {
 public:
  ~PtySupply() override { Stop(); }
};
