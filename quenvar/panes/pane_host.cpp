/*
 * Keeps one host pointer at file scope that SetPaneHost replaces and PaneHost returns, and routes
 * pane context menus through that host.
 */
#include "quenvar/panes/pane_host.h"

#include "platform/ui/menu.h"

namespace {
IPaneHost* g_host = nullptr;
}

void SetPaneHost(IPaneHost* host) {
  g_host = host;
}

IPaneHost* PaneHost() {
  return g_host;
}

void TrackPaneMenu(int menuId, platform::Point screen) {
  const auto menu = platform::LoadMenuResource(menuId);
  // Without a host, a loadable resource or any pop-up in it, nothing is shown.
  if (!g_host || !menu || menu->empty()) return;
  platform::TrackPopupMenu(menu->front().children, platform::TPM_RIGHTBUTTON, screen, g_host->CommandTarget());
}
