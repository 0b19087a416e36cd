#pragma once
// A stand-in for the collection engine: the current engine while it lives, it records what the
// application asks of it and says where the channels a test names read from.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "quenvar/acquisition/collection_engine.h"
#include "quenvar/model/data/var_column.h"

namespace engine_testing {

class FakeEngine : public ICollectionEngine {
 public:
  FakeEngine() { SetCollectionEngine(this); }
  ~FakeEngine() {
    if (CollectionEngine() == this) SetCollectionEngine(nullptr);
  }
  FakeEngine(const FakeEngine&) = delete;
  FakeEngine& operator=(const FakeEngine&) = delete;

  void RebuildSensorColumns() override { calls.push_back("rebuild"); }
  void BindSensorColumns() override { calls.push_back("bind all"); }
  void UnbindSensorColumns() override { calls.push_back("unbind all"); }
  void BindColumn(TVarColumn* column) override { calls.push_back("bind " + std::to_string(column->ID)); }
  void UnbindColumn(TVarColumn* column) override { calls.push_back("unbind " + std::to_string(column->ID)); }
  void RebindColumn(TVarColumn* column) override { calls.push_back("rebind " + std::to_string(column->ID)); }
  std::wstring ListUnusedSensors() override { return unused; }
  void ArmSampling() override { calls.push_back("arm"); }
  void StopSampling() override { calls.push_back("stop"); }
  void ApplySampleRate() override { calls.push_back("rate"); }
  void KeepSample() override { calls.push_back("keep"); }
  bool ZeroChannel(int channel) override {
    calls.push_back("zero " + std::to_string(channel));
    return zeroes;
  }
  bool ChannelInput(int channel, std::wstring* collectorName, int* input) override {
    const auto found = inputs.find(channel);
    if (found == inputs.end()) return false;
    *collectorName = found->second.first;
    *input = found->second.second;
    return true;
  }
  std::vector<std::string> Take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  std::wstring unused;  // what ListUnusedSensors says
  bool zeroes = true;   // what ZeroChannel answers
  // Channel -> the collector's name and its input from 0; other channels have none.
  std::map<int, std::pair<std::wstring, int>> inputs;
};

}  // namespace engine_testing
