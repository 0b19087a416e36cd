/*
 * Draws a bold "!" at the area's top-left corner with a font as tall as the area, then puts back
 * the context's previous font.
 */
#include "quenvar/panes/alarm_mark.h"

#include "quenvar/model/text/default_names.h"

void DrawAlarmMark(platform::DC& dc, const platform::Rect& area) {
  platform::FontDesc font;
  font.height = area.Height();
  font.weight = platform::FW_BOLD;
  font.faceName = DefaultFontFace;
  const platform::FontDesc old = dc.SelectFont(font);
  dc.SetBkMode(platform::TRANSPARENT);
  dc.SetTextColor(0xFF);
  dc.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
  dc.TextOut(area.left, area.top, L"!");
  dc.SelectFont(old);
}
