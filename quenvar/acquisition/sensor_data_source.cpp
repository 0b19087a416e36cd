/*
 * Runs data acquisition through a hidden message window, whose timers delay the start of
 * discovery, refresh live values, pull samples and offer silent ports again. Port, link and sensor
 * changes release channels from collectors, bind free channels to newly reported sensors and,
 * under automatic detection, rebuild the sensor columns. A collection runs in order: ArmSampling
 * resets the start state, OnFirstSample waits for every linked collector, StartSampling picks a
 * reference channel and starts pulling, PullSamples moves rows into columns by record mode, and
 * StopSampling pulls the rest and resets. Create must run before the window-based calls do
 * anything; OnDestroy clears all shared state.
 */
#include "quenvar/acquisition/sensor_data_source.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "platform/core/timers.h"
#include "quenvar/acquisition/collection_doc.h"
#include "quenvar/acquisition/protocol/sensor_catalogue.h"
#include "quenvar/acquisition/sampling.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/log/logger.h"
#include "quenvar/string_ids.h"

namespace {

// Sentinel meaning "no value": StopSampling writes it as the time column's live value, and
// ZeroChannel refuses readings at or above it.
constexpr double kNone = 1e308;
// Length of the event-mode hold-back; PullSamples truncates it into rows, e.g. with DeltaT 0.1 it
// keeps 2 rows back.
constexpr double kEventHoldBackSeconds = 0.2;

const wchar_t kSection[] = L"Collector";

// Without document services the default-constructed options are used; they are static so the
// returned reference stays valid.
const TCollectionOption& Options() {
  if (IDocumentServices* doc = DocumentServices()) return doc->GetCollectionOption();
  static const TCollectionOption defaults;
  return defaults;
}

// The time column: id 3, while it is one.
TVarColumn* TimeColumn() {
  // Null when the column is missing or no longer in time mode, so callers skip all time-column
  // writes.
  TVarColumn* column = FindVarColumn(kTimeColumnId);
  return column && column->ColumnVarMode == CVM_TIME ? column : nullptr;
}

// Without a current document the state reads as Idle, so the collection checks below never stop
// anything.
CollectState CurrentCollectState() {
  return g_pCurrentDoc ? g_pCurrentDoc->CollectState : CollectState::Idle;
}

}  // namespace

// The engine's hidden window: hands every message to the engine.
class CSensorDataSource::Window : public platform::MessageWindow {
 public:
  Window(platform::MessageWindow* parent, CSensorDataSource& engine) : MessageWindow(parent), engine_(engine) {}
  ~Window() override { DestroyWindow(); }
  // Nothing is handled here; the engine's result is returned as the window's result.
  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override {
    return engine_.WindowProc(message, wParam, lParam);
  }

 private:
  CSensorDataSource& engine_;
};

CSensorDataSource* CurrentSensorDataSource() {
  return dynamic_cast<CSensorDataSource*>(CollectionEngine());
}

// Function-local static: built, and the profile read, on the first call only; every later call
// returns the same object.
CSensorDataSource& CSensorDataSource::GetInstance() {
  static CSensorDataSource engine;
  return engine;
}

CSensorDataSource::CSensorDataSource() {
  // The address is stored in the profile as an int and cast back to its unsigned 32-bit form.
  networkAddress_ =
      static_cast<std::uint32_t>(platform::GetProfileInt(kSection, L"ipaddr", static_cast<int>(kDefaultLinkAddress)));
  networkPort_ = platform::GetProfileInt(kSection, L"port", kDefaultLinkPort);
  usbSwitch_ = platform::GetProfileInt(kSection, L"connect_usb", 1);
  networkSwitch_ = platform::GetProfileInt(kSection, L"connect_wifi", 1);
}

CSensorDataSource::~CSensorDataSource() {
  Destroy();
  // Unregisters only if the registered engine is still this one, so an engine registered later is
  // left in place.
  if (CollectionEngine() == this) SetCollectionEngine(nullptr);
}

// --- The window -------------------------------------------------------------------------------

int CSensorDataSource::Create(platform::MessageWindow* parent,
                              std::unique_ptr<platform::DeviceChangeNotifier> notifier) {
  // Any earlier window is torn down first, so a second Create replaces it.
  Destroy();
  window_ = std::make_unique<Window>(parent, *this);
  notifier_ = std::move(notifier);
  for (int i = 0; i < kEngineCollectors; ++i)
    collectors_.push_back(std::make_unique<CCollector>(window_.get(), i, this));
  for (int i = 0; i < kEngineChannels; ++i) channels_.push_back(std::make_unique<SensorChannel>(i));
  const platform::Handle self = window_->GetSafeHwnd();
  platform::SetTimer(self, IDT_REFRESH_VALUES, kRefreshValuesMs);
  // Discovery is not made here; the one-shot timer starts it after kStartDiscoveryMs.
  platform::SetTimer(self, IDT_START_DISCOVERY, kStartDiscoveryMs);
  SetCollectionEngine(this);
  return 1;
}

void CSensorDataSource::Destroy() {
  if (window_) window_->DestroyWindow();
  // Resetting runs Window's destructor, which calls DestroyWindow again on the already destroyed
  // window.
  window_.reset();
}

bool CSensorDataSource::HasWindow() const {
  // False once the window is destroyed, even while window_ still holds it.
  return window_ && !window_->IsDestroyed();
}

platform::Handle CSensorDataSource::GetSafeHwnd() const {
  return window_ ? window_->GetSafeHwnd() : 0;
}

SensorChannel* CSensorDataSource::GetChannel(int index) const {
  // Null for any index outside channels_, including every index after OnDestroy has emptied it.
  return index >= 0 && index < static_cast<int>(channels_.size()) ? channels_[index].get() : nullptr;
}

CCollector* CSensorDataSource::GetCollector(int index) const {
  return index >= 0 && index < static_cast<int>(collectors_.size()) ? collectors_[index].get() : nullptr;
}

// Only four messages are dispatched; all others return 0 with no default handling, and lParam is
// unused.
platform::LResult CSensorDataSource::WindowProc(unsigned message, platform::WParam wParam, platform::LParam) {
  switch (message) {
    case platform::WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_PORTS_CHANGED:
      OnPortsChanged();
      return 0;
    case WM_COLLECTOR_CHANGED:
      OnCollectorChanged();
      return 0;
    case platform::WM_DESTROY:
      OnDestroy();
      return 0;
    default:
      return 0;
  }
}

void CSensorDataSource::OnTimer(platform::TimerId id) {
  switch (id) {
    case IDT_START_DISCOVERY:
      // Killed first so the discovery is made only once; it takes over notifier_, which is left
      // null.
      platform::KillTimer(GetSafeHwnd(), IDT_START_DISCOVERY);
      discovery_ = std::make_unique<CCollectorsDiscover>(window_.get(), std::move(notifier_));
      OnPortsChanged();
      SelectCollectorLinks();
      return;
    case IDT_REFRESH_VALUES:
      RefreshValues();
      return;
    case IDT_PULL_SAMPLES:
      PullSamples();
      return;
    default:
      // Timer ids just above the base map to ports, e.g. id 1003 offers port 3; the base id itself
      // and larger ids are ignored.
      if (id > IDT_OFFER_PORT_AGAIN && id <= IDT_OFFER_PORT_AGAIN + platform::kMaxSerialPortNumber)
        OfferPortAgain(static_cast<int>(id - IDT_OFFER_PORT_AGAIN));
      return;
  }
}

void CSensorDataSource::OnDestroy() {
  // The collector windows and the discovery, children of this window, are destroyed already.
  platform::KillAllTimers(GetSafeHwnd());
  // Channels are unlinked and cleared before the collectors they point at, and referenceChannel_
  // is nulled because it points into channels_.
  for (auto& channel : channels_) channel->Unlink();
  referenceChannel_ = nullptr;
  channels_.clear();
  discovery_.reset();
  collectors_.clear();
  notifier_.reset();
  offeredAgain_.clear();
  armed_ = started_ = false;
  startTime_ = -1;
  if (CollectionEngine() == this) SetCollectionEngine(nullptr);
}

// --- Collectors, ports and the link -----------------------------------------------------------

void CSensorDataSource::StopRunningCollection() {
  // Only a running collection is stopped; armed or replaying states are left as they are.
  if (CurrentCollectState() != CollectState::Collecting) return;
  if (CCollectionDoc* doc = CurrentCollectionDoc()) doc->StopCollection();
}

void CSensorDataSource::Release(SensorChannel& channel) {
  // Detaching with broadcast tells the document the column lost its channel before the channel
  // forgets its collector.
  if (channel.Column) channel.Detach(channel.Column, true);
  channel.Unlink();
}

// True when at least one channel belonged to the collector, which callers use to decide on
// rebuilding columns.
bool CSensorDataSource::ReleaseChannels(CCollector& collector) {
  bool any = false;
  for (auto& channel : channels_) {
    if (channel->Collector != &collector) continue;
    Release(*channel);
    any = true;
  }
  return any;
}

int CSensorDataSource::ConnectedCollectorCount() const {
  return static_cast<int>(
      std::count_if(collectors_.begin(), collectors_.end(), [](const auto& c) { return c->IsLinkUp(); }));
}

void CSensorDataSource::RebuildStatusButtons() {
  // The buttons are rebuilt only while at most one collector is up, and only when a callback was
  // set.
  if (ConnectedCollectorCount() <= 1 && rebuildButtons_) rebuildButtons_();
}

double CSensorDataSource::OptionRate(double limit) const {
  // E.g. DeltaT 0.0001 gives 10000, capped to 2000 by kIdleRateLimit; with an infinite limit the
  // rate is uncapped.
  return std::min(1 / Options().DeltaT, limit);
}

void CSensorDataSource::SendRate(double rate) {
  // Only linked collectors are told, each keeping its own requested ranges.
  for (auto& collector : collectors_)
    if (collector->IsLinkUp()) collector->SetSampling(rate, collector->RequestedRanges());
}

// Non-owning pointers; collectors_ keeps ownership.
std::vector<CCollector*> CSensorDataSource::Windows() const {
  std::vector<CCollector*> windows;
  for (const auto& collector : collectors_) windows.push_back(collector.get());
  return windows;
}

void CSensorDataSource::OnPortsChanged() {
  if (!HasWindow()) return;
  StopRunningCollection();
  // Every port is offered now, and a collector that does not answer has its tries again.
  for (const auto& tried : offeredAgain_)
    platform::KillTimer(GetSafeHwnd(), IDT_OFFER_PORT_AGAIN + static_cast<platform::TimerId>(tried.first));
  // Timers and try counts are reset together, giving every port its full number of retries again.
  offeredAgain_.clear();
  std::vector<int> ports, kinds;
  // With no discovery or USB switched off, empty lists are passed.
  if (discovery_ && usbSwitch_) {
    ports = discovery_->Ports();
    kinds = discovery_->Kinds();
  }
  const bool changed =
      AssignCollectorPorts(Windows(), ports, kinds, OptionRate(std::numeric_limits<double>::infinity()),
                           [this](CCollector& c) { ReleaseChannels(c); });
  if (changed && g_pCurrentDoc && g_pCurrentDoc->m_bAutoDetect) RebuildSensorColumns();
  RebuildStatusButtons();
}

// The collector index is ignored; retries are counted per port.
void CSensorDataSource::OnIdentificationTimeout(int, int port) {
  if (!HasWindow() || port < 1 || port > platform::kMaxSerialPortNumber) return;
  // A new port starts at 0. E.g. timeouts one to three raise the count and set a one-second timer;
  // the fourth only logs.
  int& times = offeredAgain_[port];
  if (times >= kOfferPortAgainTimes) {
    QUENVAR_LOG_WARN("The collector on port %d does not answer; it is tried again at the next device change.", port);
    return;
  }
  ++times;
  platform::SetTimer(GetSafeHwnd(), IDT_OFFER_PORT_AGAIN + static_cast<platform::TimerId>(port), kOfferPortAgainMs);
}

void CSensorDataSource::OfferPortAgain(int port) {
  if (CurrentCollectState() == CollectState::Collecting) return;  // tried each second until the collection ends
  // The timer is one-shot from here on; during a collection it stays set and fires again.
  platform::KillTimer(GetSafeHwnd(), IDT_OFFER_PORT_AGAIN + static_cast<platform::TimerId>(port));
  if (!discovery_ || !usbSwitch_) return;
  // The port must still be discovered; Kinds is read at the same position as the port in Ports.
  const std::vector<int>& ports = discovery_->Ports();
  const auto at = std::find(ports.begin(), ports.end(), port);
  if (at == ports.end()) return;
  const int kind = discovery_->Kinds()[static_cast<std::size_t>(at - ports.begin())];
  if (OfferCollectorPorts(Windows(), {port}, {kind}, OptionRate(std::numeric_limits<double>::infinity())))
    RebuildStatusButtons();
}

void CSensorDataSource::OnPortLost() {
  if (discovery_) discovery_->PortLost();
}

// First releases channels whose input is above 3, whose sensor is gone (id 0) or whose sensor
// changed under a bound column, then binds the remaining reported sensors.
void CSensorDataSource::OnCollectorChanged() {
  if (!HasWindow()) return;
  StopRunningCollection();
  for (auto& channel : channels_) {
    if (!channel->Collector) continue;
    const int id = channel->SensorId();
    // A sensor swapped on an input takes its column's binding with it: the readings of another
    // sensor must not be converted as the old one's.
    const bool swapped = channel->Column && channel->Column->ColumnSensorHWID != id;
    if (channel->Input > 3 || id == 0 || swapped) Release(*channel);
  }
  for (auto& collector : collectors_) {
    if (!collector->IsLinkUp()) continue;
    // Only inputs the collector has and the engine supports are scanned.
    const int inputs = std::min<int>(collector->ChannelCount(), kCollectorInputs);
    for (int input = 0; input < inputs; ++input) {
      const int id = collector->SensorId(input);
      // Inputs with no sensor, or already served by a channel, are skipped.
      if (id == 0 || collector->GetInput(input)) continue;
      if (!FindSensorType(id)) {
        QUENVAR_LOG_WARN("Collector %d reports sensor %d on input %d, which is unknown; the input is not used.",
                         collector->Index(), id, input + 1);
        continue;
      }
      // The first channel not linked to any collector takes the sensor.
      auto free = std::find_if(channels_.begin(), channels_.end(), [](const auto& c) { return !c->Collector; });
      if (free == channels_.end()) {
        QUENVAR_LOG_WARN("No free sensor channel for sensor %d on input %d of collector %d.", id, input + 1,
                         collector->Index());
        continue;
      }
      (*free)->Bind(input, collector.get());
    }
  }
  if (g_pCurrentDoc && g_pCurrentDoc->m_bAutoDetect) RebuildSensorColumns();
  // A sensor without a column has a button of its own on the status bar, which only this change
  // tells of.
  RebuildStatusButtons();
}

// Serial windows only supply a free candidate. Network windows on another address are freed and
// become the candidate. A matching window with the switch on and link up keeps its channels;
// otherwise they are released.
void CSensorDataSource::SelectCollectorLinks() {
  if (!HasWindow()) return;
  StopRunningCollection();
  bool changed = false, present = false;
  CCollector* candidate = nullptr;
  for (auto& owned : collectors_) {
    CCollector& c = *owned;
    if (c.IsSerial()) {
      // A window counts as free when its port is closed or has no COM number.
      const bool free = !c.Port().IsOpen() || c.ComPort() == -1;
      if (free && !candidate) candidate = &c;
      continue;
    }
    if (c.NetworkAddress() != networkAddress_ || c.NetworkPort() != networkPort_) {
      // On an old address: a free serial window again, the first in line for the new one.
      changed |= ReleaseChannels(c);
      c.OpenCollector(-1, kPortFrames);
      candidate = &c;
      continue;
    }
    present = true;
    if (networkSwitch_ && c.IsLinkUp()) {
      // Setting changed while the link is up makes auto-detection rebuild the columns for its
      // sensors.
      changed = true;
      continue;
    }
    changed |= ReleaseChannels(c);
    // Switched off: the link stops, rather than reconnecting and linking its sensors again.
    if (!networkSwitch_) c.OpenCollector(-1, kPortFrames);
  }
  // The link is opened only when no window already targets the address and the network is switched
  // on.
  if (!present && candidate && networkSwitch_) candidate->OpenNetworkLink(networkAddress_, networkPort_);
  if (changed && g_pCurrentDoc && g_pCurrentDoc->m_bAutoDetect) RebuildSensorColumns();
  RebuildStatusButtons();
}

int CSensorDataSource::SetNetworkTarget(int usbSwitch, int networkSwitch, std::uint32_t address, int port) {
  // Identical settings change nothing, so ports and links are not matched again.
  if (usbSwitch == usbSwitch_ && networkSwitch == networkSwitch_ && address == networkAddress_ && port == networkPort_)
    return 1;
  usbSwitch_ = usbSwitch;
  networkSwitch_ = networkSwitch;
  networkAddress_ = address;
  networkPort_ = port;
  OnPortsChanged();
  SelectCollectorLinks();
  return 1;
}

// --- Sensor columns ---------------------------------------------------------------------------

void CSensorDataSource::RebuildSensorColumns() {
  // Does nothing without a collection document.
  CCollectionDoc* doc = CurrentCollectionDoc();
  if (!doc) return;
  // The pages laid out again at the end are the detection's too.
  doc->BeginSensorDetection();
  doc->Document.LockLayout();
  // Sensor columns are cleared first, then made again for each linked channel without a column
  // whose sensor takes one.
  doc->ClearSensorVar(true);
  for (auto& channel : channels_) {
    if (!channel->Collector || channel->Column) continue;
    const int id = channel->SensorId();
    if (id == kSensorNone || !SensorTakesColumn(id)) continue;
    ObjectId newId = 0;
    const std::wstring error = doc->AddSensorVar(id, newId, channel->Index);
    // Attach only when the add reported no error and gave a column id, and the channel is still
    // without a column after AddSensorVar.
    if (error.empty() && newId != 0 && !channel->Column) channel->Attach(FindVarColumn(newId), true);
  }
  doc->Document.UnlockLayout();
  doc->EndSensorDetection();
}

// Binds at most one channel: the first linked, unbound one whose sensor id matches the column's
// hardware id.
void CSensorDataSource::BindColumn(TVarColumn* column) {
  if (!column) return;
  for (auto& channel : channels_) {
    if (channel->Collector && !channel->Column && channel->SensorId() == column->ColumnSensorHWID) {
      channel->Attach(column, true);
      return;
    }
  }
}

void CSensorDataSource::UnbindColumn(TVarColumn* column) {
  if (!column) return;
  SensorChannel* channel = GetChannel(column->ColumnSensorChannelNumber);
  if (!channel) return;
  // A channel that holds another column keeps it; this one only forgets the number.
  if (channel->Column == column)
    channel->Detach(column, false);
  else
    column->ColumnSensorChannelNumber = -1;
}

// Detach and attach without broadcast re-establish the binding in place; a channel holding a
// different column is left alone.
void CSensorDataSource::RebindColumn(TVarColumn* column) {
  if (!column) return;
  SensorChannel* channel = GetChannel(column->ColumnSensorChannelNumber);
  if (!channel || (channel->Column && channel->Column != column)) return;
  channel->Detach(column, false);
  channel->Attach(column, false);
}

// Only sensor columns without a channel number are offered to BindColumn.
void CSensorDataSource::BindSensorColumns() {
  if (!HasWindow() || !g_pCurrentDoc) return;
  TVarSet* set = g_pCurrentDoc->DefaultVarSet();
  if (!set) return;
  ForEachSurvivor(set->VarColumns, [this](TVarColumn* column) {
    if (column->ColumnVarMode == CVM_SENSOR && column->ColumnSensorChannelNumber < 0) BindColumn(column);
  });
}

// Numbered sensor columns are unbound first; then any channel still holding a column detaches it
// without broadcast.
void CSensorDataSource::UnbindSensorColumns() {
  if (!HasWindow()) return;
  if (TVarSet* set = g_pCurrentDoc ? g_pCurrentDoc->DefaultVarSet() : nullptr) {
    ForEachSurvivor(set->VarColumns, [this](TVarColumn* column) {
      if (column->ColumnVarMode == CVM_SENSOR && column->ColumnSensorChannelNumber >= 0) UnbindColumn(column);
    });
  }
  for (auto& channel : channels_)
    if (channel->Column) channel->Detach(channel->Column, false);
}

// One tab-indented line per linked sensor that takes a column but has none, naming its collector
// kind and 1-based input, e.g. input 0 gives "CH1".
std::wstring CSensorDataSource::ListUnusedSensors() {
  std::wstring text;
  for (auto& channel : channels_) {
    if (!channel->Collector || channel->Column) continue;
    const SensorType* sensor = FindSensorType(channel->SensorId());
    if (!sensor || sensor->Id == kSensorNone || !SensorTakesColumn(sensor->Id)) continue;
    text += L"\t" + platform::LoadString(kStringNoNeedOf) + sensor->Name + L"(" +
            channel->Collector->CollectorKindName() + L"-CH" + std::to_wstring(channel->Input + 1) + L")\n";
  }
  return text;
}

// --- Sampling ---------------------------------------------------------------------------------

std::vector<SensorChannel*> CSensorDataSource::BoundChannels() const {
  std::vector<SensorChannel*> bound;
  for (const auto& channel : channels_)
    if (channel->Column) bound.push_back(channel.get());
  return bound;
}

void CSensorDataSource::ArmSampling() {
  // Uncapped so a collection samples at the option rate.
  SendRate(OptionRate(std::numeric_limits<double>::infinity()));
  armed_ = true;
  started_ = false;
  firstSamples_.reset();
  triggerRow_ = 0;
  // Start time in seconds, 50 ms ahead: e.g. clock 12000 ms gives 12.05.
  startTime_ = static_cast<double>(platform::ClockMs() + 50) / 1000;
}

// Keeps the latest first-sample time. E.g. with two collectors up reporting at 12.10 and 12.12,
// sampling starts at 12.12 once both are flagged.
void CSensorDataSource::OnFirstSample(int collectorIndex, double time) {
  if (!armed_ || started_ || collectorIndex < 0 || collectorIndex >= kEngineCollectors) return;
  if (time > startTime_) startTime_ = time;
  firstSamples_.set(static_cast<std::size_t>(collectorIndex));
  for (auto& collector : collectors_)
    if (collector->IsLinkUp() && !firstSamples_.test(static_cast<std::size_t>(collector->Index()))) return;
  StartSampling(startTime_);
}

// The reference is the first bound channel, replaced by the last one that has a trigger column.
void CSensorDataSource::StartSampling(double time) {
  if (started_) return;
  startTime_ = time;
  started_ = true;
  referenceChannel_ = nullptr;
  const int mode = Options().RecordMode;
  for (SensorChannel* channel : BoundChannels()) {
    if (!referenceChannel_) referenceChannel_ = channel;
    channel->Start(time);
    if (channel->TriggerColumn) referenceChannel_ = channel;
    // Nothing is pulled for a special experiment: its grids would only grow.
    if (mode == RM_SPECIAL) channel->Armed = false;
  }
  // Manual recording gets no pull timer; its rows come from KeepSample.
  if (mode != RM_MANUAL) platform::SetTimer(GetSafeHwnd(), IDT_PULL_SAMPLES, kPullSamplesMs);
}

void CSensorDataSource::StopSampling() {
  // The rows that arrived before the stop belong to the collection: the channels would drop them
  // when they are detached or started again.
  if (started_ && !pulling_) PullSamples(false);
  // Resetting startTime_ to -1 stops RefreshValues from publishing an elapsed time.
  startTime_ = -1;
  armed_ = false;
  started_ = false;
  platform::KillTimer(GetSafeHwnd(), IDT_PULL_SAMPLES);
  for (auto& channel : channels_)
    if (channel->Collector) channel->Armed = false;
  // The collectors fall back to the idle rate cap.
  SendRate(OptionRate(kIdleRateLimit));
  if (TVarColumn* time = TimeColumn()) {
    time->LiveValue = kNone;
    // The time column's live value becomes the sentinel and is published.
    PublishChange(time, BC_LIVE_VALUE, 0, 0);
  }
}

void CSensorDataSource::ApplySampleRate() {
  // The idle cap applies here whatever the collection state.
  SendRate(OptionRate(kIdleRateLimit));
  for (SensorChannel* channel : BoundChannels()) channel->ReapplySmoothing();
}

void CSensorDataSource::RefreshValues() {
  // Live values are not published while replaying.
  if (CurrentCollectState() != CollectState::Replaying)
    for (SensorChannel* channel : BoundChannels()) channel->PublishLiveValue();
  TVarColumn* time = TimeColumn();
  // Elapsed time is published only after a start and once the reference channel's value is newer
  // than the start.
  if (startTime_ >= 0 && referenceChannel_ && time && startTime_ < referenceChannel_->ValueTime) {
    time->LiveValue = referenceChannel_->ValueTime - startTime_;
    PublishChange(time, BC_LIVE_VALUE, 0, 0);
  }
}

// Writes each bound channel's current value, and the elapsed time, into the document's RefreshRow,
// then refreshes from the next row.
void CSensorDataSource::KeepSample() {
  CCollectionDoc* doc = CurrentCollectionDoc();
  if (!doc) return;
  const int row = doc->RefreshRow;
  for (SensorChannel* channel : BoundChannels()) channel->Column->SetValue(true, channel->Value, row);
  TVarColumn* time = TimeColumn();
  if (startTime_ >= 0 && referenceChannel_ && time && startTime_ < referenceChannel_->ValueTime)
    time->SetValue(true, referenceChannel_->ValueTime - startTime_, row);
  doc->SetModifiedFlag(true);
  doc->RefreshPanes(row + 1, 0, 3);
}

// Makes the current reading read zero: e.g. converted 2.5 gives gain 1 and offset -2.5.
bool CSensorDataSource::ZeroChannel(int index) {
  SensorChannel* channel = GetChannel(index);
  if (!channel || !channel->Collector || !channel->Column) return false;
  const double converted = channel->Converted;
  // Non-finite readings and the sentinel cannot be zeroed.
  if (!std::isfinite(converted) || converted >= kNone) return false;
  channel->Gain = 1;
  channel->Offset = -converted;
  channel->Value = 0;
  return true;
}

// Both output pointers are written without a null check; the input is 0-based.
bool CSensorDataSource::ChannelInput(int index, std::wstring* collectorName, int* input) {
  const SensorChannel* channel = GetChannel(index);
  if (!channel || !channel->Collector) return false;
  *collectorName = channel->Collector->CollectorKindName();
  *input = channel->Input;
  return true;
}

void CSensorDataSource::PullSamples(bool holdBack) {
  CCollectionDoc* doc = CurrentCollectionDoc();
  const std::vector<SensorChannel*> bound = BoundChannels();
  if (!doc || bound.empty()) return;
  // Rows are pulled only as far as every bound channel holds: e.g. 40, 38 and 41 pending give 38.
  const std::uint32_t base = bound.front()->Base;
  std::size_t pending = bound.front()->GridValues.size();
  for (const SensorChannel* channel : bound) pending = std::min(pending, channel->GridValues.size());
  const auto avail = static_cast<std::uint32_t>(pending);
  if (avail == 0) return;

  const TCollectionOption options = doc->GetCollectionOption();
  const std::uint32_t cap = RowLimit(options);
  RowSelection s;
  s.first = base;
  // In the row list, entry 0 is not read by the loops below; each following pair is a half-open
  // range of grid indexes, e.g. {0,0,10} covers indexes 0 to 9.
  switch (options.RecordMode) {
    case RM_TIME: {
      std::uint32_t count = avail;
      // E.g. base 990, 20 available, cap 1000: stop is set and only 10 rows are taken.
      if (avail + base >= cap) {
        s.stop = true;
        count = cap > base ? cap - base : 0;
      }
      s.rows = {0, 0, count};
      s.end = base + count;
      break;
    }
    case RM_CONDITION:
      // Condition and event modes need a reference channel and pull nothing without one.
      if (!referenceChannel_) return;
      s = CheckCondition(*referenceChannel_, avail, cap, options);
      break;
    case RM_EVENT: {
      if (!referenceChannel_) return;
      // Rows held back so that a late event can still take its slot.
      const auto n = holdBack ? static_cast<std::uint32_t>(kEventHoldBackSeconds / options.DeltaT) : 0u;
      if (avail <= n) return;
      s = SelectGateRows(*referenceChannel_, avail - n, cap, options);
      break;
    }
    default:
      return;
  }
  // Nothing is done when the list holds no range and no stop is due.
  if (s.rows.size() < 2 && !s.stop) return;
  const std::uint32_t count = s.end - s.first;
  // Timed modes append grid-based times to the time column; the other event gate scales write rows
  // from RefreshRow.
  const bool timed = options.RecordMode == RM_TIME || options.RecordMode == RM_CONDITION ||
                     (options.RecordMode == RM_EVENT && (options.EventGateScale == 2 || options.EventGateScale == 3));

  // Marks the pull so the StopSampling call below does not pull again.
  pulling_ = true;
  if (count == 0) {
    // Rows the list drops are consumed even when none is recorded: left pending they would be
    // searched again, and counted again, at every pull.
    if (s.rows.size() >= 2)
      for (SensorChannel* channel : bound) channel->WriteRows(false, s.rows, static_cast<int>(s.first), 0);
  } else {
    for (SensorChannel* channel : bound) channel->WriteRows(timed, s.rows, static_cast<int>(s.first), count);
    TVarColumn* time = TimeColumn();
    const RowList& L = s.rows;
    if (timed) {
      const bool startCondition = options.RecordMode == RM_CONDITION && options.ConditionAction == 1;
      if (time) time->Values.reserve(time->Values.size() + count);
      for (std::size_t k = 2; k < L.size(); k += 2) {
        // On a start condition in the first pull, the first range's start becomes the trigger row
        // and moves the start time: e.g. index 30 with DeltaT 0.01 adds 0.3 s, and row 30 gets
        // time 0.
        if (startCondition && s.first == 0) {
          triggerRow_ = L[k - 1] + base;
          startTime_ += triggerRow_ * options.DeltaT;
        }
        if (!time) continue;
        for (std::uint32_t j = L[k - 1]; j < L[k]; ++j) {
          // Otherwise time is the absolute grid index times DeltaT, e.g. base 100, index 0, DeltaT
          // 0.01 gives 1.0.
          const double row = startCondition ? static_cast<double>(j + base) - triggerRow_ : j + base;
          time->Values.push_back(row * options.DeltaT);
        }
      }
      if (time) {
        PublishChange(time, BC_CELLS_REMOVED | BC_CELLS_CHANGED, static_cast<int>(s.first), static_cast<int>(count));
        doc->RefreshPanes(time->GetCellCount() - 1, 0, 3);
      }
    } else {
      // Rows go to consecutive rows from RefreshRow; c counts across all ranges.
      const int refreshRow = doc->RefreshRow;
      int c = 0;
      for (std::size_t k = 2; k < L.size(); k += 2)
        for (std::uint32_t j = L[k - 1]; j < L[k]; ++j, ++c)
          if (time) time->SetValue(true, (j + base) * options.DeltaT, refreshRow + c);
      doc->RefreshPanes(refreshRow + static_cast<int>(count), 0, 3);
    }
    doc->SetModifiedFlag(true);
  }
  // What follows a stop is not recorded: the stop pulls nothing more.
  if (s.stop && doc->CollectState == CollectState::Collecting) {
    doc->SetCollectState(CollectState::Idle);
    StopSampling();
    doc->RefreshPanes(0, kRefreshFromDocument, 2);
  }
  // Cleared only after the stop, so the whole pull, stop included, counts as one.
  pulling_ = false;
}
