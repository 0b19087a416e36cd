/*
 * Both sound calls go through one place: it rings the desktop bell or, while the dialog hook is
 * on, appends the beep to a log for the whole process that tests read and clear through beephook.
 */
#include "platform/ui/beep.h"

#include <QApplication>

#include "platform/core/dialog_hook.h"

namespace platform {

namespace {
std::vector<HeardBeep>& Log() {
  static std::vector<HeardBeep> log;
  return log;
}

void Sound(const HeardBeep& beep) {
  if (dialoghook::Enabled()) {
    Log().push_back(beep);
    return;
  }
  // Frequency, length and type are not passed on here: every beep rings the same bell.
  QApplication::beep();
}
}  // namespace

void Beep(unsigned frequency, unsigned durationMs) {
  Sound(HeardBeep{frequency, durationMs, 0});
}

void MessageBeep(unsigned type) {
  Sound(HeardBeep{0, 0, type});
}

namespace beephook {
const std::vector<HeardBeep>& Heard() {
  return Log();
}
void Reset() {
  Log().clear();
}
}  // namespace beephook

}  // namespace platform
