#pragma once
// Program start-up shared by the three programs: the Qt application, the program's name (which
// names its folders and profile), its compiled-in texts, dialogs and menus, the main window, and
// the program starting itself again (after a change of the interface language).
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace platform {

class Dialog;

// What a program's start-up leaves running until its event loop ends. Its destructor is the
// program's own exit work (settings saved, logger stopped), done while the application exists.
class ProgramInstance {
 public:
  virtual ~ProgramInstance() = default;
  virtual QWidget* MainWidget() const = 0;
};

struct ProgramInfo {
  std::string name;       // "Quenvar": folders, profile, window class
  std::string resources;  // "quenvar": the compiled-in resource folder ":/quenvar"
  // A program whose start is its main window alone.
  std::function<std::unique_ptr<QWidget>()> createMainWindow;
  // A program with more to do at start and exit: given the command-line arguments (without the
  // program's own path), its running instance, or null when it cannot start.
  std::function<std::unique_ptr<ProgramInstance>(const std::vector<std::string>& arguments)> start = nullptr;
};

// Makes ":/<resources>/" the program's texts (replacing any loaded before), dialogs, menus and
// pictures.
// Returns how many languages' string tables were found.
int UseProgramResources(const std::string& resources);

// Everything before the event loop, in a running QApplication: the program's name, resources,
// folder, style and icon (its picture "icon"), then its instance with the main window shown.
// Null when it did not start.
std::unique_ptr<ProgramInstance> StartProgram(const ProgramInfo& info, const std::vector<std::string>& arguments = {});

// The instance of a dialog program (Pellune, Dravik): its main dialog, made modeless; the event
// loop ends when the dialog ends, and the dialog goes with the instance's exit work. Null when
// the dialog cannot be made.
std::unique_ptr<ProgramInstance> StartDialogProgram(std::unique_ptr<Dialog> dialog);

// Makes the application, starts the program and runs the event loop; its result is the exit code.
int RunProgram(int& argc, char** argv, const ProgramInfo& info);
// Ends the event loop once the main window has closed. Unlike Qt's own quit, it asks no window to
// close again: a window that asks to save its work before it goes would ask a second time, and
// its refusal would leave the program running without a window.
void EndEventLoop(int exitCode = 0);
// What follows the event loop: the instance does its exit work, then a restart asked for
// meanwhile starts the program again, with the arguments its exit work named or else the same
// arguments.
void FinishProgram(std::unique_ptr<ProgramInstance> instance, const std::vector<std::string>& arguments);

// Asks RunProgram to start the program again once this run has ended (or withdraws the request).
void RequestRestart(bool restart = true);
bool RestartRequested();
// The arguments the restart passes instead of this run's own (a program that has another file
// open by now names that one).
void SetRestartArguments(std::vector<std::string> arguments);

// Starts a program as a process of its own with an argument list, never through a shell. Tests
// replace the launcher to see what would be started; null restores the real one.
using ProcessLauncher = std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;
void SetProcessLauncher(ProcessLauncher launcher);
bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments);
// This program's executable with the arguments it was started with.
bool StartProgramAgain(const std::vector<std::string>& arguments);

// Opens a local file (an absolute path) or a web address with the desktop's own handler, as a
// help page opens in the browser; never through a shell. Tests replace the opener to see what
// would open; null restores the real one. False when nothing could open it.
using DesktopOpener = std::function<bool(const std::string& pathOrUrl)>;
void SetDesktopOpener(DesktopOpener opener);
bool OpenWithDesktop(const std::string& pathOrUrl);

}  // namespace platform
