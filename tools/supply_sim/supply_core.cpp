/*
 * Parses the supply's 14-byte frames from the host's bytes, keeping a partial frame across calls,
 * and turns each frame into counters, settings and at most one reply. Feed then applies the fault
 * switches to the replies: silence drops them, noise bytes go before each, and splitting cuts each
 * into short writes. Poll answers come from the queued script first and then from
 * ModelMeasurement, which reads the set codes that the set commands store.
 */
#include "tools/supply_sim/supply_core.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Every frame starts with "EU" and has "eu" in its last two bytes, at offsets 12 and 13.
constexpr std::size_t kFrame = 14;

// The supply's scales, the same for settings and measurements: a code of 4095 is 33 V, or
// 3300 / 1.4 mA.
double CodeVolts(int code) {
  return code * 33.0 / 4095;
}
double CodeMilliamps(int code) {
  // Code 4095 is about 2357.1 mA.
  return code * 3300.0 / 1.4 / 4095;
}
int VoltsCode(double v) {
  // Clamped to 9999 because Four prints four digits; 12 V gives 12 × 4095 / 33, rounded to 1489.
  return std::clamp(static_cast<int>(std::lround(v * 4095 / 33.0)), 0, 9999);
}
int MilliampsCode(double ma) {
  return std::clamp(static_cast<int>(std::lround(ma * 1.4 * 4095 / 3300)), 0, 9999);
}

std::string Four(int n) {
  std::string s = std::to_string(std::clamp(n, 0, 9999));
  return std::string(4 - s.size(), '0') + s;
}

SimBytes Bytes(const std::string& text) {
  return SimBytes(text.begin(), text.end());
}

}  // namespace

SupplyCore::SupplyCore() = default;

std::pair<int, int> SupplyCore::ModelMeasurement() const {
  // Until the host sets them: 20 V and a 2 A limit.
  const double setVolts = voltageCode_ >= 0 ? CodeVolts(voltageCode_) : 20.0;
  const double limit = currentCode_ >= 0 ? CodeMilliamps(currentCode_) : 2000.0;
  // Zero or negative resistance counts as an open output, so the current stays near zero.
  const double ohms = loadOhms_ > 0 ? loadOhms_ : 1e9;
  // The current limit caps the voltage across the load: with the defaults and 10 Ω, 2 A × 10 Ω is
  // 20 V, so 20 V and 2000 mA; with 5 Ω it gives 10 V at 2000 mA, codes 1241 and 3475.
  const double volts = std::min(setVolts, limit / 1000 * ohms);
  return {VoltsCode(volts), MilliampsCode(volts / ohms * 1000)};
}

std::vector<SimBytes> SupplyCore::Feed(const std::uint8_t* data, std::size_t length, std::uint64_t) {
  input_.append(reinterpret_cast<const char*>(data), length);
  std::vector<SimBytes> replies;
  std::size_t i = 0;
  while (i + kFrame <= input_.size()) {
    if (input_.compare(i, 2, "EU") == 0 && input_.compare(i + 12, 2, "eu") == 0) {
      OnFrame(input_.substr(i, kFrame), replies);
      i += kFrame;
    } else {
      // Bytes that do not start a whole frame are skipped one at a time until the next "EU" is
      // found.
      ++i;
    }
  }
  // Bytes already parsed or skipped are dropped; the unparsed tail, at most 13 bytes, waits for
  // the next call.
  input_.erase(0, i);
  // Frames are still recorded and counted while silent; only the replies are lost.
  if (faults_.silent) return {};

  std::vector<SimBytes> writes;
  for (SimBytes& reply : replies) {
    SimBytes out;
    for (int n = 0; n < faults_.noiseBytes; ++n) {
      // A fixed-seed generator, so the noise repeats from run to run.
      noiseSeed_ = noiseSeed_ * 1103515245u + 12345u;
      out.push_back(static_cast<std::uint8_t>("0123456789abcdxyz#!"[(noiseSeed_ >> 16) % 19]));
    }
    out.insert(out.end(), reply.begin(), reply.end());
    writes.push_back(std::move(out));
  }
  if (faults_.splitBytes == 0) return writes;
  std::vector<SimBytes> pieces;
  for (const SimBytes& w : writes)
    for (std::size_t at = 0; at < w.size(); at += faults_.splitBytes)
      pieces.emplace_back(w.begin() + static_cast<long>(at),
                          w.begin() + static_cast<long>(std::min(w.size(), at + faults_.splitBytes)));
  // With splitBytes 5, a 14-byte reply goes out as writes of 5, 5 and 4 bytes.
  return pieces;
}

void SupplyCore::OnFrame(const std::string& frame, std::vector<SimBytes>& replies) {
  received_.push_back(frame);
  const std::string command = frame.substr(2, 2);
  // The probe is matched as a whole frame before its command code, so it is not read as another
  // command.
  if (frame == "EU0000000000eu") {
    ++probes_;
    if (faults_.answerProbe) replies.push_back(Bytes(frame));
  } else if (command == "03") {
    ++polls_;
    if (!faults_.answerPolls) return;
    std::pair<int, int> m = ModelMeasurement();
    if (!script_.empty()) {
      // A scripted measurement replaces the model's for this one poll.
      m = script_.front();
      script_.pop_front();
    }
    replies.push_back(Bytes("EU03" + Four(m.first) + Four(m.second) + "eu"));
  } else if (command == "08" || command == "09") {
    // Bytes 4 to 7 carry the code; atoi gives 0 for text that is not a number.
    const int code = std::atoi(frame.substr(4, 4).c_str());
    (command == "08" ? voltageCode_ : currentCode_) = code;
  }
}
