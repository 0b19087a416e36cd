#include "quenvar/panes/pane_host.h"

namespace {
IPaneHost* g_host = nullptr;
}

void SetPaneHost(IPaneHost* host) {
  g_host = host;
}

IPaneHost* PaneHost() {
  return g_host;
}
