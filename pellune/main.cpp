#include <QDialog>

#include "platform/core/string_table.h"
#include "platform/ui/application.h"

namespace {
constexpr unsigned IDS_APP_TITLE = 57344;
}

int main(int argc, char** argv) {
  return platform::RunProgram(argc, argv, {"Pellune", "pellune"}, [] {
    auto w = std::make_unique<QDialog>();
    w->setWindowTitle(QString::fromStdWString(platform::LoadString(IDS_APP_TITLE)));
    w->resize(640, 480);
    return std::unique_ptr<QWidget>(std::move(w));
  });
}
