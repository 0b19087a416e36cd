#include "quenvar/model/page/font_info.h"

#include <cstring>

#include "quenvar/model/object/xml_text.h"
#include "quenvar/model/text/default_names.h"
#include "quenvar/model/text/text_conversion.h"

TFontInfo::TFontInfo() : Family(DefaultFontFace) {}

bool TFontInfo::ReadXml(pugi::xml_node element) {
  if (!element) return true;
  for (pugi::xml_node child = platform::FirstChildElement(element); child;
       child = platform::NextSiblingElement(child)) {
    const char* name = child.name();
    const std::string text = ElementText(child);
    if (std::strcmp(name, "Size") == 0) {
      Size = TextToInt(text);
    } else if (std::strcmp(name, "Family") == 0) {
      Family = Utf8ToWide(text);
    } else if (std::strcmp(name, "Bold") == 0) {
      Bold = TextToInt(text) != 0;
    } else if (std::strcmp(name, "Italic") == 0) {
      Italic = TextToInt(text) != 0;
    }
  }
  return true;
}

void TFontInfo::WriteXml(platform::XmlWriter& out) const {
  out.StartElement("Font");
  AppendTextElement(out, "Size", IntToText(Size));
  AppendTextElement(out, "Family", WideToUtf8(Family));
  AppendFlagElement(out, "Bold", Bold);
  AppendFlagElement(out, "Italic", Italic);
  out.EndElement();
}

bool operator==(const TFontInfo& a, const TFontInfo& b) {
  return a.Size == b.Size && a.Family == b.Family && a.Bold == b.Bold && a.Italic == b.Italic;
}
