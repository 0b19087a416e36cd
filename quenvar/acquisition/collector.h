#pragma once
// The collector window: drives one data collector on a serial port or on the network link.
//
// A hidden child window of the collection engine, so that the serial port's threads, the link's
// worker and its own timers all reach it on the GUI thread. It identifies the device, sends the
// input modes, ranges and rate, starts the stream, cuts the received bytes into frames and hands
// each reading of an input to whatever is bound to that input (the sensor channel). On the
// bridge of the optical dissolved-oxygen unit it polls the unit by Modbus instead.
//
// Timers (all one-shot): 1 identification unanswered (250 ms), 2 option frame unacknowledged and
// 3 no data after the start (520 ms; a serial collector sends its options again), 5, 6, 7 the
// Modbus cycle (1100, 2200 or 1100, 3000 ms).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/window.h"
#include "quenvar/acquisition/protocol/collector_frame.h"
#include "quenvar/acquisition/protocol/data_packet.h"
#include "quenvar/acquisition/protocol/receive_scan.h"
#include "quenvar/acquisition/protocol/sensor_catalogue.h"
#include "quenvar/acquisition/tcp_link.h"
#include "shared/serial/cn_comm.h"

// Messages of the collection engine's window.
enum : unsigned {
  WM_PORTS_CHANGED = platform::WM_USER + 2001,      // from the discovery: the port list changed
  WM_COLLECTOR_CHANGED = platform::WM_USER + 2002,  // from a collector: its sensors changed
  // To the main view from the driver check; shares the number with WM_COLLECTOR_CHANGED.
  WM_COLLECTOR_DRIVER_MISSING = platform::WM_USER + 2002,
};

// Port kinds: the bridge a collector window's serial port belongs to.
enum : int {
  kPortFrames = 0,  // a USB collector or wireless receiver: the frame protocol at 115200 baud
  kPortModbus = 1,  // the optical dissolved-oxygen unit: Modbus RTU at 9600 baud
};

enum : platform::TimerId {
  kTimerIdentify = 1,
  kTimerOptions = 2,
  kTimerFirstData = 3,
  kTimerModbusStatus = 5,
  kTimerModbusMeasure = 6,
  kTimerModbusRestart = 7,
};

constexpr unsigned kIdentifyWaitMs = 250;
constexpr unsigned kOptionsWaitMs = 520;
constexpr unsigned kModbusNextReadMs = 1100;
constexpr unsigned kModbusAfterStatusMs = 2200;
constexpr unsigned kModbusSilenceMs = 3000;

// What one input of a collector hands its readings to: the sensor channel bound to it.
class CollectorInput {
 public:
  // A 12-bit reading with the input's variant byte, at `time` seconds on the host clock (0 when
  // the collector sends no times).
  virtual void ConvertSample(std::uint16_t raw, std::uint8_t variant, double time) = 0;
  // 1 a packet tick, 2 a leading edge, 3 a trailing edge.
  virtual void OnEvent(int type, double time) = 0;
  // A block of bytes for the input, valid only during the call.
  virtual void DecodeBlock(std::uint16_t byteCount, const std::uint8_t* bytes, std::uint8_t kindByte, double time) = 0;

 protected:
  ~CollectorInput() = default;
};

// What a collector asks of the engine that owns it.
class CollectorEngine {
 public:
  // The collector's first data after acknowledged options, at `time` seconds on the host clock.
  virtual void OnFirstSample(int collectorIndex, double time) = 0;
  // The network link came up or went down: decide again which window is on the link.
  virtual void SelectCollectorLinks() = 0;
  // The collector on serial `port` did not answer its identification; the window gave the port up.
  virtual void OnIdentificationTimeout(int collectorIndex, int port) = 0;
  // The device behind the window's serial port vanished and the window let the port go.
  virtual void OnPortLost() {}

 protected:
  ~CollectorEngine() = default;
};

struct ModbusCounters {
  std::uint64_t requests = 0;
  std::uint64_t bytesReceived = 0;
  std::uint64_t readings = 0;      // measurement replies passed on
  std::uint64_t badChecksums = 0;  // measurement replies with a wrong CRC
  std::uint64_t flushedBytes = 0;  // no reply the host knows, or a reply left unfinished
};

class CCollector : public platform::MessageWindow, private FrameHandler, private PacketSink {
 public:
  // A window under `parent` (the engine's window) with its position in the engine's list. The
  // engine, when given, hears of first data and link changes.
  CCollector(platform::MessageWindow* parent, int index, CollectorEngine* engine = nullptr);
  ~CCollector() override;

  // (Re)assigns the serial port: `port` -1 frees the window. Port kind kPortFrames identifies the
  // collector; kPortModbus starts the unit's poll cycle. Always leaves the network link.
  void OpenCollector(int port, int portKind);
  // Puts the window on the network link: closes its serial port and starts the link to the
  // address (IPv4, network byte order) and TCP port. The collector is identified once connected.
  void OpenNetworkLink(std::uint32_t address, int tcpPort);
  // The requested rate (samples per second per input) and range indices; a change goes out with
  // the next data packet.
  void SetSampling(double rate, const std::array<int, kCollectorInputs>& ranges);
  // Builds the option frame from the identification and the request and sends it.
  void SendOptionCommand();
  // One frame (60 bytes) or whole data packet as the receive scan hands it over.
  void DispatchFrame(std::uint8_t* frame, std::size_t length);

  // "Trannet", "Sorvel", the oxygen unit's name, or "Unknow" (any other kind, or no open port).
  std::wstring CollectorKindName() const;
  // Inputs of the collector's kind: 4, 1 or 0.
  int ChannelCount() const { return ::ChannelCount(deviceKind_); }
  // A serial collector whose port is open under a number, or a network collector whose link is
  // connected.
  bool IsLinkUp() const;

  // The input's channel slot; the engine and the channels fill it. Null: the input is unbound.
  CollectorInput* GetInput(int input) const;
  void SetInput(int input, CollectorInput* channel);

  int Index() const { return index_; }
  int ComPort() const { return comPort_; }
  int PortKind() const { return portKind_; }
  bool IsSerial() const { return serial_; }
  std::uint32_t NetworkAddress() const { return netAddress_; }
  int NetworkPort() const { return netPort_; }
  int DeviceKind() const { return deviceKind_; }
  int FirmwareMajor() const { return firmwareMajor_; }
  int FirmwareMinor() const { return firmwareMinor_; }
  // The sensor id reported on an input (0 = none, or an input beyond 3).
  int SensorId(int input) const;
  std::uint8_t Variant(int input) const;
  int ModeInForce(int input) const;
  int RangeInForce(int input) const;
  double RateInForce() const { return rateInForce_; }
  bool TimeStamped() const { return timeStamped_; }
  std::int64_t ClockOffset() const { return clockOffset_; }
  bool Streaming() const { return streaming_; }
  bool OptionsDirty() const { return optionsDirty_; }
  double RequestedRate() const { return requestedRate_; }
  const std::array<int, kCollectorInputs>& RequestedRanges() const { return requestedRanges_; }

  const ScanCounters& GetScanCounters() const { return scanner_.Counters(); }
  const DecodeCounters& GetDecodeCounters() const { return decodeCounters_; }
  const ModbusCounters& GetModbusCounters() const { return modbusCounters_; }
  CnComm& Port() { return port_; }
  TcpLink& Link() { return link_; }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 private:
  void ResetDeviceState();
  void ClosePortNow();
  void ClearScanner();
  void OnTimer(platform::TimerId id);
  void OnSerialReceive();
  void OnSerialError();
  void OnLinkData();
  // The scanner holds bytes of one connection of the link only.
  void BeginLinkConnection(std::uint32_t connection);
  void OnLinkConnected(std::uint32_t connection);
  void OnLinkLost();
  void FeedScanner(const std::uint8_t* data, std::size_t length, std::uint64_t arrivalMs);
  void OnModbusBytes(const std::uint8_t* data, std::size_t length);
  void SendModbusRead(std::uint16_t firstRegister, std::uint16_t count);
  void Send(const std::uint8_t* frame);
  void SendIdentification();
  void OnIdentification(const std::uint8_t* frame);
  void OnAcknowledgement(const std::uint8_t* frame);
  void OnDataPacket(const std::uint8_t* packet, std::size_t length);
  // Forgets the sensors and tells the engine when there were any.
  void DropSensors();
  void PostChanged();

  // FrameHandler: the receive scan's frames go to DispatchFrame.
  void OnFrame(std::uint8_t* frame, std::size_t length) override { DispatchFrame(frame, length); }
  // PacketSink: the decoded readings go to the inputs' channels.
  bool IsBound(int input) const override { return GetInput(input) != nullptr; }
  void OnSample(int input, int raw, std::uint8_t variant, double time) override;
  void OnEvent(int input, int type, double time) override;
  void OnBlock(int input, const std::uint8_t* data, std::size_t length, std::uint8_t kind, double time) override;

  const int index_;
  CollectorEngine* const engine_;
  CnComm port_;
  TcpLink link_;
  int comPort_ = -1;
  int portKind_ = kPortFrames;
  bool serial_ = true;
  std::uint32_t netAddress_ = 0;
  int netPort_ = 0;
  int deviceKind_ = 0;
  int firmwareMajor_ = 1;
  int firmwareMinor_ = 1;
  std::array<int, kCollectorInputs> sensorIds_{};
  std::array<std::uint8_t, kCollectorInputs> variants_{};
  std::array<int, kCollectorInputs> modesInForce_{};
  std::array<int, kCollectorInputs> rangesInForce_{};
  double rateInForce_ = 100;
  bool timeStamped_ = false;
  std::int64_t clockOffset_ = 0;
  std::array<CollectorInput*, kCollectorInputs> inputs_{};
  ReceiveScanner scanner_;
  std::uint32_t linkConnection_ = 0;  // the link's connection whose bytes the scanner holds
  std::vector<std::uint8_t> modbusBuffer_;
  bool streaming_ = false;
  bool optionsDirty_ = false;
  double requestedRate_ = 250;
  std::array<int, kCollectorInputs> requestedRanges_{};
  bool awaitingFirstData_ = false;
  bool firstSample_ = false;
  // The port changed while the scan was handing over frames: what it still holds is stale.
  bool scanning_ = false;
  bool staleReceive_ = false;
  DecodeCounters decodeCounters_;
  ModbusCounters modbusCounters_;
};
