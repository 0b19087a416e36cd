#pragma once
// The model's font descriptions as the platform's fonts, and the system's icon-title font as the
// model's shared fonts take it (the application hands IconTitleFontDescription to
// SetIconTitleFontSource at start-up).
#include "platform/ui/dc.h"
#include "quenvar/model/page/shared_fonts.h"

platform::FontDesc ToFontDesc(const FontDescription& font);
FontDescription IconTitleFontDescription();
