#pragma once
// Lets a test answer message boxes and file dialogs in advance and read what was shown.
// While the hook is on, nothing modal ever waits for a person: a dialog with no answer queued
// takes its cancel answer.
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Message-box answers keep their usual numbers.
enum DialogResult { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

struct DialogAnswer {
  int result = IDCANCEL;
  std::wstring text;  // a path for file dialogs
};

struct ShownDialog {
  std::string kind;  // "message", "open", "save", or a dialog's own name
  std::wstring caption;
  std::wstring text;
  unsigned flags = 0;
  DialogAnswer answer;
};

namespace dialoghook {

void Enable(bool on);
bool Enabled();
void Reset();  // forgets queued answers and what was shown

void Answer(int result, std::wstring text = std::wstring());

// For the dialogs themselves: takes the next answer (or the cancel answer) and records the show.
DialogAnswer Take(ShownDialog shown);

const std::vector<ShownDialog>& Shown();
std::size_t Pending();

}  // namespace dialoghook
}  // namespace platform
