#include "quenvar/app/quenvar_program.h"

#include <QMainWindow>

#include "platform/core/string_table.h"

namespace {
constexpr unsigned IDS_APP_TITLE = 57344;

std::unique_ptr<QWidget> CreateMainWindow() {
  auto w = std::make_unique<QMainWindow>();
  w->setWindowTitle(QString::fromStdWString(platform::LoadString(IDS_APP_TITLE)));
  w->resize(1024, 720);
  return w;
}
}  // namespace

const platform::ProgramInfo& QuenvarProgram() {
  static const platform::ProgramInfo program{"Quenvar", "quenvar", CreateMainWindow, nullptr};
  return program;
}
