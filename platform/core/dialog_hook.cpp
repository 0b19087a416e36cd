#include "platform/core/dialog_hook.h"

namespace platform::dialoghook {
namespace {

struct State {
  bool enabled = false;
  std::deque<DialogAnswer> answers;
  std::vector<ShownDialog> shown;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

void Enable(bool on) {
  state().enabled = on;
}
bool Enabled() {
  return state().enabled;
}

void Reset() {
  state().answers.clear();
  state().shown.clear();
}

void Answer(int result, std::wstring text) {
  state().answers.push_back(DialogAnswer{result, std::move(text)});
}

DialogAnswer Take(ShownDialog shown) {
  auto& s = state();
  DialogAnswer a;
  if (!s.answers.empty()) {
    a = s.answers.front();
    s.answers.pop_front();
  }
  shown.answer = a;
  s.shown.push_back(std::move(shown));
  return a;
}

const std::vector<ShownDialog>& Shown() {
  return state().shown;
}
std::size_t Pending() {
  return state().answers.size();
}

}  // namespace platform::dialoghook
