#pragma once
// The fonts and template paths that many windows share, built on first use. The fonts are
// descriptions only (the fields of a logical font): the windows make real fonts from them, so
// the model links no widget code.
#include <array>
#include <string>

struct FontDescription {
  int Height = 0;  // negative: character height in pixels
  int Width = 0;
  int Escapement = 0;
  int Orientation = 0;
  int Weight = 0;  // 400 normal, 700 bold
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  int CharSet = 0;
  int OutPrecision = 0;
  int ClipPrecision = 0;
  int Quality = 0;
  int PitchAndFamily = 0;  // 32: proportional sans-serif
  std::wstring FaceName;

  friend bool operator==(const FontDescription& a, const FontDescription& b);
};

struct SharedFontsAndPaths {
  // 0 and 1: the default face at 12 pixels, normal and bold; 2: the system's icon-title font;
  // 3: that font bold; 4: that font normal at 12 pixels.
  std::array<FontDescription, 5> Fonts;
  std::string ProgramFolder;
  std::string TableTemplate;  // Utils/table.ss7
  std::string ChartTemplate;  // Utils/graph.oc2
};

const SharedFontsAndPaths& GetSharedFonts();

// Where the shared fonts take the system's icon-title font from; the user interface layer sets
// it at start-up. Without it the default face at 12 pixels stands in.
using IconTitleFontSource = FontDescription (*)();
void SetIconTitleFontSource(IconTitleFontSource source);
