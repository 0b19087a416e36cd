#pragma once
// Menus, pop-up menus, accelerators and tool bars built from resources, whose commands go down a
// command target's chain and whose items take their state from it before they show.
//
// A menu resource `<folder>/<id>.txt` (':/<program>/menus'), one item a line, indented freely:
//   popup <text>            a sub-menu, up to its `end`
//   item <id> <text> [key=Ctrl+S] [checked] [disabled]
//   separator
//   end
// Texts are @<string id> or "literals"; '&' marks the mnemonic, '\t' may separate a shown key.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/command.h"
#include "platform/ui/geometry.h"

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;
class QIcon;

namespace platform {

struct MenuItem {
  MenuItem() = default;
  MenuItem(const MenuItem&) = default;
  MenuItem(MenuItem&&) noexcept = default;
  MenuItem& operator=(const MenuItem&) = default;
  MenuItem& operator=(MenuItem&&) noexcept = default;
  // Frees nested pop-ups without recursion, however deep a resource nests them.
  ~MenuItem();

  unsigned id = 0;  // 0 for a pop-up or a separator
  unsigned textId = 0;
  std::wstring text;
  std::string key;
  bool separator = false;
  bool checked = false;
  bool disabled = false;
  std::vector<MenuItem> children;  // a pop-up's items
  bool IsPopup() const { return !separator && id == 0; }
};

bool ParseMenu(const std::string& utf8, std::vector<MenuItem>* items, std::string* error = nullptr);
void SetMenuFolder(const std::string& folder);
std::optional<std::vector<MenuItem>> LoadMenuResource(int id, std::string* error = nullptr);

// Fills a menu bar (each top item a pop-up) or a menu; every command runs through `target`, and
// each pop-up asks `target` for its items' state before it opens.
void BuildMenuBar(QMenuBar* bar, const std::vector<MenuItem>& items, CommandTarget* target);
void BuildMenu(QMenu* menu, const std::vector<MenuItem>& items, CommandTarget* target);
// The command a menu or tool bar action runs; 0 for a pop-up, a separator or another action.
unsigned CommandIdOf(const QAction* action);
// Brings every command action below `widget` (menus, tool bars) up to date from `target`.
void UpdateCommandUI(QWidget* widget, CommandTarget* target);

// Fills a tool bar with commands, separators and pop-ups (buttons that drop their menu down); a
// command's tip is its text, followed by its key when `keysInTips`.
void BuildToolBar(QToolBar* bar, const std::vector<MenuItem>& items, CommandTarget* target, bool keysInTips);

// TrackPopupMenu flags.
enum : unsigned { TPM_LEFTALIGN = 0x0, TPM_RIGHTBUTTON = 0x2, TPM_RETURNCMD = 0x100 };
// Shows a pop-up menu (the items of pop-up `index` of a menu resource, or a list) at a screen
// point. With TPM_RETURNCMD answers the chosen id (0 for none) without running it; otherwise runs
// it through `target` and answers whether one was chosen. With the dialog hook on, the queued
// answer's result is the chosen id (kind "menu", its text the commands' texts a line each, a
// checked one after "* ", a greyed one after "~ ").
unsigned TrackPopupMenu(const std::vector<MenuItem>& items, unsigned flags, Point screen, CommandTarget* target);

}  // namespace platform
