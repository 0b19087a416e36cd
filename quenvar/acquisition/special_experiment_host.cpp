/*
 * Keeps the process-wide host pointer that SetSpecialExperimentHost replaces and
 * GetSpecialExperimentHost returns; it is null until set.
 */
#include "quenvar/acquisition/special_experiment_host.h"

namespace {

SpecialExperimentHost* g_host = nullptr;

}  // namespace

SpecialExperimentHost* GetSpecialExperimentHost() {
  return g_host;
}

void SetSpecialExperimentHost(SpecialExperimentHost* host) {
  g_host = host;
}
