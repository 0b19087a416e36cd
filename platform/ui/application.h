#pragma once
// Program start-up shared by the three programs: the Qt application, the program's name (which
// names its folders and profile), its compiled-in texts, dialogs and menus, and the main window.
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace platform {

class Dialog;

struct ProgramInfo {
  std::string name;       // "Quenvar": folders, profile, window class
  std::string resources;  // "quenvar": the compiled-in resource folder ":/quenvar"
  std::function<std::unique_ptr<QWidget>()> createMainWindow;
  // A dialog program (Pellune, Dravik) makes a dialog instead: the program runs it modally and
  // ends when it ends.
  std::function<std::unique_ptr<Dialog>()> createMainDialog;
};

// What StartProgram made: a widget, or a dialog program's main dialog (shown modeless).
class MainWindow {
 public:
  explicit MainWindow(std::unique_ptr<QWidget> widget);
  explicit MainWindow(std::unique_ptr<Dialog> dialog);
  ~MainWindow();
  QWidget* Widget() const;
  Dialog* MainDialog() const { return dialog_.get(); }

 private:
  std::unique_ptr<QWidget> widget_;
  std::unique_ptr<Dialog> dialog_;
};

// Makes ":/<resources>/" the program's texts (replacing any loaded before), dialogs, menus and
// pictures.
// Returns how many languages' string tables were found.
int UseProgramResources(const std::string& resources);

// Everything before the main window, in a running QApplication: the program's name, resources,
// style and icon (its picture "icon").
void PrepareProgram(const ProgramInfo& info);

// PrepareProgram, then the main window, shown. Null when no main window was made. Callable from
// a test.
std::unique_ptr<MainWindow> StartProgram(const ProgramInfo& info);

// Makes the application, starts the program and runs the event loop (a dialog program: its
// dialog, modally); at the very end starts the program again when that was asked for
// (platform/core/restart.h). The result is the exit code.
int RunProgram(int& argc, char** argv, const ProgramInfo& info);

}  // namespace platform
