#pragma once
// Sounds: a tone of a frequency and length, and the message beeps. The desktop's bell stands for
// both here. While the dialog hook is on (tests) nothing sounds: each beep is recorded instead.
#include <vector>

namespace platform {

void Beep(unsigned frequency, unsigned durationMs);
void MessageBeep(unsigned type);  // MB_OK, MB_ICONERROR, ... (message_box.h)

struct HeardBeep {
  unsigned frequency = 0;  // 0 for a message beep
  unsigned durationMs = 0;
  unsigned type = 0;  // the message beep's type
};

namespace beephook {
const std::vector<HeardBeep>& Heard();
void Reset();
}  // namespace beephook

}  // namespace platform
