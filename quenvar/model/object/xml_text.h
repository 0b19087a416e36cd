#pragma once
// The child elements holding one text that every model element is made of.
#include <cstring>
#include <string>

#include "platform/core/xml_form.h"
#include "quenvar/model/object/element_fields.h"
#include "quenvar/model/text/text_conversion.h"

// Writes <name>text</name>, an empty text as <name></name>.
void AppendTextElement(platform::XmlWriter& out, const char* name, const std::string& text);
// Writes <name>1</name> or <name>0</name>.
void AppendFlagElement(platform::XmlWriter& out, const char* name, bool flag);

// The element's text; the empty text for a missing element and for <X /> or <X></X>.
std::string ElementText(const pugi::xml_node& element);
// The element's name; empty for a missing element.
std::string ElementName(const pugi::xml_node& element);
// Whether the element is named `name`.
inline bool IsElement(const pugi::xml_node& element, const char* name) {
  return std::strcmp(element.name(), name) == 0;
}
// Each child element in turn.
template <class Visit>
void ForEachChildElement(const pugi::xml_node& element, Visit visit) {
  for (pugi::xml_node child = platform::FirstChildElement(element); child; child = platform::NextSiblingElement(child))
    visit(child);
}

// Appends one child element per written field, in the table's order.
template <class T, class Fields>
void AppendFieldElements(platform::XmlWriter& out, const T& object, const Fields& fields) {
  for (const ElementField<T>& field : fields)
    if (field.written) AppendTextElement(out, field.name, field.Text(object));
}

// Reads `child` into the field of its name; false when no field has that name.
template <class T, class Fields>
bool ReadFieldElement(T& object, const pugi::xml_node& child, const Fields& fields) {
  const std::string name = ElementName(child);
  for (const ElementField<T>& field : fields) {
    if (name == field.name) {
      field.Read(object, ElementText(child));
      return true;
    }
  }
  return false;
}
