#include "quenvar/model/page/pane.h"

#include <tinyxml.h>

#include <cstring>

#include "quenvar/model/object/xml_text.h"
#include "quenvar/model/text/text_conversion.h"

bool TPane::ReadXml(const TiXmlElement* element) {
  if (!element) return true;
  for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const char* name = child->Value();
    const std::string text = ElementText(child);
    if (std::strcmp(name, "Bounds") == 0) {
      Bounds = StrToRectF(text);
    } else if (std::strcmp(name, "PaneType") == 0) {
      PaneType = TextToInt(text);
    } else if (std::strcmp(name, "Selected") == 0) {
      Selected = TextToInt(text) != 0;
    } else if (std::strcmp(name, "AddNewData") == 0) {
      AddNewData = TextToInt(text) != 0;
    } else if (std::strcmp(name, "BackgroundColor") == 0) {
      BackgroundColor = StrToInt(text);
    } else if (std::strcmp(name, "BackgroundTransparent") == 0) {
      BackgroundTransparent = TextToInt(text) != 0;
    }
  }
  return true;
}

std::unique_ptr<TiXmlElement> TPane::WriteXml() const {
  auto element = std::make_unique<TiXmlElement>("Pane");
  AppendTextElement(*element, "Bounds", RectFToStr(Bounds));
  AppendTextElement(*element, "PaneType", IntToText(PaneType));
  AppendFlagElement(*element, "Selected", Selected);
  AppendFlagElement(*element, "AddNewData", AddNewData);
  AppendTextElement(*element, "BackgroundColor", IntToStr(BackgroundColor));
  AppendFlagElement(*element, "BackgroundTransparent", BackgroundTransparent);
  return element;
}

std::unique_ptr<TiXmlElement> TPane::NewPaneElement(const char* name) const {
  auto element = NewElement(name);
  element->LinkEndChild(TPane::WriteXml().release());
  return element;
}

bool TPane::ReadPaneChild(const TiXmlElement* child) {
  const char* name = child->Value();
  if (std::strcmp(name, "Broadcast") == 0) {
    TBroadcast::ReadXml(child);
  } else if (std::strcmp(name, "Pane") == 0) {
    TPane::ReadXml(child);
  } else {
    return false;
  }
  return true;
}

void TPane::Assign(const TPane& source, bool withId) {
  TBroadcast::Assign(source, withId);
  Bounds = source.Bounds;
  PaneType = source.PaneType;
  Selected = source.Selected;
  AddNewData = source.AddNewData;
  BackgroundColor = source.BackgroundColor;
  BackgroundTransparent = source.BackgroundTransparent;
}

int TPane::Differs(const TPane& other, bool skipLayout) const {
  if (!skipLayout && (Bounds != other.Bounds || PaneType != other.PaneType || Selected != other.Selected)) return 1;
  return AddNewData != other.AddNewData || BackgroundColor != other.BackgroundColor ||
                 BackgroundTransparent != other.BackgroundTransparent
             ? 1
             : 0;
}
