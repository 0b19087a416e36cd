#pragma once
// Command routing: a command id from a menu, a tool bar, an accelerator or a pop-up menu goes
// down a chain of targets until one handles it, as the frame, the view and the active pane pass
// it on. The same chain answers whether a command is enabled or checked before a menu opens.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What a command looks like now; a target's update handler sets it.
struct CommandUI {
  unsigned id = 0;
  bool enabled = true;
  bool checked = false;
  std::optional<std::wstring> text;
  void Enable(bool on) { enabled = on; }
  void SetCheck(bool on) { checked = on; }
  void SetText(std::wstring t) { text = std::move(t); }
};

class CommandTarget {
 public:
  virtual ~CommandTarget() = default;

  // Runs the command (`update` null) or fills its state; true when some target of the chain
  // took it. The chain: RouteBefore's targets, this target's own handlers, RouteAfter's targets.
  virtual bool OnCmdMsg(unsigned id, CommandUI* update);

  void OnCommand(unsigned id, std::function<void()> handler);
  void OnCommandRange(unsigned first, unsigned last, std::function<void(unsigned id)> handler);
  void OnUpdateCommand(unsigned id, std::function<void(CommandUI&)> handler);

  // Runs a command down the chain; false when nobody took it.
  bool Execute(unsigned id) { return OnCmdMsg(id, nullptr); }
  // The state of a command: a command nobody handles is disabled.
  CommandUI QueryState(unsigned id);

 protected:
  // A frame routes to its active view first, a view to its active pane.
  virtual std::vector<CommandTarget*> RouteBefore() const { return {}; }
  // ... and after itself to the application.
  virtual std::vector<CommandTarget*> RouteAfter() const { return {}; }

 private:
  bool HandleOwn(unsigned id, CommandUI* update);
  std::map<unsigned, std::function<void()>> commands_;
  std::vector<std::pair<std::pair<unsigned, unsigned>, std::function<void(unsigned)>>> ranges_;
  std::map<unsigned, std::function<void(CommandUI&)>> updates_;
};

}  // namespace platform
