/*
 * Turns the model's shared font descriptions into platform font descriptions, replacing an unset
 * weight, and picks one by index from GetSharedFonts.
 */
#include "quenvar/model_ui/shared_font.h"

platform::FontDesc ToFontDesc(const FontDescription& font) {
  platform::FontDesc d;
  d.height = font.Height;
  d.width = font.Width;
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
  // An index outside the list throws std::out_of_range from at().
  return ToFontDesc(GetSharedFonts().Fonts.at(static_cast<size_t>(index)));
}
