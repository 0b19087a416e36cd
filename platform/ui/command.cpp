/*
 * Keeps each target's handlers in three tables and walks them both to run a command and to ask for
 * its state. OnCmdMsg tries the targets routed before, then its own tables, then the targets
 * routed after. QueryState turns an id that no target claims into a disabled state.
 */
#include "platform/ui/command.h"

namespace platform {

void CommandTarget::OnCommand(unsigned id, std::function<void()> handler) {
  commands_[id] = std::move(handler);
}

void CommandTarget::OnCommandRange(unsigned first, unsigned last, std::function<void(unsigned)> handler) {
  ranges_.push_back({{first, last}, std::move(handler)});
}

void CommandTarget::OnUpdateCommand(unsigned id, std::function<void(CommandUI&)> handler) {
  updates_[id] = std::move(handler);
}

bool CommandTarget::HandleOwn(unsigned id, CommandUI* update) {
  // In a query, an update handler wins; failing that, a run handler or a covering range counts as
  // enabled without anything being called.
  if (update) {
    auto u = updates_.find(id);
    if (u != updates_.end()) {
      u->second(*update);
      return true;
    }
    if (commands_.count(id)) return true;  // handled, so enabled
    for (const auto& r : ranges_)
      if (id >= r.first.first && id <= r.first.second) return true;
    return false;
  }
  auto c = commands_.find(id);
  if (c != commands_.end()) {
    auto handler = c->second;  // the handler may rebind its own id
    handler();
    return true;
  }
  // Ranges are tried in the order they were added, so with [100,199] then [150,160], id 155 goes
  // to the first.
  for (const auto& r : ranges_) {
    if (id >= r.first.first && id <= r.first.second) {
      auto handler = r.second;
      handler(id);
      return true;
    }
  }
  return false;
}

bool CommandTarget::OnCmdMsg(unsigned id, CommandUI* update) {
  for (CommandTarget* t : RouteBefore())
    if (t && t->OnCmdMsg(id, update)) return true;
  if (HandleOwn(id, update)) return true;
  for (CommandTarget* t : RouteAfter())
    if (t && t->OnCmdMsg(id, update)) return true;
  return false;
}

CommandUI CommandTarget::QueryState(unsigned id) {
  CommandUI ui;
  ui.id = id;
  // A claimed id stays enabled unless its update handler cleared the flag.
  if (!OnCmdMsg(id, &ui)) ui.enabled = false;
  return ui;
}

}  // namespace platform
