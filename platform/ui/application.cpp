/*
 * Starts and ends a Qt program described by ProgramInfo. RunProgram creates the QApplication.
 * StartProgram then sets the name, resource folders, style and icon and builds a ProgramInstance
 * from info.start or from a main window. After the event loop returns, FinishProgram destroys the
 * instance and may launch the program again. The restart flag, restart arguments, process launcher
 * and desktop opener live in file-level globals without a lock; a launcher or opener that is set
 * replaces QProcess or QDesktopServices.
 */
#include "platform/ui/application.h"

#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <optional>

#include "platform/core/paths.h"
#include "platform/core/string_table.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/image.h"
#include "platform/ui/menu.h"

namespace platform {
namespace {

// Set by RequestRestart and read by FinishProgram after the event loop, which then clears it.
bool g_restart = false;
std::optional<std::vector<std::string>> g_restartArguments;
ProcessLauncher g_launcher;
DesktopOpener g_opener;

// A program that is its main window.
class WindowInstance : public ProgramInstance {
 public:
  explicit WindowInstance(std::unique_ptr<QWidget> window) : window_(std::move(window)) {}
  QWidget* MainWidget() const override { return window_.get(); }

 private:
  std::unique_ptr<QWidget> window_;
};

class DialogInstance : public ProgramInstance {
 public:
  explicit DialogInstance(std::unique_ptr<Dialog> dialog) : dialog_(std::move(dialog)) {}
  QWidget* MainWidget() const override { return dialog_->Widget(); }

 private:
  std::unique_ptr<Dialog> dialog_;
};

// Built, the read-only resources (Utils/) lie beside the program; installed, the program is in
// <prefix>/bin and they are in <prefix>/share/<program>.
void FindProgramFolder(const std::string& resources) {
  const std::string beside = QCoreApplication::applicationDirPath().toStdString();
  // Resources beside the executable win; when neither folder exists the program folder is left as
  // it was.
  if (FolderExists(JoinPath(beside, "Utils"))) return;
  const std::string installed = JoinPath(beside, "../share/" + resources);
  if (FolderExists(installed)) SetProgramFolder(installed);
}

}  // namespace

int UseProgramResources(const std::string& resources) {
  // ":/" is Qt's resource prefix; with resources "app" the string tables load from :/app/strings.
  const std::string root = ":/" + resources;
  // Cleared first so that switching resources leaves no strings from the previous set.
  ClearStringTables();
  SetDialogFolder(root + "/dialogs");
  SetMenuFolder(root + "/menus");
  SetImageFolder(root + "/images");
  return LoadStringTables(root + "/strings");
}

std::unique_ptr<ProgramInstance> StartProgram(const ProgramInfo& info, const std::vector<std::string>& arguments) {
  QApplication::setApplicationName(QString::fromStdString(info.name));
  SetProgramName(info.name);
  FindProgramFolder(info.resources);
  UseProgramResources(info.resources);
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setWindowIcon(LoadIconResource("icon"));
  std::unique_ptr<ProgramInstance> instance;
  // info.start takes precedence. If neither callback is set, or the window factory returns null,
  // no instance results and RunProgram returns 1 without running the loop.
  if (info.start) {
    instance = info.start(arguments);
  } else if (info.createMainWindow) {
    if (std::unique_ptr<QWidget> window = info.createMainWindow()) {
      window->show();
      instance = std::make_unique<WindowInstance>(std::move(window));
    }
  }
  return instance;
}

std::unique_ptr<ProgramInstance> StartDialogProgram(std::unique_ptr<Dialog> dialog) {
  if (!dialog) return nullptr;
  // Set before Create so that the dialog's end, whatever its result, ends the event loop.
  dialog->OnEnd([](int) { EndEventLoop(); });
  if (!dialog->Create()) return nullptr;
  return std::make_unique<DialogInstance>(std::move(dialog));
}

int RunProgram(int& argc, char** argv, const ProgramInfo& info) {
  QApplication app(argc, argv);
  std::vector<std::string> arguments;
  // Read after QApplication has removed the options it handles from argc and argv. The list holds
  // only the program's own arguments, without argv[0].
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  std::unique_ptr<ProgramInstance> instance = StartProgram(info, arguments);
  if (!instance) return 1;
  const int exitCode = QApplication::exec();
  FinishProgram(std::move(instance), arguments);
  return exitCode;
}

void EndEventLoop(int exitCode) {
  QCoreApplication::exit(exitCode);
}

void FinishProgram(std::unique_ptr<ProgramInstance> instance, const std::vector<std::string>& arguments) {
  instance.reset();  // the program's exit work: settings saved before anything starts again
  // Stored restart arguments, if any, replace the ones the program started with.
  if (g_restart) StartProgramAgain(g_restartArguments.value_or(arguments));
  g_restart = false;
  g_restartArguments.reset();
}

void RequestRestart(bool restart) {
  g_restart = restart;
  // Cancelling also drops stored arguments, so a later request falls back to the start arguments.
  if (!restart) g_restartArguments.reset();
}

void SetRestartArguments(std::vector<std::string> arguments) {
  g_restartArguments = std::move(arguments);
}

bool RestartRequested() {
  return g_restart;
}

void SetProcessLauncher(ProcessLauncher launcher) {
  g_launcher = std::move(launcher);
}

bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments) {
  // A set launcher takes over completely; QProcess is not tried.
  if (g_launcher) return g_launcher(program, arguments);
  QStringList list;
  for (const std::string& a : arguments) list << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(program), list);
}

void SetDesktopOpener(DesktopOpener opener) {
  g_opener = std::move(opener);
}

bool OpenWithDesktop(const std::string& pathOrUrl) {
  if (g_opener) return g_opener(pathOrUrl);
  const QString text = QString::fromStdString(pathOrUrl);
  // Text starting with '/' is a local path and becomes a file URL; anything else is parsed as a
  // URL as given.
  return QDesktopServices::openUrl(text.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(text) : QUrl(text));
}

bool StartProgramAgain(const std::vector<std::string>& arguments) {
  // Goes through StartDetachedProcess, so a launcher put in by SetProcessLauncher also handles
  // restarts.
  return StartDetachedProcess(QCoreApplication::applicationFilePath().toStdString(), arguments);
}

}  // namespace platform
