#pragma once
// Colours of the model: 0x00BBGGRR, red in the low byte, as the experiment file stores them.
#include "platform/core/colour.h"

using COLORREF = platform::ColorRef;
