/*
 * Builds the raw blocks of the special sensors and the sources that emit them over time.
 * MakeSpecialSensor picks a source by sensor id. Each source's Poll returns at most one block per
 * second of the collector's clock, built from the configured values, which swing slowly and carry
 * jitter unless steady. WeatherBlock, EnvironmentBlock or CounterBlock then pack the values.
 * ParseSpecialOption fills the SimSpecialConfig from command-line pairs before the sources are
 * made.
 */
#include "tools/collector_sim/special_sensors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

constexpr std::uint64_t kSecondUs = 1000000;
constexpr double kPi = 3.14159265358979323846;

// Rounds to the nearest integer and pins the result to 0..top, so a negative reading encodes as 0
// and an oversized one as the field's maximum.
std::uint32_t Clamp(double v, std::uint32_t top) {
  return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, static_cast<long>(top)));
}

// Little-endian, low byte first at `at`; only the low 16 bits of v are kept.
void Put16(SimBytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The temperature and humidity words the stations share.
void PutClimate(SimBytes& b, double temperature, double humidity) {
  // Example: 24.5 C gives (2450 + 4000) * 16383 / 16500, about 6404, shifted to 25616; 55 %
  // humidity gives 55 * 16383 / 100, about 9011.
  Put16(b, 0, Clamp((temperature * 100 + 4000) * 16383 / 16500, 16383) << 2);
  Put16(b, 2, Clamp(humidity * 16383 / 100, 16383));
}

// A slow swing about a value: `amplitude` over `periodS` seconds.
double Swing(double base, double amplitude, double periodS, double t, double phase) {
  return base + amplitude * std::sin(2 * kPi * t / periodS + phase);
}

class StationSource : public SimBlockSource {
 public:
  StationSource(bool weather, const SimSpecialConfig& c, std::uint64_t startUs)
      : weather_(weather), c_(c), startUs_(startUs), next_(startUs), random_(c.seed) {}

  SimBytes Poll(std::uint64_t nowUs) override {
    if (nowUs < next_) return {};
    // Taking the later of the next slot and now stops a late poll from catching up in a burst:
    // with the next block due at 1 s and a poll at 3.5 s, one block goes out and the next is due
    // at 3.5 s.
    next_ = std::max(next_ + kSecondUs, nowUs);
    const double t = static_cast<double>(nowUs - startUs_) / 1e6;
    double temperature = c_.temperature, humidity = c_.humidity, pressure = c_.pressure;
    double illuminance = c_.illuminance, noise = c_.noise;
    // The generator is seeded from the config, so a given seed repeats the same jitter; the phases
    // 0 to 4 offset the five swings from one another.
    if (!c_.steady) {
      std::normal_distribution<double> jitter(0, 1);
      temperature = Swing(temperature, 0.8, 600, t, 0);
      humidity = Swing(humidity, 3, 420, t, 1);
      pressure = Swing(pressure, 0.2, 1800, t, 2);
      illuminance = std::max(0.0, Swing(illuminance, 40, 300, t, 3) + 5 * jitter(random_));
      noise = Swing(noise, 4, 90, t, 4) + jitter(random_);
    }
    return weather_ ? WeatherBlock(temperature, humidity, pressure)
                    : EnvironmentBlock(temperature, humidity, illuminance, noise);
  }

 private:
  bool weather_;
  SimSpecialConfig c_;
  std::uint64_t startUs_, next_;
  std::mt19937 random_;
};

class CounterSource : public SimBlockSource {
 public:
  CounterSource(const SimSpecialConfig& c, std::uint64_t startUs) : c_(c), next_(startUs), random_(c.seed) {}

  SimBytes Poll(std::uint64_t nowUs) override {
    if (nowUs < next_) return {};
    next_ = std::max(next_ + kSecondUs, nowUs);
    // Mean pulses per second: 120 counts per minute gives 2, sent as exactly 2 each second when
    // steady and otherwise as a Poisson draw about 2.
    const double mean = std::max(0.0, c_.countsPerMinute / 60);
    const auto pulses = c_.steady ? static_cast<unsigned>(std::lround(mean))
                                  : static_cast<unsigned>(std::poisson_distribution<int>(mean)(random_));
    total_ = static_cast<std::uint16_t>(total_ + pulses);  // the tube's counter wraps at 2^16
    return CounterBlock(total_);
  }

 private:
  SimSpecialConfig c_;
  std::uint64_t next_;
  std::mt19937 random_;
  std::uint16_t total_ = 0;
};

bool ParseNumbers(const std::string& text, std::size_t count, std::vector<double>* out) {
  std::vector<double> values;
  std::stringstream in(text);
  std::string piece;
  while (std::getline(in, piece, ',')) {
    char* end = nullptr;
    const double v = std::strtod(piece.c_str(), &end);
    // Rejects an empty piece, trailing text after a number, infinity and NaN, so "1,,2" and "1,2x"
    // both fail.
    if (piece.empty() || *end != '\0' || !std::isfinite(v)) return false;
    values.push_back(v);
  }
  // Exactly `count` numbers are needed, and `out` is left untouched on failure.
  if (values.size() != count) return false;
  *out = values;
  return true;
}

}  // namespace

SimBytes WeatherBlock(double temperature, double humidity, double pressure) {
  SimBytes b(7, 0);
  PutClimate(b, temperature, humidity);
  // Quarter pascals in 20 bits, above four unused ones.
  const std::uint32_t v = Clamp(pressure * 4000, 0xFFFFF) << 4;
  b[4] = static_cast<std::uint8_t>(v);
  b[5] = static_cast<std::uint8_t>(v >> 8);
  b[6] = static_cast<std::uint8_t>(v >> 16);
  return b;
}

SimBytes EnvironmentBlock(double temperature, double humidity, double illuminance, double noise) {
  SimBytes b(12, 0);
  PutClimate(b, temperature, humidity);
  // The sensor lifts levels above 65 dB; undo that, then the logarithm of its reading.
  const double k = 45.0 / 21;
  double level = noise;
  // Example: 60 dB stays 60 and encodes as (10^3 - 5) / 20, about 50; 70 dB first becomes (70 +
  // 65k) / (1 + k), about 66.6.
  if (level > 64.9 + (64.9 - 65) * k) level = (level + 65 * k) / (1 + k);
  Put16(b, 8, Clamp((std::pow(10, level / 20) - 5) / 20, 0xFFFF));
  Put16(b, 10, Clamp(illuminance, 0xFFFF));
  return b;
}

SimBytes CounterBlock(std::uint16_t total) {
  return SimBytes{static_cast<std::uint8_t>(total), static_cast<std::uint8_t>(total >> 8)};
}

std::unique_ptr<SimBlockSource> MakeSpecialSensor(int sensorId, const SimSpecialConfig& config, std::uint64_t startUs) {
  switch (sensorId) {
    // Ids 46 and 50 pass their own parts of the config to the light and oximeter factories; 78 and
    // 79 share one station class, with 78 selecting the weather block.
    case 46:
      return MakeSimLightSensor(config.light, config.steady, config.seed, startUs);
    case 50:
      return MakeSimOximeter(config.oximeter, config.steady, config.seed, startUs);
    case 47:
      return std::make_unique<CounterSource>(config, startUs);
    case 78:
    case 79:
      return std::make_unique<StationSource>(sensorId == 78, config, startUs);
    default:
      return nullptr;
  }
}

const char kSpecialUsage[] =
    "\n"
    "Special sensors (each sends its raw blocks on an input in data-block mode):\n"
    "  78 weather station, 79 environment station, 47 radiation counter (a block a second)\n"
    "  --weather T,RH,KPA       temperature (C), humidity (%), pressure (kPa) (24.5,55,101.3)\n"
    "  --environment LUX,DB     illuminance (lux) and noise (dB) (350,60); temperature and\n"
    "                           humidity as --weather\n"
    "  --counts-per-minute N    the radiation counter's mean pulse rate (30)\n"
    "  --steady                 readings stay as given (no drift, no random pulses)\n";

bool ParseSpecialOption(const std::string& arg, const std::string& next, SimSpecialConfig* config, int* used) {
  std::vector<double> v;
  *used = 2;
  if (arg == "--weather" && ParseNumbers(next, 3, &v)) {
    config->temperature = v[0];
    config->humidity = v[1];
    config->pressure = v[2];
  } else if (arg == "--environment" && ParseNumbers(next, 2, &v)) {
    config->illuminance = v[0];
    config->noise = v[1];
  } else if (arg == "--counts-per-minute" && ParseNumbers(next, 1, &v) && v[0] >= 0) {
    config->countsPerMinute = v[0];
  } else if (arg == "--steady") {
    config->steady = true;
    *used = 1;
  } else {
    return false;
  }
  return true;
}
