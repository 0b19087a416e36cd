#include "pellune/pellune_program.h"

#include <QDialog>

#include "platform/core/string_table.h"

namespace {
constexpr unsigned IDS_APP_TITLE = 57344;

std::unique_ptr<QWidget> CreateMainWindow() {
  auto w = std::make_unique<QDialog>();
  w->setWindowTitle(QString::fromStdWString(platform::LoadString(IDS_APP_TITLE)));
  w->resize(640, 480);
  return w;
}
}  // namespace

const platform::ProgramInfo& PelluneProgram() {
  static const platform::ProgramInfo program{"Pellune", "pellune", CreateMainWindow};
  return program;
}
