/*
 * Screen facts for layout: the vertical DPI (an environment value overrides the screen's), the
 * screen width, and whether the tablet layout is on. The tablet layout follows a DPI above 96
 * unless SetTabletLayout has forced it.
 */
#include "platform/ui/display.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <optional>

namespace platform {
namespace {
std::optional<bool> g_tablet;
}

int LogicalDpiY() {
  // A zero, negative or unreadable value is ignored.
  if (const char* env = std::getenv("QUENVAR_DPI")) {
    const int dpi = std::atoi(env);
    if (dpi > 0) return dpi;
  }
  if (auto* screen = QGuiApplication::primaryScreen()) return static_cast<int>(screen->logicalDotsPerInchY() + 0.5);
  return 96;
}

int ScreenWidth() {
  if (auto* screen = QGuiApplication::primaryScreen()) return screen->geometry().width();
  return 1024;
}

bool IsHighDpiScreen() {
  return LogicalDpiY() > 96;
}

bool TabletLayout() {
  return g_tablet ? *g_tablet : IsHighDpiScreen();
}

void SetTabletLayout(bool on) {
  g_tablet = on;
}

void ResetTabletLayout() {
  g_tablet.reset();
}

int ListItemHeight() {
  return TabletLayout() ? 25 : 0;
}

}  // namespace platform
