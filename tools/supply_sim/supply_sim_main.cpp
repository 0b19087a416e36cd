// The power-supply simulator as a program: a supply on a pseudo-terminal for a person to try
// Dravik with ("dravik --port <the path it prints>"). It prints the terminal's path and, while it
// runs, what Dravik sets.
//
//   supply_sim [--ohms R] [--silent]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <atomic>
#include <chrono>
#include <thread>

#include "tools/supply_sim/simulated_supply.h"

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int) {
  g_stop = true;
}

int Usage() {
  std::fprintf(stderr, "usage: supply_sim [--ohms R] [--silent]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double ohms = 10.0;
  bool silent = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ohms") == 0 && i + 1 < argc) {
      char* end = nullptr;
      ohms = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(ohms > 0)) return Usage();
    } else if (std::strcmp(argv[i], "--silent") == 0) {
      silent = true;
    } else {
      return Usage();
    }
  }
  PtySupply supply;
  supply.With([&](SupplyCore& core) {
    core.SetLoadOhms(ohms);
    core.GetFaults().silent = silent;
    return 0;
  });
  if (!supply.Start()) {
    std::perror("supply_sim: cannot open a pseudo-terminal");
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("Power-supply simulator on %s (load %g ohms): start Dravik with --port %s\n", supply.SlavePath().c_str(),
              ohms, supply.SlavePath().c_str());
  std::fflush(stdout);

  int shownVoltage = -1, shownCurrent = -1;
  while (!g_stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto [voltage, current] =
        supply.With([](SupplyCore& core) { return std::make_pair(core.VoltageCode(), core.CurrentCode()); });
    if (voltage != shownVoltage && voltage >= 0)
      std::printf("set voltage code %04d (%.2f V)\n", voltage, voltage * 33.0 / 4095);
    if (current != shownCurrent && current >= 0)
      std::printf("set current code %04d (%.1f mA)\n", current, current * 3300.0 / 1.4 / 4095);
    shownVoltage = voltage;
    shownCurrent = current;
    std::fflush(stdout);
  }
  return 0;
}
