#include "dravik/dravik_program.h"

#include <QCoreApplication>
#include <QStringList>

#include "dravik/dravik_dlg.h"
#include "shared/language/ui_language.h"

namespace {

std::unique_ptr<platform::Dialog> CreateMainDialog() {
  InitUiLanguage(LanguageSet::EnglishVietnamese);
  std::vector<std::string> arguments;
  for (const QString& a : QCoreApplication::arguments()) arguments.push_back(a.toStdString());
  return std::make_unique<CDravikDlg>(SupplyPortArguments(arguments));
}

}  // namespace

const platform::ProgramInfo& DravikProgram() {
  static const platform::ProgramInfo program{"Dravik", "dravik", nullptr, CreateMainDialog};
  return program;
}
