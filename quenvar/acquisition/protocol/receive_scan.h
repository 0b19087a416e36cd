#pragma once
// Cuts frames and data packets out of the byte stream a collector sends.
//
// The stream may start mid-frame, carry noise, split a packet over many reads or hold a damaged
// header. The scanner resynchronises one byte at a time, waits for the rest of a packet, treats a
// header that could never fit its buffer as noise, and counts what it skipped. Each option
// acknowledgement is stamped with the arrival time of the chunk that brought its last byte,
// wherever it lies in the stream.
#include <array>
#include <cstddef>
#include <cstdint>

#include "quenvar/acquisition/protocol/collector_frame.h"

constexpr std::size_t kReceiveBufferSize = 88 * kCollectorFrameSize;  // 5280

struct ScanCounters {
  std::uint64_t bytesReceived = 0;
  std::uint64_t bytesSkipped = 0;      // noise before a frame, one byte at a time
  std::uint64_t framesFound = 0;       // frames handed over, packets included
  std::uint64_t packetsFound = 0;      // data packets handed over whole
  std::uint64_t oversizedHeaders = 0;  // packet headers longer than the buffer, skipped as noise
  std::uint64_t acksStamped = 0;
};

// Receives each frame (60 bytes) or whole data packet ((1 + B + E + D) x 60 bytes). The bytes
// stay valid only during the call; the handler may change them.
class FrameHandler {
 public:
  virtual void OnFrame(std::uint8_t* frame, std::size_t length) = 0;

 protected:
  ~FrameHandler() = default;
};

class ReceiveScanner {
 public:
  // Appends `length` bytes that arrived at `arrivalMs` (host clock) and hands over every frame
  // that is complete. Nothing is dropped: the bytes go in as the buffer frees up.
  void Feed(const std::uint8_t* data, std::size_t length, std::uint64_t arrivalMs, FrameHandler& handler);

  // Bytes waiting for the rest of a frame or packet.
  std::size_t Pending() const { return fill_; }
  const ScanCounters& Counters() const { return counters_; }
  void Clear();

  // Length of the packet a '2' header announces, or 0 when it could never fit the buffer.
  static std::size_t PacketLength(const std::uint8_t* header);

 private:
  void Append(const std::uint8_t* data, std::size_t length, std::uint64_t arrivalMs);
  void Scan(FrameHandler& handler);
  std::uint64_t ArrivalOf(std::size_t position) const;
  void Discard(std::size_t count);

  // Where each received chunk ends in the buffer, and when it arrived.
  struct Mark {
    std::size_t end;
    std::uint64_t ms;
  };
  static constexpr std::size_t kMaxMarks = 64;

  std::array<std::uint8_t, kReceiveBufferSize> buffer_{};
  std::size_t fill_ = 0;
  std::array<Mark, kMaxMarks> marks_{};
  std::size_t markCount_ = 0;
  ScanCounters counters_;
};
