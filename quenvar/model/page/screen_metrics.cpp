/*
 * Defines the tablet-mode flag, false until the application sets it.
 */
#include "quenvar/model/page/screen_metrics.h"

bool g_bPadMode = false;
