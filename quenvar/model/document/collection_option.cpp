#include "quenvar/model/document/collection_option.h"

#include <tinyxml.h>

#include <cmath>
#include <cstring>

#include "quenvar/model/object/xml_text.h"
#include "quenvar/model/text/text_conversion.h"

std::unique_ptr<TiXmlElement> TCollectionOption::WriteXml() const {
  auto element = std::make_unique<TiXmlElement>("CollectionOption");
  AppendTextElement(*element, "SensorColumnMode", IntToText(SensorColumnMode));
  AppendTextElement(*element, "RecordMode", IntToText(RecordMode));
  AppendFlagElement(*element, "SampleAtZero", SampleAtZero);
  AppendFlagElement(*element, "Repeat", Repeat);
  AppendTextElement(*element, "DeltaT", DoubleToStr(DeltaT));
  AppendTextElement(*element, "MaxDuration", DoubleToStr(MaxDuration));
  AppendFlagElement(*element, "Smoothing", Smoothing);
  AppendTextElement(*element, "ConditionSensorColumnID", IntToText(ConditionSensorColumnID));
  AppendTextElement(*element, "ConditionJudge", IntToText(ConditionJudge));
  AppendTextElement(*element, "ConditionAction", IntToText(ConditionAction));
  AppendTextElement(*element, "ConditionValue", DoubleToStr(ConditionValue));
  AppendTextElement(*element, "EventSensorColumnID", IntToStr(static_cast<std::uint32_t>(EventSensorColumnID)));
  AppendTextElement(*element, "EventGateScale", IntToText(EventGateScale));
  return element;
}

bool TCollectionOption::ReadXml(const TiXmlElement* element) {
  if (!element) return true;
  for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const char* name = child->Value();
    const std::string text = ElementText(child);
    const auto is = [name](const char* wanted) { return std::strcmp(name, wanted) == 0; };
    if (is("SensorColumnMode")) {
      SensorColumnMode = TextToInt(text);
    } else if (is("RecordMode")) {
      // The engine and the dialogs switch on the mode; an unknown one keeps the mode held.
      const int mode = TextToInt(text);
      if (mode >= RM_TIME && mode <= RM_EVENT) RecordMode = mode;
    } else if (is("SampleAtZero")) {
      SampleAtZero = TextToInt(text) != 0;
    } else if (is("Repeat")) {
      Repeat = TextToInt(text) != 0;
    } else if (is("DeltaT")) {
      // The rate is 1 / DeltaT and the row limit MaxDuration / DeltaT: only a usable period counts.
      const double period = StrToDouble(text);
      if (std::isfinite(period) && period > 0 && period != kNoValue) DeltaT = period;
    } else if (is("MaxDuration")) {
      const double duration = StrToDouble(text);
      if (std::isfinite(duration) && duration != kNoValue) MaxDuration = duration;
    } else if (is("Smoothing")) {
      Smoothing = TextToInt(text) != 0;
    } else if (is("ConditionSensorColumnID")) {
      ConditionSensorColumnID = TextToInt(text);
    } else if (is("ConditionJudge")) {
      ConditionJudge = TextToInt(text);
    } else if (is("ConditionAction")) {
      ConditionAction = TextToInt(text);
    } else if (is("ConditionValue")) {
      // Written empty for the no-value marker, so empty text reads back as that marker.
      ConditionValue = StrToDouble(text);
    } else if (is("EventSensorColumnID")) {
      EventSensorColumnID = TextToInt(text);
    } else if (is("EventGateScale")) {
      EventGateScale = TextToInt(text);
    }
  }
  return true;
}

bool TCollectionOption::Equals(const TCollectionOption& other) const {
  return SensorColumnMode == other.SensorColumnMode && RecordMode == other.RecordMode &&
         SampleAtZero == other.SampleAtZero && Repeat == other.Repeat && DeltaT == other.DeltaT &&
         MaxDuration == other.MaxDuration && Smoothing == other.Smoothing &&
         ConditionSensorColumnID == other.ConditionSensorColumnID && ConditionJudge == other.ConditionJudge &&
         ConditionAction == other.ConditionAction && ConditionValue == other.ConditionValue &&
         EventSensorColumnID == other.EventSensorColumnID && EventGateScale == other.EventGateScale;
}
