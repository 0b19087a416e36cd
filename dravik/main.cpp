#include <QDialog>

#include "platform/core/string_table.h"
#include "platform/ui/application.h"

namespace {
constexpr unsigned IDS_APP_TITLE = 57344;
}

int main(int argc, char** argv) {
  return platform::RunProgram(argc, argv, {"Dravik", "dravik"}, [] {
    auto w = std::make_unique<QDialog>();
    w->setWindowTitle(QString::fromStdWString(platform::LoadString(IDS_APP_TITLE)));
    w->resize(480, 360);
    return std::unique_ptr<QWidget>(std::move(w));
  });
}
