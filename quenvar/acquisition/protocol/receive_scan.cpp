/*
 * Accumulates collector bytes in a fixed buffer and cuts complete frames and data packets out of
 * it for a FrameHandler. Append copies each chunk in and records a mark holding where the chunk
 * ends and when it arrived. Scan walks the buffer, resynchronising one byte at a time, stamps
 * option acknowledgements from the marks, and hands frames over. Discard then shifts out the
 * consumed bytes and rebases the marks, so every scan starts at buffer position 0.
 */
#include "quenvar/acquisition/protocol/receive_scan.h"

#include <algorithm>
#include <cstring>

std::size_t ReceiveScanner::PacketLength(const std::uint8_t* header) {
  const std::size_t frames =
      1u + header[kPacketSampleBlocksAt] + header[kPacketEventBlocksAt] + header[kPacketDataBlocksAt];
  // For example, B=50, E=20, D=20 is 91 frames, or 5460 bytes, which exceeds the 5280-byte buffer,
  // so the result is 0.
  return frames * kCollectorFrameSize <= kReceiveBufferSize ? frames * kCollectorFrameSize : 0;
}

void ReceiveScanner::Clear() {
  fill_ = 0;
  markCount_ = 0;
}

void ReceiveScanner::Feed(const std::uint8_t* data, std::size_t length, std::uint64_t arrivalMs,
                          FrameHandler& handler) {
  counters_.bytesReceived += length;
  while (length > 0) {
    // A full buffer always yields progress: the longest packet fits it whole.
    const std::size_t take = std::min(length, kReceiveBufferSize - fill_);
    Append(data, take, arrivalMs);
    data += take;
    length -= take;
    Scan(handler);
  }
}

void ReceiveScanner::Append(const std::uint8_t* data, std::size_t length, std::uint64_t arrivalMs) {
  if (length == 0) return;
  std::memcpy(buffer_.data() + fill_, data, length);
  fill_ += length;
  // A chunk with the same arrival time as the previous one extends that mark instead of taking a
  // new one.
  if (markCount_ > 0 && marks_[markCount_ - 1].ms == arrivalMs) {
    marks_[markCount_ - 1].end = fill_;
    return;
  }
  if (markCount_ == kMaxMarks) {
    // Many tiny chunks: the two oldest merge, taking the later time.
    std::memmove(&marks_[0], &marks_[1], sizeof(Mark) * (kMaxMarks - 1));
    --markCount_;
  }
  marks_[markCount_++] = Mark{fill_, arrivalMs};
}

// A position belongs to the first chunk whose end lies beyond it. If no mark covers it, the last
// time is used, and with no marks the result is 0.
std::uint64_t ReceiveScanner::ArrivalOf(std::size_t position) const {
  for (std::size_t i = 0; i < markCount_; ++i)
    if (position < marks_[i].end) return marks_[i].ms;
  return markCount_ ? marks_[markCount_ - 1].ms : 0;
}

void ReceiveScanner::Discard(std::size_t count) {
  if (count == 0) return;
  if (count >= fill_) {
    Clear();
    return;
  }
  std::memmove(buffer_.data(), buffer_.data() + count, fill_ - count);
  fill_ -= count;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < markCount_; ++i) {
    // Marks ending inside the discarded prefix vanish and the rest shift down. For example, ends
    // 100 and 250 with 120 discarded leave one mark ending at 130.
    if (marks_[i].end <= count) continue;
    marks_[kept++] = Mark{marks_[i].end - count, marks_[i].ms};
  }
  markCount_ = kept;
}

void ReceiveScanner::Scan(FrameHandler& handler) {
  std::size_t pos = 0;
  while (fill_ - pos >= kCollectorFrameSize) {
    std::uint8_t* at = buffer_.data() + pos;
    if (!IsCollectorFrameAt(at)) {
      ++pos;
      ++counters_.bytesSkipped;
      continue;
    }
    std::size_t length = kCollectorFrameSize;
    if (at[kFrameIdAt] == CID_DATA) {
      length = PacketLength(at);
      if (length == 0) {
        // A header longer than the buffer can never complete; waiting for it would wedge the
        // receiver, so it is noise.
        ++counters_.oversizedHeaders;
        ++pos;
        ++counters_.bytesSkipped;
        continue;
      }
      // Breaking leaves `pos` at the header, so Discard moves the partial packet to the buffer's
      // start and the next Feed resumes there.
      if (fill_ - pos < length) break;
      ++counters_.packetsFound;
    } else if (at[kFrameIdAt] == CID_OPTION) {
      // The acknowledgement is stamped before the handler sees it, using the arrival of the chunk
      // holding its last byte.
      StampAcknowledgement(at, HostStamp(ArrivalOf(pos + kCollectorFrameSize - 1)));
      ++counters_.acksStamped;
    }
    ++counters_.framesFound;
    handler.OnFrame(at, length);
    pos += length;
  }
  Discard(pos);
}
