#include "quenvar/acquisition/collector.h"

#include <algorithm>
#include <cmath>

#include "platform/core/timers.h"
#include "quenvar/acquisition/protocol/modbus_rtu.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/model/log/logger.h"

namespace {

constexpr unsigned kFrameBaud = 115200;
constexpr unsigned kModbusBaud = 9600;
constexpr std::size_t kDrainPiece = 512;
constexpr std::size_t kModbusMeasureReply = 13;  // 01 03 08, two floats, CRC
constexpr std::uint8_t kThermistorVariant = 10;

double HostSeconds() {
  return static_cast<double>(platform::ClockMs()) / 1000.0;
}

}  // namespace

CCollector::CCollector(platform::MessageWindow* parent, int index, CollectorEngine* engine)
    : MessageWindow(parent), index_(index), engine_(engine) {
  ResetDeviceState();
  port_.SetOwner(GetSafeHwnd());
  port_.SetOption(EN_THREAD | EN_OVERLAPPED | EN_RX_BUFFER | EN_RX_THREAD);
  port_.SetReceiveStamp(&StampReceivedChunk);
  link_.owner = GetSafeHwnd();
}

CCollector::~CCollector() {
  // While this object is whole, so WM_DESTROY reaches this class's handler.
  DestroyWindow();
}

void CCollector::ResetDeviceState() {
  deviceKind_ = 0;
  firmwareMajor_ = 1;
  firmwareMinor_ = 1;
  sensorIds_.fill(0);
  variants_.fill(0);
  rangesInForce_.fill(0);
  rateInForce_ = 100;
  timeStamped_ = false;
  clockOffset_ = 0;
  serial_ = true;
  netAddress_ = 0;
  netPort_ = 0;
}

int CCollector::SensorId(int input) const {
  return input >= 0 && input < static_cast<int>(kCollectorInputs) ? sensorIds_[input] : 0;
}
std::uint8_t CCollector::Variant(int input) const {
  return input >= 0 && input < static_cast<int>(kCollectorInputs) ? variants_[input] : 0;
}
int CCollector::ModeInForce(int input) const {
  return input >= 0 && input < static_cast<int>(kCollectorInputs) ? modesInForce_[input] : 0;
}
int CCollector::RangeInForce(int input) const {
  return input >= 0 && input < static_cast<int>(kCollectorInputs) ? rangesInForce_[input] : 0;
}

CollectorInput* CCollector::GetInput(int input) const {
  return input >= 0 && input < static_cast<int>(kCollectorInputs) ? inputs_[input] : nullptr;
}

void CCollector::SetInput(int input, CollectorInput* channel) {
  if (input >= 0 && input < static_cast<int>(kCollectorInputs)) inputs_[input] = channel;
}

std::wstring CCollector::CollectorKindName() const {
  if (port_.IsOpen()) {
    switch (deviceKind_) {
      case kKindTrannet:
        return L"Trannet";
      case kKindSorvel:
        return L"Sorvel";
      case kKindOxygenUnit:
        return L"光学溶解氧";
    }
  }
  return L"Unknow";
}

bool CCollector::IsLinkUp() const {
  return serial_ ? port_.IsOpen() && comPort_ != -1 : link_.connected.load();
}

// --- Ports and the link -----------------------------------------------------------------------

void CCollector::ClosePortNow() {
  if (port_.IsOpen()) port_.ClosePort(kCommThreadStopMs);
  // What the old device sent and nobody read must not reach the next one.
  port_.ReadReceived(nullptr, port_.ReceivedSize());
  modbusBuffer_.clear();
  ClearScanner();
}

void CCollector::ClearScanner() {
  if (scanning_)
    staleReceive_ = true;  // the scan is handing over frames: it clears itself when it returns
  else
    scanner_.Clear();
}

void CCollector::OpenCollector(int port, int portKind) {
  // A window taken off the network forgets the device it reached there.
  const bool unchanged = serial_ && ((port == comPort_ && port_.IsOpen()) || (port == -1 && comPort_ == -1));
  serial_ = true;
  netAddress_ = 0;
  netPort_ = 0;
  StopTcpLink(link_);
  for (platform::TimerId id : {kTimerIdentify, kTimerFirstData, kTimerOptions}) platform::KillTimer(GetSafeHwnd(), id);
  // The port already served: a Modbus unit keeps its kind and its poll cycle.
  if (unchanged && port != -1) return;
  portKind_ = kPortFrames;
  for (platform::TimerId id : {kTimerModbusRestart, kTimerModbusMeasure, kTimerModbusStatus})
    platform::KillTimer(GetSafeHwnd(), id);
  if (unchanged) return;

  ClosePortNow();
  comPort_ = -1;
  ResetDeviceState();
  optionsDirty_ = false;
  streaming_ = false;
  if (port == -1) return;
  const int kind = portKind == kPortFrames ? kPortFrames : kPortModbus;
  if (!port_.OpenPortNumber(port, kind == kPortFrames ? kFrameBaud : kModbusBaud)) return;
  comPort_ = port;
  portKind_ = kind;
  if (kind == kPortFrames) {
    SendIdentification();
    platform::SetTimer(GetSafeHwnd(), kTimerIdentify, kIdentifyWaitMs);
    return;
  }
  SendModbusRead(kModbusStatusRegister, 1);
  platform::SetTimer(GetSafeHwnd(), kTimerModbusRestart, kModbusSilenceMs);
  deviceKind_ = kKindTrannet;
  firmwareMajor_ = 0;
  firmwareMinor_ = 0;
  sensorIds_ = {kSensorOxygenUnit, 0, 0, 0};
  modesInForce_[0] = kModeBlocks;
  rangesInForce_[0] = 0;
  PostChanged();
}

void CCollector::OpenNetworkLink(std::uint32_t address, int tcpPort) {
  platform::KillAllTimers(GetSafeHwnd());
  ClosePortNow();
  DropSensors();
  ResetDeviceState();
  comPort_ = -1;
  portKind_ = kPortFrames;
  streaming_ = false;
  optionsDirty_ = false;
  serial_ = false;
  netAddress_ = address;
  netPort_ = tcpPort;
  link_.owner = GetSafeHwnd();
  StartTcpLink(link_, address, tcpPort);
}

void CCollector::Send(const std::uint8_t* frame) {
  if (serial_)
    port_.QueueWrite(kCollectorFrameSize, frame);
  else
    QueueTcpSend(link_, frame, static_cast<int>(kCollectorFrameSize));
}

void CCollector::SendIdentification() {
  if (serial_) QUENVAR_LOGF(LOG_MAIN_LOGGER_ID, LOG_LEVEL_INFO, "Writed CCommand::CID_GETDEVINFO.");
  Send(CCommand::Make(CID_GETDEVINFO).GetBuffer());
}

void CCollector::SendModbusRead(std::uint16_t firstRegister, std::uint16_t count) {
  // A reply left unfinished must not swallow the start of the answer to this one.
  modbusCounters_.flushedBytes += modbusBuffer_.size();
  modbusBuffer_.clear();
  const ModbusRequest request = MakeModbusRequest(firstRegister, count);
  port_.QueueWrite(request.size(), request.data());
  ++modbusCounters_.requests;
}

void CCollector::PostChanged() {
  if (GetParent())
    platform::PostMessage(GetParent()->GetSafeHwnd(), WM_COLLECTOR_CHANGED, GetSafeHwnd(),
                          static_cast<platform::LParam>(comPort_));
}

void CCollector::DropSensors() {
  const bool had = std::any_of(sensorIds_.begin(), sensorIds_.end(), [](int id) { return id != 0; });
  sensorIds_.fill(0);
  if (had) PostChanged();
}

// --- Sampling options -------------------------------------------------------------------------

void CCollector::SetSampling(double rate, const std::array<int, kCollectorInputs>& ranges) {
  // Below 250 Hz the collector samples at 250 Hz anyway.
  bool changed = (requestedRate_ > 250 || rate > 250) && rate != requestedRate_;
  requestedRate_ = rate;
  for (std::size_t i = 0; i < kCollectorInputs; ++i) {
    if (ranges[i] == requestedRanges_[i]) continue;
    requestedRanges_[i] = ranges[i];
    changed = true;
  }
  if (!serial_ || changed) {
    optionsDirty_ = true;
    firstSample_ = false;
  }
  // The unit has no options to acknowledge: its next reading is the first data of a collection
  // armed at any rate.
  if (portKind_ == kPortModbus) firstSample_ = true;
}

namespace {

OptionRequest MakeOptionRequest(const std::array<int, kCollectorInputs>& ids,
                                const std::array<std::uint8_t, kCollectorInputs>& variants,
                                const std::array<int, kCollectorInputs>& ranges, double rate) {
  OptionRequest request;
  request.sensorTableSize = static_cast<int>(GetSensorSet().size());
  request.rate = rate;
  for (std::size_t i = 0; i < kCollectorInputs; ++i) {
    const SensorType* type = FindSensorType(ids[i]);
    request.inputs[i] = OptionInput{ids[i], variants[i], type ? type->Category : 0, ranges[i]};
  }
  return request;
}

}  // namespace

void CCollector::SendOptionCommand() {
  firstSample_ = false;
  optionsDirty_ = false;
  OptionRequest request = MakeOptionRequest(sensorIds_, variants_, requestedRanges_, requestedRate_);
  COptionCommand command = BuildOptionCommand(request);
  for (std::size_t i = 0; i < kCollectorInputs; ++i) requestedRanges_[i] = request.inputs[i].rangeIndex;
  Send(command.GetBuffer());
  platform::SetTimer(GetSafeHwnd(), kTimerOptions, kOptionsWaitMs);
}

// --- Messages ---------------------------------------------------------------------------------

platform::LResult CCollector::WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) {
  switch (message) {
    case platform::WM_DESTROY:
      port_.ClosePort(kCommThreadStopMs);
      StopTcpLink(link_);
      return 0;
    case platform::WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_SERIAL_RECEIVE:
      OnSerialReceive();
      return 0;
    case WM_SERIAL_ERROR:
      OnSerialError();
      return 0;
    case WM_LINK_DATA:
      OnLinkData();
      return 0;
    case WM_LINK_CONNECTED:
      OnLinkConnected(static_cast<std::uint32_t>(lParam));
      return 0;
    case WM_LINK_LOST:
      OnLinkLost();
      return 0;
    default:
      return MessageWindow::WindowProc(message, wParam, lParam);
  }
}

void CCollector::OnTimer(platform::TimerId id) {
  const platform::Handle self = GetSafeHwnd();
  platform::KillTimer(self, id);
  const bool modbus = serial_ && portKind_ == kPortModbus && port_.IsOpen();
  switch (id) {
    case kTimerIdentify:
      platform::KillTimer(self, kTimerFirstData);
      if (serial_ && port_.IsOpen()) {
        // Give the port up, so the engine can assign it again; whatever the collector had
        // reported is gone with it.
        const int port = comPort_;
        ClosePortNow();
        comPort_ = -1;
        streaming_ = false;
        DropSensors();
        if (engine_ && port != -1) engine_->OnIdentificationTimeout(index_, port);
      }
      return;
    case kTimerOptions:
    case kTimerFirstData:
      if (serial_) SendOptionCommand();
      return;
    // The poll cycle runs only on the unit's own port: a timer left from an earlier port must not
    // send Modbus requests to a frame collector.
    case kTimerModbusStatus:
      if (!modbus) return;
      SendModbusRead(kModbusStatusRegister, 1);
      platform::SetTimer(self, kTimerModbusRestart, kModbusSilenceMs);
      return;
    case kTimerModbusMeasure:
      if (!modbus) return;
      SendModbusRead(kModbusMeasurementRegister, 4);
      platform::SetTimer(self, kTimerModbusRestart, kModbusSilenceMs);
      return;
    case kTimerModbusRestart:
      if (!modbus) return;
      SendModbusRead(kModbusInfoRegister, 7);
      platform::SetTimer(self, kTimerModbusRestart, kModbusSilenceMs);
      return;
    default:
      return;
  }
}

void CCollector::OnSerialReceive() {
  if (!serial_) return;
  std::uint8_t piece[kDrainPiece];
  std::vector<ReceivedSpan> spans;
  for (;;) {
    const int port = comPort_;
    spans.clear();
    const std::size_t n = port_.ReadReceived(piece, sizeof piece, &spans);
    std::size_t at = 0;
    for (const ReceivedSpan& span : spans) {
      if (portKind_ == kPortFrames)
        FeedScanner(piece + at, span.bytes, span.arrivalMs);
      else
        OnModbusBytes(piece + at, span.bytes);
      at += span.bytes;
      // A frame reassigned the port: the rest belongs to the old device.
      if (comPort_ != port || !port_.IsOpen()) return;
    }
    if (n < sizeof piece) return;
  }
}

// The device went away (unplugged): the port is closed at once and the engine told, so no
// channel waits for data from a collector that is gone.
void CCollector::OnSerialError() {
  if (!serial_ || !port_.IsOpen() || !port_.DeviceLost()) return;
  platform::KillAllTimers(GetSafeHwnd());
  ClosePortNow();
  comPort_ = -1;
  streaming_ = false;
  optionsDirty_ = false;
  DropSensors();
  if (engine_) engine_->OnPortLost();
}

void CCollector::OnLinkData() {
  if (serial_) return;
  while (CSerialBlocks* block = TakeReceivedBlock(link_)) {
    const std::size_t count =
        static_cast<std::size_t>(std::clamp(block->count, 0, static_cast<int>(kSerialBlockBytes)));
    // Bytes of a newer connection may be queued before its connection is reported.
    BeginLinkConnection(block->connection);
    FeedScanner(block->data, count, block->arrivalMs);
    delete block;
    if (serial_) return;  // the engine took the window off the link meanwhile
  }
}

// A packet cut off with the old connection would otherwise wait on, swallowing what the new one
// sends (its identification reply first), and never complete. A connection reported only after a
// newer one's bytes came in is over: what the scanner holds is the newer one's. The difference
// tells newer from older across the count's wrap.
void CCollector::BeginLinkConnection(std::uint32_t connection) {
  if (static_cast<std::int32_t>(connection - linkConnection_) <= 0) return;
  linkConnection_ = connection;
  ClearScanner();
}

void CCollector::OnLinkConnected(std::uint32_t connection) {
  if (engine_) engine_->SelectCollectorLinks();
  if (serial_) return;
  BeginLinkConnection(connection);
  SendIdentification();
  platform::SetTimer(GetSafeHwnd(), kTimerIdentify, kIdentifyWaitMs);
}

void CCollector::OnLinkLost() {
  if (engine_) engine_->SelectCollectorLinks();
  DropSensors();
}

void CCollector::FeedScanner(const std::uint8_t* data, std::size_t length, std::uint64_t arrivalMs) {
  scanning_ = true;
  scanner_.Feed(data, length, arrivalMs, *this);
  scanning_ = false;
  if (staleReceive_) {
    staleReceive_ = false;
    scanner_.Clear();
  }
}

// --- Modbus -----------------------------------------------------------------------------------

void CCollector::OnModbusBytes(const std::uint8_t* data, std::size_t length) {
  const platform::Handle self = GetSafeHwnd();
  platform::KillTimer(self, kTimerModbusRestart);
  modbusCounters_.bytesReceived += length;
  modbusBuffer_.insert(modbusBuffer_.end(), data, data + length);
  std::size_t replyLength = 0;
  switch (ClassifyModbusReply(modbusBuffer_.data(), modbusBuffer_.size(), &replyLength)) {
    case ModbusReply::kIncomplete:
      // Wait for the rest, but not for ever: silence restarts the cycle.
      platform::SetTimer(self, kTimerModbusRestart, kModbusSilenceMs);
      return;
    case ModbusReply::kUnknown:
      modbusCounters_.flushedBytes += modbusBuffer_.size();
      modbusBuffer_.clear();
      platform::SetTimer(self, kTimerModbusRestart, kModbusSilenceMs);
      return;
    case ModbusReply::kBadCrc:
      ++modbusCounters_.badChecksums;
      modbusBuffer_.clear();
      platform::SetTimer(self, kTimerModbusMeasure, kModbusNextReadMs);
      return;
    case ModbusReply::kComplete:
      break;
  }
  const std::uint8_t count = modbusBuffer_[2];
  std::array<std::uint8_t, kModbusMeasureReply> reply{};
  std::copy_n(modbusBuffer_.begin(), std::min(reply.size(), modbusBuffer_.size()), reply.begin());
  modbusBuffer_.clear();
  if (count == 2) {
    platform::SetTimer(self, kTimerModbusMeasure, kModbusAfterStatusMs);
    return;
  }
  if (count == 14) {
    platform::SetTimer(self, kTimerModbusStatus, kModbusNextReadMs);
    return;
  }
  const double time = HostSeconds();
  ++modbusCounters_.readings;
  if (firstSample_) {
    firstSample_ = false;
    if (engine_) engine_->OnFirstSample(index_, time);
  }
  const int inputs = std::min<int>(ChannelCount(), kCollectorInputs);
  for (int i = 0; i < inputs; ++i)
    if (CollectorInput* channel = inputs_[i])
      channel->DecodeBlock(static_cast<std::uint16_t>(reply.size()), reply.data(), 1, time);
  platform::SetTimer(self, kTimerModbusMeasure, kModbusNextReadMs);
}

// --- Frames -----------------------------------------------------------------------------------

void CCollector::DispatchFrame(std::uint8_t* frame, std::size_t length) {
  if (staleReceive_ || length < kCollectorFrameSize) return;
  switch (frame[kFrameIdAt]) {
    case CID_GETDEVINFO:
      OnIdentification(frame);
      return;
    case CID_OPTION:
      OnAcknowledgement(frame);
      return;
    case CID_DATA:
      OnDataPacket(frame, length);
      return;
    default:
      return;
  }
}

void CCollector::OnIdentification(const std::uint8_t* frame) {
  QUENVAR_LOGF(LOG_MAIN_LOGGER_ID, LOG_LEVEL_INFO, "Received CCommand::CID_GETDEVINFO.");
  platform::KillTimer(GetSafeHwnd(), kTimerIdentify);
  const CollectorDeviceInfo info = ParseIdentification(frame);
  deviceKind_ = info.kind;
  firmwareMajor_ = info.firmwareMajor;
  firmwareMinor_ = info.firmwareMinor;
  bool changed = false;
  for (std::size_t i = 0; i < kCollectorInputs; ++i) {
    changed |= sensorIds_[i] != info.sensorIds[i];
    sensorIds_[i] = info.sensorIds[i];
    variants_[i] = info.variants[i];
    if (sensorIds_[i] == kSensorGeneralTemperature)
      QUENVAR_LOGF(LOG_MAIN_LOGGER_ID, variants_[i] == kThermistorVariant ? LOG_LEVEL_INFO : LOG_LEVEL_ALARM,
                   "CCommand::CID_GETDEVINFO: channel%d,  Ver: %d, HID: CSensor::HID5_GENERAL_TEMPERATURE\n",
                   static_cast<int>(i), variants_[i]);
  }
  if (changed) PostChanged();
  SendOptionCommand();
}

void CCollector::OnAcknowledgement(const std::uint8_t* frame) {
  firstSample_ = true;
  platform::KillTimer(GetSafeHwnd(), kTimerOptions);
  const OptionAck ack = ParseAcknowledgement(frame);
  const OptionRequest request = MakeOptionRequest(sensorIds_, variants_, requestedRanges_, requestedRate_);
  int sampled = 0;
  for (std::size_t i = 0; i < kCollectorInputs; ++i) {
    if (IsResistorKit(sensorIds_[i])) continue;
    modesInForce_[i] = ack.modes[i];
    rangesInForce_[i] = ack.ranges[i];
    if (rangesInForce_[i] != requestedRanges_[i]) optionsDirty_ = true;
    // Only the inputs the aggregate rate counts share it; a periodic input that does not count
    // (category 5) would halve the rate in force and have the options sent again for ever.
    bool counted = false;
    OptionInputMode(request.inputs[i], request.sensorTableSize, &counted);
    if (modesInForce_[i] == kModeSamples && counted) ++sampled;
  }
  timeStamped_ = ack.format == kFormatTimed;
  if (sampled > 0) {
    rateInForce_ = ack.aggregateRate * 10.0 / sampled;
    // Compared with what the option frame could say: a request its 10 Hz units cannot carry
    // would otherwise be sent again for ever.
    const double asked = AggregateRate(sampled, requestedRate_) * 10.0 / sampled;
    if (requestedRate_ > 250 && std::fabs(rateInForce_ - asked) >= 1e-7) optionsDirty_ = true;
  } else {
    rateInForce_ = 250;
  }
  clockOffset_ = ::ClockOffset(ack);
  if (optionsDirty_) {
    SendOptionCommand();
    return;
  }
  awaitingFirstData_ = true;
  platform::SetTimer(GetSafeHwnd(), kTimerFirstData, kOptionsWaitMs);
  streaming_ = true;
  Send(CCommand::Make(CID_DATA).GetBuffer());
}

void CCollector::OnDataPacket(const std::uint8_t* packet, std::size_t length) {
  if (awaitingFirstData_) {
    platform::KillTimer(GetSafeHwnd(), kTimerFirstData);
    awaitingFirstData_ = false;
  }
  if (!streaming_) {
    platform::KillTimer(GetSafeHwnd(), kTimerIdentify);
    if (IsLinkUp()) {
      SendIdentification();
      platform::SetTimer(GetSafeHwnd(), kTimerIdentify, kIdentifyWaitMs);
    } else {
      OpenCollector(comPort_, portKind_);
    }
    return;
  }
  const PacketHeader header = ParsePacketHeader(packet);
  bool changed = false;
  for (std::size_t i = 0; i < kCollectorInputs; ++i) {
    if (header.sensorIds[i] == sensorIds_[i]) continue;
    sensorIds_[i] = header.sensorIds[i];
    changed = true;
  }
  if (changed) {
    // The stream goes on meanwhile; the identification tells the new variant bytes.
    PostChanged();
    SendIdentification();
    return;
  }
  if (firstSample_ && engine_) engine_->OnFirstSample(index_, DeviceSeconds(header.deviceTime, clockOffset_));
  PacketContext context;
  context.inputCount = ChannelCount();
  context.sensorIds = sensorIds_;
  context.variants = variants_;
  context.clockOffset = clockOffset_;
  DecodeDataPacket(packet, length, context, *this, decodeCounters_);
  if (optionsDirty_) SendOptionCommand();
}

void CCollector::OnSample(int input, int raw, std::uint8_t variant, double time) {
  inputs_[input]->ConvertSample(static_cast<std::uint16_t>(raw), variant, time);
}

void CCollector::OnEvent(int input, int type, double time) {
  inputs_[input]->OnEvent(type, time);
}

void CCollector::OnBlock(int input, const std::uint8_t* data, std::size_t length, std::uint8_t kind, double time) {
  inputs_[input]->DecodeBlock(static_cast<std::uint16_t>(std::min<std::size_t>(length, 0xFFFF)), data, kind, time);
}
