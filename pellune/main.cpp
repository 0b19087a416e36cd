#include "platform/ui/application.h"
#include "pellune/pellune_program.h"

int main(int argc, char** argv) {
  return platform::RunProgram(argc, argv, PelluneProgram());
}
