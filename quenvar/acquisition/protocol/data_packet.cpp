/*
 * Turns a data packet into per-input samples, event edges and raw data blocks for a PacketSink,
 * counting each outcome in DecodeCounters. A packet is one header frame followed by B sample
 * frames, E event frames and D data frames, each kCollectorFrameSize bytes. ParsePacketHeader
 * reads the header fields from fixed offsets, and DecodeDataPacket finds each area from those
 * counts. Timed packets are delivered in this order: samples, data blocks, event records, then one
 * tick for each bound light gate input. Untimed packets deliver only their samples.
 */
#include "quenvar/acquisition/protocol/data_packet.h"

#include <algorithm>

#include "quenvar/acquisition/protocol/sensor_catalogue.h"

PacketHeader ParsePacketHeader(const std::uint8_t* h) {
  PacketHeader header;
  for (std::size_t i = 0; i < kCollectorInputs; ++i) {
    header.sensorIds[i] = GetLeU16(h + kPacketSensorIdsAt + 2 * i);
    header.blockBytes[i] = h[kPacketBlockBytesAt + i];
    header.blockKinds[i] = h[kPacketBlockKindsAt + i];
  }
  header.format = h[kPacketFormatAt];
  header.rate = GetLeU16(h + kPacketRateAt);
  header.deviceTime = GetLeU64(h + kPacketDeviceTimeAt);
  header.sampleBlocks = h[kPacketSampleBlocksAt];
  header.eventBlocks = h[kPacketEventBlocksAt];
  header.dataBlocks = h[kPacketDataBlocksAt];
  header.sampleWords = GetLeU16(h + kPacketSampleWordsAt);
  header.eventRecords = h[kPacketEventRecordsAt];
  return header;
}

void DecodeDataPacket(const std::uint8_t* packet, std::size_t length, const PacketContext& context, PacketSink& sink,
                      DecodeCounters& counters) {
  // A packet shorter than one frame returns without touching any counter.
  if (length < kCollectorFrameSize) return;
  const PacketHeader h = ParsePacketHeader(packet);
  // For example, B=2, E=1, D=3 gives 7 frames, so the packet needs at least 7 x 60 = 420 bytes.
  const std::size_t frames = 1u + h.sampleBlocks + h.eventBlocks + h.dataBlocks;
  if (length < frames * kCollectorFrameSize) {
    ++counters.droppedPackets;
    return;
  }
  ++counters.packets;
  const std::uint8_t* samples = packet + kCollectorFrameSize;
  const std::uint8_t* events = packet + (1u + h.sampleBlocks) * kCollectorFrameSize;
  const std::uint8_t* blocks = packet + (1u + h.sampleBlocks + h.eventBlocks) * kCollectorFrameSize;

  // Counts beyond their blocks belong to a damaged header: read only what the blocks hold.
  int words = h.sampleWords;
  int records = h.eventRecords;
  bool damaged = false;
  // Two sample blocks hold at most 60 words, so a header announcing 75 is cut to 60 and the packet
  // is counted once as damaged at the end.
  if (words > static_cast<int>(kWordsPerBlock) * h.sampleBlocks) {
    words = static_cast<int>(kWordsPerBlock) * h.sampleBlocks;
    damaged = true;
  }
  if (records > static_cast<int>(kEventsPerBlock) * h.eventBlocks) {
    records = static_cast<int>(kEventsPerBlock) * h.eventBlocks;
    damaged = true;
  }

  // The low 4 bits of a word name the input and the upper 12 bits are the raw reading. Inputs up
  // to 15 can appear, so those at or above kCollectorInputs are skipped.
  auto sample = [&](int i, double time) {
    const std::uint16_t word = GetLeU16(samples + 2 * i);
    const int input = word & 0x0F;
    if (input >= static_cast<int>(kCollectorInputs) || !sink.IsBound(input)) {
      ++counters.skippedReadings;
      return;
    }
    ++counters.samples;
    sink.OnSample(input, word >> 4, context.variants[input], time);
  };

  // Untimed samples all get time 0. Event and data areas are not read.
  if (h.format == kFormatUntimed) {
    for (int i = 0; i < words; ++i) sample(i, 0.0);
    counters.damagedHeaders += damaged;
    return;
  }
  if (h.format != kFormatTimed) {
    ++counters.droppedPackets;
    return;
  }

  const double T = DeviceSeconds(h.deviceTime, context.clockOffset);
  if (h.sampleBlocks > 0) {
    if (h.rate == 0) {
      // No spacing to place the samples by: the packet's samples are lost, not misplaced.
      ++counters.droppedPackets;
      counters.skippedReadings += static_cast<std::uint64_t>(std::max(words, 0));
    } else {
      // The rate is in units of 10 Hz, and the newest word sits at the device time T. For example,
      // rate 5 gives a step of 0.02 s, so with 3 words the times are T-0.04, T-0.02 and T.
      const double step = 1.0 / (h.rate * 10.0);
      const double t0 = T - step * (words - 1);
      for (int i = 0; i < words; ++i) sample(i, t0 + step * i);
    }
  }

  if (h.dataBlocks > 0) {
    // Each input's block follows the previous one in input order. An unbound input still advances
    // `place`, so later inputs keep their offsets. A block running past the data area stops the
    // walk, so later inputs lose their blocks.
    const std::size_t area = static_cast<std::size_t>(h.dataBlocks) * kCollectorFrameSize;
    std::size_t place = 0;
    const int inputs = std::min<int>(context.inputCount, kCollectorInputs);
    for (int i = 0; i < inputs; ++i) {
      const std::size_t count = static_cast<std::size_t>(h.blockBytes[i]);
      if (count == 0) continue;
      if (place + count > area) {
        damaged = true;
        break;
      }
      if (sink.IsBound(i)) {
        ++counters.blocks;
        sink.OnBlock(i, blocks + place, count, h.blockKinds[i], T);
      } else {
        ++counters.skippedReadings;
      }
      place += count;
    }
  }

  if (h.eventBlocks > 0) {
    // The 2D motion sensor's event records travel as one raw block.
    if (h.sensorIds[0] == kSensorMotion2D && sink.IsBound(0)) {
      ++counters.blocks;
      sink.OnBlock(0, events, static_cast<std::size_t>(records) * kEventRecordSize, 0, T);
    } else {
      // A record holds the input in byte 0, the edge in byte 1 (1 is leading, any other value
      // trailing) and the device time from byte 2.
      for (int r = 0; r < records; ++r) {
        const std::uint8_t* record = events + static_cast<std::size_t>(r) * kEventRecordSize;
        const int input = record[0];
        if (input >= static_cast<int>(kCollectorInputs) || !sink.IsBound(input)) {
          ++counters.skippedReadings;
          continue;
        }
        ++counters.events;
        sink.OnEvent(input, record[1] == 1 ? kEventLeadingEdge : kEventTrailingEdge,
                     DeviceSeconds(GetLeU64(record + 2), context.clockOffset));
      }
    }
  }

  // Ticks follow the identification's sensor ids in the context, not the ids in the packet header.
  // Each bound light gate gets one tick at T per timed packet.
  const int inputs = std::min<int>(context.inputCount, kCollectorInputs);
  for (int i = 0; i < inputs; ++i) {
    const int id = context.sensorIds[i];
    if (IsLightGateSensor(id) && sink.IsBound(i)) {
      ++counters.events;
      sink.OnEvent(i, kEventPacketTick, T);
    }
  }
  counters.damagedHeaders += damaged;
}
