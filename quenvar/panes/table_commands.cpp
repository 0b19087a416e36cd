// The table commands of the main view and the table's context menu, on the selected cells.
#include <sstream>

#include "platform/core/number_format.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/core/text_file.h"
#include "platform/ui/message_box.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/object/document_services.h"
#include "quenvar/panes/pane_host.h"
#include "quenvar/panes/table_dialogs.h"
#include "quenvar/panes/table_spread.h"
#include "quenvar/string_ids.h"

namespace {
// A column with more cells than this asks for an extra confirmation before sorting.
constexpr int kLongSortRows = 5000;
}  // namespace

// The whole tab-separated text is built in memory and then written as UTF-8. A failed write
// discards the file, and otherwise the result of Close decides success.
bool CTableSpread::WriteTabFile(const TTablePane& table, const std::string& path) {
  std::wostringstream text;
  table.GetTabText(text);
  platform::TextFileWriter file(path);
  if (!file.Open()) return false;
  if (!file.Write(platform::ToUtf8(text.str()))) {
    file.Discard();
    return false;
  }
  return file.Close();
}

void CTableSpread::ExportData() {
  IPaneHost* host = PaneHost();
  const std::wstring title = platform::LoadString(kStringExportTitle);
  // The suggested name is the document title, a dash and the export title. Without a host it
  // begins with the dash.
  platform::FileDialog dialog(false, L"xls", (host ? host->DocumentTitle() : std::wstring()) + L"-" + title,
                              platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT,
                              platform::LoadString(kStringExportFilter), GetSafeHwnd());
  dialog.SetTitle(title);
  if (dialog.DoModal() != platform::IDOK) return;
  // The registered model is preferred, so current data is exported. The sheet's own copy is used
  // only if the table is gone.
  const auto* model = dynamic_cast<const TTablePane*>(FindObject(pane_.ID));
  // The whole text is written before the file replaces any other, so a failure (a full disk, a
  // folder one may not write) leaves nothing half-written and is said.
  if (!WriteTabFile(model ? *model : pane_, platform::ToUtf8(dialog.GetPathName())))
    platform::AfxMessageBox(kStringCannotCreate);
}

namespace {
enum class CellChange { Insert, Delete, Clear };

// Selection coordinates are 1-based sheet cells. The rows become 0-based data rows before the
// column methods are called.
void ChangeCells(CTableSpread& sheet, CellChange change) {
  int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  if (!sheet.GetSelectionRange(&c1, &r1, &c2, &r2)) return;
  // Clear asks nothing and always acts on the selected cells only.
  if (change != CellChange::Clear) {
    std::unique_ptr<CTableCellsXDlg> dialog;
    if (change == CellChange::Insert)
      dialog = std::make_unique<CTableInsertXDlg>();
    else
      dialog = std::make_unique<CTableDeleteXDlg>();
    if (dialog->DoModal() != platform::IDOK) return;
    if (dialog->Choice() == CTableCellsXDlg::kEntireRow) {
      // Choosing entire rows widens the range to every sheet column, whatever was selected.
      c1 = 1;
      c2 = sheet.GetMaxCols();
    }
  }
  // A selection of sheet rows 3 to 5 gives data row 2 and a count of 3.
  const int row = r1 - 1, count = r2 - r1 + 1;
  for (int c = c1; c <= c2; ++c) {
    // Sheet columns beyond the table's column list, or without a registered variable column, are
    // skipped. The document is still marked modified.
    if (c < 1 || c > static_cast<int>(sheet.Pane().TableColumns.size())) continue;
    TVarColumn* column = FindVarColumn(sheet.Pane().TableColumns[static_cast<std::size_t>(c - 1)].ColumnID);
    if (!column) continue;
    switch (change) {
      case CellChange::Insert:
        column->InsertCells(row, count);
        break;
      case CellChange::Delete:
        column->DeleteCells(row, count);
        break;
      case CellChange::Clear:
        column->ClearCells(row, count);
        break;
    }
  }
  MarkDocumentModified();
}
}  // namespace

void CTableSpread::InsertCells() {
  ChangeCells(*this, CellChange::Insert);
}

void CTableSpread::DeleteCells() {
  ChangeCells(*this, CellChange::Delete);
}

void CTableSpread::ClearCells() {
  ChangeCells(*this, CellChange::Clear);
}

void CTableSpread::Sort(bool ascending) {
  int col = 0, row = 0;
  if (!GetActiveCell(&col, &row)) return;
  TVarColumn* column = ColumnAt(col);
  IDocumentServices* doc = DocumentServices();
  // Without a data set owning the active cell's column, nothing happens.
  TVarSet* set = column && doc ? doc->FindVarSetOfColumn(column) : nullptr;
  if (!set) return;
  if (column->GetCellCount() == 0) {
    platform::AfxMessageBox(kStringNothingToSort);
    return;
  }
  // Long columns ask first. Then every sort asks to confirm with the column's and the set's names,
  // and declining either question leaves the data untouched.
  if (column->GetCellCount() > kLongSortRows &&
      platform::AfxMessageBox(kStringLongSort, platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
    return;
  const std::wstring question =
      platform::FormatText(platform::LoadString(kStringSortQuestion), {column->VarObjectName, set->VarObjectName});
  if (platform::AfxMessageBox(question, platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES) return;
  // The whole data set is reordered by this column, and only then is the document marked modified.
  column->SortVarSet(set, ascending);
  MarkDocumentModified();
}

void CTableSpread::ShowStatistics() {
  int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  if (!GetSelectionRange(&c1, &r1, &c2, &r2)) return;
  CTableSTATXDlg dialog;
  for (int c = c1; c <= c2; ++c) {
    const TVarColumn* column = ColumnAt(c);
    // Only columns with at least one cell are offered, and if none has any, a message is shown
    // instead of the dialog.
    if (column && column->GetCellCount() > 0) dialog.columns.push_back(column->ID);
  }
  if (dialog.columns.empty()) {
    platform::AfxMessageBox(kStringNoValidData);
    return;
  }
  // Sheet rows are 1-based; the dialog takes 0-based data rows.
  dialog.firstRow = r1 - 1;
  dialog.lastRow = r2 - 1;
  dialog.DoModal();
}

void CTableSpread::CopyCells() {
  // Every sheet row from 1 to GetMaxRows is filled before the clipboard copy. Cut does the same;
  // paste does not.
  FillRows(1, GetMaxRows());
  ClipboardCopy();
}

void CTableSpread::CutCells() {
  FillRows(1, GetMaxRows());
  ClipboardCut();
}

void CTableSpread::PasteCells() {
  ClipboardPaste();
}
