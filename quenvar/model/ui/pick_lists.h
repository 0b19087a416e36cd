#pragma once
// The model's pick lists in the platform's combo boxes: the functions and columns of the formula
// editor, and the filling any subsystem's lists use. The lists themselves are decided below,
// without a widget; this layer only copies them into a combo.
#include <vector>

#include "platform/ui/controls.h"
#include "quenvar/model/formula/formula_lists.h"
#include "quenvar/model/text/list_items.h"

namespace platform {
class CTTComboBox;
}

// Empties the combo, adds the items with their item data and selects the list's selection (none
// when it has none). A combo with item tips takes the items' tips in place of the ones it had.
void FillCombo(platform::ComboBoxControl& combo, const ListItems& list);

// "Functions..." and the formula functions, each with its help text as its tip.
void FillFormulaFunctionCombo(platform::CTTComboBox& combo);
// "Variables(Columns)..." and the columns the formula of column `outputColumnId` may reference.
void FillFormulaVariableCombo(platform::ComboBoxControl& combo, const std::vector<TVarSet*>& sets,
                              ObjectId outputColumnId);
