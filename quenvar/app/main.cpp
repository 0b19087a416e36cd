#include "platform/ui/application.h"
#include "quenvar/app/quenvar_program.h"
#include "quenvar/model/log/logger.h"

int main(int argc, char** argv) {
  StartQuenvarLog();
  const int exitCode = platform::RunProgram(argc, argv, QuenvarProgram());
  StopQuenvarLog();
  return exitCode;
}
