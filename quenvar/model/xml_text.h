#pragma once
// The child element holding one text that every model element is made of.
#include <string>

class TiXmlElement;

// Appends <name>text</name>; an empty text is still written as a text child, so the element
// prints as <name></name>.
void AppendTextElement(TiXmlElement& parent, const char* name, const std::string& text);
