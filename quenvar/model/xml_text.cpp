/*
 * Builds a child element holding one text node; LinkEndChild hands both to the parent.
 */
#include "quenvar/model/xml_text.h"

#include <tinyxml.h>

void AppendTextElement(TiXmlElement& parent, const char* name, const std::string& text) {
  auto* child = new TiXmlElement(name);
  child->LinkEndChild(new TiXmlText(text));
  parent.LinkEndChild(child);
}
