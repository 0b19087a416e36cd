#pragma once
// The meters' alarm mark: a red "!" at the top-left corner of the drawing, as high as the drawing.
#include "platform/ui/dc.h"

void DrawAlarmMark(platform::DC& dc, const platform::Rect& area);
