/*
 * Runs the dialog that customises the menu bar and tool bars. It lists catalogue commands by
 * category beside a tree of the bars, and buttons, the Delete key and drag and drop change a
 * working copy of the layout. Every structural change rebuilds the tree through FillBars and hands
 * the whole layout to the apply callback, so the program shows each edit at once. Each tree item
 * stores an index into nodes_, which maps it back to its path of indices in the layout. nodes_ is
 * rebuilt on each fill, so an index holds only until the next change. The filling_ flag keeps
 * notifications raised while the tree or the name box is being filled from being taken as the
 * person's edits.
 */
#include "platform/ui/command_bar_sheet.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/message_box.h"

namespace platform {
namespace {

// Each tree item stores its index into nodes_ under this role.
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kMaxNameLength = 100;
constexpr int kCommandsPage = 0;
constexpr int kOptionsPage = 1;

// Page 0 owns the ids strictly between IDC_TABS and IDC_OPTIONS_GROUP, page 1 those from
// IDC_OPTIONS_GROUP up to 139; the tab control belongs to neither page.
bool OnPage(int controlId, int page) {
  return page == kCommandsPage ? controlId > CommandBarSheet::IDC_TABS && controlId < CommandBarSheet::IDC_OPTIONS_GROUP
                               : controlId >= CommandBarSheet::IDC_OPTIONS_GROUP && controlId < 140;
}

// A menu or command text as a list shows it: no mnemonic, no key.
std::wstring Plain(const std::wstring& text) {
  std::wstring plain;
  // Text stops at the first tab, a single ampersand is dropped and a doubled one keeps one: "Save
  // &As...\tCtrl+S" becomes "Save As...", and "R&&D" becomes "R&D".
  for (std::size_t i = 0; i < text.size() && text[i] != L'\t'; ++i)
    if (text[i] != L'&' || (i + 1 < text.size() && text[i + 1] == L'&')) plain += text[i];
  return plain;
}

// In place of a missing picture, so that every text of a list starts at the same place.
QIcon IconOrBlank(const QIcon& icon) {
  if (!icon.isNull()) return icon;
  // The blank is 16×16, the icon size OnInitDialog gives both lists.
  QPixmap blank(16, 16);
  blank.fill(Qt::transparent);
  return QIcon(blank);
}

}  // namespace

// The payload DragData writes under this format is "bar N" or "command N".
const char* const CommandBarSheet::kFormat = "application/x-platform-command-bar-item";

// Starts drags from a list and takes drops on it, for the sheet.
class CommandBarSheet::DragFilter : public QObject {
 public:
  // The view is filtered for keys and its viewport for mouse and drop events; the QPointers tell
  // the destructor which of the two still exists.
  DragFilter(CommandBarSheet* sheet, QAbstractItemView* view, bool bars)
      : sheet_(sheet), view_(view), alive_(view), viewport_(view->viewport()), bars_(bars) {
    viewport_->setAcceptDrops(true);
    viewport_->installEventFilter(this);
    view->installEventFilter(this);
  }
  ~DragFilter() override {
    if (viewport_) viewport_->removeEventFilter(this);
    if (alive_) alive_->removeEventFilter(this);
  }

  // The views go before the sheet: their last events (of other kinds) pass untouched.
  bool eventFilter(QObject* watched, QEvent* e) override {
    // On the view itself, only Delete in the bars tree is taken; every other event of the view
    // passes on.
    if (watched == alive_.data()) {
      // Delete takes the chosen item off the bars.
      auto* key = e->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(e) : nullptr;
      if (bars_ && key && key->key() == Qt::Key_Delete) {
        WidgetDispatch scope;
        sheet_->RemoveSelected();
        return true;
      }
      return false;
    }
    switch (e->type()) {
      case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        // The press point is remembered; (-1,-1) means no press is pending, so a move with no
        // press seen first starts nothing.
        if (m->button() == Qt::LeftButton) pressed_ = m->position().toPoint();
        return false;
      }
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (!(m->buttons() & Qt::LeftButton) || pressed_.x() < 0 ||
            (m->position().toPoint() - pressed_).manhattanLength() < QApplication::startDragDistance())
          return false;
        const QModelIndex index = view_->indexAt(pressed_);
        // The pending press is cleared so that one press starts at most one drag.
        pressed_ = QPoint(-1, -1);
        if (!index.isValid()) return false;
        // The bars tree sends the node index stored on the item, and the commands list sends its
        // row, which indexes offered_.
        const int what = bars_ ? index.data(kNodeRole).toInt() : index.row();
        WidgetDispatch scope;
        StartDrag(view_, sheet_->DragData(bars_, what));
        return true;
      }
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* d = static_cast<QDropEvent*>(e);
        if (d->mimeData()->hasFormat(QString::fromLatin1(kFormat))) {
          d->setDropAction(Qt::CopyAction);
          d->accept();
        } else {
          d->ignore();
        }
        // Drags of any other format are refused, but the event is still consumed, so the view's
        // own drag handling never sees it.
        return true;
      }
      case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        WidgetDispatch scope;
        // Only a drop that the sheet carried out is accepted.
        if (sheet_->Drop(bars_, *d->mimeData(), d->position().toPoint())) {
          d->setDropAction(Qt::CopyAction);
          d->accept();
        } else {
          d->ignore();
        }
        return true;
      }
      default:
        return false;
    }
  }

 private:
  CommandBarSheet* sheet_;
  QAbstractItemView* view_;
  QPointer<QWidget> alive_, viewport_;
  bool bars_;
  QPoint pressed_{-1, -1};
};

CommandBarSheet::CommandBarSheet(int templateId, MessageWindow* parent, const CommandCatalog& catalog,
                                 CommandBarLayout layout, CommandBarLayout defaults, CommandBarSheetTexts texts,
                                 Apply apply)
    : Dialog(templateId, parent),
      catalog_(catalog),
      layout_(std::move(layout)),
      defaults_(std::move(defaults)),
      texts_(texts),
      apply_(std::move(apply)) {}

// Defined here, where DragFilter is complete, so the unique_ptr members can destroy their filters.
CommandBarSheet::~CommandBarSheet() = default;

bool CommandBarSheet::OnInitDialog() {
  auto* tabs = Item<TabControl>(IDC_TABS);
  auto* categories = Item<ListBoxControl>(IDC_CATEGORIES);
  auto* commands = Item<ListBoxControl>(IDC_COMMANDS);
  auto* bars = Item<TreeControl>(IDC_BARS);
  // If any of the four main controls is missing, the dialog opens without being filled.
  if (!tabs || !categories || !commands || !bars) return true;
  tabs->InsertItem(0, LoadString(texts_.commandsPage));
  tabs->InsertItem(1, LoadString(texts_.optionsPage));
  for (const std::wstring& category : Categories()) categories->AddString(category);
  commands->List()->setIconSize(QSize(16, 16));
  bars->Tree()->setIconSize(QSize(16, 16));
  // A menu name is limited to 100 characters.
  Item<EditControl>(IDC_NAME)->LimitText(kMaxNameLength);
  // The commands list's filter is made with false, so the Delete key is taken only in the bars
  // tree.
  commandsDrag_ = std::make_unique<DragFilter>(this, commands->List(), false);
  barsDrag_ = std::make_unique<DragFilter>(this, bars->Tree(), true);
  const CommandBarOptions& o = layout_.options;
  Item<ButtonControl>(IDC_LARGE_ICONS)->SetCheck(o.largeIcons ? BST_CHECKED : BST_UNCHECKED);
  Item<ButtonControl>(IDC_SHOW_TIPS)->SetCheck(o.showTips ? BST_CHECKED : BST_UNCHECKED);
  Item<ButtonControl>(IDC_KEYS_IN_TIPS)->SetCheck(o.keysInTips ? BST_CHECKED : BST_UNCHECKED);
  SelectCategory(0);
  // The starting selection is the first tool bar, or the menu bar when there are no tool bars.
  FillBars(BarPath{layout_.toolBars.empty() ? 0 : 1});
  ShowPage(kCommandsPage);
  return true;
}

void CommandBarSheet::ShowPage(int page) {
  if (auto* tabs = Item<TabControl>(IDC_TABS)) tabs->SetCurSel(page);
  // Every id after the tab control up to 139 is shown or hidden by page; ids with no control are
  // skipped.
  for (int id = IDC_TABS + 1; id < 140; ++id)
    if (Control* c = GetDlgItem(id)) c->ShowWindow(OnPage(id, page) ? SW_SHOW : SW_HIDE);
}

std::vector<std::wstring> CommandBarSheet::Categories() const {
  std::vector<std::wstring> names;
  for (const std::wstring& name : catalog_.categories) names.push_back(Plain(name));
  // After the catalogue's categories come three fixed rows: all commands, built-in menus and new
  // menu, in that order; FillOffered picks its case by these positions.
  for (unsigned id : {texts_.allCommands, texts_.builtInMenus, texts_.newMenu}) names.push_back(LoadString(id));
  return names;
}

std::vector<std::wstring> CommandBarSheet::Offered() const {
  std::vector<std::wstring> texts;
  for (const Offer& offer : offered_) texts.push_back(ItemText(ItemOf(offer)));
  return texts;
}

void CommandBarSheet::SelectCategory(int index) {
  if (auto* categories = Item<ListBoxControl>(IDC_CATEGORIES)) categories->SetCurSel(index);
  FillOffered();
}

void CommandBarSheet::SelectOffered(int index) {
  if (auto* commands = Item<ListBoxControl>(IDC_COMMANDS)) commands->SetCurSel(index);
  UpdateButtons();
}

void CommandBarSheet::FillOffered() {
  auto* commands = Item<ListBoxControl>(IDC_COMMANDS);
  const int category = Item<ListBoxControl>(IDC_CATEGORIES)->GetCurSel();
  const int menus = static_cast<int>(catalog_.categories.size());
  offered_.clear();
  // With n catalogue categories, row n lists every command that is not hidden, row n+1 the
  // built-in menus and row n+2 a single new menu; with 3 categories, row 4 offers the built-in
  // menus. Any other row from 0 lists the commands whose category equals the row, and no selection
  // (-1) leaves the list empty.
  if (category == menus + 1) {
    for (std::size_t i = 0; i < catalog_.builtInMenus.size(); ++i)
      offered_.push_back(Offer{Offer::BuiltInMenu, static_cast<unsigned>(i)});
  } else if (category == menus + 2) {
    offered_.push_back(Offer{Offer::NewMenu, 0});
  } else if (category >= 0) {
    for (const CommandInfo& c : catalog_.commands)
      if ((category == menus || c.category == category) && !catalog_.hidden.count(c.id))
        offered_.push_back(Offer{Offer::Command, c.id});
  }
  commands->ResetContent();
  // Rows are added in offered_ order, so a row number indexes offered_, which AddOffered and Drop
  // rely on.
  for (const Offer& offer : offered_) {
    const int row = commands->AddString(ItemText(ItemOf(offer)));
    const CommandInfo* c = offer.kind == Offer::Command ? catalog_.Find(offer.id) : nullptr;
    commands->List()->item(row)->setIcon(IconOrBlank(c ? c->icon : QIcon()));
  }
  // The first offer is selected, or nothing when there is no offer.
  commands->SetCurSel(offered_.empty() ? -1 : 0);
  UpdateButtons();
}

MenuItem CommandBarSheet::ItemOf(const Offer& offer) const {
  if (offer.kind == Offer::Command) return catalog_.Item(offer.id);
  if (offer.kind == Offer::BuiltInMenu) return catalog_.builtInMenus[offer.id];
  // A new-menu offer yields a fresh item whose only field set is its text.
  MenuItem menu;
  menu.text = LoadString(texts_.newMenu);
  return menu;
}

std::wstring CommandBarSheet::ItemText(const MenuItem& item) const {
  // A separator shows the separator text; any other item shows its template text without mnemonic
  // or key.
  if (item.separator) return LoadString(texts_.separator);
  return Plain(TemplateText(item.textId, item.text));
}

void CommandBarSheet::FillBars(const BarPath& select) {
  QTreeWidget* tree = Item<TreeControl>(IDC_BARS)->Tree();
  // What was open stays open.
  if (!nodes_.empty()) {
    expanded_.clear();
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it)
      if ((*it)->isExpanded()) expanded_.push_back(PathOf(*it));
  } else {
    for (std::size_t bar = 0; bar <= layout_.toolBars.size(); ++bar)
      expanded_.push_back(BarPath{static_cast<int>(bar)});
  }
  // While filling_ is set, UpdateButtons and Rename ignore the selection and text changes the
  // rebuild raises.
  filling_ = true;
  tree->clear();
  nodes_.clear();
  QTreeWidgetItem* chosen = nullptr;
  const auto add = [&](QTreeWidgetItem* item, const BarPath& path) {
    // An item's node index is its position in nodes_, given in the order items are made.
    item->setData(0, kNodeRole, static_cast<int>(nodes_.size()));
    nodes_.push_back(path);
    if (path == select) chosen = item;
  };
  std::function<void(QTreeWidgetItem*, const std::vector<MenuItem>&, const BarPath&)> fill =
      [&](QTreeWidgetItem* parent, const std::vector<MenuItem>& items, const BarPath& at) {
        for (std::size_t i = 0; i < items.size(); ++i) {
          const MenuItem& m = items[i];
          // Hidden commands are left out of the tree, but their indices still count, so paths keep
          // matching the layout: if item 1 of three is hidden, the tree shows paths ending in 0
          // and 2.
          if (!m.separator && !m.IsPopup() && catalog_.hidden.count(m.id)) continue;
          BarPath path = at;
          path.push_back(static_cast<int>(i));
          auto* item = new QTreeWidgetItem(parent, QStringList(QString::fromStdWString(ItemText(m))));
          if (m.separator) item->setForeground(0, tree->palette().color(QPalette::Disabled, QPalette::Text));
          const CommandInfo* c = m.IsPopup() || m.separator ? nullptr : catalog_.Find(m.id);
          item->setIcon(0, IconOrBlank(c ? c->icon : QIcon()));
          add(item, path);
          if (m.IsPopup()) fill(item, m.children, path);
        }
      };
  // Bar 0 is the menu bar and bar k is tool bar k-1, which is why the loop runs up to and
  // including toolBars.size().
  for (std::size_t bar = 0; bar <= layout_.toolBars.size(); ++bar) {
    const std::wstring title = bar == 0 ? LoadString(texts_.menuBar) : layout_.toolBars[bar - 1].title;
    auto* root = new QTreeWidgetItem(tree, QStringList(QString::fromStdWString(title)));
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);
    add(root, BarPath{static_cast<int>(bar)});
    fill(root, bar == 0 ? layout_.menuBar : layout_.toolBars[bar - 1].items, BarPath{static_cast<int>(bar)});
  }
  // Open states are restored by path once all items exist.
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if (std::find(expanded_.begin(), expanded_.end(), PathOf(*it)) != expanded_.end()) (*it)->setExpanded(true);
  if (chosen) {
    // The chosen item's ancestors are opened so it can be shown and scrolled to.
    for (QTreeWidgetItem* up = chosen->parent(); up; up = up->parent()) up->setExpanded(true);
    tree->setCurrentItem(chosen);
    tree->scrollToItem(chosen);
  }
  filling_ = false;
  // UpdateButtons runs once, after filling_ is cleared.
  UpdateButtons();
}

BarPath CommandBarSheet::PathOf(const QTreeWidgetItem* item) const {
  const int node = item ? item->data(0, kNodeRole).toInt() : -1;
  // An item that is null, or whose index falls outside nodes_, gives an empty path.
  return item && node >= 0 && static_cast<std::size_t>(node) < nodes_.size() ? nodes_[node] : BarPath();
}

std::vector<std::wstring> CommandBarSheet::BarLines() const {
  std::vector<std::wstring> lines;
  QTreeWidget* tree = Item<TreeControl>(IDC_BARS)->Tree();
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    int depth = 0;
    for (const QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) ++depth;
    // Each line is indented two spaces per level: a bar at 0, an item on it at 2, an item in its
    // menu at 4.
    lines.push_back(std::wstring(static_cast<std::size_t>(depth) * 2, L' ') + (*it)->text(0).toStdWString());
  }
  return lines;
}

bool CommandBarSheet::SelectBarItem(const BarPath& path) {
  QTreeWidget* tree = Item<TreeControl>(IDC_BARS)->Tree();
  // Matching is by path, so a path the tree does not show selects nothing and returns false.
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if (PathOf(*it) == path) {
      tree->setCurrentItem(*it);
      UpdateButtons();
      return true;
    }
  return false;
}

BarPath CommandBarSheet::SelectedBarPath() const {
  return PathOf(Item<TreeControl>(IDC_BARS)->Tree()->currentItem());
}

// A bar path (one index) gives the end of that bar, and a popup gives the end of its children. Any
// other item gives its own index, or the next one when after is true. Example: command {1,2} gives
// {1,3} with after and {1,2} without; a menu at {1,2} with 4 children gives {1,2,4}. ItemsAt and
// ItemAt take a mutable layout, but nothing is changed here.
BarPath CommandBarSheet::PlaceAt(const BarPath& path, bool after) const {
  auto& layout = const_cast<CommandBarLayout&>(layout_);
  if (path.size() == 1) {
    const std::vector<MenuItem>* items = ItemsAt(layout, path);
    return items ? BarPath{path[0], static_cast<int>(items->size())} : BarPath();
  }
  const MenuItem* m = ItemAt(layout, path);
  if (!m) return BarPath();
  if (m->IsPopup()) {
    BarPath inside = path;
    inside.push_back(static_cast<int>(m->children.size()));
    return inside;
  }
  BarPath place = path;
  if (after) ++place.back();
  return place;
}

void CommandBarSheet::AddItem(MenuItem item, const BarPath& place) {
  // A place that InsertBarItem refuses leaves the tree and the apply callback untouched.
  if (!InsertBarItem(layout_, place, std::move(item))) return;
  Changed(place);
}

void CommandBarSheet::AddOffered() {
  const int row = Item<ListBoxControl>(IDC_COMMANDS)->GetCurSel();
  if (row < 0 || static_cast<std::size_t>(row) >= offered_.size()) return;
  BarPath at = SelectedBarPath();
  // With nothing selected in the tree, the item goes to the end of the first tool bar, or of the
  // menu bar when there are no tool bars.
  if (at.empty()) at = BarPath{layout_.toolBars.empty() ? 0 : 1};
  AddItem(ItemOf(offered_[row]), PlaceAt(at, true));
}

void CommandBarSheet::RemoveSelected() {
  const BarPath path = SelectedBarPath();
  // Bar roots, whose path has one index, cannot be removed.
  if (path.size() < 2 || !RemoveBarItem(layout_, path)) return;
  // The item that took its place, or the one before, or the list holding it.
  BarPath next = path;
  const std::vector<MenuItem>* items = ItemsAt(layout_, BarPath(path.begin(), path.end() - 1));
  // Example: removing {1,3} from a bar of four leaves three, so the selection goes to {1,2};
  // removing {1,0}, the bar's only item, gives {1,-1} and then {1}, the bar itself.
  if (items && static_cast<std::size_t>(next.back()) >= items->size()) --next.back();
  if (next.back() < 0) next.pop_back();
  Changed(next);
}

void CommandBarSheet::MoveSelected(int step) {
  const BarPath path = SelectedBarPath();
  if (path.size() < 2) return;
  std::vector<MenuItem>* items = ItemsAt(layout_, BarPath(path.begin(), path.end() - 1));
  const int to = path.back() + step;
  // A move stays within the item's own list; a step past either end does nothing.
  if (!items || to < 0 || static_cast<std::size_t>(to) >= items->size()) return;
  std::swap((*items)[path.back()], (*items)[to]);
  BarPath moved = path;
  moved.back() = to;
  Changed(moved);
}

void CommandBarSheet::Rename() {
  const BarPath path = SelectedBarPath();
  MenuItem* m = ItemAt(layout_, path);
  // Only a popup without a string id has a name the person may edit; while filling_ is set, the
  // change comes from UpdateButtons itself and is ignored.
  if (filling_ || !m || !m->IsPopup() || m->textId) return;
  std::wstring name = Item<EditControl>(IDC_NAME)->GetWindowText();
  for (wchar_t& c : name)
    if (c < 0x20) c = L' ';
  const auto first = name.find_first_not_of(L' ');
  if (first == std::wstring::npos) return;  // a menu keeps a name
  name = name.substr(first, name.find_last_not_of(L' ') - first + 1);
  if (name == m->text) return;
  m->text = name;
  if (QTreeWidgetItem* item = Item<TreeControl>(IDC_BARS)->Tree()->currentItem())
    item->setText(0, QString::fromStdWString(name));
  // Only the current tree item's text changes; the tree is not rebuilt before the layout is
  // applied.
  apply_(layout_);
}

void CommandBarSheet::UpdateButtons() {
  if (filling_) return;
  const BarPath path = SelectedBarPath();
  auto& layout = const_cast<CommandBarLayout&>(layout_);
  const std::vector<MenuItem>* siblings =
      path.size() >= 2 ? ItemsAt(layout, BarPath(path.begin(), path.end() - 1)) : nullptr;
  const MenuItem* m = ItemAt(layout, path);
  const int row = Item<ListBoxControl>(IDC_COMMANDS)->GetCurSel();
  GetDlgItem(IDC_ADD)->EnableWindow(row >= 0);
  GetDlgItem(IDC_REMOVE)->EnableWindow(m != nullptr);
  // Move up needs an item past index 0, and move down needs an item before the last of its
  // siblings.
  GetDlgItem(IDC_MOVE_UP)->EnableWindow(m && path.back() > 0);
  GetDlgItem(IDC_MOVE_DOWN)
      ->EnableWindow(m && siblings && static_cast<std::size_t>(path.back()) + 1 < siblings->size());
  // The menu bar holds menus and commands; a separator there would show nothing.
  const BarPath place = path.empty() ? BarPath() : PlaceAt(path, true);
  // A separator is allowed only where it would land inside a tool bar or inside a menu: place
  // {0,n} lies on the menu bar itself and is refused, while {0,2,n} inside one of its menus is
  // allowed.
  GetDlgItem(IDC_ADD_SEPARATOR)->EnableWindow(place.size() > 2 || (place.size() == 2 && place[0] != 0));
  const bool named = m && m->IsPopup() && !m->textId;
  // Setting the edit's text raises EN_CHANGE; filling_ keeps Rename from taking it as an edit.
  filling_ = true;
  Item<EditControl>(IDC_NAME)->SetWindowText(named ? m->text : std::wstring());
  filling_ = false;
  GetDlgItem(IDC_NAME)->EnableWindow(named);
  GetDlgItem(IDC_NAME_LABEL)->EnableWindow(named);
}

void CommandBarSheet::Changed(const BarPath& select) {
  // The tree is rebuilt before applying, so node indices and the selection match the new layout.
  FillBars(select);
  apply_(layout_);
}

void CommandBarSheet::OptionsChanged() {
  CommandBarOptions& o = layout_.options;
  o.largeIcons = Item<ButtonControl>(IDC_LARGE_ICONS)->GetCheck() == BST_CHECKED;
  o.showTips = Item<ButtonControl>(IDC_SHOW_TIPS)->GetCheck() == BST_CHECKED;
  o.keysInTips = Item<ButtonControl>(IDC_KEYS_IN_TIPS)->GetCheck() == BST_CHECKED;
  apply_(layout_);
}

void CommandBarSheet::Reset() {
  // Nothing is reset unless the person answers Yes.
  if (MessageBox(GetSafeHwnd(), LoadString(texts_.resetQuestion), GetWindowText(), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  layout_ = defaults_;
  const CommandBarOptions& o = layout_.options;
  Item<ButtonControl>(IDC_LARGE_ICONS)->SetCheck(o.largeIcons ? BST_CHECKED : BST_UNCHECKED);
  Item<ButtonControl>(IDC_SHOW_TIPS)->SetCheck(o.showTips ? BST_CHECKED : BST_UNCHECKED);
  Item<ButtonControl>(IDC_KEYS_IN_TIPS)->SetCheck(o.keysInTips ? BST_CHECKED : BST_UNCHECKED);
  nodes_.clear();  // as at the start: the bars open, their menus closed
  Changed(BarPath{layout_.toolBars.empty() ? 0 : 1});
}

// The payload is the word bar or command, a space and the index: dragging row 2 of the commands
// gives "command 2".
QMimeData* CommandBarSheet::DragData(bool fromBars, int rowOrNode) const {
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kFormat),
                QByteArray(fromBars ? "bar " : "command ") + QByteArray::number(rowOrNode));
  return data;
}

QTreeWidgetItem* CommandBarSheet::BarItemAt(QPoint at) const {
  return Item<TreeControl>(IDC_BARS)->Tree()->itemAt(at);
}

bool CommandBarSheet::Drop(bool onBars, const QMimeData& data, QPoint at) {
  const QList<QByteArray> words = data.data(QString::fromLatin1(kFormat)).split(' ');
  bool number = false;
  // Anything other than exactly two words, the second a number of at least 0, is refused.
  const int what = words.size() == 2 ? words[1].toInt(&number) : -1;
  if (!number || what < 0) return false;
  const bool fromBars = words[0] == "bar";
  if (!fromBars && words[0] != "command") return false;
  if (!onBars) {
    // Dragged back to the commands: off the bars.
    if (!fromBars || static_cast<std::size_t>(what) >= nodes_.size() || nodes_[what].size() < 2) return false;
    SelectBarItem(nodes_[what]);
    RemoveSelected();
    return true;
  }
  // Onto a bar or a menu: at its end; onto an item: in its place. Below the last item: at the
  // end of the last bar.
  const QTreeWidgetItem* target = BarItemAt(at);
  // With no item under the pointer the place is the end of the last bar, {2} with two tool bars or
  // {0} with none; on a command item, the new item goes in its place, before it.
  const BarPath place = PlaceAt(target ? PathOf(target) : BarPath{static_cast<int>(layout_.toolBars.size())}, false);
  if (place.empty()) return false;
  if (!fromBars) {
    if (static_cast<std::size_t>(what) >= offered_.size()) return false;
    AddItem(ItemOf(offered_[what]), place);
    return true;
  }
  if (static_cast<std::size_t>(what) >= nodes_.size()) return false;
  // The dragged item is found by the node index it had when the drag began, and the path
  // MoveBarItem returns becomes the selection.
  const std::optional<BarPath> moved = MoveBarItem(layout_, nodes_[what], place);
  if (!moved) return false;
  Changed(*moved);
  return true;
}

bool CommandBarSheet::OnCommand(int id, unsigned code) {
  // For the three lists and the name box, only LBN_SELCHANGE, LBN_DBLCLK and EN_CHANGE are
  // handled; any other code from them returns false without reaching Dialog::OnCommand.
  switch (id) {
    case IDC_CATEGORIES:
      if (code == LBN_SELCHANGE) FillOffered();
      return code == LBN_SELCHANGE;
    case IDC_COMMANDS:
      if (code == LBN_SELCHANGE) UpdateButtons();
      if (code == LBN_DBLCLK) AddOffered();
      return code == LBN_SELCHANGE || code == LBN_DBLCLK;
    case IDC_NAME:
      if (code == EN_CHANGE) Rename();
      return code == EN_CHANGE;
    default:
      break;
  }
  // From any other control, only clicks are handled here; every other notification goes to Dialog.
  if (code != BN_CLICKED) return Dialog::OnCommand(id, code);
  switch (id) {
    case IDC_ADD:
      AddOffered();
      return true;
    case IDC_REMOVE:
      RemoveSelected();
      return true;
    case IDC_MOVE_UP:
      MoveSelected(-1);
      return true;
    case IDC_MOVE_DOWN:
      MoveSelected(1);
      return true;
    case IDC_ADD_SEPARATOR: {
      MenuItem separator;
      separator.separator = true;
      const BarPath at = SelectedBarPath();
      // With nothing selected, Add separator adds nothing.
      if (!at.empty()) AddItem(separator, PlaceAt(at, true));
      return true;
    }
    case IDC_LARGE_ICONS:
    case IDC_SHOW_TIPS:
    case IDC_KEYS_IN_TIPS:
      OptionsChanged();
      return true;
    case IDC_RESET:
      Reset();
      return true;
    default:
      return Dialog::OnCommand(id, code);
  }
}

LResult CommandBarSheet::OnNotify(const NotifyHeader& header, bool* handled) {
  *handled = false;
  // A tab change switches the shown page and a tree selection change refreshes the buttons; any
  // other notification stays unhandled, and the result is always 0.
  if (header.idFrom == static_cast<std::uintptr_t>(IDC_TABS) && header.code == TCN_SELCHANGE) {
    ShowPage(Item<TabControl>(IDC_TABS)->GetCurSel());
    *handled = true;
  } else if (header.idFrom == static_cast<std::uintptr_t>(IDC_BARS) && header.code == TVN_SELCHANGED) {
    UpdateButtons();
    *handled = true;
  }
  return 0;
}

}  // namespace platform
