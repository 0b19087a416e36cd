#pragma once
// Decodes a data packet into samples, events and data blocks for the inputs' channels.
//
// A damaged header that still has its markers may announce more sample words, event records or
// block bytes than its blocks hold; the decoder reads only what lies inside the packet and counts
// the rest as dropped.
#include <array>
#include <cstddef>
#include <cstdint>

#include "quenvar/acquisition/protocol/collector_frame.h"

constexpr std::size_t kWordsPerBlock = 30;
constexpr std::size_t kEventsPerBlock = 6;
constexpr std::size_t kEventRecordSize = 10;

// Event types passed to a channel.
enum : int { kEventPacketTick = 1, kEventLeadingEdge = 2, kEventTrailingEdge = 3 };
// Packet formats.
enum : int { kFormatTimed = 1, kFormatUntimed = 2 };

struct PacketHeader {
  std::array<int, kCollectorInputs> sensorIds{};  // all 16 bits
  int format = 0;
  int rate = 0;  // aggregate, units of 10 Hz
  std::uint64_t deviceTime = 0;
  int sampleBlocks = 0;  // B
  int eventBlocks = 0;   // E
  int dataBlocks = 0;    // D
  int sampleWords = 0;
  int eventRecords = 0;
  std::array<int, kCollectorInputs> blockBytes{};
  std::array<std::uint8_t, kCollectorInputs> blockKinds{};
};
PacketHeader ParsePacketHeader(const std::uint8_t* header);

// Where the decoded readings go: the collector's channels, by input.
class PacketSink {
 public:
  virtual bool IsBound(int input) const = 0;
  virtual void OnSample(int input, int raw, std::uint8_t variant, double time) = 0;
  virtual void OnEvent(int input, int type, double time) = 0;
  virtual void OnBlock(int input, const std::uint8_t* data, std::size_t length, std::uint8_t kind, double time) = 0;

 protected:
  ~PacketSink() = default;
};

// What the collector knows of itself when a packet arrives.
struct PacketContext {
  int inputCount = 4;                                     // ChannelCount of its kind
  std::array<int, kCollectorInputs> sensorIds{};          // as stored from the identification
  std::array<std::uint8_t, kCollectorInputs> variants{};  // from the identification
  std::int64_t clockOffset = 0;                           // host stamp minus device time
};

struct DecodeCounters {
  std::uint64_t packets = 0;
  std::uint64_t samples = 0;
  std::uint64_t events = 0;
  std::uint64_t blocks = 0;
  std::uint64_t skippedReadings = 0;  // an input above 3 or not bound
  std::uint64_t damagedHeaders = 0;   // counts beyond the packet's blocks, clamped
  std::uint64_t droppedPackets = 0;   // unknown format, timed samples without a rate, short packet
};

// `packet` holds `length` bytes: the header and its blocks as the receive scan handed them over.
void DecodeDataPacket(const std::uint8_t* packet, std::size_t length, const PacketContext& context, PacketSink& sink,
                      DecodeCounters& counters);
