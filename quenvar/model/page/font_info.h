#pragma once
// The font description of tables, meters and graph boxes, saved as a "Font" element.
#include <memory>
#include <string>

namespace pugi {
class xml_node;
}
namespace platform {
class XmlWriter;
}

struct TFontInfo {
  TFontInfo();  // size 9, the default face as it stands now, neither bold nor italic
  TFontInfo(const TFontInfo&) = default;
  TFontInfo& operator=(const TFontInfo&) = default;
  virtual ~TFontInfo() = default;

  // Children by name in any order; a missing one leaves its field alone, unknown ones are skipped.
  virtual bool ReadXml(pugi::xml_node element);
  // The "Font" element: Size, Family, Bold, Italic.
  virtual void WriteXml(platform::XmlWriter& out) const;

  int Size = 9;  // the pane windows decide its unit
  std::wstring Family;
  bool Bold = false;
  bool Italic = false;
};

// All four fields equal; the face name compares case-sensitively.
bool operator==(const TFontInfo& a, const TFontInfo& b);
inline bool operator!=(const TFontInfo& a, const TFontInfo& b) {
  return !(a == b);
}
