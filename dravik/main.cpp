/*
 * Runs the program through the platform, returning its result as the exit status.
 */
#include "platform/ui/application.h"
#include "dravik/dravik_program.h"

int main(int argc, char** argv) {
  return platform::RunProgram(argc, argv, DravikProgram());
}
