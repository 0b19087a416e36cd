/*
 * A modal dialog that edits the member copy `pane` of a dial pane's settings: the shown column,
 * the draw style, bold and italic, and the alarm with its side, limit and sound. UpdateControls
 * loads the copy into the controls. UpdateStates enables the alarm controls to match the enable
 * box. OnOK checks the limit, writes every control back into the copy and hands it to the model
 * object whose id the copy carries.
 */
#include "quenvar/panes/dial_pane_dlg.h"

#include "platform/ui/display.h"
#include "platform/ui/message_box.h"
#include "platform/ui/numeric_edit.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/panes/var_columns_combo.h"
#include "quenvar/string_ids.h"

using platform::BST_CHECKED;
using platform::BST_UNCHECKED;
using platform::ButtonControl;
using platform::ComboBoxControl;
using platform::EditControl;

namespace {}  // namespace

CDialPaneXDlg::CDialPaneXDlg(platform::MessageWindow* parent) : Dialog(IDD, parent) {
  // The column list and the alarm value box are created as the program's own combo and masked-edit
  // kinds.
  UseControl(IDC_COLUMN, &CVarColumnsCombo::Make);
  UseControl(IDC_ALARM_VALUE, &platform::CInputMaskEdit::Make);
}

bool CDialPaneXDlg::OnInitDialog() {
  platform::FillComboFromString(*Item<ComboBoxControl>(IDC_STYLE), kStringMeterStyleItems);
  platform::FillComboFromString(*Item<ComboBoxControl>(IDC_ALARM_SIDE), kStringAlarmSideItems);
  if (platform::TabletLayout()) {
    for (int id : {IDC_COLUMN, IDC_STYLE, IDC_ALARM_SIDE})
      Item<ComboBoxControl>(id)->SetItemHeight(platform::ListItemHeight());
  }
  UpdateControls();
  return true;
}

void CDialPaneXDlg::UpdateControls() {
  // With an id of 0 the controls keep their resource defaults and UpdateStates does not run.
  if (pane.ID == 0) return;
  auto* column = Item<ComboBoxControl>(IDC_COLUMN);
  // Selects the entry whose item data equals the shown column's id.
  column->SetCurSel(platform::ComboIndexByData(*column, pane.DialComunID));
  Item<ComboBoxControl>(IDC_STYLE)->SetCurSel(pane.DrawStyle);
  const auto check = [this](int id, bool on) { Item<ButtonControl>(id)->SetCheck(on ? BST_CHECKED : BST_UNCHECKED); };
  check(IDC_BOLD, pane.Font.Bold);
  check(IDC_ITALIC, pane.Font.Italic);
  check(IDC_ALARM_ENABLE, pane.AlarmEnable);
  // Entry 0 is "above" and entry 1 is the other side. OnOK reads them back the same way.
  Item<ComboBoxControl>(IDC_ALARM_SIDE)->SetCurSel(pane.AlarmAbove ? 0 : 1);
  Item<EditControl>(IDC_ALARM_VALUE)->SetWindowText(DoubleToWide(pane.AlarmValue));
  check(IDC_ALARM_SOUND, pane.AlarmSound);
  const TVarColumn* shown = FindVarColumn(pane.DialComunID);
  // The units beside the limit come from the column as loaded. They are empty when that column is
  // not found.
  GetDlgItem(IDC_ALARM_UNITS)->SetWindowText(shown ? shown->ColumnUnits : std::wstring());
  UpdateStates();
}

void CDialPaneXDlg::UpdateStates() {
  const bool on = Item<ButtonControl>(IDC_ALARM_ENABLE)->GetCheck() == BST_CHECKED;
  for (int id : {IDC_ALARM_SIDE, IDC_ALARM_VALUE, IDC_ALARM_UNITS, IDC_ALARM_SOUND}) GetDlgItem(id)->EnableWindow(on);
}

bool CDialPaneXDlg::OnCommand(int id, unsigned code) {
  if (id == IDC_ALARM_ENABLE && code == platform::BN_CLICKED) {
    UpdateStates();
    return true;
  }
  return Dialog::OnCommand(id, code);
}

// Shows the message, then focuses the limit box and selects its whole text so the user can type
// over it.
void CDialPaneXDlg::RejectLimit(unsigned stringId) {
  platform::AfxMessageBox(stringId);
  auto* edit = Item<EditControl>(IDC_ALARM_VALUE);
  edit->SetFocus();
  edit->SetSel(0, -1);
  edit->ScrollCaret();
}

void CDialPaneXDlg::OnOK() {
  // If the model object is gone, the dialog closes as cancelled and nothing is applied.
  auto* model = dynamic_cast<TDialPane*>(FindObject(pane.ID));
  if (!model) {
    EndDialog(platform::IDCANCEL);
    return;
  }
  auto* columns = Item<ComboBoxControl>(IDC_COLUMN);
  const int chosen = columns->GetCurSel();
  // With no column chosen, id 0 is stored.
  const ObjectId columnId = chosen >= 0 ? static_cast<ObjectId>(columns->GetItemData(chosen)) : 0;
  const bool enabled = Item<ButtonControl>(IDC_ALARM_ENABLE)->GetCheck() == BST_CHECKED;
  const double limit = WideToDouble(Item<EditControl>(IDC_ALARM_VALUE)->GetWindowText());
  if (enabled) {
    // The limit is only checked when the alarm is enabled. A disabled alarm still stores whatever
    // the box parsed to.
    if (limit == kNoValue) {
      RejectLimit(kStringLimitInvalid);
      return;
    }
    // The range of the column the meter will show: the one chosen now, not the one it showed.
    const TVarColumn* column = FindVarColumn(columnId);
    // Only sensor columns are bounded, inclusively. Example: with ColumnMin 0 and columnMax 100, a
    // limit of 120 is refused and 100 is accepted.
    if (column && column->ColumnVarMode == CVM_SENSOR && (limit < column->ColumnMin || limit > column->columnMax)) {
      RejectLimit(kStringLimitOutOfRange);
      return;
    }
  }
  pane.DialComunID = columnId;
  // With no style selected, style 0 is stored rather than -1.
  pane.DrawStyle = std::max(0, Item<ComboBoxControl>(IDC_STYLE)->GetCurSel());
  pane.Font.Bold = Item<ButtonControl>(IDC_BOLD)->GetCheck() == BST_CHECKED;
  pane.Font.Italic = Item<ButtonControl>(IDC_ITALIC)->GetCheck() == BST_CHECKED;
  pane.AlarmEnable = enabled;
  pane.AlarmAbove = Item<ComboBoxControl>(IDC_ALARM_SIDE)->GetCurSel() == 0;
  pane.AlarmValue = limit;
  pane.AlarmSound = Item<ButtonControl>(IDC_ALARM_SOUND)->GetCheck() == BST_CHECKED;
  model->ApplyEdit(pane);
  EndDialog(platform::IDOK);
}
