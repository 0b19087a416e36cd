/*
 * Reads menu resources, written as lines of text, into a MenuItem tree and builds Qt menus, menu
 * bars, toolbars and pop-up menus from that tree. Each command QAction carries its id in a
 * property. Triggering it calls the CommandTarget's Execute, and Refresh asks QueryState for the
 * enabled, checked and text state before a menu shows. LoadMenuResource reads from the folder
 * given to SetMenuFolder, so that call must come first. TrackPopupMenu either shows a real menu
 * or, when the dialog hook is enabled, hands the hook a text rendering and checks the id it
 * returns.
 */
#include "platform/ui/menu.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include <cctype>
#include <functional>

#include "platform/core/dialog_hook.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/resource_line.h"

namespace platform {
namespace {

std::string g_menuFolder;
// Actions without this property, such as submenu actions, are skipped by Refresh and give 0 from
// CommandIdOf.
const char* const kCommandProperty = "commandId";

QString ItemText(const MenuItem& m) {
  return QString::fromStdWString(TemplateText(m.textId, m.text));
}

void Refresh(QAction* action, CommandTarget* target) {
  const QVariant v = action->property(kCommandProperty);
  if (!v.isValid() || !target) return;
  const CommandUI ui = target->QueryState(v.toUInt());
  action->setEnabled(ui.enabled);
  // An action becomes checkable once the target reports it checked and then stays checkable, so a
  // later uncheck still shows.
  if (action->isCheckable() || ui.checked) {
    action->setCheckable(true);
    action->setChecked(ui.checked);
  }
  if (ui.text) action->setText(QString::fromStdWString(*ui.text));
}

QAction* CommandAction(QObject* parent, const MenuItem& m, CommandTarget* target) {
  // Only the text before a tab is shown; the shortcut comes from key.
  auto* a = new QAction(ItemText(m).section(QLatin1Char('\t'), 0, 0), parent);
  a->setProperty(kCommandProperty, m.id);
  if (!m.key.empty()) a->setShortcut(QKeySequence(QString::fromStdString(m.key)));
  if (m.checked) {
    a->setCheckable(true);
    a->setChecked(true);
  }
  a->setEnabled(!m.disabled);
  const unsigned id = m.id;
  // The target may be null, and then nothing runs. TrackPopupMenu relies on this to take the
  // choice from exec.
  QObject::connect(a, &QAction::triggered, a, [target, id] {
    if (target) target->Execute(id);
  });
  return a;
}

}  // namespace

MenuItem::~MenuItem() {
  // Walks the tree with an explicit stack, so destroying a deeply nested menu does not recurse
  // once per level.
  std::vector<MenuItem> pending = std::move(children);
  while (!pending.empty()) {
    MenuItem item = std::move(pending.back());
    pending.pop_back();
    for (MenuItem& child : item.children) pending.push_back(std::move(child));
    item.children.clear();  // each was moved from and holds nothing now
  }
}

bool ParseMenu(const std::string& utf8, std::vector<MenuItem>* items, std::string* error) {
  std::vector<MenuItem> top;
  // Holds popups that are opened but not yet ended, innermost at the back. "popup File", "item 1
  // Open", "end" leaves File with one child in top.
  std::vector<MenuItem> openPopups;
  ResourceLines lines(utf8, error);
  while (lines.Next()) {
    const std::vector<std::string>& w = lines.Words();
    const std::vector<bool>& q = lines.Quoted();
    if (w[0] == "popup") {
      MenuItem p;
      if (w.size() < 2 || !ReadResourceText(w[1], q[1], false, &p.textId, &p.text))
        return lines.Fail("popup needs a text");
      openPopups.push_back(p);  // its items gather here until its `end`
    } else if (w[0] == "end") {
      if (openPopups.empty()) return lines.Fail("end without popup");
      MenuItem p = std::move(openPopups.back());
      openPopups.pop_back();
      (openPopups.empty() ? top : openPopups.back().children).push_back(std::move(p));
    } else if (w[0] == "separator") {
      MenuItem s;
      s.separator = true;
      (openPopups.empty() ? top : openPopups.back().children).push_back(s);
    } else if (w[0] == "item") {
      MenuItem m;
      if (w.size() < 3) return lines.Fail("item needs an id and a text");
      long id = 0;
      // Ids run from 1 to 0xFFFF. CommandIdOf and TrackPopupMenu use 0 as no command.
      if (!ReadResourceInt(w[1], 1, 0xFFFF, &id)) return lines.Fail("bad command id");
      m.id = static_cast<unsigned>(id);
      if (!ReadResourceText(w[2], q[2], false, &m.textId, &m.text)) return lines.Fail("bad text");
      for (std::size_t i = 3; i < w.size(); ++i) {
        // A flag such as key=Ctrl+O is matched by prefix, because rfind at position 0 tests only
        // the start.
        if (w[i].rfind("key=", 0) == 0)
          m.key = w[i].substr(4);
        else if (w[i] == "checked")
          m.checked = true;
        else if (w[i] == "disabled")
          m.disabled = true;
        else
          return lines.Fail("unknown flag '" + w[i] + "'");
      }
      (openPopups.empty() ? top : openPopups.back().children).push_back(m);
    } else {
      return lines.Fail("unknown line '" + w[0] + "'");
    }
  }
  // Catches errors that ResourceLines itself reported while reading.
  if (lines.Failed()) return false;
  // A popup still open at the end of the text is an error.
  if (!openPopups.empty()) return lines.Fail("popup without end");
  *items = std::move(top);
  return true;
}

void SetMenuFolder(const std::string& folder) {
  g_menuFolder = folder;
}

std::optional<std::vector<MenuItem>> LoadMenuResource(int id, std::string* error) {
  const std::string base = g_menuFolder + "/" + std::to_string(id);
  // For id 5 this tries <folder>/5.<language code>.txt and then <folder>/5.txt. A file that opens
  // but fails to parse ends the search with its error and does not fall back.
  for (const std::string& name : {base + "." + LanguageCode(CurrentLanguage()) + ".txt", base + ".txt"}) {
    QFile f(QString::fromStdString(name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    std::vector<MenuItem> items;
    std::string why;
    if (!ParseMenu(f.readAll().toStdString(), &items, &why)) {
      if (error) *error = name + ": " + why;
      return std::nullopt;
    }
    return items;
  }
  if (error) *error = "no menu " + std::to_string(id);
  return std::nullopt;
}

void BuildMenu(QMenu* menu, const std::vector<MenuItem>& items, CommandTarget* target) {
  for (const MenuItem& m : items) {
    if (m.separator) {
      menu->addSeparator();
    } else if (m.IsPopup()) {
      QMenu* sub = menu->addMenu(ItemText(m));
      BuildMenu(sub, m.children, target);
    } else {
      menu->addAction(CommandAction(menu, m, target));
    }
  }
  // Refreshes on every showing, so the state follows the target.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, target] {
    for (QAction* a : menu->actions()) Refresh(a, target);
  });
}

void BuildMenuBar(QMenuBar* bar, const std::vector<MenuItem>& items, CommandTarget* target) {
  for (const MenuItem& m : items) {
    if (m.IsPopup()) {
      QMenu* sub = bar->addMenu(ItemText(m));
      BuildMenu(sub, m.children, target);
    } else if (!m.separator) {
      bar->addAction(CommandAction(bar, m, target));
    }
  }
}

unsigned CommandIdOf(const QAction* action) {
  const QVariant v = action ? action->property(kCommandProperty) : QVariant();
  return v.isValid() ? v.toUInt() : 0;
}

void UpdateCommandUI(QWidget* widget, CommandTarget* target) {
  if (!widget) return;
  // Covers both child actions and the widget's own actions, which need not be its children.
  for (QAction* a : widget->findChildren<QAction*>()) Refresh(a, target);
  for (QAction* a : widget->actions()) Refresh(a, target);
}

void BuildToolBar(QToolBar* bar, const std::vector<MenuItem>& items, CommandTarget* target, bool keysInTips) {
  for (const MenuItem& m : items) {
    if (m.separator) {
      bar->addSeparator();
    } else if (m.IsPopup()) {
      auto* menu = new QMenu(ItemText(m), bar);
      BuildMenu(menu, m.children, target);
      bar->addAction(menu->menuAction());
      // A popup on the toolbar becomes a text-only button that opens its menu at once.
      if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(menu->menuAction()))) {
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
      }
    } else {
      QAction* a = CommandAction(bar, m, target);
      // The tooltip is the text before the tab with the mnemonic '&' removed.
      QString tip = ItemText(m).section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
      if (keysInTips && !m.key.empty())
        tip += QStringLiteral(" (") + a->shortcut().toString(QKeySequence::NativeText) + ")";
      a->setToolTip(tip);
      bar->addAction(a);
    }
  }
}

unsigned TrackPopupMenu(const std::vector<MenuItem>& items, unsigned flags, Point screen, CommandTarget* target) {
  unsigned chosen = 0;
  if (dialoghook::Enabled()) {
    // What a person would see: one line per command, a checked one marked with "* ", a greyed
    // one with "~ ".
    std::wstring shown;
    for (const MenuItem& m : items)
      if (!m.separator && !m.IsPopup())
        shown +=
            std::wstring(m.disabled ? L"~ " : L"") + (m.checked ? L"* " : L"") + ItemText(m).toStdWString() + L"\n";
    // The hook's result is taken as the chosen command id.
    chosen = static_cast<unsigned>(dialoghook::Take(ShownDialog{"menu", {}, shown, flags, {}}, 0).result);
    // Only a command the menu holds, and one that is enabled, can be chosen.
    std::function<bool(const std::vector<MenuItem>&)> holds = [&](const std::vector<MenuItem>& list) {
      for (const MenuItem& m : list)
        if ((m.id == chosen && !m.disabled) || holds(m.children)) return true;
      return false;
    };
    // A choice the menu does not hold, or that the target reports disabled, becomes 0.
    if (chosen && (!holds(items) || (target && !target->QueryState(chosen).enabled))) chosen = 0;
  } else {
    QMenu menu;
    // Built with a null target so choosing does not execute inside exec. The aboutToShow refresh
    // also gets null, so the loop below sets the state from the real target.
    BuildMenu(&menu, items, nullptr);
    for (QAction* a : menu.findChildren<QAction*>()) Refresh(a, target);
    QAction* a = menu.exec(QPoint(screen.x, screen.y));
    // Actions without an id, such as submenu actions, leave chosen at 0.
    if (a && a->property(kCommandProperty).isValid()) chosen = a->property(kCommandProperty).toUInt();
  }
  // With TPM_RETURNCMD the id is answered without executing. Otherwise the command runs, and the
  // answer is 1 or 0.
  if (flags & TPM_RETURNCMD) return chosen;
  if (chosen && target) target->Execute(chosen);
  return chosen ? 1 : 0;
}

}  // namespace platform
