#pragma once
// Two more special sensors on a simulated collector. The double-slit light sensor (46): a line of
// 512 pixels, 0.125 mm apart, sees the fringes of light of the configured wavelength through slits
// d apart at L from the slits (stripe width = wavelength x L / d) under a broad beam, and sends the
// profile in eight 64-byte blocks, one every 100 ms, the block's number as its kind byte. The pulse
// oximeter (50): 60 frames a second of a pulse wave with its beats marked, pulse rate, SpO2 and
// temperature, in blocks cut anywhere (a frame often spans two); now and then the finger leaves
// the clip for a few seconds, and the oximeter searches for the pulse once it is back. Readings
// wander a little unless held steady. Test support only.
#include <cstdint>
#include <memory>
#include <string>

#include "tools/sim_device/sim_device_core.h"

class SimBlockSource;

struct SimLightConfig {
  double wavelength = 650;  // nm
  double slits = 0.02;      // mm between the slits
  double screen = 400;      // mm from the slits to the sensor
  double centre = 0;        // mm: where the brightest stripe falls on the sensor
  double beamWidth = 50;    // mm: the beam's spread (the fringes dim away from the centre)
  double brightness = 220;  // the brightest stripe's reading
  double ambient = 12;      // the dark stripes' reading
};

struct SimOximeterConfig {
  int pulse = 72;              // beats a minute
  int spo2 = 98;               // per cent
  double temperature = 36.5;   // degrees Celsius (0: no temperature probe)
  double fingerOutEvery = 30;  // seconds between finger-outs (0: never)
  double fingerOutFor = 3;     // seconds the finger stays out; the oximeter then searches for 2 s
};

// The stripe width in mm and the reading at `x` mm on the sensor.
double SimStripeWidth(const SimLightConfig& c);
double SimLightIntensity(const SimLightConfig& c, double x);
// The whole profile as the sensor reads it, pixel 0 at +32 mm.
SimBytes SimLightProfile(const SimLightConfig& c);

// The pulse wave at `phase` (0 to 1) of a beat, in the oximeter's scale (100 fills its plot);
// the beat is marked at kSimBeatPhase, on the wave's rise.
double SimPulseWave(double phase);
constexpr double kSimBeatPhase = 0.1;

// One 7-byte oximeter frame.
struct SimOximeterReading {
  int wave = 0;  // 0 to 127
  bool beat = false;
  int strength = 9;  // 0 to 15
  int bar = 0;       // 0 to 15
  int pulse = 255;   // 255: none
  int spo2 = 127;    // 127: none
  int tenths = 0;    // tenths of a degree; 0: none
  bool fingerOut = false, searching = false, noSignal = false, probeFailure = false;
};
SimBytes SimOximeterFrame(const SimOximeterReading& r);

std::unique_ptr<SimBlockSource> MakeSimLightSensor(const SimLightConfig& c, bool steady, unsigned seed,
                                                   std::uint64_t startUs);
std::unique_ptr<SimBlockSource> MakeSimOximeter(const SimOximeterConfig& c, bool steady, unsigned seed,
                                                std::uint64_t startUs);

// Their command line: true when `arg` (with `next`) was one of their options.
struct SimSpecialConfig;
bool ParseLightOximeterOption(const std::string& arg, const std::string& next, SimSpecialConfig* config);
extern const char kLightOximeterUsage[];
