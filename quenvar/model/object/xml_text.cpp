/*
 * Thin wrappers over the platform XML writer and pugixml nodes that turn a missing element or
 * missing text into an empty string, so readers never handle null.
 */
#include "quenvar/model/object/xml_text.h"

void AppendTextElement(platform::XmlWriter& out, const char* name, const std::string& text) {
  out.TextElement(name, text);
}

void AppendFlagElement(platform::XmlWriter& out, const char* name, bool flag) {
  // A flag is always written as 1 or 0, never as an empty element.
  out.TextElement(name, flag ? "1" : "0");
}

std::string ElementText(const pugi::xml_node& element) {
  const char* text = element ? platform::ElementText(element) : nullptr;
  return text ? std::string(text) : std::string();
}

std::string ElementName(const pugi::xml_node& element) {
  return element ? std::string(element.name()) : std::string();
}
