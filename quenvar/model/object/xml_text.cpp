#include "quenvar/model/object/xml_text.h"

#include <tinyxml.h>

void AppendTextElement(TiXmlNode& parent, const char* name, const std::string& text) {
  auto* child = new TiXmlElement(name);
  child->LinkEndChild(new TiXmlText(text));
  parent.LinkEndChild(child);
}

void AppendFlagElement(TiXmlNode& parent, const char* name, bool flag) {
  AppendTextElement(parent, name, flag ? "1" : "0");
}

std::string ElementText(const TiXmlElement* element) {
  const char* text = element ? element->GetText() : nullptr;
  return text ? std::string(text) : std::string();
}

std::string ElementName(const TiXmlElement* element) {
  return element ? std::string(element->Value()) : std::string();
}
