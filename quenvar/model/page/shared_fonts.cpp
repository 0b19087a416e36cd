/*
 * Builds the shared font descriptions and template paths once, on the first call of
 * GetSharedFonts, and returns the same object after that. Fonts 3 and 4 are derived from font 2,
 * which comes from the source set by SetIconTitleFontSource or else from the default face. That
 * source must therefore be set before the first call; a later setting is never consulted.
 */
#include "quenvar/model/page/shared_fonts.h"

#include "platform/core/paths.h"
#include "quenvar/model/text/default_names.h"

namespace {

IconTitleFontSource iconTitleFontSource = nullptr;

FontDescription DefaultFaceFont(int weight) {
  FontDescription font;
  // A negative height means characters 12 pixels high.
  font.Height = -12;
  font.Weight = weight;
  font.PitchAndFamily = 32;
  font.FaceName = DefaultFontFace;
  return font;
}

}  // namespace

// Every field is compared exactly, the face name included.
bool operator==(const FontDescription& a, const FontDescription& b) {
  return a.Height == b.Height && a.Width == b.Width && a.Escapement == b.Escapement && a.Orientation == b.Orientation &&
         a.Weight == b.Weight && a.Italic == b.Italic && a.Underline == b.Underline && a.StrikeOut == b.StrikeOut &&
         a.CharSet == b.CharSet && a.OutPrecision == b.OutPrecision && a.ClipPrecision == b.ClipPrecision &&
         a.Quality == b.Quality && a.PitchAndFamily == b.PitchAndFamily && a.FaceName == b.FaceName;
}

void SetIconTitleFontSource(IconTitleFontSource source) {
  iconTitleFontSource = source;
}

const SharedFontsAndPaths& GetSharedFonts() {
  // A function-local static is initialised only once, on the first call.
  static const SharedFontsAndPaths shared = [] {
    SharedFontsAndPaths s;
    s.Fonts[0] = DefaultFaceFont(400);
    s.Fonts[1] = DefaultFaceFont(700);
    s.Fonts[2] = iconTitleFontSource ? iconTitleFontSource() : DefaultFaceFont(400);
    // Font 3 keeps every field of font 2 and changes only the weight.
    s.Fonts[3] = s.Fonts[2];
    s.Fonts[3].Weight = 700;
    s.Fonts[4] = s.Fonts[2];
    s.Fonts[4].Weight = 400;
    // Font 4 keeps the icon-title face but takes the 12-pixel height of fonts 0 and 1.
    s.Fonts[4].Height = -12;
    s.ProgramFolder = platform::ProgramFolder();
    s.TableTemplate = platform::JoinPath(s.ProgramFolder, "Utils/table.ss7");
    s.ChartTemplate = platform::JoinPath(s.ProgramFolder, "Utils/graph.oc2");
    return s;
  }();
  return shared;
}
