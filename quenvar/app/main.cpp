/*
 * Hands the command line and the program's description to the platform's runner and returns its
 * exit code.
 */
#include "platform/ui/application.h"
#include "quenvar/app/quenvar_program.h"

int main(int argc, char** argv) {
  return platform::RunProgram(argc, argv, QuenvarProgram());
}
