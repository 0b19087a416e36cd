/*
 * Converts between the model's FontDescription and the platform's FontDesc field by field, in both
 * directions, with the reverse direction starting from the system's icon-title font.
 */
#include "quenvar/model_ui/fonts.h"

platform::FontDesc ToFontDesc(const FontDescription& font) {
  platform::FontDesc desc;
  desc.height = font.Height;
  desc.width = font.Width;
  // The weight is copied as it is, so a description with weight 0 hands 0 to the platform.
  desc.weight = font.Weight;
  desc.italic = font.Italic;
  desc.underline = font.Underline;
  desc.strikeOut = font.StrikeOut;
  desc.charSet = font.CharSet;
  desc.pitchAndFamily = font.PitchAndFamily;
  desc.faceName = font.FaceName;
  return desc;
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
