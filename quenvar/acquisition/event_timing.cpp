/*
 * Turns edge events from gates and echo sensors into timings, measures rates and a sound level
 * from sampled waveforms, and decodes sensor blocks. EventTimer keeps parallel queues of edge
 * times and kinds, and Process routes each event by Kind to echo handling or by Mode to a gate
 * rule. GateTimingRecord, FlatParabolaGuard and EnvironmentReading each have one static instance,
 * reached through its Get function, that keeps state between calls. A missing time or value is
 * held as kNone and tested by exact equality.
 */
#include "quenvar/acquisition/event_timing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/timers.h"
#include "quenvar/acquisition/protocol/sensor_block.h"

namespace {

constexpr double kNone = 1e308;
constexpr double kSpeedOfSound = 342;  // metres per second
constexpr double kLongestEcho = 10.1;  // metres; a longer echo is no reading
constexpr double kBounceSeconds = 0.1;
constexpr std::uint32_t kFlatParabolaBounceMs = 1000;
// The rate meters take their samples as 5 ms apart (200 per second).
constexpr double kWaveformSampleSeconds = 0.005;

bool Set(double t) {
  return t != kNone;
}

TimingResult Result(double value, int kind) {
  return TimingResult{true, value, kind};
}

TimingResult None(int kind) {
  return TimingResult{false, kNone, kind};
}

}  // namespace

// --- Gate and echo timers ---------------------------------------------------------------------

void EventTimer::Reset(int kind, int mode) {
  Kind = kind;
  Mode = mode;
  Clear();
}

void EventTimer::Clear() {
  Empty();
  Counter = 0;
}

// Times and kinds are pushed and popped together, so the two queues keep the same length.
void EventTimer::Queue(double time, int kind) {
  EdgeTimes.push_back(time);
  EdgeKinds.push_back(kind);
}

void EventTimer::DropOldest() {
  if (!EdgeTimes.empty()) EdgeTimes.pop_front();
  if (!EdgeKinds.empty()) EdgeKinds.pop_front();
}

void EventTimer::Empty() {
  EdgeTimes.clear();
  EdgeKinds.clear();
}

TimingResult EventTimer::Process(int type, double time) {
  return Kind == kEcho ? Echo(type, time) : Gate(type, time);
}

TimingResult EventTimer::Gate(int type, double time) {
  switch (Mode) {
    case kGateTiming:
    case kMomentum:
    case kGrating:
    case kGatePair:
    case kTimeDifferencePair:
      // How long one blocking lasted.
      if (type == kEventLeadingEdge) {
        Queue(time, kRowLeading);
        return None(type);
      }
      if (type == kEventTrailingEdge && !EdgeTimes.empty()) {
        const double latest = EdgeTimes.back();
        // Example: a leading edge at 1.00 and a trailing edge at 1.25 give 0.25. A trailing edge
        // not after the leading one still returns a valid result, whose value is kNone.
        DropOldest();
        return Result(time > latest ? time - latest : kNone, kRowTrailing);
      }
      return None(type);
    case kMotionTiming:
      // From one leading edge to the next, pairwise.
      if (type != kEventLeadingEdge) return None(type);
      // The first leading edge is queued and the second yields the interval and empties the queue.
      // So edges at 2.0, 2.5 and 3.0 give 0.5, and 3.0 starts a new pair.
      if (!EdgeTimes.empty()) {
        const double latest = EdgeTimes.back();
        DropOldest();
        return Result(time > latest ? time - latest : kNone, kRowLeading);
      }
      Queue(time, kRowLeading);
      return None(type);
    case kPendulum:
      // A period runs from the first blocking to the third.
      if (type != kEventLeadingEdge) return None(type);
      // Example: leading edges at 0, 1 and 2 give a period of 2, and the edge at 2 is kept as the
      // first of the next period.
      if (EdgeTimes.size() >= 2) {
        const double oldest = EdgeTimes.front();
        Empty();
        Queue(time, kRowLeading);
        return oldest <= time ? Result(time - oldest, type) : None(type);
      }
      Queue(time, kRowLeading);
      return None(type);
    case kDropCounter:
      if (type != kEventTrailingEdge) return None(type);
      // Example: trailing edges at 3.00, 3.05 and 3.20 count twice, because 3.05 falls within 0.1
      // s of 3.00. Only the last counted edge stays queued.
      if (!EdgeTimes.empty() && time - EdgeTimes.back() <= kBounceSeconds) return None(type);
      DropOldest();
      Queue(time, type);
      ++Counter;
      return Result(Counter, type);
    default:
      return None(type);
  }
}

TimingResult EventTimer::Echo(int type, double time) {
  if (type == kEventLeadingEdge) {
    Queue(time, kRowLeading);  // the send
    return None(type);
  }
  // A trailing edge needs a queued send that is not after it; otherwise it is ignored.
  if (type != kEventTrailingEdge || EdgeTimes.empty() || EdgeTimes.back() > time) return None(type);
  const double d = time - EdgeTimes.back();
  DropOldest();
  // Mode 0 takes half the path. A 10 ms echo gives 0.5 × 342 × 0.01 = 1.71 m in mode 0 and 3.42 m
  // otherwise, and anything beyond 10.1 m is no result.
  const double metres = (Mode == 0 ? 0.5 : 1.0) * kSpeedOfSound * d;
  return metres <= kLongestEcho ? Result(metres, kRowSample) : None(kRowSample);
}

// --- Pair timing ------------------------------------------------------------------------------

GateTimingRecord& GetGateTimingRecord() {
  static GateTimingRecord record;
  return record;
}

void GateTimingRecord::Reset(int kind) {
  Kind = kind;
  ClearTimes();
}

void GateTimingRecord::ClearTimes() {
  A1 = A2 = B1 = B2 = kNone;
}

TimingResult GateTimingRecord::Update(int type, double time) {
  // Kind 1 only records the first gate's blocking; any other kind records the second gate's and
  // answers on its trailing edge.
  if (Kind == 1) {
    if (type == kEventLeadingEdge) A1 = time;
    if (type == kEventTrailingEdge) A2 = time;
    return None(type);
  }
  if (type == kEventLeadingEdge) B1 = time;
  if (type != kEventTrailingEdge) return None(type);
  B2 = time;
  TimingResult r = None(type);
  // The result is the gap between the two blockings' mid-times. Example: A1 = 1.0, A2 = 1.2, B1 =
  // 2.0, trailing edge at 2.4 give 2.2 - 1.1 = 1.1.
  if (Set(A1) && Set(A2) && Set(B1) && Set(time) && A1 <= A2 && B1 <= time && A2 <= B1)
    r = Result((B1 + time) / 2 - (A1 + A2) / 2, kRowTrailing);
  // The current blocking becomes the previous one.
  A1 = B1;
  A2 = time;
  B1 = B2 = kNone;
  return r;
}

TimingResult GateTimingRecord::DifferenceUpdate(int type, double time) {
  if (Kind != 1) return None(type);
  if (type == kEventLeadingEdge) B1 = time;
  if (type != kEventTrailingEdge) return None(type);
  B2 = time;
  // Answers only for Kind 1, on a trailing edge, with B1 - A1. The result is valid even when a
  // time is missing, with value kNone, and the times are cleared after every such edge.
  const double v = Set(A1) && Set(B1) && A1 <= B1 ? B1 - A1 : kNone;
  ClearTimes();
  return Result(v, kRowTrailing);
}

// --- The flat parabolic sensor's guard --------------------------------------------------------

FlatParabolaGuard& GetFlatParabolaGuard() {
  static FlatParabolaGuard guard;
  return guard;
}

int FlatParabolaGuard::Filter(int type) {
  const std::uint32_t now = platform::GetTickCount();
  // The reference tick starts at the first call, so a trailing edge in the first second is dropped
  // too.
  if (!Started) {
    Started = true;
    Tick = now;
  }
  // The edges come out swapped: a trailing edge becomes a leading one at most once per 1000 ms,
  // and a leading edge becomes a trailing one only after an accepted trailing edge. A return of 0
  // drops the event. Unsigned subtraction keeps the interval right across a tick-count wrap.
  if (type == kEventTrailingEdge) {
    if (now - Tick < kFlatParabolaBounceMs) return 0;
    Tick = now;
    Pending = true;
    return kEventLeadingEdge;
  }
  if (type == kEventLeadingEdge) {
    if (!Pending) return 0;
    Pending = false;
    return kEventTrailingEdge;
  }
  return type;
}

// --- Waveform meters --------------------------------------------------------------------------

void WaveformMeter::Reset(int kind, int capacity) {
  Kind = kind;
  Window.Reset(capacity);
  // Only the rate kinds use Last, so they restart their once-a-second spacing.
  if (kind != kSoundLevel) Last = 0;
}

double WaveformMeter::Feed(std::uint16_t raw, double time) {
  Window.Push(raw);
  if (Kind == kSoundLevel) {
    if (!Window.Full()) return kNone;
    // Example: max 600 and mean 500 give 20·log10(101 × 5) ≈ 54.1. A value above 64.9 is
    // stretched, so 70 becomes 70 + 5 × 45/21 ≈ 80.7.
    double v = 20 * std::log10((Window.Max() - Window.Mean() + 1) * 5);
    if (v > 64.9) v = v + (v - 65) * 45 / 21;
    return v;
  }
  // Time going backwards resets the spacing and yields no rate.
  if (time < Last) {
    Last = time;
    return kNone;
  }
  if (time <= Last + 1) return kNone;  // at most one rate a second
  Last = time;
  return Rate();
}

double WaveformMeter::Rate() const {
  const double mean = Window.Mean();
  const double high = Window.Max();
  const double low = Window.Min();
  if (mean == kNone) return kNone;
  // Each threshold lies 30% of the way from the mean to the extreme, but at least 100 from the
  // mean. Mean 500 with high 800 gives 590, while high 600 gives 530, which is raised to 600.
  double upper = 0.7 * mean + 0.3 * high;
  if (upper < mean + 100) upper = mean + 100;
  double lower = 0.7 * mean + 0.3 * low;
  if (lower + 100 > mean) lower = mean - 100;

  // Crossings must alternate between low and high, so noise near one threshold adds no extra
  // crossings.
  enum { kEither, kAfterHigh, kAfterLow } state = kEither;
  std::vector<std::size_t> crossings;
  std::size_t at = 0;
  for (double x : Window.Values()) {
    if (state != kAfterLow && x <= lower) {
      crossings.push_back(at);
      state = kAfterLow;
    } else if (state != kAfterHigh && x >= upper) {
      crossings.push_back(at);
      state = kAfterHigh;
    }
    ++at;
  }
  if (crossings.size() < 4) return kNone;
  // Rates are counted from crossing 1 onwards, spanning k full cycles. Example: 6 crossings give k
  // = 2; a span of 200 samples (1 s) gives 120 per minute, which is accepted as a heart rate
  // (30–200) or else only within 10–100.
  const std::size_t k = (crossings.size() - 2) / 2;
  const double rate = 60.0 * static_cast<double>(k) /
                      (static_cast<double>(crossings[2 * k + 1] - crossings[1]) * kWaveformSampleSeconds);
  const double least = Kind == kHeartRate ? 30 : 10;
  const double most = Kind == kHeartRate ? 200 : 100;
  return rate >= least && rate <= most ? rate : kNone;
}

// --- Block formulas ---------------------------------------------------------------------------

double DissolvedOxygen(double meanReading, float temperature) {
  const double t = temperature;
  const double vapour = std::pow(10.0, 8.10765 - 1750.286 / (t + 235));  // mmHg
  // The unit computes in single precision where these roundings stand.
  const float kelvin = static_cast<float>(t + 273.15);
  const float logOfKelvin = static_cast<float>(std::log(static_cast<double>(static_cast<float>(kelvin / 100.0))));
  const double solubility =
      std::exp(-173.4292 + 249.6339 * (100.0 / kelvin) + 143.3483 * logOfKelvin - 21.8492 * (kelvin / 100.0));
  // Scales meanReading by the solubility and the ratio of the two pressure terms.
  return meanReading * solubility * (760.1875 - vapour) / (760 - vapour) * 1.4276;
}

EnvironmentReading& GetEnvironmentReading() {
  static EnvironmentReading reading;
  return reading;
}

bool DecodeEnvironmentBlock(const std::uint8_t* b, std::size_t count) {
  // A short block leaves the shared reading unchanged.
  if (count < kEnvironmentBlockSize) return false;
  auto u16 = [b](std::size_t at) { return static_cast<unsigned>(b[at] | (b[at + 1] << 8)); };
  auto u32 = [b](std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
  };
  EnvironmentReading& r = GetEnvironmentReading();
  // Fields are little-endian. Temperature is a signed count of hundredths, so 0x09C4 gives 25.00
  // and 0xFF9C gives -1.00.
  r.Temperature = static_cast<float>(static_cast<std::int16_t>(u16(0)) / 100.0);
  r.Humidity = static_cast<float>(HumidityFromReading(u16(2)));
  r.Pressure = static_cast<float>((u16(4) * 3.3 / 2.5 - 327) * 360 / 3770);
  r.AccelerationX = static_cast<float>((static_cast<double>(u16(6)) - 1970) / 1030);
  r.AccelerationY = static_cast<float>((static_cast<double>(u16(8)) - 2150) / 968);
  r.AccelerationZ = static_cast<float>((static_cast<double>(u16(10)) - 1630) / 981);
  r.SatelliteFix = b[12];
  r.NorthSouth = b[16];
  r.EastWest = b[17];
  // Latitude and longitude are unsigned counts of hundred-thousandths, with the hemispheres kept
  // in bytes 16 and 17.
  r.Latitude = u32(18) / 100000.0;
  r.Longitude = u32(22) / 100000.0;
  // Received and Fresh are set to 1 only on the first decode while Received is still 0.
  if (r.Received == 0) r.Received = r.Fresh = 1;
  return true;
}
