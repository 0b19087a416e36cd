#include "platform/ui/application.h"

#include <QApplication>
#include <QWidget>

#include "platform/core/paths.h"
#include "platform/core/string_table.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/menu.h"

namespace platform {

int RunProgram(int& argc, char** argv, const ProgramInfo& info,
               const std::function<std::unique_ptr<QWidget>()>& createMainWindow) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromStdString(info.name));
  SetProgramName(info.name);
  LoadStringTables(":/" + info.resources + "/strings");
  SetDialogFolder(":/" + info.resources + "/dialogs");
  SetMenuFolder(":/" + info.resources + "/menus");
  QApplication::setStyle(QStringLiteral("Fusion"));
  std::unique_ptr<QWidget> window = createMainWindow();
  if (!window) return 1;
  window->show();
  return QApplication::exec();
}

}  // namespace platform
