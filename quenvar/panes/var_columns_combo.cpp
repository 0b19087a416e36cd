/*
 * Rebuilds a combo box of the document's data columns, and makes the combo from a dialog template.
 */
#include "quenvar/panes/var_columns_combo.h"

#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/object/document_services.h"

void CVarColumnsCombo::Fill() {
  const int selected = GetCurSel();
  // The id of the selected item is read before ResetContent clears it; with no document the list
  // stays empty and nothing is selected.
  const bool remembered = GetCount() > 0 && selected >= 0;
  const std::uintptr_t keep = remembered ? GetItemData(selected) : 0;
  ResetContent();
  IDocumentServices* doc = DocumentServices();
  if (!doc) return;
  for (const TVarSet* set : doc->GetVarSets()) {
    for (const TVarColumn* column : set->VarColumns) {
      const int index = AddString(set->VarObjectName + L":" + column->VarObjectName);
      SetItemData(index, column->ID);
      if (remembered && column->ID == keep) SetCurSel(index);
    }
  }
}

std::unique_ptr<platform::Control> CVarColumnsCombo::Make(platform::UiWindow* parent,
                                                          const platform::ControlTemplate& t) {
  return std::make_unique<CVarColumnsCombo>(parent, t.id);
}
