#pragma once
// Program start-up shared by the three programs: the Qt application, the program's name (which
// names its folders and profile), its compiled-in texts, dialogs and menus, and the main window.
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace platform {

struct ProgramInfo {
  std::string name;       // "Quenvar": folders, profile, window class
  std::string resources;  // "quenvar": the compiled-in resource folder ":/quenvar"
  std::function<std::unique_ptr<QWidget>()> createMainWindow;
};

// Makes ":/<resources>/" the program's texts (replacing any loaded before), dialogs, menus and
// pictures.
// Returns how many languages' string tables were found.
int UseProgramResources(const std::string& resources);

// Everything before the event loop, in a running QApplication: the program's name, resources,
// style and icon (its picture "icon"), then its main window, shown. Null when no main window was
// made.
std::unique_ptr<QWidget> StartProgram(const ProgramInfo& info);

// Makes the application, starts the program and runs the event loop; its result is the exit code.
int RunProgram(int& argc, char** argv, const ProgramInfo& info);

}  // namespace platform
