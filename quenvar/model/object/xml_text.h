#pragma once
// The child elements holding one text that every model element is made of.
#include <cstring>
#include <set>
#include <string>
#include <vector>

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

// Appends the blank-separated integers of a list or set element's text. The writers give an
// empty list as one blank, which the parser may drop, and an empty set as the empty text, which
// an element built in memory keeps; so no text or blanks only add nothing.
template <class T>
void AppendIntListText(const std::string& text, std::vector<T>& list) {
  if (text.find_first_not_of(" \t\r\n") != std::string::npos) SplitIntList(text, list);
}
template <class T>
void AppendIntListText(const std::string& text, std::set<T>& set) {
  if (text.find_first_not_of(" \t\r\n") != std::string::npos) SplitIntSet(text, set);
}

// Appends one child element per field, in the table's order.
template <class T, class Fields>
void AppendFieldElements(platform::XmlWriter& out, const T& object, const Fields& fields) {
  for (const ElementField<T>& field : fields) AppendTextElement(out, field.name, FieldText(object, field));
}

// Reads `child` into the field of its name; false when no field has that name.
template <class T, class Fields>
bool ReadFieldElement(T& object, const pugi::xml_node& child, const Fields& fields) {
  const std::string name = ElementName(child);
  for (const ElementField<T>& field : fields) {
    if (name == field.name) {
      ReadFieldText(object, field, ElementText(child));
      return true;
    }
  }
  return false;
}
