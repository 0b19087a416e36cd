/*
 * Copies the model's pick lists into platform combo boxes. FillCombo does the copying, and the two
 * formula helpers only build their lists from the formula lists and hand them to it.
 */
#include "quenvar/model/ui/pick_lists.h"

#include "platform/ui/tip_combo.h"

void FillCombo(platform::ComboBoxControl& combo, const ListItems& list) {
  combo.ResetContent();
  // The cast yields null for a combo without tips, and every tip step below is then skipped.
  auto* tipCombo = dynamic_cast<platform::CTTComboBox*>(&combo);
  if (tipCombo) tipCombo->ClearTips();
  for (const ListItem& item : list.Items) {
    // The index AddString returns, not the loop position, keys the item data and the tip, so both
    // land on the entry the combo actually placed.
    const int index = combo.AddString(item.Text);
    combo.SetItemData(index, static_cast<std::uintptr_t>(item.Data));
    if (tipCombo && !item.Tip.empty()) tipCombo->SetItemTip(index, item.Tip);
  }
  combo.SetCurSel(list.Selection);
}

void FillFormulaFunctionCombo(platform::CTTComboBox& combo) {
  FillCombo(combo, FormulaFunctionItems());
}

void FillFormulaVariableCombo(platform::ComboBoxControl& combo, const std::vector<TVarSet*>& sets,
                              ObjectId outputColumnId) {
  FillCombo(combo, FormulaVariableItems(sets, outputColumnId));
}
