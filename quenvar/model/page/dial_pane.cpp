#include "quenvar/model/page/dial_pane.h"

#include <tinyxml.h>

#include <cstring>

#include "quenvar/model/object/document_services.h"
#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/object/xml_text.h"

TDialPane* NewDialPane(ObjectId id, bool autoCreated) {
  return NewObject<TDialPane>(id, OT_DIALPANE, autoCreated);
}

TDialPane::TDialPane() {
  Type = OT_DIALPANE;
  PaneType = PANE_DIAL;
  Font.Bold = true;
}

void TDialPane::Assign(const TDialPane& source, bool withId) {
  TPane::Assign(source, withId);
  DialComunID = source.DialComunID;
  DrawStyle = source.DrawStyle;
  AlarmEnable = source.AlarmEnable;
  AlarmAbove = source.AlarmAbove;
  AlarmValue = source.AlarmValue;
  AlarmSound = source.AlarmSound;
  Font = source.Font;
}

int TDialPane::Differs(const TDialPane& other, bool skipLayout) const {
  if (DialComunID != other.DialComunID) return 2;
  if (TPane::Differs(other, skipLayout) || DrawStyle != other.DrawStyle || AlarmEnable != other.AlarmEnable) return 1;
  if (AlarmEnable &&
      (AlarmAbove != other.AlarmAbove || AlarmValue != other.AlarmValue || AlarmSound != other.AlarmSound)) {
    return 1;
  }
  return Font != other.Font ? 1 : 0;
}

void TDialPane::ApplyEdit(const TDialPane& edited) {
  const int mask = Differs(edited, true);
  if (!mask) return;
  if (mask == 2) Unsubscribe(DialComunID, ID);
  const ObjectId id = ID;
  Assign(edited, true);
  ID = id;
  if (mask == 2) Subscribe(DialComunID, ID);
  MarkDocumentModified();
  PublishChange(this, BC_DIALPANE);
}

TDialPane* TDialPane::Clone(const TDialPane& source) {
  TDialPane* pane = NewDialPane(0, false);
  pane->Assign(source, false);
  Subscribe(pane->DialComunID, pane->ID);
  return pane;
}

bool TDialPane::OnBroadcast(const TBroadcastMsg& msg) {
  if (!(msg.code & BC_DELETED)) return TPane::OnBroadcast(msg);
  if (!msg.sender || msg.sender->ID != DialComunID) return false;
  IDocumentServices* doc = DocumentServices();
  if (AutoCreated && doc) {
    const ObjectWatch self(this);
    doc->DeletePane(ID);
    if (!self.Alive()) return true;  // touch nothing of this pane any more
  }
  DialComunID = 0;
  PublishChange(this, BC_DIALPANE);
  return true;
}

bool TDialPane::ReadXml(const TiXmlElement* element) {
  if (!element) return true;
  for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const char* name = child->Value();
    const std::string text = ElementText(child);
    if (ReadPaneChild(child)) continue;
    if (std::strcmp(name, "DialComunID") == 0) {
      DialComunID = StrToInt(text);
    } else if (std::strcmp(name, "DrawStyle") == 0) {
      DrawStyle = TextToInt(text);
    } else if (std::strcmp(name, "AlarmEnable") == 0) {
      AlarmEnable = TextToInt(text) != 0;
    } else if (std::strcmp(name, "AlarmAbove") == 0) {
      AlarmAbove = TextToInt(text) != 0;
    } else if (std::strcmp(name, "AlarmValue") == 0) {
      if (!text.empty()) AlarmValue = StrToDouble(text);
    } else if (std::strcmp(name, "AlarmSound") == 0) {
      AlarmSound = TextToInt(text) != 0;
    } else if (std::strcmp(name, "Font") == 0) {
      Font.ReadXml(child);
    }
  }
  return true;
}

std::unique_ptr<TiXmlElement> TDialPane::WriteXml() const {
  auto element = NewPaneElement("ViewDial");
  AppendTextElement(*element, "DialComunID", IntToStr(DialComunID));
  AppendTextElement(*element, "DrawStyle", IntToText(DrawStyle));
  AppendFlagElement(*element, "AlarmEnable", AlarmEnable);
  AppendFlagElement(*element, "AlarmAbove", AlarmAbove);
  AppendTextElement(*element, "AlarmValue", DoubleToStr(AlarmValue));
  AppendFlagElement(*element, "AlarmSound", AlarmSound);
  element->LinkEndChild(Font.WriteXml().release());
  return element;
}
