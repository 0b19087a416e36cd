#include "platform/ui/application.h"

#include <QApplication>
#include <QWidget>

#include "platform/core/paths.h"
#include "platform/core/restart.h"
#include "platform/core/string_table.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/image.h"
#include "platform/ui/menu.h"

namespace platform {

MainWindow::MainWindow(std::unique_ptr<QWidget> widget) : widget_(std::move(widget)) {}
MainWindow::MainWindow(std::unique_ptr<Dialog> dialog) : dialog_(std::move(dialog)) {}
MainWindow::~MainWindow() = default;

QWidget* MainWindow::Widget() const {
  return dialog_ ? dialog_->Widget() : widget_.get();
}

int UseProgramResources(const std::string& resources) {
  const std::string root = ":/" + resources;
  ClearStringTables();
  SetDialogFolder(root + "/dialogs");
  SetMenuFolder(root + "/menus");
  SetImageFolder(root + "/images");
  return LoadStringTables(root + "/strings");
}

void PrepareProgram(const ProgramInfo& info) {
  QApplication::setApplicationName(QString::fromStdString(info.name));
  SetProgramName(info.name);
  UseProgramResources(info.resources);
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setWindowIcon(LoadIconResource("icon"));
}

std::unique_ptr<MainWindow> StartProgram(const ProgramInfo& info) {
  PrepareProgram(info);
  if (info.createMainDialog) {
    std::unique_ptr<Dialog> dialog = info.createMainDialog();
    if (!dialog || !dialog->Create()) return nullptr;
    return std::make_unique<MainWindow>(std::move(dialog));
  }
  std::unique_ptr<QWidget> window = info.createMainWindow ? info.createMainWindow() : nullptr;
  if (!window) return nullptr;
  window->show();
  return std::make_unique<MainWindow>(std::move(window));
}

int RunProgram(int& argc, char** argv, const ProgramInfo& info) {
  QApplication app(argc, argv);
  int code = 0;
  if (info.createMainDialog) {
    PrepareProgram(info);
    std::unique_ptr<Dialog> dialog = info.createMainDialog();
    code = dialog && dialog->DoModal() >= 0 ? 0 : 1;
  } else {
    const std::unique_ptr<MainWindow> window = StartProgram(info);
    code = window ? QApplication::exec() : 1;
  }
  RestartIfRequested();
  return code;
}

}  // namespace platform
