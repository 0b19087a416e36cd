#include "platform/ui/application.h"

#include <QApplication>
#include <QWidget>

#include "platform/core/paths.h"
#include "platform/core/string_table.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/image.h"
#include "platform/ui/menu.h"

namespace platform {

int UseProgramResources(const std::string& resources) {
  const std::string root = ":/" + resources;
  ClearStringTables();
  SetDialogFolder(root + "/dialogs");
  SetMenuFolder(root + "/menus");
  SetImageFolder(root + "/images");
  return LoadStringTables(root + "/strings");
}

std::unique_ptr<QWidget> StartProgram(const ProgramInfo& info) {
  QApplication::setApplicationName(QString::fromStdString(info.name));
  SetProgramName(info.name);
  UseProgramResources(info.resources);
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setWindowIcon(LoadIconResource("icon"));
  std::unique_ptr<QWidget> window = info.createMainWindow();
  if (window) window->show();
  return window;
}

int RunProgram(int& argc, char** argv, const ProgramInfo& info) {
  QApplication app(argc, argv);
  const std::unique_ptr<QWidget> window = StartProgram(info);
  if (!window) return 1;
  return QApplication::exec();
}

}  // namespace platform
