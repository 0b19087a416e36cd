#include "quenvar/model/page/font_info.h"

#include <tinyxml.h>

#include <cstring>

#include "quenvar/model/object/xml_text.h"
#include "quenvar/model/text/default_names.h"
#include "quenvar/model/text/text_conversion.h"

TFontInfo::TFontInfo() : Family(DefaultFontFace) {}

bool TFontInfo::ReadXml(const TiXmlElement* element) {
  if (!element) return true;
  for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const char* name = child->Value();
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

std::unique_ptr<TiXmlElement> TFontInfo::WriteXml() const {
  auto element = std::make_unique<TiXmlElement>("Font");
  AppendTextElement(*element, "Size", IntToText(Size));
  AppendTextElement(*element, "Family", WideToUtf8(Family));
  AppendFlagElement(*element, "Bold", Bold);
  AppendFlagElement(*element, "Italic", Italic);
  return element;
}

bool operator==(const TFontInfo& a, const TFontInfo& b) {
  return a.Size == b.Size && a.Family == b.Family && a.Bold == b.Bold && a.Italic == b.Italic;
}
