#pragma once
// The customisation sheet of a frame's command bars. Its commands page lists the commands by
// category (each menu of the program's default menu bar, all commands, the built-in menus, a new
// menu) beside the bars as they stand (the menu bar and the tool bars as a tree); a command, a
// built-in menu or a new menu is put on the bars by dragging it there or with Add, and an item
// leaves them by dragging it back, with Remove or the Delete key. Items move by dragging or with
// Move Up and Move Down; a new menu takes a name. Its options page holds the tool bars' large
// icons, their tips and the keys in them, and Reset, which puts back the program's default after
// asking. Every change reaches the frame at once (`apply`); Close ends the sheet.
//
// The program gives the template (with the control ids below, both pages' controls in it: the
// sheet shows one page's at a time) and the string ids of the texts no control carries.
#include <functional>
#include <memory>
#include <vector>

#include <QPoint>

#include "platform/ui/command_bars.h"
#include "platform/ui/dialog.h"

class QMimeData;
class QTreeWidgetItem;
class QWidget;

namespace platform {

struct CommandBarSheetTexts {
  unsigned commandsPage = 0, optionsPage = 0;               // the tabs
  unsigned allCommands = 0, builtInMenus = 0, newMenu = 0;  // categories; newMenu also names a new menu
  unsigned menuBar = 0;                                     // the menu bar among the bars
  unsigned separator = 0;                                   // a separator among the bars' items
  unsigned resetQuestion = 0;                               // asked before Reset
};

class CommandBarSheet : public Dialog {
 public:
  enum : int {
    IDC_TABS = 100,
    // The commands page: 101-119.
    IDC_CATEGORIES_LABEL = 101,
    IDC_CATEGORIES = 102,
    IDC_COMMANDS_LABEL = 103,
    IDC_COMMANDS = 104,
    IDC_BARS_LABEL = 105,
    IDC_BARS = 106,
    IDC_ADD = 107,
    IDC_REMOVE = 108,
    IDC_MOVE_UP = 109,
    IDC_MOVE_DOWN = 110,
    IDC_ADD_SEPARATOR = 111,
    IDC_NAME_LABEL = 112,
    IDC_NAME = 113,
    IDC_HINT = 114,
    // The options page: 120-139.
    IDC_OPTIONS_GROUP = 120,
    IDC_LARGE_ICONS = 121,
    IDC_SHOW_TIPS = 122,
    IDC_KEYS_IN_TIPS = 123,
    IDC_RESET_GROUP = 124,
    IDC_RESET_TEXT = 125,
    IDC_RESET = 126,
  };
  using Apply = std::function<void(const CommandBarLayout&)>;

  CommandBarSheet(int templateId, MessageWindow* parent, const CommandCatalog& catalog, CommandBarLayout layout,
                  CommandBarLayout defaults, CommandBarSheetTexts texts, Apply apply);
  ~CommandBarSheet() override;

  const CommandBarLayout& Layout() const { return layout_; }
  void ShowPage(int page);  // 0 commands, 1 options

  // What the lists hold, for a person's eyes and for tests: the categories, the commands of the
  // chosen one, and the bars' tree (a line per item, indented by two blanks per level).
  std::vector<std::wstring> Categories() const;
  std::vector<std::wstring> Offered() const;
  std::vector<std::wstring> BarLines() const;
  // Chooses a category, an offered entry and the bar item at `path`, as clicks do.
  void SelectCategory(int index);
  void SelectOffered(int index);
  bool SelectBarItem(const BarPath& path);
  BarPath SelectedBarPath() const;

  // Drag and drop between the two lists and within the bars: the data a drag from the commands
  // list (its row) or from the bars (an item's place) carries, and a drop of it at a point of a
  // list's viewport. A drop on the commands list takes the item off the bars.
  static const char* const kFormat;
  QMimeData* DragData(bool fromBars, int rowOrNode) const;
  bool Drop(bool onBars, const QMimeData& data, QPoint at);

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;
  LResult OnNotify(const NotifyHeader& header, bool* handled) override;

 private:
  class DragFilter;
  struct Offer {
    enum Kind { Command, BuiltInMenu, NewMenu } kind;
    unsigned id;  // the command, or the built-in menu's index
  };
  MenuItem ItemOf(const Offer& offer) const;
  // Where an item dropped on, or added after, the bar item `path` goes.
  BarPath PlaceAt(const BarPath& path, bool after) const;
  void FillOffered();
  void FillBars(const BarPath& select);
  void AddItem(MenuItem item, const BarPath& place);
  void AddOffered();
  void RemoveSelected();
  void MoveSelected(int step);
  void Rename();
  void UpdateButtons();
  void Changed(const BarPath& select);
  void OptionsChanged();
  void Reset();
  std::wstring ItemText(const MenuItem& item) const;
  QTreeWidgetItem* BarItemAt(QPoint at) const;
  BarPath PathOf(const QTreeWidgetItem* item) const;

  const CommandCatalog& catalog_;
  CommandBarLayout layout_;
  CommandBarLayout defaults_;
  CommandBarSheetTexts texts_;
  Apply apply_;
  std::vector<Offer> offered_;
  std::vector<BarPath> nodes_;  // the bars' tree items' places, by item data
  std::vector<BarPath> expanded_;
  std::unique_ptr<DragFilter> commandsDrag_, barsDrag_;
  bool filling_ = false;
};

}  // namespace platform
