/*
 * Keeps a font description as four fields and drives reading, writing and equality from the single
 * table kFontFields. Adding a field to the table brings it into all three.
 */
#include "quenvar/model/page/font_info.h"

#include "quenvar/model/object/xml_text.h"
#include "quenvar/model/text/default_names.h"
#include "quenvar/model/text/text_conversion.h"

namespace {

// The "Font" element's children in the order they are written.
const ElementField<TFontInfo> kFontFields[] = {
    Field("Size", &TFontInfo::Size),
    Field("Family", &TFontInfo::Family),
    Field("Bold", &TFontInfo::Bold),
    Field("Italic", &TFontInfo::Italic),
};

}  // namespace

TFontInfo::TFontInfo() : Family(DefaultFontFace) {}

bool TFontInfo::ReadXml(pugi::xml_node element) {
  if (!element) return true;
  // A child with an unknown name makes ReadFieldElement return false and is ignored.
  ForEachChildElement(element, [this](const pugi::xml_node& child) { ReadFieldElement(*this, child, kFontFields); });
  return true;
}

void TFontInfo::WriteXml(platform::XmlWriter& out) const {
  out.StartElement("Font");
  AppendFieldElements(out, *this, kFontFields);
  out.EndElement();
}

bool operator==(const TFontInfo& a, const TFontInfo& b) {
  // Equality compares only the table's fields, so a field left out of kFontFields is never
  // compared.
  return FieldsEqual(a, b, kFontFields);
}
