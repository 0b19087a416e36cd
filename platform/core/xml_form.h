#pragma once
// XML as TinyXML 2.6 prints and reads it, on pugixml.
//
// Files and peers know the system's XML in the form TinyXML gives it: four blanks of indentation
// per level and a line feed after every line, " />" for an element without children, an element
// whose only child is a text on one line, no declaration unless the document holds one. On
// reading, a text loses its leading and trailing white space and each inner run becomes one blank
// (before entities are decoded, so an encoded blank survives); attribute values keep theirs.
// pugixml parses without recursion, so deep input costs memory, never the stack; the limits
// bound what a caller walks afterwards.
#include <cstddef>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace platform {

struct XmlReadLimits {
  int maxDepth = 32;               // nested elements
  std::size_t maxNodes = 1000000;  // elements, texts and attributes together
};

// Parses UTF-8 text, up to its first NUL, into `doc`. False when the text is not XML, holds no
// element, or goes past the limits (`doc` is then empty).
bool ParseXml(pugi::xml_document& doc, std::string_view text, const XmlReadLimits& limits = {});

// Appends `node` as TinyXML's printer prints it (a document: each of its children in turn).
void PrintXml(const pugi::xml_node& node, std::string& out);
std::string PrintXml(const pugi::xml_node& node);

// Appends TinyXML's escaped form of a value: the five entities, and "&#xNN;" for bytes below 32.
void EscapeXml(std::string_view text, std::string& out);

// Appends an element with one text child; an empty text is kept, so it prints as <name></name>.
pugi::xml_node AppendTextChild(pugi::xml_node parent, const char* name, std::string_view text);

// The element's text as TinyXML's GetText gives it: the value of its first child when that child is
// a text, else null (an element written <name></name> has no text once read).
const char* ElementText(const pugi::xml_node& element);

// Calls visit(tag, text) for each child element that has a text, in document order; the readers
// of records whose fields are child elements pass over the others.
template <class Visit>
void ForEachTextChild(const pugi::xml_node& element, Visit visit) {
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    const char* text = child.type() == pugi::node_element ? ElementText(child) : nullptr;
    if (text != nullptr) visit(std::string_view(child.name()), text);
  }
}

}  // namespace platform
