#include "quenvar/model/screen_metrics.h"

bool g_bPadMode = false;
