#pragma once
// What the collection engine tests share: Quenvar's texts in English, the application document
// over a new default experiment, the engine's window under a stand-in main frame with the USB
// ports the test says are present, simulated collectors, and a registry left as it was found.
// The network collector is off and aimed at loopback unless a test turns it on.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <memory>
#include <vector>

#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "quenvar/acquisition/collection_doc.h"
#include "quenvar/acquisition/sensor_data_source.h"
#include "quenvar/model/data/column_palette.h"
#include "quenvar/model/data/var_set.h"
#include "tests/quenvar/acquisition/collector_fixture.h"
#include "tests/support/test_support.h"

namespace engine_test {

inline void UseEnglishTexts() {
  static const bool loaded = platform::LoadStringTables(":/quenvar/strings") == 3;
  ASSERT_TRUE(loaded);
  platform::SetLanguage(platform::Language::English);
}

// The sensor columns of a data set, in order.
inline std::vector<TVarColumn*> SensorColumnsOf(const TVarSet& set) {
  std::vector<TVarColumn*> columns;
  for (TVarColumn* column : set.VarColumns)
    if (column->ColumnVarMode == CVM_SENSOR) columns.push_back(column);
  return columns;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseEnglishTexts();
    platform::WriteProfileInt(L"Collector", L"connect_usb", 1);
    platform::WriteProfileInt(L"Collector", L"connect_wifi", 0);
    platform::WriteProfileInt(L"Collector", L"ipaddr", static_cast<int>(htonl(INADDR_LOOPBACK)));
    NextID = kFirstFreeId;
    ResetColumnPools();
    doc = std::make_unique<CCollectionDoc>();
    doc->Document.NewDocument();
    doc->m_bAutoDetect = true;
    engine = std::make_unique<CSensorDataSource>();
    engine->Create(&frame, std::make_unique<collector_test::QuietNotifier>());
  }
  void TearDown() override {
    engine.reset();
    doc.reset();
    while (!ObjectRegistry().empty()) delete ObjectRegistry().begin()->second;
    ClearObjectRegistry();
    NextID = kFirstFreeId;
    ResetColumnPools();
  }

  // Simulated USB collectors, present from now on (the discovery hears of them at its start, or
  // at the next device change).
  PtyCollector& Plug(const SimCollectorConfig& config) { return usb.Plug(config); }
  // Takes a plugged collector away and tells the discovery.
  void Unplug(PtyCollector& device) {
    usb.Unplug(device);
    DeviceChange();
  }
  void DeviceChange() {
    if (CCollectorsDiscover* discovery = engine->Discovery())
      platform::SendMessage(discovery->GetSafeHwnd(), platform::WM_DEVICECHANGE, platform::DBT_DEVICEARRIVAL);
  }

  TVarSet& Defaults() { return *doc->DefaultVarSet(); }
  // The sensor columns of the default data set, in order.
  std::vector<TVarColumn*> SensorColumns() { return SensorColumnsOf(Defaults()); }
  std::vector<int> SensorIds() {
    std::vector<int> ids;
    for (const TVarColumn* column : SensorColumns()) ids.push_back(column->ColumnSensorHWID);
    return ids;
  }
  TCollectionOption& Options() { return doc->Document.CollectionOption; }

  collector_test::UsbCollectors usb;
  platform::MessageWindow frame;
  std::unique_ptr<CCollectionDoc> doc;
  std::unique_ptr<CSensorDataSource> engine;
};

}  // namespace engine_test
