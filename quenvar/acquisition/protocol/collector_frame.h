#pragma once
// The collector's 60-byte frame: command ids, byte layouts, builders and parsers, the time base.
//
// Every message between host and collector is one frame `':' '0' id payload[55] CR LF`;
// multi-byte integers are little-endian. Sensor data travels as a data packet: a '2' header
// frame followed by B + E + D raw 60-byte blocks without markers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "quenvar/acquisition/protocol/sensor_catalogue.h"

constexpr std::size_t kCollectorFrameSize = 60;
constexpr std::size_t kCollectorInputs = 4;  // the most inputs a collector has
constexpr double kDeviceTicksPerSecond = 2000000.0;

enum : std::uint8_t {
  CID_GETDEVINFO = '0',
  CID_OPTION = '1',
  CID_DATA = '2',
  CID_UPGRADE_CTRL = '@',
  CID_UPGRADE_DATA = 'A',
};

// Byte offsets of the fields, from the frame's first byte. Every frame: the id at 2, CR LF at 58.
constexpr std::size_t kFrameIdAt = 2;
constexpr std::size_t kFrameEndAt = 58;
// The identification reply: a 16-bit sensor id field per input (the host reads its low byte),
// a variant byte per input, the collector kind and the firmware version.
constexpr std::size_t kInfoSensorIdsAt = 4;
constexpr std::size_t kInfoVariantsAt = 12;
constexpr std::size_t kInfoKindAt = 16;
constexpr std::size_t kInfoFirmwareMajorAt = 17;
constexpr std::size_t kInfoFirmwareMinorAt = 18;
// The option frame and its acknowledgement: a mode byte and a range digit per input, the packet
// format, the 16-bit aggregate rate; the acknowledgement adds the 64-bit device time and the
// host's 64-bit arrival stamp.
constexpr std::size_t kOptionModesAt = 4;
constexpr std::size_t kOptionRangesAt = 8;
constexpr std::size_t kOptionFormatAt = 12;
constexpr std::size_t kOptionRateAt = 13;
constexpr std::size_t kOptionDeviceTimeAt = 16;
constexpr std::size_t kOptionHostStampAt = 24;
// A data packet's header frame: a 16-bit sensor id per input, the format, the 16-bit aggregate
// rate, the 64-bit device time, the counts of sample, event and data blocks (B, E, D), the
// 16-bit sample word count, the event record count, and per input its data block bytes and kind.
constexpr std::size_t kPacketSensorIdsAt = 4;
constexpr std::size_t kPacketFormatAt = 16;
constexpr std::size_t kPacketRateAt = 17;
constexpr std::size_t kPacketDeviceTimeAt = 19;
constexpr std::size_t kPacketSampleBlocksAt = 28;
constexpr std::size_t kPacketEventBlocksAt = 29;
constexpr std::size_t kPacketDataBlocksAt = 30;
constexpr std::size_t kPacketSampleWordsAt = 31;
constexpr std::size_t kPacketEventRecordsAt = 33;
constexpr std::size_t kPacketBlockBytesAt = 34;
constexpr std::size_t kPacketBlockKindsAt = 38;

// Collector kinds in the identification reply.
enum : int { kKindTrannet = 1, kKindSorvel = 2, kKindOxygenUnit = 4 };

inline std::uint16_t GetLeU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetLeU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t GetLeU64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(GetLeU32(p)) | (static_cast<std::uint64_t>(GetLeU32(p + 4)) << 32);
}
inline void PutLeU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLeU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutLeU64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// True when the 60 bytes at `p` carry the markers ':' '0' at 0-1 and CR LF at 58-59.
inline bool IsCollectorFrameAt(const std::uint8_t* p) {
  return p[0] == ':' && p[1] == '0' && p[kFrameEndAt] == '\r' && p[kFrameEndAt + 1] == '\n';
}

// One frame in memory: wraps a caller's 60 bytes, or owns its own with the markers written.
class CCommand {
 public:
  // An owned frame with id 0 and an all-zero payload.
  CCommand() : CCommand(nullptr, 0) {}
  // Wraps 60 bytes the caller keeps alive; nothing is written. Null gives an owned frame as above.
  explicit CCommand(std::uint8_t* frame) : CCommand(frame, 0) {}
  CCommand(CCommand&& other) noexcept : owned_(std::move(other.owned_)), data_(other.data_) { other.data_ = nullptr; }
  CCommand& operator=(CCommand&& other) noexcept {
    owned_ = std::move(other.owned_);
    data_ = other.data_;
    other.data_ = nullptr;
    return *this;
  }
  ~CCommand() = default;

  std::uint8_t* GetBuffer() { return data_; }
  const std::uint8_t* GetBuffer() const { return data_; }
  std::uint8_t Id() const { return data_[kFrameIdAt]; }
  bool OwnsBuffer() const { return owned_ != nullptr; }

  // An owned frame with the given id and an all-zero payload.
  static CCommand Make(std::uint8_t id) { return CCommand(nullptr, id); }

 protected:
  // Wraps a non-null `frame`; for null, owns a zeroed frame with the markers and `ownedId`.
  CCommand(std::uint8_t* frame, std::uint8_t ownedId);

 private:
  std::unique_ptr<std::uint8_t[]> owned_;
  std::uint8_t* data_ = nullptr;
};

class COptionCommand : public CCommand {
 public:
  COptionCommand() : CCommand(nullptr, CID_OPTION) {}
  explicit COptionCommand(std::uint8_t* frame) : CCommand(frame, CID_OPTION) {}
};

// --- Identification -------------------------------------------------------------------------

struct CollectorDeviceInfo {
  std::array<int, kCollectorInputs> sensorIds{};  // the low byte of each field, 0 = none
  std::array<std::uint8_t, kCollectorInputs> variants{};
  int kind = 0;
  int firmwareMajor = 0;
  int firmwareMinor = 0;
};

CollectorDeviceInfo ParseIdentification(const std::uint8_t* frame);
// Inputs of a collector kind: 4 for the USB collector and the wireless receiver, 1 for the
// oxygen unit, 0 for a kind the host does not know.
int ChannelCount(int kind);

// --- Sampling options -----------------------------------------------------------------------

// Input modes of the option frame.
enum : std::uint8_t { kModeOff = 0, kModeSamples = 1, kModeEvents = 2, kModeBlocks = 3 };

struct OptionInput {
  int sensorId = 0;
  std::uint8_t variant = 0;
  int category = 0;    // a SensorCategory, the table's; read only for ids inside the table
  int rangeIndex = 0;  // requested; reset to 0 for an input that is switched off
};

struct OptionRequest {
  std::array<OptionInput, kCollectorInputs> inputs{};
  double rate = 250.0;  // requested samples per second per input
  int sensorTableSize = kSensorIdCount;
};

// The mode an input runs in, and whether it counts towards the aggregate rate.
std::uint8_t OptionInputMode(const OptionInput& input, int sensorTableSize, bool* counted);
// The aggregate rate field (units of 10 Hz) for `counted` sampled inputs at `rate` per input.
// The collector never samples an input slower than 250 Hz; a rate that is not a positive
// finite number counts as 250, and the field saturates at 65535.
std::uint16_t AggregateRate(int counted, double rate);
// Builds the option frame and resets the requested range of every input switched off.
COptionCommand BuildOptionCommand(OptionRequest& request);

struct OptionAck {
  std::array<std::uint8_t, kCollectorInputs> modes{};
  std::array<int, kCollectorInputs> ranges{};  // ASCII digit minus '0', modulo 256
  int format = 0;                              // 1: time-stamped packets
  int aggregateRate = 0;                       // units of 10 Hz
  std::uint64_t deviceTime = 0;                // 2 MHz ticks
  std::uint64_t hostStamp = 0;                 // 2 MHz ticks, written by the host's receiver
};
OptionAck ParseAcknowledgement(const std::uint8_t* frame);

// --- Time base --------------------------------------------------------------------------------

// The host's time stamp for a clock reading in milliseconds: 2 MHz ticks.
inline std::uint64_t HostStamp(std::uint64_t ms) {
  return ms * 2000u;
}
// Host stamp minus device time with 64-bit wrap-around, so a device clock near its limit works.
inline std::int64_t ClockOffset(const OptionAck& ack) {
  return static_cast<std::int64_t>(ack.hostStamp - ack.deviceTime);
}
// A device time as host seconds, on the scale of the host clock's milliseconds / 1000.
inline double DeviceSeconds(std::uint64_t deviceTime, std::int64_t offset) {
  return static_cast<double>(static_cast<std::int64_t>(deviceTime + static_cast<std::uint64_t>(offset))) /
         kDeviceTicksPerSecond;
}

// True for an option acknowledgement: the markers and id '1'.
inline bool IsAcknowledgementAt(const std::uint8_t* p) {
  return IsCollectorFrameAt(p) && p[kFrameIdAt] == CID_OPTION;
}
inline void StampAcknowledgement(std::uint8_t* frame, std::uint64_t stamp) {
  PutLeU64(frame + kOptionHostStampAt, stamp);
}
// The receiver's stamp over one received chunk: every acknowledgement that starts at a multiple
// of 60 bytes from the chunk start and lies wholly in it. Returns how many were stamped.
int StampFrames(std::uint8_t* data, std::size_t length, std::uint64_t stamp);
// The same for a chunk that arrived at `arrivalMs` on the host clock; the serial port's receive
// stamp in Quenvar.
void StampReceivedChunk(std::uint8_t* data, std::size_t length, std::uint64_t arrivalMs);
