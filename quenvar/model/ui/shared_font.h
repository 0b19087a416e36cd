#pragma once
// The model's shared fonts (descriptions only) as the platform's font descriptions, for drawing
// and measuring.
#include "platform/ui/dc.h"
#include "quenvar/model/page/shared_fonts.h"

platform::FontDesc ToFontDesc(const FontDescription& font);
// Font `index` of GetSharedFonts(): 0 and 1 the default face at 12 pixels (normal, bold), 2 and 3
// the icon-title font (normal, bold), 4 the icon-title font at 12 pixels.
platform::FontDesc SharedFont(int index);
// The system's icon-title font as the shared fonts take it: the application hands this to
// SetIconTitleFontSource at start-up.
FontDescription IconTitleFontDescription();
