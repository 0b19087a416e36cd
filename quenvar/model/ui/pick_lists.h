#pragma once
// The model's pick lists in the platform's combo boxes: the sampling rates and durations of the
// collection options and the status bar, the functions and columns of the formula editor. The lists themselves are
// decided below, without a widget (sampling_capability.h); this layer only copies them into a combo.
#include "platform/ui/controls.h"
#include "quenvar/acquisition/sampling_capability.h"
#include "quenvar/model/formula/formula_lists.h"
#include "quenvar/model/text/list_items.h"

namespace platform {
class CTTComboBox;
}

// Empties the combo, adds the items with their item data and selects the list's selection (none
// when it has none). A combo with item tips takes the items' tips in place of the ones it had.
void FillCombo(platform::ComboBoxControl& combo, const ListItems& list);

// The rates the capability allows, with `rate` selected (see RateListItems).
void FillRateCombo(const SamplingCapability& cap, platform::ComboBoxControl& combo, double rate);
// The durations offered at `rate`, with `duration` selected (see DurationListItems).
void FillDurationCombo(platform::ComboBoxControl& combo, double duration, double rate);

// "Functions..." and the formula functions, each with its help text as its tip.
void FillFormulaFunctionCombo(platform::CTTComboBox& combo);
// "Variables(Columns)..." and the columns the formula of column `outputColumnId` may reference.
void FillFormulaVariableCombo(platform::ComboBoxControl& combo, const std::vector<TVarSet*>& sets,
                              ObjectId outputColumnId);
