/*
 * Converts between the model's FontDescription and the platform's FontDesc field by field.
 * ToFontDesc feeds drawing, SharedFont looks up a shared font by index and converts it, and
 * IconTitleFontDescription goes the other way, starting from the system's icon-title font.
 */
#include "quenvar/model/ui/shared_font.h"

platform::FontDesc ToFontDesc(const FontDescription& font) {
  platform::FontDesc d;
  d.height = font.Height;
  d.width = font.Width;
  // A weight of 0 becomes FW_NORMAL; any other weight passes through unchanged.
  d.weight = font.Weight == 0 ? platform::FW_NORMAL : font.Weight;
  d.italic = font.Italic;
  d.underline = font.Underline;
  d.strikeOut = font.StrikeOut;
  d.charSet = font.CharSet;
  d.pitchAndFamily = font.PitchAndFamily;
  d.faceName = font.FaceName;
  return d;
}

platform::FontDesc SharedFont(int index) {
  // at() throws std::out_of_range for an index past the list, and a negative index becomes a huge
  // size_t and throws too.
  return ToFontDesc(GetSharedFonts().Fonts.at(static_cast<size_t>(index)));
}

FontDescription IconTitleFontDescription() {
  const platform::FontDesc system = platform::SystemFont(platform::SystemFontKind::IconTitle);
  FontDescription font;
  font.Height = system.height;
  font.Width = system.width;
  font.Weight = system.weight;
  font.Italic = system.italic;
  font.Underline = system.underline;
  font.StrikeOut = system.strikeOut;
  font.CharSet = system.charSet;
  font.PitchAndFamily = system.pitchAndFamily;
  font.FaceName = system.faceName;
  return font;
}
