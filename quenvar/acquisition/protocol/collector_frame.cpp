/*
 * Builds and reads the collector's frames. An owned frame gets its markers and id, and the parsers
 * copy fields from fixed offsets. The option builder picks each input's mode, counts the sampled
 * inputs and writes the aggregate rate and packet format from that count. The receiver's stamping
 * walks a chunk in 60-byte steps and writes the host stamp into each acknowledgement it finds.
 */
#include "quenvar/acquisition/protocol/collector_frame.h"

#include <cmath>
#include <cstring>

CCommand::CCommand(std::uint8_t* frame, std::uint8_t ownedId) : data_(frame) {
  if (data_) return;
  // The trailing () zero-fills all 60 bytes, so the payload is zero before the markers, id and CR
  // LF go in.
  owned_.reset(new std::uint8_t[kCollectorFrameSize]());
  data_ = owned_.get();
  data_[0] = ':';
  data_[1] = '0';
  data_[kFrameIdAt] = ownedId;
  data_[kFrameEndAt] = '\r';
  data_[kFrameEndAt + 1] = '\n';
}

CollectorDeviceInfo ParseIdentification(const std::uint8_t* frame) {
  CollectorDeviceInfo info;
  for (std::size_t i = 0; i < kCollectorInputs; ++i) {
    info.sensorIds[i] = frame[kInfoSensorIdsAt + 2 * i];
    info.variants[i] = frame[kInfoVariantsAt + i];
  }
  info.kind = frame[kInfoKindAt];
  info.firmwareMajor = frame[kInfoFirmwareMajorAt];
  info.firmwareMinor = frame[kInfoFirmwareMinorAt];
  return info;
}

int ChannelCount(int kind) {
  switch (kind) {
    case kKindTrannet:
    case kKindSorvel:
      return 4;
    case kKindOxygenUnit:
      return 1;
    default:
      return 0;
  }
}

std::uint8_t OptionInputMode(const OptionInput& input, int sensorTableSize, bool* counted) {
  *counted = false;
  if (input.sensorId <= 0 || input.sensorId >= sensorTableSize) return kModeOff;
  // These two checks come before the category, so these sensors take their mode from id and
  // variant alone, and neither counts towards the aggregate rate.
  if (input.sensorId == kSensorDisplacement && input.variant != 0) return kModeBlocks;
  if (input.sensorId == kSensorMotion2D) return kModeEvents;
  switch (input.category) {
    case kCategoryAnalog:
      *counted = true;
      return kModeSamples;
    case kCategoryUncountedAnalog:
      return kModeSamples;
    case kCategoryDigital:
    case kCategorySpecial:
      return kModeBlocks;
    case kCategoryUltrasonic:
    case kCategoryEvent:
      return kModeEvents;
    default:
      return kModeOff;
  }
}

std::uint16_t AggregateRate(int counted, double rate) {
  // Rounded to a whole number at and above 250 Hz; the ceiling keeps the cast defined.
  long perInput = 250;
  if (std::isfinite(rate) && rate >= 250.0) perInput = static_cast<long>(std::fmin(rate, 1e9) + 0.5);
  // Three counted inputs at 1000 Hz give 3 * 1000 / 10 = 300; at 100 Hz they count as 250 and give
  // 75.
  const long aggregate = counted * perInput / 10;
  return static_cast<std::uint16_t>(aggregate > 0xFFFF ? 0xFFFF : aggregate);
}

COptionCommand BuildOptionCommand(OptionRequest& request) {
  COptionCommand command;
  std::uint8_t* f = command.GetBuffer();
  int counted = 0;
  for (std::size_t i = 0; i < kCollectorInputs; ++i) {
    OptionInput& input = request.inputs[i];
    bool counts = false;
    const std::uint8_t mode = OptionInputMode(input, request.sensorTableSize, &counts);
    if (mode == kModeOff) input.rangeIndex = 0;
    if (counts) ++counted;
    f[kOptionModesAt + i] = mode;
    // The resistor kit keeps ohms in the range index, so the digit wraps like a byte.
    f[kOptionRangesAt + i] = static_cast<std::uint8_t>('0' + input.rangeIndex);
  }
  const std::uint16_t aggregate = AggregateRate(counted, request.rate);
  // Four counted inputs at 3875 Hz give 1550 and format 1; at 4000 Hz they give 1600 and format 2.
  f[kOptionFormatAt] = aggregate <= 1550 ? 1 : 2;
  PutLeU16(f + kOptionRateAt, aggregate);
  return command;
}

OptionAck ParseAcknowledgement(const std::uint8_t* frame) {
  OptionAck ack;
  for (std::size_t i = 0; i < kCollectorInputs; ++i) {
    ack.modes[i] = frame[kOptionModesAt + i];
    // The byte cast undoes the builder's '0' + index modulo 256: index 220 goes out as 12 and
    // comes back as 12 - 48, which wraps to 220.
    ack.ranges[i] = static_cast<std::uint8_t>(frame[kOptionRangesAt + i] - '0');
  }
  ack.format = frame[kOptionFormatAt];
  ack.aggregateRate = GetLeU16(frame + kOptionRateAt);
  ack.deviceTime = GetLeU64(frame + kOptionDeviceTimeAt);
  ack.hostStamp = GetLeU64(frame + kOptionHostStampAt);
  return ack;
}

int StampFrames(std::uint8_t* data, std::size_t length, std::uint64_t stamp) {
  int stamped = 0;
  // A partial frame at the end is skipped: a 130-byte chunk is checked at offsets 0 and 60 only.
  for (std::size_t at = 0; at + kCollectorFrameSize <= length; at += kCollectorFrameSize) {
    if (!IsAcknowledgementAt(data + at)) continue;
    StampAcknowledgement(data + at, stamp);
    ++stamped;
  }
  return stamped;
}

void StampReceivedChunk(std::uint8_t* data, std::size_t length, std::uint64_t arrivalMs) {
  StampFrames(data, length, HostStamp(arrivalMs));
}
