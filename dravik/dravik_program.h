#pragma once
// Dravik as its start-up sees it: its name, its resources and its main window.
#include "platform/ui/application.h"

const platform::ProgramInfo& DravikProgram();
