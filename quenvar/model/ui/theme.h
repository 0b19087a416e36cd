#pragma once
// The colours of the program's theme that windows of several subsystems share.
#include "platform/core/colour.h"

// The background of the bars docked in the main view (the replay bar, the sensor status bar): a
// docking pane's colour.
constexpr platform::ColorRef kDockingPaneBackground = platform::RGB(0xE3, 0xEA, 0xF3);
