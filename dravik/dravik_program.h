#pragma once
// Dravik as its start-up sees it: its name, its resources, its interface language and its main
// window, a dialog (dravik_dlg.h), which "--port <device>" may point at a supply the USB ids do
// not find (a simulator's pseudo-terminal).
#include "platform/ui/application.h"

const platform::ProgramInfo& DravikProgram();
