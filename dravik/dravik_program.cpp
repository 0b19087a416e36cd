/*
 * Describes the program to the platform: its names, and a start function that sets English and
 * Vietnamese as the interface languages and opens the main dialog with the port arguments.
 */
#include "dravik/dravik_program.h"

#include "dravik/dravik_dlg.h"
#include "shared/language/ui_language.h"

namespace {

std::unique_ptr<platform::ProgramInstance> Start(const std::vector<std::string>& arguments) {
  InitUiLanguage(LanguageSet::EnglishVietnamese);
  return platform::StartDialogProgram(std::make_unique<CDravikDlg>(SupplyPortArguments(arguments)));
}

}  // namespace

const platform::ProgramInfo& DravikProgram() {
  static const platform::ProgramInfo program{"Dravik", "dravik", nullptr, Start};
  return program;
}
