#pragma once
// The sensor catalogue: the ids a collector reports for its sensors and what kind of sensor each
// id stands for. Every "what kind of sensor is this" question reads it: the codec, the sensor
// table (which adds names, ranges and conversions), the channels, the dialogs and the model.
// Ids come from outside (a collector may report 255, a packet header 65535, a file any number);
// an id the catalogue does not hold has the traits of no kind at all. Depends on nothing.

// Sensor ids the program treats in a way of their own.
constexpr int kSensorNone = 0;
constexpr int kSensorGeneralTemperature = 5;  // a thermistor is expected on variant 10
constexpr int kSensorRespiration = 9;
constexpr int kSensorDisplacement = 14;  // with a non-zero variant byte it sends echo blocks
constexpr int kSensorSplitDisplacement = 15;
constexpr int kSensorSound = 17;
constexpr int kSensorConductivity = 21;
constexpr int kSensorHeartRate = 26;
constexpr int kSensorPhotogate = 42;
constexpr int kSensorDropCounter = 44;
constexpr int kSensorHumidity = 45;
constexpr int kSensorFrequency = 48;
constexpr int kSensorCarbonDioxide = 49;
constexpr int kSensorMotion2D = 51;  // the ultrasonic position sensor: its event records travel as one block
constexpr int kSensorFlatParabola = 68;
constexpr int kSensorDissolvedCarbonDioxide = 70;
constexpr int kSensorDust = 81;
constexpr int kSensorIllumination = 82;
constexpr int kSensorDigitalHumidity = 85;
constexpr int kSensorDigitalTemperature = 86;
constexpr int kSensorOxygenUnit = 91;
constexpr int kSensorResistorKit = 99;   // its "range" in the option frame is a resistance
constexpr int kSensorEnvironment = 100;  // the collector's own environment unit

// The ids the catalogue and the sensor table hold: 0 to 100, with placeholders between sensors.
constexpr int kSensorIdCount = 101;

// How the collector delivers a sensor's readings: the input mode it is configured with.
enum SensorCategory : int {
  kCategoryAnalog = 0,           // periodic 12-bit samples, counted towards the aggregate rate
  kCategoryDigital = 1,          // data blocks decoded per sensor id
  kCategorySpecial = 2,          // data blocks for the special experiments (2D motion: timed events)
  kCategoryUltrasonic = 3,       // timed events, or data blocks with a non-zero variant byte
  kCategoryEvent = 4,            // timed events of gates and drop counters
  kCategoryUncountedAnalog = 5,  // periodic samples not counted towards the aggregate rate
};

struct SensorTraits {
  SensorCategory Category = kCategoryAnalog;
  bool LightGate = false;          // its ranges are the gate timing modes; a tick with every packet
  bool SpecialExperiment = false;  // its blocks go to the special-experiment host
  bool WaveformMeter = false;      // its second range is a rate or level taken from the raw waveform
  bool ResistorKit = false;        // its range index carries a resistance in ohms
  bool TakesColumn = true;         // a live one gets a sensor column of its own
};

// The traits of any id; an id outside 0 to 100 has the default traits.
const SensorTraits& SensorTraitsOf(long long id);

inline SensorCategory SensorCategoryOf(long long id) {
  return SensorTraitsOf(id).Category;
}
inline bool IsLightGateSensor(long long id) {
  return SensorTraitsOf(id).LightGate;
}
inline bool IsEventSensor(long long id) {
  return SensorTraitsOf(id).Category == kCategoryEvent;
}
inline bool IsUltrasonicSensor(long long id) {
  return SensorTraitsOf(id).Category == kCategoryUltrasonic;
}
inline bool IsSpecialExperimentSensor(long long id) {
  return SensorTraitsOf(id).SpecialExperiment;
}
inline bool IsWaveformSensor(long long id) {
  return SensorTraitsOf(id).WaveformMeter;
}
inline bool IsResistorKit(long long id) {
  return SensorTraitsOf(id).ResistorKit;
}
inline bool SensorTakesColumn(long long id) {
  return SensorTraitsOf(id).TakesColumn;
}
