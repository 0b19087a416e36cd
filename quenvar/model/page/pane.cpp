#include "quenvar/model/page/pane.h"

#include <cstring>

#include "quenvar/model/object/xml_text.h"
#include "quenvar/model/text/text_conversion.h"

bool TPane::ReadXml(pugi::xml_node element) {
  if (!element) return true;
  for (pugi::xml_node child = platform::FirstChildElement(element); child;
       child = platform::NextSiblingElement(child)) {
    const char* name = child.name();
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

void TPane::WriteXml(platform::XmlWriter& out) const {
  out.StartElement("Pane");
  AppendTextElement(out, "Bounds", RectFToStr(Bounds));
  AppendTextElement(out, "PaneType", IntToText(PaneType));
  AppendFlagElement(out, "Selected", Selected);
  AppendFlagElement(out, "AddNewData", AddNewData);
  AppendTextElement(out, "BackgroundColor", IntToStr(BackgroundColor));
  AppendFlagElement(out, "BackgroundTransparent", BackgroundTransparent);
  out.EndElement();
}

void TPane::StartPaneElement(platform::XmlWriter& out, const char* name) const {
  StartElement(out, name);
  TPane::WriteXml(out);
}

bool TPane::ReadPaneChild(const pugi::xml_node& child) {
  const char* name = child.name();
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
