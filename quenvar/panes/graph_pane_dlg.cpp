/*
 * Runs the Graph Options dialog on the `pane` copy of a graph's model. The constructor binds the X
 * column and Y column controls to their own control types. OnInitDialog fills the three fixed
 * lists before UpdateControls selects entries in them. OnOK finds the model again by the copy's
 * id, reads the controls into the copy and applies it, or cancels when no model has that id.
 */
#include "quenvar/panes/graph_pane_dlg.h"

#include <algorithm>

#include "platform/ui/display.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/model/object/object_registry.h"
#include "quenvar/panes/var_columns_combo.h"
#include "quenvar/panes/var_set_list_tree.h"
#include "quenvar/string_ids.h"

using platform::ComboBoxControl;

namespace {}  // namespace

CGraphPaneXDlg::CGraphPaneXDlg(platform::MessageWindow* parent) : Dialog(IDD, parent) {
  UseControl(IDC_X_COLUMN, &CVarColumnsCombo::Make);
  UseControl(IDC_Y_COLUMNS, &CVarSetListTree::MakeChecked);
}

bool CGraphPaneXDlg::OnInitDialog() {
  // The lists must be filled first, or the selections UpdateControls makes would point past empty
  // lists.
  platform::FillComboFromString(*Item<ComboBoxControl>(IDC_SCALING), kStringScalingItems);
  platform::FillComboFromString(*Item<ComboBoxControl>(IDC_GRAPH_TYPE), kStringGraphTypeItems);
  platform::FillComboFromString(*Item<ComboBoxControl>(IDC_PLOT_STYLE), kStringPlotStyleItems);
  UpdateControls();
  if (platform::TabletLayout()) {
    for (int id : {IDC_X_COLUMN, IDC_SCALING, IDC_GRAPH_TYPE, IDC_PLOT_STYLE})
      Item<ComboBoxControl>(id)->SetItemHeight(platform::ListItemHeight());
  }
  return true;
}

void CGraphPaneXDlg::UpdateControls() {
  if (pane.ID == 0) return;
  auto* x = Item<ComboBoxControl>(IDC_X_COLUMN);
  // An X column missing from the list leaves the combo's current selection as it is.
  const int chosen = platform::ComboIndexByData(*x, pane.PlotXColumnID);
  if (chosen >= 0) x->SetCurSel(chosen);
  auto* ys = Item<CVarSetListTree>(IDC_Y_COLUMNS);
  for (ObjectId id : pane.PlotYColumnIDs) ys->CheckObjectItem(id);
  Item<ComboBoxControl>(IDC_SCALING)->SetCurSel(pane.PlotXScaleType);
  // GraphStyle counts from 1 and the list from 0, so GraphStyle 3 selects entry 2. PlotStyle 0 is
  // clamped and selects the first entry.
  Item<ComboBoxControl>(IDC_GRAPH_TYPE)->SetCurSel(pane.GraphStyle - 1);
  Item<ComboBoxControl>(IDC_PLOT_STYLE)->SetCurSel(std::max(0, pane.PlotStyle - 1));
}

void CGraphPaneXDlg::ReadControls() {
  if (pane.ID == 0) return;
  auto* x = Item<ComboBoxControl>(IDC_X_COLUMN);
  const int chosen = x->GetCurSel();
  // No selection means no X column, stored as id 0.
  pane.PlotXColumnID = chosen >= 0 ? static_cast<ObjectId>(x->GetItemData(chosen)) : 0;
  // Checked columns in tree order, not in the order they were checked; a checked data set is none.
  pane.PlotYColumnIDs = Item<CVarSetListTree>(IDC_Y_COLUMNS)->CheckedColumnIds();
  // A list without a choice stands for its first entry, never for a value outside it.
  pane.PlotXScaleType = std::max(0, Item<ComboBoxControl>(IDC_SCALING)->GetCurSel());
  // This is the reverse of UpdateControls: entry 2 gives GraphStyle 3, and no selection gives 1.
  pane.GraphStyle = std::max(0, Item<ComboBoxControl>(IDC_GRAPH_TYPE)->GetCurSel()) + 1;
  pane.PlotStyle = std::max(0, Item<ComboBoxControl>(IDC_PLOT_STYLE)->GetCurSel()) + 1;
}

void CGraphPaneXDlg::OnOK() {
  // The model is looked up by id, not kept as a pointer, so a graph deleted while the dialog was
  // open is caught here.
  auto* model = dynamic_cast<TGraphPane*>(FindObject(pane.ID));
  if (!model) {
    EndDialog(platform::IDCANCEL);
    return;
  }
  ReadControls();
  model->ApplyEdit(pane);
  EndDialog(platform::IDOK);
}
