#pragma once
// What the application asks of the collection engine: binding sensor columns to channels,
// arming and stopping sampling, the sampling rate, a manual sample, and a channel's zero. The engine implements it
// and makes itself current when the main frame creates it; until then (and in tests that fill
// nothing) CollectionEngine() is null and the application leaves the engine out. GUI thread only.
#include <string>

class TVarColumn;

class ICollectionEngine {
 public:
  // For every live channel without a column, a sensor column made or found and bound.
  virtual void RebuildSensorColumns() = 0;
  // Binds every unbound sensor column of the default data set, or releases every bound one.
  virtual void BindSensorColumns() = 0;
  virtual void UnbindSensorColumns() = 0;
  virtual void BindColumn(TVarColumn* column) = 0;
  virtual void UnbindColumn(TVarColumn* column) = 0;
  // Releases and binds again the column's channel, so it takes the column's range or gate mode.
  virtual void RebindColumn(TVarColumn* column) { (void)column; }
  // One line per live sensor that no column uses: a tab, "No Need of ", the sensor's name, ...
  virtual std::wstring ListUnusedSensors() = 0;
  virtual void ArmSampling() = 0;
  virtual void StopSampling() = 0;
  // The collection options' rate (at most 2000 per second while idle) to every collector.
  virtual void ApplySampleRate() {}
  virtual void KeepSample() = 0;
  // Zero: the channel's gain becomes 1 and its offset -(current value - old offset) / old gain,
  // so its current reading reads 0; false (nothing changed) when the channel is not active or
  // the result would not be a number (no reading yet, a gain of 0).
  virtual bool ZeroChannel(int channel) = 0;
  // Where channel `channel` reads from: its collector's model name ("Trannet", "Sorvel", ...) and
  // its input on that collector, from 0. False when there is no such channel.
  virtual bool ChannelInput(int channel, std::wstring* collectorName, int* input) {
    (void)channel, (void)collectorName, (void)input;
    return false;
  }

 protected:
  ICollectionEngine() = default;
  ~ICollectionEngine() = default;
};

// The engine in use, or null while there is none.
ICollectionEngine* CollectionEngine();
void SetCollectionEngine(ICollectionEngine* engine);
