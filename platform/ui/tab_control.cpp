/*
 * Wraps a QTabBar as the tab control. Every change made through these methods runs under Quiet, so
 * the currentChanged handler sends TCN_SELCHANGE only for a change the person makes.
 */
#include "platform/ui/tab_control.h"

#include <QTabBar>

#include "platform/ui/control_text.h"

namespace platform {

using control_text::Q;

TabControl::TabControl(UiWindow* parent, int id) : Control(parent, id) {
  SetKind(ControlKind::Tab);
  auto* tabs = new QTabBar(parent ? parent->Widget() : nullptr);
  tabs->setDrawBase(true);
  tabs->setExpanding(false);
  AttachWidget(tabs);
  QObject::connect(tabs, &QTabBar::currentChanged, tabs, [this] {
    if (IsQuiet()) return;
    NotifyHeader n;
    n.code = TCN_SELCHANGE;
    NotifyParent(n);
  });
}

QTabBar* TabControl::Tabs() const {
  return qobject_cast<QTabBar*>(Widget());
}
int TabControl::InsertItem(int index, const std::wstring& text) {
  QTabBar* t = Tabs();
  if (!t) return -1;
  // Quiet because the first tab inserted becomes current, which would otherwise be reported as a
  // selection.
  Quiet q(this);
  return t->insertTab(index, Q(text));
}
int TabControl::GetItemCount() const {
  return Tabs() ? Tabs()->count() : 0;
}
int TabControl::GetCurSel() const {
  return Tabs() ? Tabs()->currentIndex() : -1;
}
int TabControl::SetCurSel(int index) {
  QTabBar* t = Tabs();
  // An index outside 0 to count-1 changes nothing and answers -1.
  if (!t || index < 0 || index >= t->count()) return -1;
  Quiet q(this);
  const int old = t->currentIndex();
  t->setCurrentIndex(index);
  return old;
}
bool TabControl::DeleteItem(int index) {
  QTabBar* t = Tabs();
  if (!t || index < 0 || index >= t->count()) return false;
  // Deleting the current tab moves the selection to another tab; Quiet keeps that move from being
  // reported.
  Quiet q(this);
  t->removeTab(index);
  return true;
}

}  // namespace platform
