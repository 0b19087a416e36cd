#pragma once
// The child elements holding one text that every model element is made of.
#include <set>
#include <string>
#include <vector>

#include "quenvar/model/object/element_fields.h"
#include "quenvar/model/text/text_conversion.h"

class TiXmlElement;
class TiXmlNode;

// Appends <name>text</name>; an empty text is still written as a text child, so the element
// prints as <name></name>.
void AppendTextElement(TiXmlNode& parent, const char* name, const std::string& text);
// Appends <name>1</name> or <name>0</name>.
void AppendFlagElement(TiXmlNode& parent, const char* name, bool flag);

// The element's text; the empty text for a missing element and for <X /> or <X></X>.
std::string ElementText(const TiXmlElement* element);
// The element's name; empty for a missing element.
std::string ElementName(const TiXmlElement* element);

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
void AppendFieldElements(TiXmlNode& parent, const T& object, const Fields& fields) {
  for (const ElementField<T>& field : fields) AppendTextElement(parent, field.name, FieldText(object, field));
}

// Reads `child` into the field of its name; false when no field has that name.
template <class T, class Fields>
bool ReadFieldElement(T& object, const TiXmlElement* child, const Fields& fields) {
  const std::string name = ElementName(child);
  for (const ElementField<T>& field : fields) {
    if (name == field.name) {
      ReadFieldText(object, field, ElementText(child));
      return true;
    }
  }
  return false;
}
