#pragma once
// The tab strip: its tabs' texts and the current tab, which tells the parent TCN_SELCHANGE only
// when a person chose it.
#include <string>

#include "platform/ui/control.h"

class QTabBar;

namespace platform {

class TabControl : public Control {
 public:
  TabControl(UiWindow* parent, int id);
  int InsertItem(int index, const std::wstring& text);
  int GetItemCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);  // the old selection
  bool DeleteItem(int index);
  QTabBar* Tabs() const;
};

}  // namespace platform
