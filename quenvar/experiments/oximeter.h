#pragma once
// The finger-clip pulse oximeter: its bytes come in blocks of any length and are put together
// into 7-byte frames (a start byte with bit 7 set, six bytes with it clear), each carrying one
// sample of the pulse wave, the beat mark, the signal strength, pulse rate, SpO2, temperature
// and the probe's troubles.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// "No value" of each read-out, as the oximeter sends them before it has a reading.
constexpr int kNoPulse = 255;
constexpr int kNoSpO2 = 127;
constexpr int kNoTemperature = 0;

// The probe's troubles, in the order in which they replace each other in the status line.
enum OximeterStatus : unsigned {
  kOximeterProbeFailure = 1u << 0,
  kOximeterFingerOut = 1u << 1,
  kOximeterSearching = 1u << 2,
  kOximeterNoSignal = 1u << 3,
};

struct OximeterFrame {
  static constexpr std::size_t kBytes = 7;

  // Bits 0-6 the wave sample (100 is full height), bit 7 the beat mark.
  std::uint8_t wave = 0;
  int strength = 0;  // 0 to 15
  // The strength bar's blocks: the bar's bits scaled by the strength (up to 28; above 15 none).
  int barLevel = 0;
  int pulse = kNoPulse;              // beats a minute
  int spo2 = kNoSpO2;                // per cent
  int temperature = kNoTemperature;  // tenths of a degree Celsius
  unsigned status = 0;               // OximeterStatus bits
};

// One frame of exactly kBytes bytes.
OximeterFrame DecodeOximeterFrame(const std::uint8_t* frame);

// The status line: the last of the probe's troubles, then a word on the temperature probe when
// there is no temperature; each followed by a blank.
std::wstring OximeterStatusText(const OximeterFrame& frame);

// The read-outs' texts, "--" for no value.
std::wstring PulseText(int pulse);
std::wstring SpO2Text(int spo2);
std::wstring TemperatureText(int tenths);
// The white blocks of the strength bar out of 16.
int StrengthBlocks(int barLevel);

// Puts frames together from the oximeter's blocks. It holds at most 511 bytes: a block that would
// reach 512 is dropped with everything held. Bytes before a start byte, and a frame cut short by
// the next start byte, are dropped once a later frame is complete; a frame cut across blocks
// waits for its rest.
class OximeterStream {
 public:
  static constexpr std::size_t kBufferBytes = 512;
  // The read-outs follow the frames only every this many, so the numbers can be read.
  static constexpr int kReadoutEvery = 51;

  struct Frame {
    OximeterFrame values;
    bool readoutTurn = false;  // this frame's values are to be shown in the read-outs
  };

  // The stream the oximeter's dialogs share: what one dialog leaves held, the next takes up.
  static OximeterStream& Shared();

  // Takes a block in; appends the frames completed to `frames`, answers their number.
  std::size_t Feed(const std::uint8_t* bytes, std::size_t count, std::vector<Frame>& frames);
  // Forgets what is held, the read-out turn and the counts.
  void Reset();

  std::size_t Held() const { return held_; }
  std::size_t Frames() const { return frames_; }
  std::size_t Overflows() const { return overflows_; }
  // Bytes lost: to overflows and outside frames.
  std::size_t DroppedBytes() const { return droppedBytes_; }

 private:
  std::uint8_t buffer_[kBufferBytes] = {};
  std::size_t held_ = 0;
  int sinceReadout_ = 0;
  std::size_t frames_ = 0;
  std::size_t overflows_ = 0;
  std::size_t droppedBytes_ = 0;
};

// The plethysmogram: the newest samples, written round a ring sized to the wave area; at least
// one, however narrow the area.
class PlethRing {
 public:
  static constexpr std::uint8_t kBlank = 128;

  // Two pixels a sample across the area less its 16-pixel margins.
  static int SizeFor(int waveAreaWidth);

  explicit PlethRing(int size = 1);
  void Resize(int size);
  // Stores a sample at the write position and moves it on.
  void Push(std::uint8_t sample);

  int Size() const { return static_cast<int>(samples_.size()); }
  int Position() const { return position_; }
  // How many places hold a sample since the ring was sized.
  int Filled() const { return filled_; }
  std::uint8_t At(int index) const { return samples_[static_cast<std::size_t>(index)]; }
  // The newest sample and the one before it (blank before there are any).
  std::uint8_t Newest() const;
  std::uint8_t BeforeNewest() const;

 private:
  std::vector<std::uint8_t> samples_;
  int position_ = 0;
  int filled_ = 0;
};
