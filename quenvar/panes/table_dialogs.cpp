/*
 * Implements the three table dialogs. Table Options edits a private copy of the table model.
 * SetPane takes the copy and remembers each shown column's width. FillControls lists the shown
 * columns checked and in order, then every other column of the document unchecked. OnOK rebuilds
 * the column list from the checked items in list order and applies the copy to the registered
 * model. Insert and Delete read their choice from the profile when constructed and write it back
 * when destroyed, and Statistics shows, copies or appends figures for the caller's columns and
 * rows.
 */
#include "quenvar/panes/table_dialogs.h"

#include <utility>

#include "platform/core/number_format.h"
#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "platform/ui/display.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/object/document_services.h"
#include "quenvar/string_ids.h"

using platform::BST_CHECKED;
using platform::BST_UNCHECKED;
using platform::ButtonControl;
using platform::ComboBoxControl;
using platform::ListViewControl;

// ---- Table Options ---------------------------------------------------------------------------

CTablePaneXDlg::CTablePaneXDlg(platform::MessageWindow* parent) : Dialog(IDD, parent) {}

void CTablePaneXDlg::SetPane(ObjectId tableId) {
  const auto* model = dynamic_cast<const TTablePane*>(FindObject(tableId));
  // An unknown id leaves the dialog's copy as it was.
  if (!model) return;
  pane_.Assign(*model, true);
  widths_.clear();
  for (const TTableColumn& column : pane_.TableColumns) widths_[column.ColumnID] = column.Width;
  // The controls are refilled only once the dialog window and its list exist, so SetPane can be
  // called before DoModal.
  if (GetSafeHwnd() && GetDlgItem(IDC_COLUMNS)) FillControls();
}

bool CTablePaneXDlg::OnInitDialog() {
  // One column, stretched over the list by the control.
  Item<ListViewControl>(IDC_COLUMNS)->InsertColumn(0, std::wstring(), 0);
  FillControls();
  return true;
}

void CTablePaneXDlg::FillControls() {
  Item<ButtonControl>(IDC_BOLD)->SetCheck(pane_.Font.Bold ? BST_CHECKED : BST_UNCHECKED);
  Item<ButtonControl>(IDC_ITALIC)->SetCheck(pane_.Font.Italic ? BST_CHECKED : BST_UNCHECKED);
  auto* list = Item<ListViewControl>(IDC_COLUMNS);
  list->DeleteAllItems();
  // Each item carries its column's id as data, which OnOK and MoveItem rely on.
  const auto add = [list](const TVarColumn& column, bool checked) {
    const int at = list->InsertItem(list->GetItemCount(), column.GetQualifiedName());
    list->SetItemData(at, column.ID);
    list->SetCheck(at, checked);
  };
  for (const TTableColumn& shown : pane_.TableColumns) {
    // A shown column whose variable column is gone is left out of the list, and so out of the
    // table after OK.
    if (const TVarColumn* column = FindVarColumn(shown.ColumnID)) add(*column, true);
  }
  if (IDocumentServices* doc = DocumentServices()) {
    for (const TVarSet* set : doc->GetVarSets()) {
      for (const TVarColumn* column : set->VarColumns) {
        // Columns already listed as shown are not added a second time.
        if (pane_.IndexOfColumn(column->ID) < 0) add(*column, false);
      }
    }
  }
}

// The copy is inserted before the original is deleted, so `to` is an index counted before the
// removal. If the copy lands before the original, the original has shifted to from + 1. For
// example, from 3 to 2 inserts at 2 and then deletes item 4.
void CTablePaneXDlg::MoveItem(int from, int to) {
  auto* list = Item<ListViewControl>(IDC_COLUMNS);
  const std::wstring text = list->GetItemText(from, 0);
  const std::uintptr_t data = list->GetItemData(from);
  const bool checked = list->GetCheck(from);
  const int at = list->InsertItem(to, text);
  list->SetItemData(at, data);
  list->SetCheck(at, checked);
  list->DeleteItem(at < from ? from + 1 : from);
}

bool CTablePaneXDlg::OnCommand(int id, unsigned code) {
  if (code != platform::BN_CLICKED || (id != IDC_UP && id != IDC_DOWN)) return Dialog::OnCommand(id, code);
  auto* list = Item<ListViewControl>(IDC_COLUMNS);
  const int selected = list->GetSelectionMark();
  const int count = list->GetItemCount();
  if (id == IDC_UP && selected > 0) {
    MoveItem(selected, selected - 1);
    list->SetItemSelected(selected - 1, true);
  } else if (id == IDC_DOWN && selected >= 0 && selected <= count - 2) {
    // Because the insert happens before the delete, moving down one place needs selected + 2;
    // after the delete the item sits at selected + 1. The last item cannot move down.
    MoveItem(selected, selected + 2);
    list->SetItemSelected(selected + 1, true);
  }
  return true;
}

void CTablePaneXDlg::OnOK() {
  auto* model = dynamic_cast<TTablePane*>(FindObject(pane_.ID));
  // If the table was removed while the dialog was open, the dialog ends as cancelled and nothing
  // is applied.
  if (!model) {
    EndDialog(platform::IDCANCEL);
    return;
  }
  pane_.Font.Bold = Item<ButtonControl>(IDC_BOLD)->GetCheck() == BST_CHECKED;
  pane_.Font.Italic = Item<ButtonControl>(IDC_ITALIC)->GetCheck() == BST_CHECKED;
  pane_.TableColumns.clear();
  const auto* list = Item<ListViewControl>(IDC_COLUMNS);
  for (int i = 0; i < list->GetItemCount(); ++i) {
    if (!list->GetCheck(i)) continue;
    const auto id = static_cast<ObjectId>(list->GetItemData(i));
    const auto width = widths_.find(id);
    // Columns that were not shown when the copy was taken get the default width.
    pane_.TableColumns.emplace_back(id, width == widths_.end() ? DefaultTableColumnWidth() : width->second);
  }
  model->ApplyEdit(pane_, true);
  EndDialog(platform::IDOK);
}

// ---- Insert and Delete -----------------------------------------------------------------------

namespace {
const wchar_t kProfileSection[] = L"UI";
}

CTableCellsXDlg::CTableCellsXDlg(int templateId, const wchar_t* profileKey, platform::MessageWindow* parent)
    : Dialog(templateId, parent), key_(profileKey), choice_(platform::GetProfileInt(kProfileSection, profileKey, 0)) {}

CTableCellsXDlg::~CTableCellsXDlg() {
  // The choice is written whenever the dialog is destroyed, including after Cancel; in that case
  // the loaded value is written back unchanged.
  platform::WriteProfileInt(kProfileSection, key_, choice_);
}

bool CTableCellsXDlg::OnInitDialog() {
  // Any stored value other than kCells checks the entire-row button.
  Item<ButtonControl>(IDC_ENTIRE_ROW)->SetCheck(choice_ == kCells ? BST_UNCHECKED : BST_CHECKED);
  Item<ButtonControl>(IDC_CELLS)->SetCheck(choice_ == kCells ? BST_CHECKED : BST_UNCHECKED);
  return true;
}

void CTableCellsXDlg::OnOK() {
  choice_ = Item<ButtonControl>(IDC_CELLS)->GetCheck() == BST_CHECKED ? kCells : kEntireRow;
  EndDialog(platform::IDOK);
}

// ---- Statistics ------------------------------------------------------------------------------

namespace {
// Each value's static, Copy button, Add button and the text before it in the column.
struct StatisticLine {
  int value, copy, add;
  unsigned prefix;
};
// The order matches texts_[1] to texts_[4]: maximum, minimum, average, sum.
constexpr StatisticLine kLines[] = {
    {CTableSTATXDlg::IDC_MAX, CTableSTATXDlg::IDC_COPY_MAX, CTableSTATXDlg::IDC_ADD_MAX, kStringMaxPrefix},
    {CTableSTATXDlg::IDC_MIN, CTableSTATXDlg::IDC_COPY_MIN, CTableSTATXDlg::IDC_ADD_MIN, kStringMinPrefix},
    {CTableSTATXDlg::IDC_AVERAGE, CTableSTATXDlg::IDC_COPY_AVERAGE, CTableSTATXDlg::IDC_ADD_AVERAGE,
     kStringAveragePrefix},
    {CTableSTATXDlg::IDC_SUM, CTableSTATXDlg::IDC_COPY_SUM, CTableSTATXDlg::IDC_ADD_SUM, kStringSumPrefix},
};
}  // namespace

CTableSTATXDlg::CTableSTATXDlg(platform::MessageWindow* parent) : Dialog(IDD, parent) {}

bool CTableSTATXDlg::OnInitDialog() {
  auto* combo = Item<ComboBoxControl>(IDC_COLUMN);
  // Ids no longer found are left out of the combo. An empty combo leaves nothing selected, and
  // every value stays blank.
  for (ObjectId id : columns) {
    if (const TVarColumn* column = FindVarColumn(id)) {
      const int at = combo->AddString(column->GetDisplayName(true));
      combo->SetItemData(at, id);
    }
  }
  if (platform::TabletLayout()) combo->SetItemHeight(platform::ListItemHeight());
  combo->SetCurSel(0);
  ShowValues();
  return true;
}

TVarColumn* CTableSTATXDlg::SelectedColumn() const {
  const auto* combo = Item<ComboBoxControl>(IDC_COLUMN);
  const int selected = combo->GetCurSel();
  return selected >= 0 ? FindVarColumn(static_cast<ObjectId>(combo->GetItemData(selected))) : nullptr;
}

void CTableSTATXDlg::ShowValues() {
  // All texts are cleared first, so no selection or a failed GetStatistics leaves every field
  // blank.
  for (std::wstring& text : texts_) text.clear();
  if (const TVarColumn* column = SelectedColumn()) {
    ColumnStatistics found;
    // GetStatistics receives this copy of lastRow, and the shown range uses it afterwards. The
    // range is shown 1-based: rows 0 to 9 appear as 1 to 10.
    int last = lastRow;
    if (column->GetStatistics(found, firstRow, last)) {
      const int decimals = column->VarObjectPrecisionDecimal;
      texts_[0] = platform::FormatText(platform::LoadString(kStringRowRange), {firstRow + 1, last + 1});
      texts_[1] = FormatDoubleStr(found.Maximum, decimals);
      texts_[2] = FormatDoubleStr(found.Minimum, decimals);
      texts_[3] = FormatDoubleStr(found.Mean, decimals);
      texts_[4] = FormatDoubleStr(found.Sum, decimals);
    }
  }
  GetDlgItem(IDC_RANGE)->SetWindowText(texts_[0]);
  for (std::size_t i = 0; i < std::size(kLines); ++i) GetDlgItem(kLines[i].value)->SetWindowText(texts_[i + 1]);
}

bool CTableSTATXDlg::OnCommand(int id, unsigned code) {
  if (id == IDC_COLUMN && code == platform::CBN_SELCHANGE) {
    ShowValues();
    return true;
  }
  if (code != platform::BN_CLICKED) return Dialog::OnCommand(id, code);
  for (std::size_t i = 0; i < std::size(kLines); ++i) {
    const std::wstring& text = texts_[i + 1];
    if (id == kLines[i].copy) {
      // An empty value copies nothing; otherwise the text goes to the clipboard converted by
      // WideToAnsi.
      if (!text.empty()) platform::CopyTextToClipboard(WideToAnsi(text));
      return true;
    }
    if (id == kLines[i].add) {
      if (TVarColumn* column = SelectedColumn())
        column->SetCellText(platform::LoadString(kLines[i].prefix) + text, true, column->GetCellCount());
      return true;
    }
  }
  // Clicks on any other button go to the base dialog.
  return Dialog::OnCommand(id, code);
}
