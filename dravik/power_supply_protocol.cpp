#include "dravik/power_supply_protocol.h"

#include <cstring>

namespace {

SupplyFrame FrameOf(const char (&text)[kSupplyFrameLength + 1]) {
  SupplyFrame f;
  std::memcpy(f.data(), text, kSupplyFrameLength);
  return f;
}

// The set commands: "EU", the command, the code's four digits, "0000eu".
SupplyFrame SetFrame(char command, int code) {
  SupplyFrame f = FrameOf("EU0000000000eu");
  f[3] = static_cast<std::uint8_t>(command);
  f[4] = static_cast<std::uint8_t>('0' + code / 1000);
  f[5] = static_cast<std::uint8_t>('0' + code / 100 % 10);
  f[6] = static_cast<std::uint8_t>('0' + code / 10 % 10);
  f[7] = static_cast<std::uint8_t>('0' + code % 10);
  return f;
}

int HeldCode(double scaled) {
  if (!(scaled > 0)) return 0;  // also NaN
  return scaled >= 9999 ? 9999 : static_cast<int>(scaled);
}

// Four digits from `p`, or -1 when any of them is not a digit.
int Digits(const std::uint8_t* p) {
  int n = 0;
  for (int k = 0; k < 4; ++k) {
    if (p[k] < '0' || p[k] > '9') return -1;
    n = n * 10 + (p[k] - '0');
  }
  return n;
}

}  // namespace

SupplyFrame SupplyProbeFrame() {
  return FrameOf("EU0000000000eu");
}

SupplyFrame SupplyPollFrame() {
  return FrameOf("EU0300000000eu");
}

// In this order of operations, so that the truncation gives the codes the supply expects.
int VoltageToCode(double volts) {
  return HeldCode(volts / 10 / 3.3 * 4095);
}

int CurrentToCode(double milliamps) {
  return HeldCode(milliamps * 1.4 * 4095 / 3300);
}

SupplyFrame SetVoltageFrame(double volts) {
  return SetFrame('8', VoltageToCode(volts));
}

SupplyFrame SetCurrentFrame(double milliamps) {
  return SetFrame('9', CurrentToCode(milliamps));
}

double CodeToVoltage(int code) {
  return code * 3.3 * 10 / 4095;
}

double CodeToCurrent(int code) {
  return code * 3300 / 1.4 / 4095;
}

void SupplyFrameScanner::Reset() {
  fill_ = 0;
  framed_ = 0;
}

void SupplyFrameScanner::Decode(const std::uint8_t* f, std::vector<SupplyReply>& replies) {
  if (std::memcmp(f, "EU03", 4) == 0) {
    // The supply sends digits only, and no code its converter cannot give; anything else is noise
    // that happened to look like a frame, and would show as nonsense (even negative) volts, or
    // 80 V on a 20 V supply.
    const int v = Digits(f + 4), i = Digits(f + 8);
    if (v < 0 || i < 0 || v > kSupplyMeasurementTop || i > kSupplyMeasurementTop) {
      ++counters_.badMeasurements;
      return;
    }
    ++counters_.measurements;
    replies.push_back({SupplyReply::Kind::Measurement, v, i});
  } else if (std::memcmp(f, SupplyProbeFrame().data(), kSupplyFrameLength) == 0) {
    ++counters_.probeEchoes;
    replies.push_back({SupplyReply::Kind::ProbeEcho, 0, 0});
  } else {
    ++counters_.framesIgnored;
  }
}

void SupplyFrameScanner::Feed(const std::uint8_t* data, std::size_t length, std::vector<SupplyReply>& replies) {
  counters_.bytesReceived += length;
  if (fill_ + length > kBufferSize - 1) {
    ++counters_.overflows;
    counters_.bytesDropped += fill_ + length;
    Reset();
    return;
  }
  std::memcpy(buffer_.data() + fill_, data, length);
  fill_ += length;
  if (fill_ < kSupplyFrameLength) return;
  // A frame is "EU" and "eu" 12 bytes on. The scan goes on 10 bytes after a frame's start, which in
  // well-formed traffic finds the frames that going on after its end would; the frame's last four
  // bytes then wait in the buffer until the next scan passes them.
  std::size_t i = 0;
  while (i + kSupplyFrameLength <= fill_) {
    const std::uint8_t* p = buffer_.data() + i;
    if (p[0] == 'E' && p[1] == 'U' && p[12] == 'e' && p[13] == 'u') {
      Decode(p, replies);
      framed_ = i + kSupplyFrameLength;
      i += 10;
    } else {
      if (i >= framed_) ++counters_.bytesSkipped;
      ++i;
    }
  }
  // What the scan passed goes; an unfinished frame (at most 13 bytes) waits for its rest.
  std::memmove(buffer_.data(), buffer_.data() + i, fill_ - i);
  fill_ -= i;
  framed_ = framed_ > i ? framed_ - i : 0;
}
