#pragma once
// The special-experiment sensors on a simulated collector: the weather station (sensor 78), the
// environment station (79) and the radiation counter (47). On an input the host sets to data
// blocks, each sends its raw block at its own pace: the stations their readings once a second,
// the counter its running 16-bit total of pulses once a second. Values drift slowly about the
// configured ones unless held steady; the counter's pulses arrive at random at the given mean
// rate. Test support only.
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "tools/collector_sim/light_oximeter_sensors.h"
#include "tools/sim_device/sim_device_core.h"

struct SimSpecialConfig {
  // Weather station: degrees Celsius, per cent, kilopascals.
  double temperature = 24.5, humidity = 55.0, pressure = 101.3;
  // Environment station (with the temperature and humidity above): lux and decibels.
  double illuminance = 350.0, noise = 60.0;
  double countsPerMinute = 30.0;  // radiation counter, mean
  bool steady = false;            // readings stay exactly as configured
  unsigned seed = 2024;
  SimLightConfig light;        // the double-slit light sensor
  SimOximeterConfig oximeter;  // the pulse oximeter
};

// One special sensor on one input.
class SimBlockSource {
 public:
  virtual ~SimBlockSource() = default;
  // The block due at `nowUs` (microseconds of the collector's clock), or an empty one.
  virtual SimBytes Poll(std::uint64_t nowUs) = 0;
  virtual std::uint8_t KindByte() const { return 1; }
};

// The sensor of `sensorId` starting at `startUs`, or null for a sensor that sends no blocks here.
std::unique_ptr<SimBlockSource> MakeSpecialSensor(int sensorId, const SimSpecialConfig& config, std::uint64_t startUs);

// The blocks as the sensors encode them.
SimBytes WeatherBlock(double temperature, double humidity, double pressure);
SimBytes EnvironmentBlock(double temperature, double humidity, double illuminance, double noise);
SimBytes CounterBlock(std::uint16_t total);

// The command line of the special sensors: true when `arg` (with `next`) was one of their
// options; `used` is then the number of arguments it took.
bool ParseSpecialOption(const std::string& arg, const std::string& next, SimSpecialConfig* config, int* used);
extern const char kSpecialUsage[];
