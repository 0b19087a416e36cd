/*
 * Simulates two collector sensors as SimBlockSource objects that the caller polls with the current
 * time in µs. The light sensor renders a 512-pixel fringe profile and hands it out one 64-byte
 * slice per poll, no more often than every 100 ms, with the slice number as its kind byte. The
 * oximeter turns elapsed time into 60 frames a second, queues their bytes and releases them in
 * blocks of arbitrary length. The free functions compute the physics and frame layout, and the
 * option parser validates command-line values before writing them into the shared config.
 */
#include "tools/collector_sim/light_oximeter_sensors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <random>

#include "tools/collector_sim/special_sensors.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kPixels = 512;
constexpr int kSegments = 8;
constexpr int kSegmentBytes = kPixels / kSegments;
constexpr std::uint64_t kSegmentUs = 100000;
constexpr double kFramesPerSecond = 60;
constexpr double kSearchSeconds = 2;
constexpr std::size_t kMaxBlock = 255;  // a block's length travels in one byte

// Pixel 0 sits at +32 mm and pixel 511 at -31.875 mm, so pixel 256 is the sensor's centre.
double PixelX(int pixel) {
  return 32 - 0.125 * pixel;
}

// Keeps every byte except a frame's first below 0x80.
std::uint8_t Seven(int v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0, 127));
}

class LightSource : public SimBlockSource {
 public:
  LightSource(const SimLightConfig& c, bool steady, unsigned seed, std::uint64_t startUs)
      : c_(c), steady_(steady), random_(seed), next_(startUs) {}

  SimBytes Poll(std::uint64_t nowUs) override {
    if (nowUs < next_) return {};
    // A late poll sets next_ to now itself, so a second poll at that same time sends the next
    // slice at once instead of waiting another 100 ms.
    next_ = std::max(next_ + kSegmentUs, nowUs);
    segment_ = sent_++ % kSegments;
    // sent_ starts at 0, so Expose always runs before the first slice is cut, and all eight slices
    // of one cycle come from the same exposure.
    if (segment_ == 0) Expose();
    const auto from = profile_.begin() + segment_ * kSegmentBytes;
    return SimBytes(from, from + kSegmentBytes);
  }
  std::uint8_t KindByte() const override { return static_cast<std::uint8_t>(segment_); }

 private:
  // A fresh exposure: the pattern with the sensor's noise and the lamp's flicker.
  void Expose() {
    SimLightConfig c = c_;
    // Varies brightness by up to ±2% per exposure; per-pixel noise of ±2 follows below, clamped to
    // a byte.
    if (!steady_) c.brightness *= std::uniform_real_distribution<double>(0.98, 1.02)(random_);
    profile_ = SimLightProfile(c);
    if (steady_) return;
    std::uniform_int_distribution<int> noise(-2, 2);
    for (std::uint8_t& p : profile_) p = static_cast<std::uint8_t>(std::clamp(p + noise(random_), 0, 255));
  }

  SimLightConfig c_;
  bool steady_;
  std::mt19937 random_;
  std::uint64_t next_;
  std::uint64_t sent_ = 0;
  int segment_ = 0;
  SimBytes profile_;
};

class OximeterSource : public SimBlockSource {
 public:
  OximeterSource(const SimOximeterConfig& c, bool steady, unsigned seed, std::uint64_t startUs)
      : c_(c), steady_(steady), random_(seed), startUs_(startUs) {}

  SimBytes Poll(std::uint64_t nowUs) override {
    // Catches up on every frame due by now. At startUs + 40000 this makes frames at t = 0, 1/60
    // and 2/60, which is 21 bytes.
    for (double t = frames_ / kFramesPerSecond; startUs_ + t * 1e6 <= nowUs; t = ++frames_ / kFramesPerSecond) {
      const SimBytes frame = SimOximeterFrame(Reading(t));
      queue_.insert(queue_.end(), frame.begin(), frame.end());
    }
    // The oximeter's serial line knows no frames: a block ends wherever the collector's read did.
    const std::size_t keep = std::uniform_int_distribution<std::size_t>(0, 6)(random_);
    const std::size_t n = std::min(queue_.size() > keep ? queue_.size() - keep : 0, kMaxBlock);
    SimBytes block(queue_.begin(), queue_.begin() + static_cast<long>(n));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(n));
    return block;
  }

 private:
  SimOximeterReading Reading(double t) {
    SimOximeterReading r;
    r.tenths = static_cast<int>(std::lround(c_.temperature * 10));
    const double every = c_.fingerOutEvery;
    // With every = 0 neither special case below can match.
    const double into = every > 0 ? std::fmod(t, every) : t;
    // For every = 30 and for = 3, the finger is out for t in [27, 30); the search window is [30,
    // 32). The first cycle has no search. phase_ stays frozen during both, so the wave resumes
    // where it stopped.
    if (every > 0 && into >= every - c_.fingerOutFor) {
      r.fingerOut = true;
      r.strength = 0;
      return r;
    }
    if (every > 0 && t >= every && into < kSearchSeconds) {
      r.searching = true;
      r.strength = 2;
      r.wave = 5;
      return r;
    }
    const double drift = steady_ ? 0 : 2 * std::sin(2 * kPi * t / 47);
    const double rate = c_.pulse + drift;
    // Phase advances rate/3600 per frame: at 72 bpm that is 0.02, which is 50 frames a beat.
    const double before = phase_, after = phase_ + rate / 60 / kFramesPerSecond;
    // The second test catches a step that wraps past 1 + kSimBeatPhase, for example 0.95 to 1.15.
    // A step from 0.95 to 1.05 marks its beat on the next frame.
    r.beat = (before < kSimBeatPhase && after >= kSimBeatPhase) || after >= 1 + kSimBeatPhase;
    phase_ = std::fmod(after, 1.0);
    const double wave = SimPulseWave(phase_);
    r.wave = static_cast<int>(std::lround(wave));
    // A wave of 80 gives a bar of 10.
    r.bar = std::clamp(static_cast<int>(std::lround(wave * 13 / 100)), 0, 15);
    r.pulse = static_cast<int>(std::lround(rate));
    r.spo2 = c_.spo2;
    // SpO2 dips by one for 4 s of every 23.
    if (!steady_ && std::fmod(t, 23) > 19) r.spo2 = std::max(0, c_.spo2 - 1);
    return r;
  }

  SimOximeterConfig c_;
  bool steady_;
  std::mt19937 random_;
  std::uint64_t startUs_;
  std::uint64_t frames_ = 0;  // made so far
  double phase_ = 0;
  std::deque<std::uint8_t> queue_;
};

// Up to `most` finite numbers separated by commas; how many, or 0 for anything else.
std::size_t ParseList(const std::string& text, std::size_t most, double* out) {
  std::size_t count = 0, at = 0;
  while (count < most) {
    const std::size_t comma = text.find(',', at);
    const std::string piece = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    char* end = nullptr;
    out[count] = std::strtod(piece.c_str(), &end);
    if (piece.empty() || *end != '\0' || !std::isfinite(out[count])) return 0;
    ++count;
    if (comma == std::string::npos) return count;
    at = comma + 1;
  }
  return 0;
}

}  // namespace

double SimStripeWidth(const SimLightConfig& c) {
  // 650 nm, 400 mm and 0.02 mm give 13 mm, about 104 pixels.
  return c.wavelength * 1e-6 * c.screen / c.slits;
}

double SimLightIntensity(const SimLightConfig& c, double x) {
  const double u = x - c.centre;
  // The cos² has period one stripe width: bright maxima lie one width apart at u = 0, ±w, ... with
  // dark minima between them, where the reading falls to ambient.
  const double fringe = std::cos(kPi * u / SimStripeWidth(c));
  const double beam = std::exp(-u * u / (2 * c.beamWidth * c.beamWidth));
  return c.ambient + (c.brightness - c.ambient) * fringe * fringe * beam;
}

SimBytes SimLightProfile(const SimLightConfig& c) {
  SimBytes profile(kPixels);
  for (int i = 0; i < kPixels; ++i)
    profile[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(std::clamp(std::lround(SimLightIntensity(c, PixelX(i))), 0L, 255L));
  return profile;
}

double SimPulseWave(double phase) {
  // A smooth rise to the systolic peak, then a slow fall with the small wave after the dicrotic
  // notch.
  constexpr double kPeak = 0.2;
  const double rise = phase < kPeak ? 0.5 * (1 - std::cos(kPi * phase / kPeak)) : std::exp(-(phase - kPeak) / 0.22);
  const double notch = 0.18 * std::exp(-std::pow((phase - 0.5) / 0.06, 2));
  // The result runs from 15 at phase 0 to about 80 at the peak; the notch adds up to about 12 near
  // phase 0.5.
  return 15 + 65 * (rise + notch);
}

SimBytes SimOximeterFrame(const SimOximeterReading& r) {
  const int pulse = std::clamp(r.pulse, 0, 255);
  // Only the first byte has bit 7 set, which lets a reader find frame starts in a stream cut
  // anywhere.
  return SimBytes{
      static_cast<std::uint8_t>(0x80 | (r.beat ? 0x40 : 0) | (r.probeFailure ? 0x20 : 0) | (r.noSignal ? 0x10 : 0) |
                                std::clamp(r.strength, 0, 15)),
      Seven(r.wave),
      static_cast<std::uint8_t>((pulse & 0x80 ? 0x40 : 0) | (r.searching ? 0x20 : 0) | (r.fingerOut ? 0x10 : 0) |
                                std::clamp(r.bar, 0, 15)),
      static_cast<std::uint8_t>(pulse & 0x7F),
      Seven(r.spo2),
      Seven(r.tenths / 10),
      Seven(r.tenths % 10),
  };
}

std::unique_ptr<SimBlockSource> MakeSimLightSensor(const SimLightConfig& c, bool steady, unsigned seed,
                                                   std::uint64_t startUs) {
  return std::make_unique<LightSource>(c, steady, seed, startUs);
}

std::unique_ptr<SimBlockSource> MakeSimOximeter(const SimOximeterConfig& c, bool steady, unsigned seed,
                                                std::uint64_t startUs) {
  return std::make_unique<OximeterSource>(c, steady, seed, startUs);
}

const char kLightOximeterUsage[] =
    "  46 double-slit light sensor (its profile in eight blocks), 50 pulse oximeter (frames of\n"
    "  7 bytes in blocks cut anywhere)\n"
    "  --light NM[,D,L]         the light's wavelength (nm), the slits' distance and the\n"
    "                           screen's (mm) (650,0.02,400): stripes NM x L / D apart\n"
    "  --oximeter BPM,SPO2,T    pulse rate, SpO2 (%) and temperature (C) (72,98,36.5)\n"
    "  --finger-out EVERY,FOR   the finger leaves the clip every EVERY s for FOR s (30,3;\n"
    "                           0,0: never)\n";

bool ParseLightOximeterOption(const std::string& arg, const std::string& next, SimSpecialConfig* config) {
  // The defaults let a one-value --light keep the current slit distance and screen distance.
  double v[3] = {0, config->light.slits, config->light.screen};
  const std::size_t n = ParseList(next, 3, v);
  if (arg == "--light" && (n == 1 || n == 3)) {
    if (v[0] <= 0 || v[1] <= 0 || v[2] <= 0) return false;
    config->light.wavelength = v[0];
    config->light.slits = v[1];
    config->light.screen = v[2];
  } else if (arg == "--oximeter" && n == 3) {
    // 255 is reserved as "no pulse", and temperature must fit seven bits.
    if (v[0] < 0 || v[0] > 254 || v[1] < 0 || v[1] > 100 || v[2] < 0 || v[2] > 127) return false;
    config->oximeter.pulse = static_cast<int>(std::lround(v[0]));
    config->oximeter.spo2 = static_cast<int>(std::lround(v[1]));
    config->oximeter.temperature = v[2];
  } else if (arg == "--finger-out" && n == 2) {
    // A finger-out must be shorter than its period unless the period is 0 (never).
    if (v[0] < 0 || v[1] < 0 || (v[0] > 0 && v[1] >= v[0])) return false;
    config->oximeter.fingerOutEvery = v[0];
    config->oximeter.fingerOutFor = v[1];
  } else {
    return false;
  }
  return true;
}
