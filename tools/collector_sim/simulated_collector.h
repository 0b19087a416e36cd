#pragma once
// The simulated collector on a transport: a pseudo-terminal (a USB collector or the oxygen unit)
// or a TCP listener on loopback (the Wi-Fi module).
#include "tools/collector_sim/collector_core.h"
#include "tools/sim_device/simulated_device.h"

class PtyCollector : public SimOn<CollectorCore, PtyDevice> {
 public:
  explicit PtyCollector(const SimCollectorConfig& config = SimCollectorConfig()) : SimOn(config, SimNowUs()) {}
  ~PtyCollector() override { Stop(); }
};

class TcpCollector : public SimOn<CollectorCore, TcpDevice> {
 public:
  explicit TcpCollector(const SimCollectorConfig& config = SimCollectorConfig()) : SimOn(config, SimNowUs()) {}
  ~TcpCollector() override { Stop(); }
};
