#pragma once
// A combo box that shows a tip for the item under the mouse in its dropped list, for its text
// when that does not fit, and for the closed combo; the tip text comes from a per-item tip table
// when one is set. Items can be disabled: they cannot be chosen, clicked or wheeled onto.
//
// One tip window serves the whole program; it hides itself 9 s after it was shown, or when the
// mouse leaves.
#include <map>
#include <string>

#include <QRect>

class QAbstractItemView;

#include "platform/ui/controls.h"

namespace platform {

class CTTComboBox : public ComboBoxControl {
 public:
  enum Alignment { AlignLeft = 0, AlignRight = 1, AlignCentre = 2 };

  CTTComboBox(UiWindow* parent, int id, bool editable = false, bool sorted = false);
  ~CTTComboBox() override;

  // Where a list wider than the combo opens.
  void SetDropAlignment(Alignment a) { alignment_ = a; }
  void EnableTips(bool on) { tips_ = on; }

  // The tip of the item at `index`; an empty text removes it.
  void SetItemTip(int index, const std::wstring& tip);
  // The tip table's entry of the item at `index`, empty when it has none.
  std::wstring ItemTip(int index) const;
  void ClearTips() { tipTable_.clear(); }
  void SetItemDisabled(int index, bool disabled);
  bool IsItemDisabled(int index) const;

  static std::unique_ptr<Control> Make(UiWindow* parent, const ControlTemplate& t);

  // The shared tip window, for tests and for painting checks.
  static bool TipVisible();
  static std::wstring TipText();
  static Handle TipWindow();
  static int ShownItem();  // the list item whose tip is up, -1 for none

 protected:
  bool OnWidgetEvent(QObject* watched, QEvent* event) override;
  void OnCloseUp() override;

 private:
  // Shows `text` over `area` (in `part`'s coordinates) unless it fits and has no table entry.
  void ShowTip(QWidget* part, const QRect& area, const std::wstring& text, bool fromTable);
  void HideTip();

  Alignment alignment_ = AlignLeft;
  bool tips_ = true;
  std::map<int, std::wstring> tipTable_;
  QAbstractItemView* view_ = nullptr;  // the list, made once the combo exists
};

}  // namespace platform
