/*
 * Decodes the oximeter's 7-byte frames into read-outs and keeps wave samples for drawing.
 * OximeterStream::Feed appends each block to a held buffer and rescans it for complete frames. It
 * decodes those frames through DecodeOximeterFrame and moves any unfinished tail to the front for
 * the next block. Every 51st frame since the last Reset is marked as the read-out turn. The text
 * functions format a decoded frame, and PlethRing stores wave samples in a ring sized from the
 * wave area's width.
 */
#include "quenvar/experiments/oximeter.h"

#include <algorithm>
#include <cstring>

#include "platform/core/string_table.h"
#include "quenvar/string_ids.h"

namespace {

constexpr std::uint8_t kStartBit = 0x80;
constexpr int kStrengthBlocks = 16;
constexpr int kWaveMargin = 16;

bool IsStart(std::uint8_t byte) {
  return (byte & kStartBit) != 0;
}

}  // namespace

OximeterFrame DecodeOximeterFrame(const std::uint8_t* frame) {
  OximeterFrame f;
  // Byte 1 gives bits 0-6 of the wave, and bit 6 of byte 0 adds the beat mark as bit 7.
  f.wave = frame[1] & 0x7F;
  if (frame[0] & 0x40) f.wave |= 0x80;
  f.strength = frame[0] & 0x0F;
  // The bar is the low nibble of byte 2 times the strength, divided by 8: 8 and 4 give 4, while 15
  // and 15 give 28.
  f.barLevel = ((frame[2] & 0x0F) * f.strength) >> 3;
  // Bit 6 of byte 2 is the pulse's 128 bit; with it set and 0x7F in byte 3 the pulse is 255, the
  // no-pulse value.
  f.pulse = ((frame[2] >> 6) & 1) * 128 + (frame[3] & 0x7F);
  f.spo2 = frame[4] & 0x7F;
  // Bytes 5 and 6 are whole degrees and tenths: 36 and 5 give 365.
  f.temperature = frame[5] * 10 + frame[6];
  if (frame[0] & 0x20) f.status |= kOximeterProbeFailure;
  if (frame[2] & 0x10) f.status |= kOximeterFingerOut;
  if (frame[2] & 0x20) f.status |= kOximeterSearching;
  if (frame[0] & 0x10) f.status |= kOximeterNoSignal;
  return f;
}

std::wstring OximeterStatusText(const OximeterFrame& frame) {
  static constexpr struct {
    unsigned flag;
    unsigned text;
  } kTroubles[] = {
      {kOximeterProbeFailure, kStringProbeFailure},
      {kOximeterFingerOut, kStringFingerClipEmpty},
      {kOximeterSearching, kStringSearchingPulse},
      {kOximeterNoSignal, kStringNoPulseSignal},
  };
  std::wstring text;
  for (const auto& trouble : kTroubles)
    if (frame.status & trouble.flag) text = platform::LoadString(trouble.text) + L' ';
  if (frame.temperature == kNoTemperature) text += platform::LoadString(kStringTemperatureProbeOff) + L' ';
  return text;
}

std::wstring PulseText(int pulse) {
  return pulse == kNoPulse ? L"--" : std::to_wstring(pulse);
}

std::wstring SpO2Text(int spo2) {
  return spo2 == kNoSpO2 ? L"--" : std::to_wstring(spo2);
}

std::wstring TemperatureText(int tenths) {
  if (tenths == kNoTemperature) return L"--";
  // 365 becomes "36.5".
  return std::to_wstring(tenths / 10) + L'.' + std::to_wstring(tenths % 10);
}

int StrengthBlocks(int barLevel) {
  // Bar levels of 16 to 28 show no blocks.
  return barLevel >= 0 && barLevel < kStrengthBlocks ? barLevel : 0;
}

OximeterStream& OximeterStream::Shared() {
  // A function-local static, built on first use and kept for the rest of the run.
  static OximeterStream stream;
  return stream;
}

// Also zeroes the buffer and restarts the read-out count.
void OximeterStream::Reset() {
  *this = OximeterStream();
}

std::size_t OximeterStream::Feed(const std::uint8_t* bytes, std::size_t count, std::vector<Frame>& frames) {
  // A null or empty block changes nothing.
  if (!bytes || count == 0) return 0;
  // 500 bytes held plus 12 new reach 512, and all 512 count as dropped.
  if (held_ + count >= kBufferBytes) {
    ++overflows_;
    droppedBytes_ += held_ + count;
    held_ = 0;
    return 0;
  }
  std::memcpy(buffer_ + held_, bytes, count);
  held_ += count;
  // Fewer than seven bytes cannot hold a frame, so they wait for more.
  if (held_ < OximeterFrame::kBytes) return 0;

  // Every block is scanned from the front: a frame cut across blocks is found whole.
  std::uint8_t frame[OximeterFrame::kBytes];
  std::size_t length = 0;
  bool inFrame = false;
  std::size_t consumed = 0;
  std::size_t found = 0;
  for (std::size_t i = 0; i < held_; ++i) {
    const std::uint8_t byte = buffer_[i];
    // A start byte restarts the frame and drops any partial one before it.
    if (IsStart(byte)) {
      inFrame = true;
      length = 0;
      frame[length++] = byte;
    } else if (inFrame) {
      frame[length++] = byte;
    }
    if (length < OximeterFrame::kBytes) continue;
    Frame done;
    done.values = DecodeOximeterFrame(frame);
    // The turn comes on the frame after fifty without one.
    if (sinceReadout_++ == kReadoutEvery - 1) {
      sinceReadout_ = 0;
      done.readoutTurn = true;
    }
    frames.push_back(done);
    ++found;
    length = 0;
    inFrame = false;
    // consumed marks the end of the last complete frame; the bytes after it are kept.
    consumed = i + 1;
  }
  frames_ += found;
  // These are the bytes up to the last frame's end that belong to no frame: 2 stray bytes then one
  // frame give consumed 9, found 1 and 2 dropped.
  droppedBytes_ += consumed - found * OximeterFrame::kBytes;
  if (consumed > 0) {
    // The unfinished tail, if any, moves to the front; when no frame is found nothing is consumed
    // and every byte stays held, stray ones included.
    std::memmove(buffer_, buffer_ + consumed, held_ - consumed);
    held_ -= consumed;
  }
  return found;
}

int PlethRing::SizeFor(int waveAreaWidth) {
  // A 432-pixel area gives 200 samples; any area under 36 pixels gives 1.
  return std::max(1, (waveAreaWidth - 2 * kWaveMargin) / 2);
}

PlethRing::PlethRing(int size) {
  Resize(size);
}

void PlethRing::Resize(int size) {
  // Every place starts blank and writing restarts at place 0.
  samples_.assign(static_cast<std::size_t>(std::max(1, size)), kBlank);
  position_ = 0;
  filled_ = 0;
}

void PlethRing::Push(std::uint8_t sample) {
  samples_[static_cast<std::size_t>(position_)] = sample;
  // filled_ stops at the ring's size once every place has been written.
  filled_ = std::min(filled_ + 1, Size());
  if (++position_ >= Size()) position_ = 0;
}

std::uint8_t PlethRing::Newest() const {
  // The newest sample sits one place behind the write position, wrapping: at position 0 of 200 it
  // reads place 199.
  return samples_[static_cast<std::size_t>((position_ + Size() - 1) % Size())];
}

std::uint8_t PlethRing::BeforeNewest() const {
  // Adding twice the size keeps the index non-negative in a ring of one, where both reads give the
  // same place.
  return samples_[static_cast<std::size_t>((position_ + 2 * Size() - 2) % Size())];
}
