#include <QMainWindow>

#include "platform/core/string_table.h"
#include "platform/ui/application.h"
#include "quenvar/model/log/logger.h"

namespace {
constexpr unsigned IDS_APP_TITLE = 57344;
}

int main(int argc, char** argv) {
  StartQuenvarLog();
  const int exitCode = platform::RunProgram(argc, argv, {"Quenvar", "quenvar"}, [] {
    auto w = std::make_unique<QMainWindow>();
    w->setWindowTitle(QString::fromStdWString(platform::LoadString(IDS_APP_TITLE)));
    w->resize(1024, 720);
    return std::unique_ptr<QWidget>(std::move(w));
  });
  StopQuenvarLog();
  return exitCode;
}
