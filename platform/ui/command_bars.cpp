/*
 * Builds the catalogue from a default menu bar, writes and reads the saved text form of a layout,
 * and edits a layout by path. CommandBarsToText writes a version line, an options line, then a
 * menubar block and one toolbar block per bar, each closed by end, with pop-ups nested as popup …
 * end. LayoutReader reads that text back one line at a time and gives up on the first line out of
 * place, so LoadCommandBars falls back to the defaults. SaveCommandBars stores nothing for the
 * default layout. ItemsAt and ItemAt turn a path into a list or an item; InsertBarItem,
 * RemoveBarItem and MoveBarItem build on them, and MoveBarItem puts back a copy when its insert
 * fails.
 */
#include "platform/ui/command_bars.h"

#include <algorithm>
#include <functional>

#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/resource_line.h"

namespace platform {
namespace {

// Read accepts only this number on the first line, so a layout saved with any other one gives way
// to the defaults.
constexpr int kVersion = 1;
// Bounds on what a saved layout may hold: nothing a person makes comes near them.
constexpr std::size_t kMaxTextBytes = 256 * 1024;
// Counted over every line read inside all menubar and toolbar blocks of one text, end and
// separator lines included.
constexpr std::size_t kMaxItems = 4096;
// A popup line is refused while seven pop-ups are already open, so at most seven nest within a
// block.
constexpr std::size_t kMaxDepth = 8;  // pop-ups within pop-ups
constexpr std::size_t kMaxNameLength = 100;
const wchar_t kLayoutKey[] = L"Layout";

// The key is not compared, so two items that differ only in their key count as the same.
bool SameItem(const MenuItem& a, const MenuItem& b) {
  return a.id == b.id && a.textId == b.textId && a.text == b.text && a.separator == b.separator &&
         SameItems(a.children, b.children);
}

// A menu text in the saved form: @id, or a quoted literal.
std::string TextWord(unsigned textId, const std::wstring& text) {
  // A string id wins over the literal. A literal escapes quotes and backslashes and turns line
  // breaks and tabs into blanks so that it stays on one line: a"b becomes "a\"b".
  if (textId) return "@" + std::to_string(textId);
  std::string word = "\"";
  for (char c : ToUtf8(text)) {
    if (c == '"' || c == '\\') word += '\\';
    word += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
  }
  return word + "\"";
}

void WriteItems(std::string& out, const std::vector<MenuItem>& items, int depth) {
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  for (const MenuItem& m : items) {
    if (m.separator) {
      out += indent + "separator\n";
    } else if (m.IsPopup()) {
      out += indent + "popup " + TextWord(m.textId, m.text) + "\n";
      WriteItems(out, m.children, depth + 1);
      out += indent + "end\n";
    } else {
      // Only the id is kept; on reading, the text and key come back from the catalogue through
      // Item.
      out += indent + "item " + std::to_string(m.id) + "\n";
    }
  }
}

// A name a person gave a menu: short, on one line.
bool IsMenuName(const std::wstring& name) {
  // Between 1 and 100 characters, with no control character (below 0x20, or 0x7F).
  if (name.empty() || name.size() > kMaxNameLength) return false;
  for (wchar_t c : name)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

// Reads one text once: each Fail or Failed hands its reason to the line reader, which holds the
// error pointer, and ends the read with nothing.
class LayoutReader {
 public:
  LayoutReader(const std::string& text, const CommandCatalog& catalog, const CommandBarLayout& defaults,
               std::string* error)
      : lines_(text, error), catalog_(catalog), defaults_(defaults) {}

  std::optional<CommandBarLayout> Read() {
    if (!lines_.Next()) return Fail("empty");
    const std::vector<std::string>& w = lines_.Words();
    long version = 0;
    // The first line must be exactly two words, commandbars and a number.
    if (w.size() != 2 || w[0] != "commandbars" || !ReadResourceInt(w[1], 0, 1000000, &version))
      return Fail("not a command-bar layout");
    if (version != kVersion) return Fail("version " + w[1]);
    bool options = false, menuBar = false;
    CommandBarLayout layout;
    while (lines_.Next()) {
      const std::vector<std::string>& words = lines_.Words();
      // A second options or menubar line is not taken here and fails as unexpected.
      if (words[0] == "options" && !options) {
        options = true;
        if (!ReadOptions(words, &layout.options)) return std::nullopt;
      } else if (words[0] == "menubar" && words.size() == 1 && !menuBar) {
        menuBar = true;
        if (!ReadItems(&layout.menuBar)) return std::nullopt;
      } else if (words[0] == "toolbar" && words.size() == 2) {
        // A tool bar must be one the defaults name; its title is taken from them, never from the
        // text.
        const CommandBar* known = DefaultBar(words[1]);
        if (!known) return Fail("unknown tool bar '" + words[1] + "'");
        for (const CommandBar& bar : layout.toolBars)
          if (bar.key == known->key) return Fail("tool bar '" + words[1] + "' twice");
        layout.toolBars.push_back(CommandBar{known->key, known->title, {}});
        if (!ReadItems(&layout.toolBars.back().items)) return std::nullopt;
      } else {
        return Fail("unexpected '" + words[0] + "'");
      }
    }
    // The loop also ends when the line reader fails, and that must not pass for a complete text.
    if (lines_.Failed()) return std::nullopt;
    // Unknown and repeated tool bars are already refused, so an equal count means each default bar
    // appears exactly once.
    if (!options || !menuBar || layout.toolBars.size() != defaults_.toolBars.size()) return Fail("incomplete");
    // The tool bars in the program's order.
    std::vector<CommandBar> ordered;
    // Puts the bars in the defaults' order; keys are unique by now, so each read bar is moved out
    // once.
    for (const CommandBar& bar : defaults_.toolBars)
      for (CommandBar& read : layout.toolBars)
        if (read.key == bar.key) ordered.push_back(std::move(read));
    layout.toolBars = std::move(ordered);
    return layout;
  }

 private:
  std::optional<CommandBarLayout> Fail(const std::string& why) {
    lines_.Fail(why);
    return std::nullopt;
  }
  bool Failed(const std::string& why) {
    lines_.Fail(why);
    return false;
  }

  const CommandBar* DefaultBar(const std::string& key) const {
    for (const CommandBar& bar : defaults_.toolBars)
      if (bar.key == key) return &bar;
    return nullptr;
  }

  // Each word after options is name=value with value 0 or 1; an unknown name or a missing = fails.
  // A name given twice keeps its last value, and a name left out keeps the CommandBarOptions
  // default.
  bool ReadOptions(const std::vector<std::string>& words, CommandBarOptions* options) {
    const std::map<std::string, bool*> fields = {
        {"large_icons", &options->largeIcons}, {"tips", &options->showTips}, {"tip_keys", &options->keysInTips}};
    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::size_t eq = words[i].find('=');
      const auto field = fields.find(words[i].substr(0, eq));
      long value = 0;
      if (eq == std::string::npos || field == fields.end() || !ReadResourceInt(words[i].substr(eq + 1), 0, 1, &value))
        return Failed("bad option '" + words[i] + "'");
      *field->second = value != 0;
    }
    return true;
  }

  // The items up to the `end` of the block just opened; the pop-ups being read, innermost last.
  bool ReadItems(std::vector<MenuItem>* top) {
    // The open pop-ups form a stack, and current() is where the next item goes. A pop-up joins its
    // parent only at its end. For popup @5, item 7, end, end: item 7 goes into the pop-up, the
    // first end moves the pop-up into top, and the second returns true.
    std::vector<MenuItem> popups;
    const auto current = [&]() { return popups.empty() ? top : &popups.back().children; };
    while (lines_.Next()) {
      const std::vector<std::string>& w = lines_.Words();
      const std::vector<bool>& q = lines_.Quoted();
      // Counted before the line is checked.
      if (++items_ > kMaxItems) return Failed("too many items");
      if (w[0] == "end" && w.size() == 1) {
        if (popups.empty()) return true;
        MenuItem popup = std::move(popups.back());
        popups.pop_back();
        current()->push_back(std::move(popup));
      } else if (w[0] == "separator" && w.size() == 1) {
        MenuItem s;
        s.separator = true;
        current()->push_back(s);
      } else if (w[0] == "item" && w.size() == 2) {
        long id = 0;
        // The id must lie in 1 to 0xFFFF and be in the catalogue; the item is rebuilt from the
        // catalogue entry.
        if (!ReadResourceInt(w[1], 1, 0xFFFF, &id) || !catalog_.Find(static_cast<unsigned>(id)))
          return Failed("unknown command " + w[1]);
        current()->push_back(catalog_.Item(static_cast<unsigned>(id)));
      } else if (w[0] == "popup" && w.size() == 2) {
        if (popups.size() + 1 >= kMaxDepth) return Failed("menus too deep");
        MenuItem p;
        // q[1] tells whether the word was quoted. A string id must name a built-in menu, and a
        // literal must pass IsMenuName.
        if (!ReadResourceText(w[1], q[1], false, &p.textId, &p.text)) return Failed("bad menu name");
        if (p.textId && !catalog_.FindBuiltInMenu(p.textId)) return Failed("no menu " + w[1]);
        if (!p.textId && !IsMenuName(p.text)) return Failed("bad menu name");
        popups.push_back(std::move(p));
      } else {
        return Failed("unexpected '" + w[0] + "'");
      }
    }
    // The text ran out before this block's end.
    return Failed("no end");
  }

  ResourceLines lines_;
  const CommandCatalog& catalog_;
  const CommandBarLayout& defaults_;
  std::size_t items_ = 0;
};

}  // namespace

// Only the menu bar's pop-ups become categories; its own top commands are skipped. A command keeps
// the category of its top pop-up however deep it stands, and a command met again keeps its first
// category. builtInMenus gets every pop-up at every depth, each before the pop-ups inside it.
CommandCatalog CommandCatalog::FromMenu(const std::vector<MenuItem>& menuBar) {
  CommandCatalog catalog;
  std::function<void(const std::vector<MenuItem>&, int)> gather = [&](const std::vector<MenuItem>& items,
                                                                      int category) {
    for (const MenuItem& m : items) {
      if (m.IsPopup()) {
        catalog.builtInMenus.push_back(m);
        gather(m.children, category);
      } else if (!m.separator && !catalog.Find(m.id)) {
        catalog.commands.push_back(CommandInfo{m.id, m.textId, m.text, m.key, category, QIcon()});
      }
    }
  };
  for (const MenuItem& m : menuBar) {
    if (!m.IsPopup()) continue;
    catalog.categories.push_back(TemplateText(m.textId, m.text));
    catalog.builtInMenus.push_back(m);
    gather(m.children, static_cast<int>(catalog.categories.size()) - 1);
  }
  return catalog;
}

const CommandInfo* CommandCatalog::Find(unsigned id) const {
  for (const CommandInfo& c : commands)
    if (c.id == id) return &c;
  return nullptr;
}

const MenuItem* CommandCatalog::FindBuiltInMenu(unsigned textId) const {
  // A zero text id never matches, so a pop-up named by a literal is never found.
  for (const MenuItem& m : builtInMenus)
    if (textId && m.textId == textId) return &m;
  return nullptr;
}

void CommandCatalog::SetIcon(unsigned id, const QIcon& icon) {
  for (CommandInfo& c : commands)
    if (c.id == id) c.icon = icon;
}

// An id not in the catalogue gives an item carrying the id alone.
MenuItem CommandCatalog::Item(unsigned id) const {
  MenuItem m;
  m.id = id;
  if (const CommandInfo* c = Find(id)) {
    m.textId = c->textId;
    m.text = c->text;
    m.key = c->key;
  }
  return m;
}

// Hidden commands are dropped at every depth; separators and pop-ups stay, even when left empty.
std::vector<MenuItem> CommandCatalog::Shown(const std::vector<MenuItem>& items) const {
  std::vector<MenuItem> shown;
  for (const MenuItem& m : items) {
    if (!m.separator && !m.IsPopup() && hidden.count(m.id)) continue;
    shown.push_back(m);
    if (m.IsPopup()) shown.back().children = Shown(m.children);
  }
  return shown;
}

bool SameItems(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!SameItem(a[i], b[i])) return false;
  return true;
}

// Tool bars are compared by position and key; titles are not compared.
bool operator==(const CommandBarLayout& a, const CommandBarLayout& b) {
  if (!(a.options == b.options) || !SameItems(a.menuBar, b.menuBar) || a.toolBars.size() != b.toolBars.size())
    return false;
  for (std::size_t i = 0; i < a.toolBars.size(); ++i)
    if (a.toolBars[i].key != b.toolBars[i].key || !SameItems(a.toolBars[i].items, b.toolBars[i].items)) return false;
  return true;
}

std::string CommandBarsToText(const CommandBarLayout& layout) {
  std::string out = "commandbars " + std::to_string(kVersion) + "\n";
  const CommandBarOptions& o = layout.options;
  out += std::string("options large_icons=") + (o.largeIcons ? "1" : "0") + " tips=" + (o.showTips ? "1" : "0") +
         " tip_keys=" + (o.keysInTips ? "1" : "0") + "\n";
  out += "menubar\n";
  WriteItems(out, layout.menuBar, 1);
  out += "end\n";
  for (const CommandBar& bar : layout.toolBars) {
    out += "toolbar " + bar.key + "\n";
    WriteItems(out, bar.items, 1);
    out += "end\n";
  }
  return out;
}

std::optional<CommandBarLayout> CommandBarsFromText(const std::string& text, const CommandCatalog& catalog,
                                                    const CommandBarLayout& defaults, std::string* error) {
  // Checked before any parsing; the error is set here because no reader is made.
  if (text.size() > kMaxTextBytes) {
    if (error) *error = "too long";
    return std::nullopt;
  }
  return LayoutReader(text, catalog, defaults, error).Read();
}

CommandBarLayout LoadCommandBars(const std::wstring& name, const CommandCatalog& catalog,
                                 const CommandBarLayout& defaults) {
  const std::wstring saved = GetProfileString(name, kLayoutKey);
  // Nothing saved means the default, the same form SaveCommandBars uses for it.
  if (saved.empty()) return defaults;
  std::optional<CommandBarLayout> layout = CommandBarsFromText(ToUtf8(saved), catalog, defaults);
  return layout ? std::move(*layout) : defaults;
}

bool SaveCommandBars(const std::wstring& name, const CommandBarLayout& layout, const CommandBarLayout& defaults) {
  // The default is kept as no key; it counts as done when the key reads back empty.
  if (layout == defaults) {
    DeleteProfileKey(name, kLayoutKey);
    return GetProfileString(name, kLayoutKey).empty();
  }
  return WriteProfileString(name, kLayoutKey, FromUtf8(CommandBarsToText(layout)));
}

std::vector<MenuItem>* ItemsAt(CommandBarLayout& layout, const BarPath& path) {
  // path[0] runs from 0 to the number of tool bars: 0 is the menu bar and n is tool bar n-1. Each
  // later index must lead to a pop-up: {1, 2} gives the children of the third item of the first
  // tool bar.
  if (path.empty() || path[0] < 0 || static_cast<std::size_t>(path[0]) > layout.toolBars.size()) return nullptr;
  std::vector<MenuItem>* items = path[0] == 0 ? &layout.menuBar : &layout.toolBars[path[0] - 1].items;
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (path[i] < 0 || static_cast<std::size_t>(path[i]) >= items->size()) return nullptr;
    MenuItem& m = (*items)[path[i]];
    if (!m.IsPopup()) return nullptr;
    items = &m.children;
  }
  return items;
}

MenuItem* ItemAt(CommandBarLayout& layout, const BarPath& path) {
  if (path.size() < 2) return nullptr;
  std::vector<MenuItem>* items = ItemsAt(layout, BarPath(path.begin(), path.end() - 1));
  const int last = path.back();
  return items && last >= 0 && static_cast<std::size_t>(last) < items->size() ? &(*items)[last] : nullptr;
}

bool InsertBarItem(CommandBarLayout& layout, const BarPath& path, MenuItem item) {
  if (path.size() < 2) return false;
  std::vector<MenuItem>* items = ItemsAt(layout, BarPath(path.begin(), path.end() - 1));
  const int at = path.back();
  // at may equal the size, which appends.
  if (!items || at < 0 || static_cast<std::size_t>(at) > items->size()) return false;
  items->insert(items->begin() + at, std::move(item));
  return true;
}

std::optional<MenuItem> RemoveBarItem(CommandBarLayout& layout, const BarPath& path) {
  // ItemAt has checked the whole path, so the list below exists and the index lies in it.
  if (!ItemAt(layout, path)) return std::nullopt;
  std::vector<MenuItem>* items = ItemsAt(layout, BarPath(path.begin(), path.end() - 1));
  MenuItem item = std::move((*items)[path.back()]);
  items->erase(items->begin() + path.back());
  return item;
}

std::optional<BarPath> MoveBarItem(CommandBarLayout& layout, const BarPath& from, const BarPath& to) {
  if (!ItemAt(layout, from) || to.size() < 2) return std::nullopt;
  const std::size_t depth = from.size() - 1;  // of the moved item's index
  // A place that starts with all of from is refused: moving into the item itself, or to its own
  // place.
  if (to.size() > depth && std::equal(from.begin(), from.end(), to.begin())) return std::nullopt;  // into itself
  BarPath place = to;
  // The move takes the item out first: a place after it in the same list comes one up.
  if (place.size() > depth && std::equal(from.begin(), from.begin() + depth, place.begin()) &&
      place[depth] > from[depth])
    --place[depth];
  // The whole layout is copied so that a failed insert leaves it as it was.
  CommandBarLayout before = layout;
  std::optional<MenuItem> item = RemoveBarItem(layout, from);
  if (!item || !InsertBarItem(layout, place, std::move(*item))) {
    layout = std::move(before);
    return std::nullopt;
  }
  return place;
}

}  // namespace platform
