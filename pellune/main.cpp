/*
 * Runs Pellune through the platform's program runner and returns its exit code.
 */
#include "pellune/pellune_program.h"
#include "platform/ui/application.h"

int main(int argc, char** argv) {
  return platform::RunProgram(argc, argv, PelluneProgram());
}
