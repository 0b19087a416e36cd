/*
 * Keeps one process-wide record of queued dialog answers, modal actions and shown dialogs. Answers
 * and actions are handed out first in, first out. Take either uses the front answer or falls back
 * to the cancel result, and stores that answer in the show's record. Reset empties all three
 * queues but leaves the enabled flag as it was.
 */
#include "platform/core/dialog_hook.h"

namespace platform::dialoghook {
namespace {

struct State {
  bool enabled = false;
  std::deque<DialogAnswer> answers;
  std::vector<ShownDialog> shown;
  std::deque<ModalAction> modal;
};

State& state() {
  // A function-local static, so the state is built on first use.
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
  state().modal.clear();
}

void Answer(int result, std::wstring text) {
  state().answers.push_back(DialogAnswer{result, std::move(text)});
}

DialogAnswer Take(ShownDialog shown, int cancelResult) {
  auto& s = state();
  DialogAnswer a{cancelResult, {}};
  if (!s.answers.empty()) {
    a = s.answers.front();
    s.answers.pop_front();
  }
  shown.answer = a;
  s.shown.push_back(std::move(shown));
  return a;
}

void Record(ShownDialog shown) {
  state().shown.push_back(std::move(shown));
}

void OnNextModal(ModalAction action) {
  state().modal.push_back(std::move(action));
}

ModalAction TakeModalAction() {
  auto& s = state();
  if (s.modal.empty()) return {};
  ModalAction a = std::move(s.modal.front());
  s.modal.pop_front();
  return a;
}

const std::vector<ShownDialog>& Shown() {
  return state().shown;
}
std::size_t Pending() {
  return state().answers.size();
}

}  // namespace platform::dialoghook
