/*
 * Implements the simulated collector. Feed buffers host bytes and cuts them into 60-byte frames
 * marked ':' '0' at the start and '\r' '\n' at the end, which go to OnHostFrame; for the Modbus
 * unit it cuts 8-byte requests instead, which go to FeedModbus. Frames '0' and '1' answer
 * identification and sampling options, '2' starts streaming, and '@' and 'A' drive the loader
 * state kept in upgrade_ and written_. Once streaming, the driver calls Tick when UsUntilTick
 * reaches 0, and each due tick builds one data packet from the sampled inputs' ramps, queued
 * events and queued blocks. Every reply and packet passes through Emit, where the SimFaults
 * switches add noise, split writes or silence it, while received frames, acks and counters stay
 * recorded for tests.
 */
#include "tools/collector_sim/collector_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Little-endian helpers. Put16 keeps only the low 16 bits of v, so 0x12345 writes 0x45 then 0x23.
// Get32 reads p[0..3] with p[0] as the lowest byte.
void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t Get32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The largest image a simulated loader keeps.
constexpr std::size_t kMaxSimImage = 16u * 1024 * 1024;

// Copies the 60-byte template from SimFrameBytes into a fixed-size frame with an all-zero payload,
// ready for bytes to be set at their offsets.
SimFrame NewFrame(std::uint8_t id) {
  const SimBytes bytes = SimFrameBytes(id);
  SimFrame f;
  std::copy(bytes.begin(), bytes.end(), f.begin());
  return f;
}

SimBytes FloatBytes(float v) {
  std::uint8_t b[4];
  std::memcpy(b, &v, 4);  // little-endian host, as the unit sends them
  return SimBytes(b, b + 4);
}

}  // namespace

// Lays out the shape every frame shares: ':' and '0' at 0-1, the id at 2, and '\r' '\n' at 58-59.
// Feed recognizes a frame by these four marker bytes alone, so the id is not checked there.
SimBytes SimFrameBytes(std::uint8_t id, std::uint8_t fill) {
  SimBytes f(60, fill);
  f[0] = ':';
  f[1] = '0';
  f[2] = id;
  f[58] = '\r';
  f[59] = '\n';
  return f;
}

// The CRC-16 used by Modbus RTU: it starts at 0xFFFF and uses the reflected polynomial 0xA001, one
// bit per inner step. It checks and signs both Modbus messages and upgrade frames, whose two CRC
// bytes come low byte first.
std::uint16_t CollectorCore::Crc(const std::uint8_t* data, std::size_t length) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

CollectorCore::CollectorCore(const SimCollectorConfig& config, std::uint64_t startUs)
    : config_(config), startUs_(startUs) {}

// Device ticks run at twice the microsecond rate, so 1000 us after startUs_ gives
// deviceClockOrigin + 2000. The sum is unsigned, so an origin near 2^64 wraps to small values
// rather than failing.
std::uint64_t CollectorCore::DeviceTime(std::uint64_t nowUs) const {
  return config_.deviceClockOrigin + (nowUs - startUs_) * 2;
}

// Inputs outside 0-3 are ignored. raw keeps only 12 bits, so 5000 becomes 904, and step is stored
// as given and added to each later sample of that input.
void CollectorCore::SetSignal(int input, int raw, int step) {
  if (input < 0 || input > 3) return;
  raw_[input] = raw & 0xFFF;
  step_[input] = step;
}

// A block must hold 1 to 255 bytes because its length travels in one header byte of the packet.
// Other blocks, and bad inputs, are dropped without notice. Each input has its own queue and sends
// at most one block per packet.
void CollectorCore::QueueBlock(int input, const SimBytes& bytes, std::uint8_t kind) {
  if (input < 0 || input > 3 || bytes.empty() || bytes.size() > 255) return;
  blocks_[input].push_back(PendingBlock{bytes, kind});
}

// Noise comes from a linear congruential generator whose seed persists across calls, so each write
// gets new bytes while a run stays repeatable. headerSplit counts bytes after the noise. With
// splitPackets set, the first write ends right after the header, but only if more bytes follow it.
void CollectorCore::Emit(SimBytes bytes, std::vector<SimBytes>& out, std::size_t headerSplit) {
  if (faults_.silent) return;
  std::size_t noise = 0;
  if (faults_.noiseBytes > 0) {
    SimBytes prefix;
    for (int i = 0; i < faults_.noiseBytes; ++i) {
      noiseSeed_ = noiseSeed_ * 1103515245u + 12345u;
      std::uint8_t b = static_cast<std::uint8_t>(noiseSeed_ >> 16);
      // A noise byte never equals ':', the first marker byte of a frame.
      prefix.push_back(b == ':' ? 0x55 : b);
    }
    noise = prefix.size();
    bytes.insert(bytes.begin(), prefix.begin(), prefix.end());
  }
  std::vector<SimBytes> writes;
  if (faults_.splitPackets && headerSplit > 0 && bytes.size() > noise + headerSplit) {
    writes.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(noise + headerSplit));
    writes.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(noise + headerSplit), bytes.end());
  } else {
    writes.push_back(std::move(bytes));
  }
  // splitBytes then cuts each write further. With 25, a 60-byte header becomes writes of 25, 25
  // and 10 bytes.
  for (SimBytes& w : writes) {
    if (faults_.splitBytes == 0) {
      out.push_back(std::move(w));
      continue;
    }
    for (std::size_t at = 0; at < w.size(); at += faults_.splitBytes)
      out.emplace_back(w.begin() + static_cast<std::ptrdiff_t>(at),
                       w.begin() + static_cast<std::ptrdiff_t>(std::min(w.size(), at + faults_.splitBytes)));
  }
}

// Host bytes accumulate in input_ across calls, so a frame split over several writes is still
// found. The scan slides one byte at a time past anything that is not a whole marked frame and
// discards what it passed. It keeps fewer than 60 trailing bytes for the next call.
std::vector<SimBytes> CollectorCore::Feed(const std::uint8_t* data, std::size_t length, std::uint64_t nowUs) {
  std::vector<SimBytes> out;
  input_.insert(input_.end(), data, data + length);
  // In Modbus mode nowUs plays no part and no frame is looked for.
  if (config_.modbusUnit) {
    FeedModbus(out);
    return out;
  }
  std::size_t i = 0;
  while (input_.size() - i >= 60) {
    const std::uint8_t* p = input_.data() + i;
    if (p[0] == ':' && p[1] == '0' && p[58] == '\r' && p[59] == '\n') {
      SimFrame f;
      std::memcpy(f.data(), p, 60);
      OnHostFrame(f, nowUs, out);
      i += 60;
    } else {
      ++i;
    }
  }
  input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(i));
  return out;
}

// Every framed message is logged in received_ before it is answered, including those that faults
// or a bad CRC leave unanswered.
void CollectorCore::OnHostFrame(const SimFrame& f, std::uint64_t nowUs, std::vector<SimBytes>& out) {
  received_.push_back(f);
  switch (f[2]) {
    case '0': {
      // dropIdentifications counts down only while identification is answered at all.
      if (!faults_.answerIdentification) return;
      if (faults_.dropIdentifications > 0) {
        --faults_.dropIdentifications;
        return;
      }
      SimFrame r = NewFrame('0');
      for (int i = 0; i < 4; ++i) {
        // Each sensor id goes in as its low byte at 4+2i, followed by the configured high byte.
        // The variants fill 12-15.
        r[4 + 2 * i] = static_cast<std::uint8_t>(config_.sensorIds[i]);
        r[5 + 2 * i] = config_.sensorIdHighByte;
        r[12 + i] = config_.variants[i];
      }
      r[16] = static_cast<std::uint8_t>(config_.kind);
      r[17] = static_cast<std::uint8_t>(config_.firmwareMajor);
      r[18] = static_cast<std::uint8_t>(config_.firmwareMinor);
      Emit(SimBytes(r.begin(), r.end()), out);
      return;
    }
    case '1': {
      // New options stop any stream, and the modes apply even when the ack is then dropped. The
      // aggregate rate, though, changes only when an ack is built.
      streaming_ = false;
      for (int i = 0; i < 4; ++i) modes_[i] = f[4 + i];
      if (faults_.dropAcks > 0) {
        --faults_.dropAcks;
        return;
      }
      SimFrame a = NewFrame('1');
      // The ack repeats the request's bytes 4-11, then carries the packet format, the rate at
      // 13-14 (the requested value, little-endian, or rateOverride) and the device clock at 16.
      std::memcpy(&a[4], &f[4], 8);
      a[12] = static_cast<std::uint8_t>(config_.format);
      aggregate_ = faults_.rateOverride >= 0 ? faults_.rateOverride : (f[13] | (f[14] << 8));
      Put16(&a[13], static_cast<std::uint32_t>(aggregate_));
      Put64(&a[16], DeviceTime(nowUs));
      std::memset(&a[24], 0xEE, 8);  // the host must overwrite this with its own stamp
      // The ack is recorded before Emit, so tests see it even when silent is set or noise precedes
      // it.
      acksSent_.push_back(a);
      Emit(SimBytes(a.begin(), a.end()), out);
      return;
    }
    case '2':
      // Starting resets the sample accounting so the first packet counts only samples from now on.
      // That packet comes a full period later: with the default 20 ms, at nowUs + 20000.
      streaming_ = true;
      lastSampleUs_ = nowUs;
      sampleDebt_ = 0;
      nextWord_ = 0;
      nextPacketUs_ = nowUs + static_cast<std::uint64_t>(config_.packetPeriodMs) * 1000;
      return;
    case '@':
    case 'A': {
      if (Crc(f.data(), 56) != (f[56] | (f[57] << 8))) return;  // a damaged frame gets no echo
      // The loader takes the frame before the echo is built, so badChecksums damages only the
      // echo, never what the upgrade records.
      OnUpgradeFrame(f);
      SimFrame echo = f;
      if (faults_.badChecksums) echo[56] ^= 0x5A;
      Emit(SimBytes(echo.begin(), echo.end()), out);
      return;
    }
    default:
      return;
  }
}

void CollectorCore::OnUpgradeFrame(const SimFrame& f) {
  SimUpgrade& u = upgrade_;
  // Byte 4 selects a start (250) or an end (240) among '@' frames. Any other '@' frame is echoed
  // but changes nothing.
  if (f[2] == '@' && f[4] == 250) {
    // The collector restarts into its loader: the stream ends and a new image begins.
    streaming_ = false;
    // A start discards any earlier upgrade state. written_ covers at most kMaxSimImage bytes, so
    // for a longer announced image, chunks past that limit count as stray and the upgrade can
    // never end.
    u = SimUpgrade{};
    u.started = true;
    u.length = Get32(&f[5]);
    written_.assign(std::min<std::size_t>(u.length, kMaxSimImage), false);
  } else if (f[2] == '@' && f[4] == 240) {
    // The end succeeds only if its length matches the start's, the image reached exactly that
    // size, and every byte was written. For example, chunks at 0 and 96 of a 144-byte image leave
    // bytes 48-95 unwritten, so it does not end.
    u.ended = u.started && Get32(&f[5]) == u.length && u.image.size() == u.length &&
              std::find(written_.begin(), written_.end(), false) == written_.end();
  } else if (f[2] == 'A') {
    ++u.chunks;
    // A chunk carries its length in byte 3, its offset in bytes 4-7 and up to 48 data bytes from
    // byte 8. Repeats overwrite earlier data and count again in chunks.
    const std::size_t len = f[3];
    const std::size_t offset = Get32(&f[4]);
    if (!u.started || len > 48 || offset + len > written_.size()) {
      ++u.strayChunks;
      return;
    }
    // image grows to the furthest chunk end, so chunks may arrive in any order.
    if (u.image.size() < offset + len) u.image.resize(offset + len);
    std::memcpy(u.image.data() + offset, &f[8], len);
    std::fill(written_.begin() + static_cast<std::ptrdiff_t>(offset),
              written_.begin() + static_cast<std::ptrdiff_t>(offset + len), true);
  }
}

// A request is 8 bytes: unit 1, function 3, a big-endian register at 2-3, two bytes not read here,
// and a CRC, low byte first. Anything else, including a bad CRC, is skipped one byte at a time,
// and an incomplete tail waits for the next Feed.
void CollectorCore::FeedModbus(std::vector<SimBytes>& out) {
  std::size_t i = 0;
  while (input_.size() - i >= 8) {
    const std::uint8_t* p = input_.data() + i;
    if (p[0] != 0x01 || p[1] != 0x03 || Crc(p, 6) != (p[6] | (p[7] << 8))) {
      ++i;
      continue;
    }
    ++modbusRequests_;
    const unsigned reg = (p[2] << 8) | p[3];
    modbusLog_.push_back(reg);
    // Replies echo the unit and function, then give a byte count and the data. Register 0x2600
    // gets the two configured floats, 0x0900 gets 14 zero bytes, and any other register gets 2
    // zero bytes.
    SimBytes r{0x01, 0x03};
    if (reg == 0x2600) {
      r.push_back(8);
      for (float v : {config_.modbusTemperature, config_.modbusValue}) {
        const SimBytes b = FloatBytes(v);
        r.insert(r.end(), b.begin(), b.end());
      }
    } else if (reg == 0x0900) {
      r.push_back(14);
      r.insert(r.end(), 14, 0);
    } else {
      r.push_back(2);
      r.insert(r.end(), 2, 0);
    }
    std::uint16_t crc = Crc(r.data(), r.size());
    // badChecksums inverts every CRC bit after it is computed.
    if (faults_.badChecksums) crc ^= 0xFFFF;
    r.push_back(static_cast<std::uint8_t>(crc));
    r.push_back(static_cast<std::uint8_t>(crc >> 8));
    Emit(std::move(r), out);
    i += 8;
  }
  input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(i));
}

// A result of 0 means a packet is overdue, and Tick then sends exactly one.
std::int64_t CollectorCore::UsUntilTick(std::uint64_t nowUs) const {
  if (!streaming_) return -1;
  return nextPacketUs_ > nowUs ? static_cast<std::int64_t>(nextPacketUs_ - nowUs) : 0;
}

std::vector<SimBytes> CollectorCore::Tick(std::uint64_t nowUs) {
  std::vector<SimBytes> out;
  if (!streaming_ || nowUs < nextPacketUs_) return out;
  // A period under 1 ms counts as 1 ms.
  const std::uint64_t period = static_cast<std::uint64_t>(std::max(1, config_.packetPeriodMs)) * 1000;
  // A late call does not trigger catch-up packets. With 20 ms periods, nextPacketUs_ 100000 and
  // nowUs 150000, the next packet is due at 160000, not 120000.
  nextPacketUs_ = std::max(nextPacketUs_ + period, nowUs + period / 2);
  ++packetsSent_;
  // The event source queues its records before the packet is built, so records due by now can go
  // out in this very packet.
  if (eventSource_) eventSource_->Produce(*this, DeviceTime(nowUs));
  // Passing 60 lets splitPackets send the header frame apart from the rest.
  Emit(BuildPacket(nowUs), out, 60);
  return out;
}

void CollectorCore::PollSpecialSensors(std::uint64_t nowUs) {
  constexpr std::uint8_t kDataBlockMode = 3;
  for (int i = 0; i < 4; ++i) {
    if (specialIds_[i] != config_.sensorIds[i]) {
      specialIds_[i] = config_.sensorIds[i];
      special_[i] = MakeSpecialSensor(specialIds_[i], config_.special, nowUs);
    }
    if (!special_[i] || modes_[i] != kDataBlockMode) continue;
    const SimBytes block = special_[i]->Poll(nowUs);
    if (!block.empty()) QueueBlock(i, block, special_[i]->KindByte());
  }
}

// The packet is a header frame followed by b sample blocks, e event blocks and d data blocks, 60
// bytes each. The header gives these three counts at 28-30.
SimBytes CollectorCore::BuildPacket(std::uint64_t nowUs) {
  PollSpecialSensors(nowUs);
  std::vector<int> sampled;
  for (int i = 0; i < 4; ++i)
    if (modes_[i] == 1) sampled.push_back(i);
  std::size_t words = 0;
  std::uint64_t packetTime = DeviceTime(nowUs);
  // Samples accrue at aggregate_ x 10 per second, with the fraction carried in sampleDebt_. At
  // aggregate 5 after 30 ms, a debt of 1.5 gives one word and keeps 0.5, which moves packetTime
  // back 20000 ticks, or 10 ms.
  if (!sampled.empty() && aggregate_ > 0) {
    const double perSecond = aggregate_ * 10.0;
    sampleDebt_ += static_cast<double>(nowUs - lastSampleUs_) * perSecond / 1e6;
    words = static_cast<std::size_t>(sampleDebt_);
    sampleDebt_ -= static_cast<double>(words);
    // The samples lie on the device's grid and the packet carries the time of its last one: the
    // host spaces a packet's samples back from there, so stamping the send time instead would
    // crowd a packet's first sample onto the one before it.
    if (words > 0) packetTime -= static_cast<std::uint64_t>(std::llround(sampleDebt_ * 2e6 / perSecond));
  }
  // lastSampleUs_ advances even when nothing is sampled, so turning an input on does not release a
  // backlog of samples.
  lastSampleUs_ = nowUs;
  // At most 1800 words fit, at 30 two-byte words per 60-byte block, so b is at most 60. Words
  // beyond that are dropped, not carried over.
  words = std::min<std::size_t>(words, 30 * 60);
  const std::size_t b = (words + 29) / 30;

  std::vector<SimScriptedEvent> events;
  // A packet holds at most 24 events, six 10-byte records per block. The rest wait in events_ for
  // later packets.
  while (!events_.empty() && events.size() < 24) {
    events.push_back(events_.front());
    events_.pop_front();
  }
  const std::size_t e = (events.size() + 5) / 6;

  std::array<std::uint8_t, 4> counts{};
  std::array<std::uint8_t, 4> kinds{};
  SimBytes blockArea;
  for (int i = 0; i < 4; ++i) {
    // Each input sends at most one block per packet, and only while the block area stays within
    // 1200 bytes. A block that does not fit stays queued, and later inputs' blocks may still fit.
    if (blocks_[i].empty() || blockArea.size() + blocks_[i].front().bytes.size() > 20 * 60) continue;
    const PendingBlock block = blocks_[i].front();
    blocks_[i].pop_front();
    counts[i] = static_cast<std::uint8_t>(block.bytes.size());
    kinds[i] = block.kind;
    blockArea.insert(blockArea.end(), block.bytes.begin(), block.bytes.end());
  }
  const std::size_t d = (blockArea.size() + 59) / 60;

  // The packet starts zero-filled, so the unused tails of the last sample, event and data blocks
  // read as zero.
  SimBytes packet((1 + b + e + d) * 60, 0);
  SimFrame h = NewFrame('2');
  for (int i = 0; i < 4; ++i) {
    Put16(&h[4 + 2 * i], static_cast<std::uint32_t>(config_.sensorIds[i]));
    h[34 + i] = counts[i];
    h[38 + i] = kinds[i];
  }
  h[16] = static_cast<std::uint8_t>(config_.format);
  Put16(&h[17], static_cast<std::uint32_t>(aggregate_));
  Put64(&h[19], packetTime);
  h[28] = static_cast<std::uint8_t>(b);
  h[29] = static_cast<std::uint8_t>(e);
  h[30] = static_cast<std::uint8_t>(d);
  // damagedHeaders inflates the announced word and event counts by 50 and 7, while b and e stay as
  // built.
  Put16(&h[31], static_cast<std::uint32_t>(words + (faults_.damagedHeaders ? 50 : 0)));
  h[33] = static_cast<std::uint8_t>(events.size() + (faults_.damagedHeaders ? 7 : 0));
  std::memcpy(packet.data(), h.data(), 60);

  std::uint8_t* w = packet.data() + 60;
  for (std::size_t k = 0; k < words; ++k) {
    // Inputs in mode 1 take the words in turn, continuing from the last packet: with inputs 0 and
    // 2 sampled and 3 words, the words go to 0, 2, 0. Each word holds the input in its low 4 bits
    // and the 12-bit reading above them.
    const int input = sampled[nextWord_++ % sampled.size()];
    Put16(w + 2 * k, static_cast<std::uint32_t>(input | (raw_[input] << 4)));
    // Ramps wrap within 12 bits, so 4095 plus a step of 1 gives 0.
    raw_[input] = (raw_[input] + step_[input]) & 0xFFF;
  }
  std::uint8_t* ev = packet.data() + (1 + b) * 60;
  for (std::size_t k = 0; k < events.size(); ++k) {
    // Each event record is the input, the edge, then an 8-byte device time at offsets 2-9.
    ev[10 * k] = static_cast<std::uint8_t>(events[k].input);
    ev[10 * k + 1] = static_cast<std::uint8_t>(events[k].edge);
    Put64(ev + 10 * k + 2, events[k].deviceTime);
  }
  // Data blocks are laid end to end in input order. Their lengths at 34-37 and kinds at 38-41 mark
  // where each one ends.
  if (!blockArea.empty()) std::memcpy(packet.data() + (1 + b + e) * 60, blockArea.data(), blockArea.size());
  return packet;
}
