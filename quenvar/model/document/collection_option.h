#pragma once
// How the next data collection runs: sampling period and duration, record mode, oversampling,
// the condition of a conditional collection and the gate of an event-triggered one. Copied by
// value; the document holds one and saves it as the "CollectionOption" element.
#include <memory>

namespace pugi {
class xml_node;
}
namespace platform {
class XmlWriter;
}

// RecordMode values.
enum : int {
  RM_TIME = 0,       // by time at the sampling rate
  RM_MANUAL = 1,     // one sample each time the user asks
  RM_CONDITION = 2,  // triggered by a condition on a sensor column
  RM_SPECIAL = 3,    // a special experiment's view takes over
  RM_EVENT = 4,      // triggered by the events of gate sensors
};

class TCollectionOption {
 public:
  // Reads the children by name in any order; a missing or unusable child keeps its field.
  // Always true.
  virtual bool ReadXml(pugi::xml_node element);
  virtual void WriteXml(platform::XmlWriter& out) const;

  // Every field equal, the doubles compared exactly (so NaN never equals, 0 equals -0).
  bool Equals(const TCollectionOption& other) const;

  int SensorColumnMode = 0;  // 1 when event sensors are among the sensors in use
  int RecordMode = RM_TIME;
  bool SampleAtZero = true;
  bool Repeat = false;
  double DeltaT = 0.1;        // sampling period, seconds
  double MaxDuration = 30.0;  // seconds; -1 for no limit
  bool Smoothing = true;      // oversampling
  int ConditionSensorColumnID = 0;
  int ConditionJudge = 0;   // 0 changed, 1 above ConditionValue, 2 below
  int ConditionAction = 0;  // 0 record, 1 start, 2 stop
  double ConditionValue = 0.0;
  int EventSensorColumnID = 0;  // 0 for all event sensors
  int EventGateScale = 0;       // range of the light-gate sensor the gates use
};
