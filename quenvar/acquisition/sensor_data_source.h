#pragma once
// The collection engine: the hub of data acquisition.
//
// A hidden window under the main frame owns the twelve collector windows, the collector
// discovery and the twelve sensor channels. The engine gives the USB ports the discovery finds to
// free collector windows, puts one window on the network link while the network collector is
// switched on, links every sensor a collector reports to a free channel and binds channels to the
// sensor columns of the default data set (creating those while automatic detection is on). It
// publishes the channels' live values every 200 ms, and runs a collection: arming the collectors,
// starting once every collector in use has sent data, pulling the rows the channels place on
// their time grids into the sensor and time columns every 100 ms by record mode, and stopping at
// the row limit, at a condition or on request.
//
// There is one engine (GetInstance); the main frame creates its window. Tests may make their
// own. GUI thread only.
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/window.h"
#include "platform/devices/serial_ports.h"
#include "quenvar/acquisition/collection_engine.h"
#include "quenvar/acquisition/collector.h"
#include "quenvar/acquisition/collector_discovery.h"
#include "quenvar/acquisition/sensor_channel.h"
#include "quenvar/acquisition/tcp_link.h"

class CCollectionDoc;
class TCollectionOption;

constexpr int kEngineCollectors = 12;
constexpr int kEngineChannels = 12;

enum : platform::TimerId {
  IDT_START_DISCOVERY = 50,  // once, 500 ms after the window
  IDT_REFRESH_VALUES = 100,  // 200 ms: live values and the elapsed time
  IDT_PULL_SAMPLES = 101,    // 100 ms while sampling
  // Plus a port number (1..1024): that port, whose collector did not answer identification, is
  // offered again.
  IDT_OFFER_PORT_AGAIN = 1000,
};
constexpr unsigned kStartDiscoveryMs = 500;
constexpr unsigned kRefreshValuesMs = 200;
constexpr unsigned kPullSamplesMs = 100;
// A collector that did not answer identification is tried again this much later, at most this
// many times between two device changes.
constexpr unsigned kOfferPortAgainMs = 1000;
constexpr int kOfferPortAgainTimes = 3;

// The highest rate the collectors are asked for while no collection runs.
constexpr double kIdleRateLimit = 2000;

class CSensorDataSource : public ICollectionEngine, public CollectorEngine {
 public:
  // The program's engine, made on the first call (reading the link settings from the profile).
  static CSensorDataSource& GetInstance();

  // Reads the link settings (profile section Collector: ipaddr, port, connect_usb,
  // connect_wifi).
  CSensorDataSource();
  virtual ~CSensorDataSource();
  CSensorDataSource(const CSensorDataSource&) = delete;
  CSensorDataSource& operator=(const CSensorDataSource&) = delete;

  // The engine's window under `parent` with the collector windows and channels; the engine
  // becomes the application's CollectionEngine(). The discovery starts 500 ms later and watches
  // device changes through `notifier` (the udev one when null). Returns 1.
  virtual int Create(platform::MessageWindow* parent,
                     std::unique_ptr<platform::DeviceChangeNotifier> notifier = nullptr);
  // Destroys the window (as the main frame's destruction does): ports, links and their threads
  // end, the channels go.
  void Destroy();
  bool HasWindow() const;
  platform::Handle GetSafeHwnd() const;

  // The channel at an index 0-11 (a bound column's ColumnSensorChannelNumber); null outside or
  // while there is no window.
  SensorChannel* GetChannel(int index) const;
  CCollector* GetCollector(int index) const;
  CCollectorsDiscover* Discovery() const { return discovery_.get(); }

  // The link settings; the connection dialog changes them through SetNetworkTarget.
  int UsbSwitch() const { return usbSwitch_; }
  int NetworkSwitch() const { return networkSwitch_; }
  std::uint32_t NetworkAddress() const { return networkAddress_; }  // IPv4, network byte order
  int NetworkPort() const { return networkPort_; }
  // Stores changed settings and matches ports and the link again. Returns 1.
  int SetNetworkTarget(int usbSwitch, int networkSwitch, std::uint32_t address, int port);

  // The main view's sensor status bar rebuilds its sensor buttons when told (after port, link
  // and sensor changes, while at most one collector is up); null: none.
  void SetSensorButtonsRebuild(std::function<void()> rebuild) { rebuildButtons_ = std::move(rebuild); }

  // Reconciles the collector windows with the discovered USB ports.
  void OnPortsChanged();
  // CollectorEngine: the port is offered again a second later, up to three times until the next
  // device change; a collector slow to answer once is not left unserved until it is replugged.
  void OnIdentificationTimeout(int collectorIndex, int port) override;
  // Links channels to the sensors the collectors now report.
  void OnCollectorChanged();
  // CollectorEngine: puts one collector window on the network link or takes it off.
  void SelectCollectorLinks() override;
  // CollectorEngine: the discovery's next scan is a change, whatever it finds.
  void OnPortLost() override;
  // Collectors that are up.
  int ConnectedCollectorCount() const;

  // ICollectionEngine: sensor columns.
  void RebuildSensorColumns() override;
  void BindColumn(TVarColumn* column) override;
  void UnbindColumn(TVarColumn* column) override;
  void RebindColumn(TVarColumn* column) override;
  void BindSensorColumns() override;
  void UnbindSensorColumns() override;
  std::wstring ListUnusedSensors() override;

  // Sampling.
  void ArmSampling() override;
  // CollectorEngine: a collector's first data after the options were acknowledged.
  void OnFirstSample(int collectorIndex, double time) override;
  void StartSampling(double time);
  // Ends sampling; what the channels hold of the collection is pulled first.
  void StopSampling() override;
  void ApplySampleRate() override;
  void KeepSample() override;
  bool ZeroChannel(int channel) override;
  bool ChannelInput(int channel, std::wstring* collectorName, int* input) override;
  // One pull of the rows all bound channels hold, by record mode. `holdBack` false takes also the
  // rows event triggering holds back for late events (the final pull of a collection).
  void PullSamples(bool holdBack = true);
  // Timer 100's work: live values, then the elapsed time.
  void RefreshValues();

  bool Armed() const { return armed_; }
  bool Started() const { return started_; }
  double StartTime() const { return startTime_; }  // -1 while no collection runs
  SensorChannel* ReferenceChannel() const { return referenceChannel_; }

 private:
  class Window;
  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam);
  void OnTimer(platform::TimerId id);
  void OnDestroy();
  // Stops a running collection through the document.
  void StopRunningCollection();
  // Detaches (with broadcast) and unlinks the channels of a collector's inputs; true when any.
  bool ReleaseChannels(CCollector& collector);
  void Release(SensorChannel& channel);
  void RebuildStatusButtons();
  std::vector<CCollector*> Windows() const;
  // A discovered port whose collector did not answer goes to a free window again (while no
  // collection runs: a newcomer's sensors would stop it).
  void OfferPortAgain(int port);
  // The rate for SetSampling: 1 / DeltaT, at most `limit`.
  double OptionRate(double limit) const;
  void SendRate(double rate);
  std::vector<SensorChannel*> BoundChannels() const;

  std::unique_ptr<Window> window_;
  std::unique_ptr<platform::DeviceChangeNotifier> notifier_;
  std::unique_ptr<CCollectorsDiscover> discovery_;
  std::vector<std::unique_ptr<CCollector>> collectors_;
  std::vector<std::unique_ptr<SensorChannel>> channels_;
  bool armed_ = false;
  SensorChannel* referenceChannel_ = nullptr;
  bool started_ = false;
  std::bitset<kEngineCollectors> firstSamples_;
  double startTime_ = -1;
  int usbSwitch_ = 1;
  int networkSwitch_ = 1;
  std::uint32_t networkAddress_ = 0;
  int networkPort_ = kDefaultLinkPort;
  // The grid row at which a "Start Collection" condition was met.
  std::uint32_t triggerRow_ = 0;
  bool pulling_ = false;
  // Ports offered again since the last device change, and how often.
  std::map<int, int> offeredAgain_;
  std::function<void()> rebuildButtons_;
};

// The collection engine that is CollectionEngine() now, when it is a CSensorDataSource; else null
// (no engine yet, or a test's stand-in).
CSensorDataSource* CurrentSensorDataSource();
