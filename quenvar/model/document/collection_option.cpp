#include "quenvar/model/document/collection_option.h"

#include <cmath>

#include "quenvar/model/object/xml_text.h"
#include "quenvar/model/text/text_conversion.h"

namespace {

using Option = TCollectionOption;

// The engine and the dialogs switch on the mode; an unknown one keeps the mode held.
bool KnownRecordMode(const std::string&, double mode) {
  return mode >= RM_TIME && mode <= RM_EVENT;
}
// The rate is 1 / DeltaT and the row limit MaxDuration / DeltaT: only a usable period counts.
bool UsablePeriod(const std::string&, double period) {
  return std::isfinite(period) && period > 0 && period != kNoValue;
}
bool UsableDuration(const std::string&, double duration) {
  return std::isfinite(duration) && duration != kNoValue;
}

// The children in the order they are written. ConditionValue is written empty for the no-value
// marker, and empty text reads back as that marker.
const ElementField<Option> kFields[] = {
    Field("SensorColumnMode", &Option::SensorColumnMode),
    Field("RecordMode", &Option::RecordMode, KnownRecordMode),
    Field("SampleAtZero", &Option::SampleAtZero),
    Field("Repeat", &Option::Repeat),
    Field("DeltaT", &Option::DeltaT, UsablePeriod),
    Field("MaxDuration", &Option::MaxDuration, UsableDuration),
    Field("Smoothing", &Option::Smoothing),
    Field("ConditionSensorColumnID", &Option::ConditionSensorColumnID),
    Field("ConditionJudge", &Option::ConditionJudge),
    Field("ConditionAction", &Option::ConditionAction),
    Field("ConditionValue", &Option::ConditionValue),
    UnsignedTextField("EventSensorColumnID", &Option::EventSensorColumnID),
    Field("EventGateScale", &Option::EventGateScale),
};

}  // namespace

void TCollectionOption::WriteXml(platform::XmlWriter& out) const {
  out.StartElement("CollectionOption");
  AppendFieldElements(out, *this, kFields);
  out.EndElement();
}

bool TCollectionOption::ReadXml(pugi::xml_node element) {
  if (!element) return true;
  for (pugi::xml_node child = platform::FirstChildElement(element); child; child = platform::NextSiblingElement(child))
    ReadFieldElement(*this, child, kFields);
  return true;
}

bool TCollectionOption::Equals(const TCollectionOption& other) const {
  return FieldsEqual(*this, other, kFields);
}
