#pragma once
// Program start-up shared by the three programs: the Qt application, the program's name (which
// names its folders and profile), its string tables, and the main window.
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace platform {

struct ProgramInfo {
  std::string name;       // "Quenvar": folders, profile, window class
  std::string resources;  // "quenvar": the compiled-in resource folder
};

// Runs the event loop with the window that `createMainWindow` returns; its result is the exit code.
int RunProgram(int& argc, char** argv, const ProgramInfo& info,
               const std::function<std::unique_ptr<QWidget>()>& createMainWindow);

}  // namespace platform
