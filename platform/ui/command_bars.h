#pragma once
// Command bars a person may arrange: a frame's menu bar and tool bars as a layout of commands,
// separators and pop-ups, checked against the commands a program offers (its catalogue), kept in
// the profile in a versioned text form, and edited in place by path (the customisation sheet,
// command_bar_sheet.h, does it for a person).
//
// A saved layout that cannot be trusted (damaged, of another version, naming a command, a tool
// bar or a built-in menu the program does not have) is never taken in part: the program's
// default layout stands in for it.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QIcon>

#include "platform/ui/menu.h"

namespace platform {

// A command a program offers on its bars, as its default menu shows it.
struct CommandInfo {
  unsigned id = 0;
  unsigned textId = 0;  // its text: a string id, or the literal below
  std::wstring text;
  std::string key;
  int category = 0;  // the default menu bar's pop-up it stands in
  QIcon icon;
};

// What a person may put on the bars.
struct CommandCatalog {
  std::vector<std::wstring> categories;  // the texts of the default menu bar's pop-ups
  std::vector<CommandInfo> commands;     // every command of the default menus, in menu order
  std::vector<MenuItem> builtInMenus;    // every pop-up of the default menus as it stands
  // Commands a layout keeps where they stand, but the bars do not show and the sheet does not offer
  // (a language offered in one layout of the program only).
  std::set<unsigned> hidden;

  // Each top pop-up of a default menu bar becomes a category of the commands below it, however
  // deep they stand.
  static CommandCatalog FromMenu(const std::vector<MenuItem>& menuBar);
  const CommandInfo* Find(unsigned id) const;
  // The built-in menu whose text has this string id; null when none.
  const MenuItem* FindBuiltInMenu(unsigned textId) const;
  void SetIcon(unsigned id, const QIcon& icon);
  // A command item as the bars show it: the command's own text and key.
  MenuItem Item(unsigned id) const;
  // The items without the hidden commands.
  std::vector<MenuItem> Shown(const std::vector<MenuItem>& items) const;
};

struct CommandBarOptions {
  bool largeIcons = false;
  bool showTips = true;    // tool tips on tool bar buttons
  bool keysInTips = true;  // the shortcut key in those tips
  bool operator==(const CommandBarOptions& o) const {
    return largeIcons == o.largeIcons && showTips == o.showTips && keysInTips == o.keysInTips;
  }
};

struct CommandBar {
  std::string key;     // names the bar in the saved form, whatever the language
  std::wstring title;  // shown
  std::vector<MenuItem> items;
};

struct CommandBarLayout {
  std::vector<MenuItem> menuBar;  // pop-ups with their items, or commands
  std::vector<CommandBar> toolBars;
  CommandBarOptions options;
};

bool SameItems(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b);
bool operator==(const CommandBarLayout& a, const CommandBarLayout& b);

// The saved form: a version line, then the options, the menu bar and each tool bar in the line
// syntax of menu resources, commands by id only.
std::string CommandBarsToText(const CommandBarLayout& layout);
// Reads the saved form against the catalogue and the program's default layout (which names the
// tool bars, with their titles); nothing when anything in it cannot be trusted (`error` says what).
std::optional<CommandBarLayout> CommandBarsFromText(const std::string& text, const CommandCatalog& catalog,
                                                    const CommandBarLayout& defaults, std::string* error = nullptr);

// The layout kept in the profile under `name` (a section), or `defaults` when there is none that
// can be trusted.
CommandBarLayout LoadCommandBars(const std::wstring& name, const CommandCatalog& catalog,
                                 const CommandBarLayout& defaults);
// Keeps `layout` in the profile under `name`. The default is kept as nothing, so that a person
// who changed nothing meets the default of a later version of the program.
bool SaveCommandBars(const std::wstring& name, const CommandBarLayout& layout, const CommandBarLayout& defaults);

// A place in a layout: the bar (0 the menu bar, 1 and on the tool bars), then the index of the
// item in the bar, of the item in that pop-up, and so on.
using BarPath = std::vector<int>;

// The items of a bar or pop-up at `path`; null when the path leads nowhere or to no pop-up.
std::vector<MenuItem>* ItemsAt(CommandBarLayout& layout, const BarPath& path);
// The item at `path` (at least two long); null when none.
MenuItem* ItemAt(CommandBarLayout& layout, const BarPath& path);
// Puts `item` at `path`: the item now at that place and those after it move one down; the last
// index may be the end of its list. False when the place does not exist.
bool InsertBarItem(CommandBarLayout& layout, const BarPath& path, MenuItem item);
// Takes the item at `path` out; nothing when there is none.
std::optional<MenuItem> RemoveBarItem(CommandBarLayout& layout, const BarPath& path);
// Moves the item at `from` to the place `to` names in the layout as it stands before the move;
// the place of the item after the move, or nothing when it cannot go there (into itself).
std::optional<BarPath> MoveBarItem(CommandBarLayout& layout, const BarPath& from, const BarPath& to);

}  // namespace platform
