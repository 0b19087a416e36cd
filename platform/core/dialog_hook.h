#pragma once
// Lets a test answer message boxes and file dialogs in advance and read what was shown.
// While the hook is on, nothing modal ever waits for a person: a dialog with no answer queued
// takes its cancel answer.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/messages.h"

namespace platform {

// Message-box answers keep their usual numbers.
enum DialogResult { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7, IDCLOSE = 8 };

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

// For the dialogs themselves: takes the next answer (or `cancelResult` when none is queued) and
// records the show. Message boxes pass the answer their Escape key would give.
DialogAnswer Take(ShownDialog shown, int cancelResult = IDCANCEL);

// Records a show that takes no queued answer (a template dialog run modally).
void Record(ShownDialog shown);

// A template dialog run modally takes the next queued action, which gets the dialog's handle
// after its initialisation and may set controls and press buttons. A dialog the action did not
// end (or one with no action queued) ends with IDCANCEL.
using ModalAction = std::function<void(Handle dialog)>;
void OnNextModal(ModalAction action);
ModalAction TakeModalAction();

const std::vector<ShownDialog>& Shown();
std::size_t Pending();

}  // namespace dialoghook
}  // namespace platform
