#pragma once
// A simulated data collector, without transport: bytes from the host in, bytes to the host out.
//
// It speaks the collector frame protocol with its own small parser (so a fault in the host's
// codec is not mirrored here): identification, sampling options and their acknowledgement,
// streamed data packets, the firmware-upgrade echo; or, as the oxygen unit, Modbus RTU. Switches
// add noise, split writes, silence, bad checksums and damaged headers. Test support only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "tools/collector_sim/special_sensors.h"
#include "tools/sim_device/sim_device_core.h"

using SimFrame = std::array<std::uint8_t, 60>;

// A frame with the markers, an id and a payload of `fill` bytes.
SimBytes SimFrameBytes(std::uint8_t id, std::uint8_t fill = 0);

struct SimCollectorConfig {
  int kind = 1;  // 1 USB collector, 2 wireless receiver, 4 oxygen unit
  int firmwareMajor = 2;
  int firmwareMinor = 3;
  std::array<int, 4> sensorIds{};
  std::array<std::uint8_t, 4> variants{};
  std::uint8_t sensorIdHighByte = 0;  // sent in the identification's high bytes (the host ignores them)
  int packetPeriodMs = 20;
  int format = 1;                       // packet format in force: 1 time-stamped, 2 untimed
  std::uint64_t deviceClockOrigin = 0;  // 2 MHz ticks at start; near 2^64 to test the wrap
  bool modbusUnit = false;              // answer Modbus RTU instead of frames
  float modbusTemperature = 25.0f;
  float modbusValue = 1.0f;
  SimSpecialConfig special;  // the special-experiment sensors among sensorIds
};

// What the collector does wrong on purpose.
struct SimFaults {
  int noiseBytes = 0;                // random bytes before every frame or packet sent
  std::size_t splitBytes = 0;        // every write cut into pieces of at most this many bytes (0: whole)
  bool splitPackets = false;         // a packet's header goes in one write, its blocks in the next
  bool silent = false;               // nothing is sent
  bool badChecksums = false;         // upgrade echoes and Modbus replies carry a wrong CRC
  bool damagedHeaders = false;       // packet headers announce more sample words than their blocks hold
  bool answerIdentification = true;  // false: no identification request is answered
  int dropIdentifications = 0;       // the next N identification requests go unanswered
  int dropAcks = 0;                  // the next N option frames go unanswered
  int rateOverride = -1;             // acknowledge this aggregate rate instead of the requested one
};

// What a collector's loader made of the upgrade frames it was sent.
struct SimUpgrade {
  bool started = false;         // a start frame came
  std::uint32_t length = 0;     // the image length the start frame announced
  SimBytes image;               // the chunks' bytes at their offsets
  std::size_t chunks = 0;       // chunk frames taken, repeats included
  std::size_t strayChunks = 0;  // chunks before a start, longer than 48 or beyond the image
  bool ended = false;           // the end frame came with the announced length, every byte written
};

struct SimScriptedEvent {
  int input = 0;
  int edge = 1;  // 1 leading
  std::uint64_t deviceTime = 0;
};

class CollectorCore;

// A sensor that makes event records of its own as time passes (the position sensor's groups):
// asked before every data packet to queue the records due by the device time given.
class SimEventSource {
 public:
  virtual ~SimEventSource() = default;
  virtual void Produce(CollectorCore& core, std::uint64_t deviceTime) = 0;
};

class CollectorCore : public SimDeviceCore {
 public:
  explicit CollectorCore(const SimCollectorConfig& config, std::uint64_t startUs = 0);

  // Bytes from the host at `nowUs`; returns the writes to send back, in order.
  std::vector<SimBytes> Feed(const std::uint8_t* data, std::size_t length, std::uint64_t nowUs) override;
  // The data packets due by `nowUs`.
  std::vector<SimBytes> Tick(std::uint64_t nowUs) override;
  // Microseconds until the next packet is due (-1: none is).
  std::int64_t UsUntilTick(std::uint64_t nowUs) const override;

  SimCollectorConfig& Config() { return config_; }
  SimFaults& GetFaults() { return faults_; }
  // Raw 12-bit reading sent for an input; a ramp adds `step` per sample.
  void SetSignal(int input, int raw, int step = 0);
  // The raw reading the next sample of an input carries.
  int Signal(int input) const { return raw_[input]; }
  void QueueEvent(const SimScriptedEvent& event) { events_.push_back(event); }
  void QueueBlock(int input, const SimBytes& bytes, std::uint8_t kind);
  void SetEventSource(std::shared_ptr<SimEventSource> source) { eventSource_ = std::move(source); }

  std::uint64_t DeviceTime(std::uint64_t nowUs) const;
  bool Streaming() const { return streaming_; }
  const std::vector<SimFrame>& Received() const { return received_; }
  const std::vector<SimFrame>& AcksSent() const { return acksSent_; }
  std::size_t PacketsSent() const { return packetsSent_; }
  const SimUpgrade& Upgrade() const { return upgrade_; }
  int ModbusRequests() const { return modbusRequests_; }
  // The first register of every Modbus request, in order.
  const std::vector<unsigned>& ModbusLog() const { return modbusLog_; }

  static std::uint16_t Crc(const std::uint8_t* data, std::size_t length);

 private:
  void OnHostFrame(const SimFrame& f, std::uint64_t nowUs, std::vector<SimBytes>& out);
  void OnUpgradeFrame(const SimFrame& f);
  void FeedModbus(std::vector<SimBytes>& out);
  SimBytes BuildPacket(std::uint64_t nowUs);
  void Emit(SimBytes bytes, std::vector<SimBytes>& out, std::size_t headerSplit = 0);

  SimCollectorConfig config_;
  SimFaults faults_;
  std::uint64_t startUs_;
  SimBytes input_;
  std::vector<SimFrame> received_;
  std::vector<SimFrame> acksSent_;
  std::array<std::uint8_t, 4> modes_{};
  int aggregate_ = 0;
  bool streaming_ = false;
  std::uint64_t nextPacketUs_ = 0;
  std::uint64_t lastSampleUs_ = 0;
  double sampleDebt_ = 0;
  std::size_t nextWord_ = 0;  // the sampled inputs take the words in turn, across packets
  std::array<int, 4> raw_{{2048, 2048, 2048, 2048}};
  std::array<int, 4> step_{};
  std::deque<SimScriptedEvent> events_;
  std::shared_ptr<SimEventSource> eventSource_;
  struct PendingBlock {
    SimBytes bytes;
    std::uint8_t kind;
  };
  std::array<std::deque<PendingBlock>, 4> blocks_;
  // The special sensors' own blocks, on inputs in data-block mode.
  void PollSpecialSensors(std::uint64_t nowUs);
  std::array<std::unique_ptr<SimBlockSource>, 4> special_;
  std::array<int, 4> specialIds_{{-1, -1, -1, -1}};  // the ids special_ was made for
  std::size_t packetsSent_ = 0;
  SimUpgrade upgrade_;
  std::vector<bool> written_;  // the image bytes a chunk has written
  int modbusRequests_ = 0;
  std::vector<unsigned> modbusLog_;
  std::uint32_t noiseSeed_ = 12345;
};
