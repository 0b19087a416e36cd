/*
 * Drives the spreadsheet of a table pane from its table model and the data columns that model
 * names. SetPane copies the model and subscribes to it, so broadcasts from the model, its columns
 * and its data sets arrive as WM_BROADCAST. They go through OnBroadcast and OnColumnChange to
 * RefreshRows, which clears the written flag of changed rows. FillAroundTop and FillRows then
 * write texts only near the top visible row, keeping the written span in writtenFirst_ ..
 * writtenLast_. User edits go straight into the columns and are announced later by a timer, and
 * selections flow to the graph panes and back, with fromGraph_ stopping an applied graph selection
 * from echoing.
 */
#include "quenvar/panes/table_spread.h"

#include <QFontMetrics>

#include <algorithm>
#include <vector>

#include "platform/core/text.h"
#include "platform/core/timers.h"
#include "platform/ui/dc.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/document.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/model/page/screen_metrics.h"
#include "quenvar/model/page/shared_fonts.h"
#include "quenvar/panes/cell_text.h"
#include "quenvar/panes/pane_host.h"
#include "quenvar/panes/pane_messages.h"
#include "quenvar/panes/table_dialogs.h"

using platform::kSheetAll;
using platform::kSheetHeaderRow1;
using platform::kSheetHeaderRow2;
using platform::LParam;
using platform::LResult;
using platform::WParam;

namespace {

// The current document as the model class, or null when there is none or it is of another kind.
CRuvaDocModel* Document() {
  return dynamic_cast<CRuvaDocModel*>(g_pCurrentDoc);
}

// The codes PublishEdits announces for an edited column, so listeners refresh as after both kinds
// of change at once.
constexpr int kCellChanges = BC_CELLS_CHANGED | BC_CELLS_REMOVED;
constexpr int kRefreshTableRow = 5;  // the reason of a table's current row in BC_SAMPLES
constexpr int kTableMenu = 142;
constexpr int kAllColumnChanges = 0xFF;

}  // namespace

TSpread::TSpread(QWidget* parentWidget, platform::MessageWindow* owner, int id)
    : SpreadsheetControl(parentWidget, owner, id) {}

CTableSpread::CTableSpread(QWidget* parentWidget, platform::MessageWindow* owner, int id)
    : TSpread(parentWidget, owner, id) {
  // Notifications go to this window's own WindowProc, where the table handles them.
  SetNotifyWindow(GetSafeHwnd());
  SetUpSheet();
}

void TSpread::SetUpSheet(int cols, int rows, int headerRows, int rowHeaderCols) {
  LoadTemplate(GetSharedFonts().TableTemplate);
  SetMaxCols(cols);
  SetMaxRows(rows);
  SetHeaderColors(0xFFFFFF, platform::kSysColorFlag | platform::COLOR_BTNTEXT, 0xC0C0C0,
                  platform::kSysColorFlag | platform::COLOR_BTNHIGHLIGHT);
  SetOutsideColors(0xFFFFFF, 0);
  SetBorder(kSheetAll, kSheetAll, 15, 1, 0xC8C8C8);
  SSSetColHeaderRows(headerRows);
  SSSetRowHeaderCols(rowHeaderCols);
  SSSetRowMerge(kSheetHeaderRow1, 1);
  for (int option : {23, 18, 1299, 25, 22, 21, 33}) SetBool(option, true);
  SetBool(14, false);
  SetColumnSetting(kSheetAll, 2);
  SSSetShowScrollTips(0);
  SetEditMode(false);
}

void CTableSpread::SetUpSheet() {
  // Two columns and kMinRows rows until a model is loaded, with two header rows (data set, then
  // name and units) and one column of row numbers.
  TSpread::SetUpSheet(2, kMinRows, 2, 1);
}

TVarColumn* CTableSpread::ColumnAt(int col) const {
  // Spreadsheet columns count from 1, so column c reads table column c - 1; the result is also
  // null when the id names no column in the registry.
  if (col < 1 || col > TableColumns()) return nullptr;
  return FindVarColumn(pane_.TableColumns[static_cast<std::size_t>(col - 1)].ColumnID);
}

// ---- loading a model -------------------------------------------------------------------------

void CTableSpread::SetPane(TTablePane* model, bool force) {
  // A null model leaves the table as it is.
  if (!model) return;
  // The previous state is kept in `old` so each column can be compared with what was shown before.
  TTablePaneX old;
  old.Assign(pane_, true);
  pane_.Assign(*model, true);
  // Moving to another model stops listening to the old one if it still exists; a first load
  // (old.ID 0) has nothing to drop.
  if (old.ID != 0 && old.ID != model->ID) {
    if (auto* previous = dynamic_cast<TTablePane*>(FindObject(old.ID)))
      TBroadcast::RemoveWindow(GetSafeHwnd(), previous);
  }
  TBroadcast::AddWindow(GetSafeHwnd(), model);
  // The sheet is sized before the loop so each SetColWidth and SetText below lands inside it.
  if (GetMaxCols() != TableColumns()) SetMaxCols(TableColumns());
  for (int i = 0; i < TableColumns(); ++i) {
    const TTableColumn& now = pane_.TableColumns[static_cast<std::size_t>(i)];
    const bool had = static_cast<std::size_t>(i) < old.TableColumns.size();
    // A column at an index that existed before keeps its cells when only its width changed; a
    // different id, or force, rebuilds it.
    if (had) {
      const TTableColumn& before = old.TableColumns[static_cast<std::size_t>(i)];
      if (before.Width != now.Width) SetColWidth(i + 1, static_cast<int>(now.Width));
      if (before.ColumnID == now.ColumnID && !force) continue;
    }
    TVarColumn* column = FindVarColumn(now.ColumnID);
    // Rebuilds the column with the change bits of kAllColumnChanges; count -1 makes a cell refresh
    // run to its last cell, and a missing column turns blank.
    OnColumnChange(i + 1, column, kAllColumnChanges, 0, -1);
    if (IDocumentServices* doc = DocumentServices(); doc && column) {
      // The data set header comes from OnSetRenamed, which also writes it over every other column
      // of the same set.
      if (const TVarSet* set = doc->FindVarSetOfColumn(column)) OnSetRenamed(set);
    }
    // New columns get their width after their cells; existing ones got it above, and only when it
    // changed.
    if (!had) SetColWidth(i + 1, static_cast<int>(now.Width));
  }
  // A first load sets the font whatever the model holds.
  if (force || old.ID == 0 || old.Font.Family != pane_.Font.Family || old.Font.Bold != pane_.Font.Bold ||
      old.Font.Italic != pane_.Font.Italic) {
    ApplyFont();
  }
}

void CTableSpread::ApplyFont() {
  // The face and pitch come from the first shared font; the pane's model gives only bold and
  // italic.
  const FontDescription& shared = GetSharedFonts().Fonts[0];
  platform::FontDesc font;
  font.height = g_bPadMode ? -17 : -14;
  font.weight = pane_.Font.Bold ? platform::FW_BOLD : platform::FW_NORMAL;
  font.italic = pane_.Font.Italic;
  font.pitchAndFamily = shared.PitchAndFamily;
  font.faceName = shared.FaceName;
  cellFont_ = platform::MakeFont(font);
  SetSheetFont(cellFont_);
  const QFontMetrics metrics(cellFont_);
  const int textHeight = metrics.height();
  // Data rows are 1.45 text heights: a 16-pixel font gives 23-pixel rows.
  SetRowHeight(kSheetAll, static_cast<int>(textHeight * 1.45));
  // The name and the units on two lines, whole: 2.1 heights alone leave the tablet font's units
  // touching the cells, their lower edge cut.
  SetRowHeight(kSheetHeaderRow2, std::max(static_cast<int>(textHeight * 2.1), 2 * metrics.lineSpacing() + 4));
}

// ---- changes of the model --------------------------------------------------------------------

void CTableSpread::OnBroadcast(const TBroadcastMsg& msg) {
  // Live value notices do not change the table.
  if (msg.code & BC_LIVE_VALUE) return;
  if (msg.code & BC_SAMPLES) {
    // The notice this window asked for (its current row while collecting) is not for it.
    if (static_cast<platform::Handle>(msg.count) == GetSafeHwnd()) return;
    // RefreshRow is a data row, so the spreadsheet row is one more; the sheet grows if needed, and
    // the whole row is selected and brought into view.
    const int recorded = g_pCurrentDoc ? g_pCurrentDoc->RefreshRow : -1;
    if (recorded < 0) return;
    const int row = recorded + 1;
    if (GetMaxRows() < row) SetMaxRows(row);
    SetSelectBlock(1, row, std::max(1, GetMaxCols()), row);
    ShowCell(1, row, 9);
    return;
  }
  if (msg.code & BC_REPLAY) {
    // A replay rewrites the rows from its first row to the end and recounts them.
    RefreshRows(msg.first, true);
    return;
  }
  // Other notices are matched by the kind of object that sent them.
  if (!msg.sender) return;
  switch (msg.sender->Type) {
    case OT_VARCOLUMN: {
      // Only columns this table shows matter; index -1 means the column is not shown.
      const int index = pane_.IndexOfColumn(msg.sender->ID);
      if (index >= 0) OnColumnChange(index + 1, static_cast<TVarColumn*>(msg.sender), msg.code, msg.first, msg.count);
      break;
    }
    case OT_VARSET:
      if (msg.code & BC_SET_RENAMED) OnSetRenamed(static_cast<const TVarSet*>(msg.sender));
      break;
    case OT_TABLEPANE:
      // The model itself changed: it is reloaded without force, so unchanged columns keep their
      // cells.
      SetPane(static_cast<TTablePane*>(msg.sender), false);
      break;
    default:
      break;
  }
}

void CTableSpread::ShowHeaders(int col, const TVarColumn* column) {
  IDocumentServices* doc = DocumentServices();
  const TVarSet* set = doc && column ? doc->FindVarSetOfColumn(column) : nullptr;
  // Header row 1 holds the data set name and row 2 the column name with units; both are blank when
  // the column or its set is missing.
  SetText(col, kSheetHeaderRow1, set ? set->VarObjectName : std::wstring());
  SetText(col, kSheetHeaderRow2, column ? column->GetDisplayName(false) : std::wstring());
}

void CTableSpread::OnColumnChange(int col, TVarColumn* column, int code, int first, int count) {
  if (!column) {
    // A column the table names but nobody has: an empty column until the table lets go of it.
    ShowHeaders(col, nullptr);
    // The recount skips columns that are not found, so rows only this column had are dropped.
    RefreshRows(0, true);
    return;
  }
  if (code & BC_NAME_CHANGED) SetText(col, kSheetHeaderRow2, column->GetDisplayName(false));
  if (code & BC_MODE_CHANGED) {
    // Cells are editable text only when ColumnUserEditable is 1, and locked when it is 0; the
    // header cells stay static and locked whatever the column's mode.
    SetCellType(col, kSheetAll, MakeEditType(0xC20080, 64, column->ColumnUserEditable == 1 ? 3 : 0, 1));
    SetLock(col, kSheetAll, column->ColumnUserEditable == 0);
    SetColor(col, kSheetAll, 0xFFFFFF, column->VarObjectColor);
    for (int header : {kSheetHeaderRow1, kSheetHeaderRow2}) {
      SetCellType(col, header, MakeStaticTextType(0xC4));
      SetLock(col, header, true);
    }
  }
  if (code & (BC_PRECISION_CHANGED | BC_CELLS_REMOVED)) {
    // Rows before the message's first row kept their values; a new precision changes them all.
    RefreshRows((code & BC_PRECISION_CHANGED) ? 0 : first, true);
  } else if (code & BC_CELLS_CHANGED) {
    // A change of count cells from first rewrites data rows first .. first + count - 1, so first
    // 10 and count 5 give rows 10 .. 14; count -1 runs to the column's last cell.
    RefreshRows(first, false, count < 0 ? column->GetCellCount() - 1 : first + count - 1);
  }
}

void CTableSpread::OnSetRenamed(const TVarSet* set) {
  // A column is relabelled when the renamed set holds it, so several table columns of one set
  // change together.
  for (int i = 0; i < TableColumns(); ++i) {
    if (set->IndexOfColumn(pane_.TableColumns[static_cast<std::size_t>(i)].ColumnID) >= 0)
      SetText(i + 1, kSheetHeaderRow1, set->VarObjectName);
  }
}

// ---- writing the rows in view ----------------------------------------------------------------

void CTableSpread::RefreshRows(int firstRow, bool recount, int lastRow) {
  // With recount the sheet takes the length of the longest shown column, at least kMinRows, and
  // the range runs to its end.
  if (recount) {
    int rows = kMinRows;
    for (int c = 1; c <= TableColumns(); ++c) {
      if (const TVarColumn* column = ColumnAt(c)) rows = std::max(rows, column->GetCellCount());
    }
    if (GetMaxRows() != rows) SetMaxRows(rows);
    lastRow = rows - 1;
  }
  firstRow = std::max(firstRow, 0);
  const int last = std::min(lastRow + 1, GetMaxRows());
  // Clearing the written flag makes FillRows write these rows again; rows out of reach are written
  // later, when the control asks for a fill.
  for (int r = firstRow + 1; r <= last; ++r) SetRowUserFlag(r, false);
  int col = 0, top = 0;
  GetTopLeftCell(&col, &top);
  // Fills now only when the marked rows overlap the span from the top visible row to kRowsInReach
  // below it; a change at row 500 with row 1 at the top writes nothing yet.
  if (std::max(top, firstRow + 1) <= std::min(top + kRowsInReach, lastRow + 1)) FillAroundTop();
}

void CTableSpread::FillAroundTop() {
  int col = 0, top = 0;
  GetTopLeftCell(&col, &top);
  // The window around the top row: with row 200 at the top it is rows 175 .. 300.
  const int first = std::max(1, top - kRowsAboveTop), last = std::min(top + kRowsBelowTop, GetMaxRows());
  // Rows written before that now fall outside the window lose their texts and flags, so the sheet
  // keeps stored texts only near the view.
  for (int r = writtenFirst_; r <= std::min(writtenLast_, GetMaxRows()); ++r) {
    if (r >= first && r <= last) continue;
    for (int c = 1; c <= TableColumns(); ++c) SetText(c, r, std::wstring());
    SetRowUserFlag(r, false);
  }
  writtenFirst_ = first;
  // This sets an empty span (last below first), which FillRows then grows to cover what it writes.
  writtenLast_ = first - 1;
  FillRows(first, last);
}

void CTableSpread::FillRows(int firstRow, int lastRow) {
  std::vector<const TVarColumn*> columns;
  // Columns are looked up once for all rows; a null one writes blanks.
  for (int c = 1; c <= TableColumns(); ++c) columns.push_back(ColumnAt(c));
  firstRow = std::max(firstRow, 1);
  for (int r = firstRow; r <= lastRow; ++r) {
    // Rows already written are skipped, so repeated fills cost little.
    if (GetRowUserFlag(r)) continue;
    for (std::size_t i = 0; i < columns.size(); ++i)
      SetText(static_cast<int>(i) + 1, r, columns[i] ? CellTextOnOneLine(*columns[i], r - 1) : std::wstring());
    SetRowUserFlag(r, true);
  }
  if (firstRow > lastRow) return;
  // An empty span restarts at firstRow, and otherwise it only widens.
  writtenFirst_ = writtenLast_ < writtenFirst_ ? firstRow : std::min(writtenFirst_, firstRow);
  writtenLast_ = std::max(writtenLast_, lastRow);
}

// ---- what the user does ----------------------------------------------------------------------

bool CTableSpread::IsTableEditable() const {
  const CRuvaDocBase* doc = g_pCurrentDoc;
  if (!doc) return false;
  switch (doc->CollectState) {
    case CollectState::Idle:
      return true;
    case CollectState::Collecting: {
      const CRuvaDocModel* model = Document();
      if (!model) return false;
      const TCollectionOption& options = model->Document.CollectionOption;
      // Time and condition record modes, and event mode with gate scale 2 or 3, keep the table
      // read-only while collecting; other modes leave it editable.
      if (options.RecordMode == RM_TIME || options.RecordMode == RM_CONDITION) return false;
      if (options.RecordMode == RM_EVENT && (options.EventGateScale == 2 || options.EventGateScale == 3)) return false;
      return true;
    }
    default:
      return false;
  }
}

bool CTableSpread::GetSelectionRange(int* col1, int* row1, int* col2, int* row2) const {
  if (GetSelectBlock(col1, row1, col2, row2)) {
    // kSheetAll at an edge means whole columns or rows were selected; they become 1 .. the sheet's
    // maximum.
    if (*col1 == kSheetAll || *col2 == kSheetAll) {
      *col1 = 1;
      *col2 = GetMaxCols();
    }
    if (*row1 == kSheetAll || *row2 == kSheetAll) {
      *row1 = 1;
      *row2 = GetMaxRows();
    }
    return true;
  }
  // With no block, the active cell is a one-cell range; the result is false when there is no
  // active cell either.
  int col = 0, row = 0;
  if (!GetActiveCell(&col, &row)) return false;
  *col1 = *col2 = col;
  *row1 = *row2 = row;
  return true;
}

void CTableSpread::OnSheetClick(int col, int row) {
  // The corner cell opens the table's own options dialog.
  if (row <= 0 && col <= 0) {
    CTablePaneXDlg dlg;
    dlg.SetPane(pane_.ID);
    dlg.DoModal();
    return;
  }
  // Clicks beyond the table's columns do nothing.
  if (col < 1 || col > TableColumns() || col > GetMaxCols()) return;
  // Row 0 and the second header row open options: the column's for the name row, and its data
  // set's for row 0.
  if (row == 0 || row == kSheetHeaderRow2) {
    TVarColumn* column = ColumnAt(col);
    IPaneHost* host = PaneHost();
    if (!column || !host) return;
    if (row == kSheetHeaderRow2) {
      host->ShowDataOptions(column->ID);
    } else if (IDocumentServices* doc = DocumentServices()) {
      if (const TVarSet* set = doc->FindVarSetOfColumn(column)) host->ShowDataOptions(set->ID);
    }
  } else if (row >= 1 && IsTableEditable()) {
    SetEditMode(true);
  }
}

// Returning -1 puts the cell's text back, and 0 keeps it.
LResult CTableSpread::OnEditEnded(int col, int row) {
  TVarColumn* column = ColumnAt(col);
  if (row >= 1 && col >= 1) {
    // An edit (or a paste) that reaches no column, or comes while the table may not be changed,
    // is put back.
    if (!column || !IsTableEditable()) return -1;
    // At most the first 259 characters are kept, with blanks trimmed, and written to data row row
    // - 1.
    const std::wstring text = platform::TrimBlanks(GetText(col, row).substr(0, 259));
    MarkDocumentModified();
    column->SetCellText(text, false, row - 1);
    edited_.insert(column->ID);
    // Each edit restarts the 100 ms timer, so a paste over many cells is announced once per
    // column, after the last cell.
    platform::SetTimer(GetSafeHwnd(), kEditTimer, kEditMs);
    return 0;
  }
  // Edits of header cells are undone by writing the headers again from the model.
  if (row <= 0 && col >= 1) ShowHeaders(col, column);
  return -1;
}

void CTableSpread::OnColumnWidths(int first, int last) {
  // Widths go into both the pane's copy and the registry model; the model's length is checked
  // because it can differ from the copy.
  auto* model = dynamic_cast<TTablePane*>(FindObject(pane_.ID));
  for (int c = std::max(first, 1); c <= last && c <= TableColumns(); ++c) {
    const double width = GetColWidth(c);
    pane_.TableColumns[static_cast<std::size_t>(c - 1)].Width = width;
    if (model && static_cast<std::size_t>(c) <= model->TableColumns.size())
      model->TableColumns[static_cast<std::size_t>(c - 1)].Width = width;
  }
}

void CTableSpread::OnBlockSelected() {
  IPaneHost* host = PaneHost();
  // Acts only while idle, and not while a graph's selection is being applied, which would send it
  // back.
  if (fromGraph_ || !host || !g_pCurrentDoc || g_pCurrentDoc->CollectState != CollectState::Idle) return;
  int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  if (!GetSelectionRange(&c1, &r1, &c2, &r2)) return;
  for (int c = c1; c <= c2; ++c) {
    const TVarColumn* column = ColumnAt(c);
    if (!column) continue;
    // Spreadsheet rows become data rows, clipped to the column's cells: rows 5 .. 50 of a 20-cell
    // column post 4 .. 19, and a 3-cell column posts nothing.
    const int first = r1 - 1, last = std::min(r2 - 1, column->GetCellCount() - 1);
    if (last >= first) host->PostToGraphPanes(column->ID, first, last);
  }
}

void CTableSpread::OnSelectionCleared() {
  IPaneHost* host = PaneHost();
  if (fromGraph_ || !host || !g_pCurrentDoc || g_pCurrentDoc->CollectState != CollectState::Idle) return;
  // Each shown column sends -1, -1 to the graphs, meaning no range.
  for (const TTableColumn& column : pane_.TableColumns) host->PostToGraphPanes(column.ColumnID, -1, -1);
}

void CTableSpread::OnGraphRange(int first, int last) {
  // Set before the selection changes, so the selection notices it raises are not passed back; the
  // timer clears it 80 ms later.
  fromGraph_ = true;
  if (last < 0) {
    ClearSelection();
  } else {
    // first and last may come in either order; data rows map to spreadsheet rows by adding 1,
    // across all columns.
    SetSelectBlock(1, std::min(first, last) + 1, std::max(1, GetMaxCols()), std::max(first, last) + 1);
  }
  platform::SetTimer(GetSafeHwnd(), kGraphEchoTimer, kGraphEchoMs);
}

void CTableSpread::OnTimer(platform::TimerId id) {
  // Each timer fires once, because it is killed before its work.
  platform::KillTimer(GetSafeHwnd(), id);
  switch (id) {
    case kCurrentRowTimer: {
      // While collecting by hand the other panes show the row the user moved to.
      int col = 0, row = 0;
      CRuvaDocModel* doc = Document();
      // row - 1 is the data row; the window's handle goes along, and OnBroadcast ignores the
      // BC_SAMPLES notices that carry it.
      if (doc && doc->CollectState == CollectState::Collecting && IsTableEditable() && GetActiveCell(&col, &row))
        doc->RefreshPanes(row - 1, static_cast<int>(GetSafeHwnd()), kRefreshTableRow);
      break;
    }
    case kEditTimer:
      PublishEdits();
      break;
    case kGraphEchoTimer:
      fromGraph_ = false;
      break;
    default:
      break;
  }
}

void CTableSpread::PublishEdits() {
  // The set is moved out first, so edits made during publishing queue up for the next round.
  const std::set<ObjectId> edited = std::move(edited_);
  edited_.clear();
  for (ObjectId id : edited) {
    // A column erased since its edit is gone from the registry and is skipped.
    if (TVarColumn* column = FindVarColumn(id)) PublishChange(column, kCellChanges, 0, column->GetCellCount());
  }
}

LResult CTableSpread::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_BROADCAST:
      // wParam carries the address of the broadcast message.
      OnBroadcast(*reinterpret_cast<const TBroadcastMsg*>(wParam));
      return 0;
    case WM_GRAPH_RANGE_SELECTED:
      OnGraphRange(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case platform::WM_TIMER:
      OnTimer(wParam);
      return 0;
    case platform::WM_LBUTTONDOWN:
    case platform::WM_RBUTTONDOWN:
      if (IDocumentServices* doc = DocumentServices()) {
        // A mouse press makes this pane the focus pane of the selected page, and the press then
        // goes on to the control.
        if (TPaneView* page = doc->GetSelectedPaneView()) page->SetFocusPane(pane_.ID, true);
      }
      break;
    case platform::WM_CONTEXTMENU:
      TrackPaneMenu(kTableMenu, platform::Point{platform::GetXLParam(lParam), platform::GetYLParam(lParam)});
      return 0;
    case platform::WM_SHEET_CLICK:
      OnSheetClick(static_cast<int>(wParam), static_cast<int>(lParam));
      break;
    case platform::WM_SHEET_EDIT_ENDED:
      return OnEditEnded(static_cast<int>(wParam), static_cast<int>(lParam));
    case platform::WM_SHEET_TOPLEFT_CHANGED:
      // Scrolling and row keys restart a 60 ms timer, so the current row is sent once the user
      // stops.
      platform::SetTimer(GetSafeHwnd(), kCurrentRowTimer, kCurrentRowMs);
      break;
    case platform::WM_SHEET_KEYDOWN: {
      const unsigned key = platform::LoWord(static_cast<std::uintptr_t>(lParam));
      if (key == platform::VK_DOWN || key == platform::VK_UP || key == platform::VK_PRIOR || key == platform::VK_NEXT)
        platform::SetTimer(GetSafeHwnd(), kCurrentRowTimer, kCurrentRowMs);
      break;
    }
    case platform::WM_SHEET_COLWIDTH_CHANGED:
      OnColumnWidths(static_cast<int>(wParam), static_cast<int>(lParam));
      break;
    case platform::WM_SHEET_KEY:
      // Enter starts editing the current cell when the table may be changed.
      if (wParam == platform::VK_RETURN && !GetEditMode() && IsTableEditable()) SetEditMode(true);
      break;
    case platform::WM_COMMAND:
      switch (platform::HiWord(wParam)) {
        case platform::SHEETN_BLOCK_SELECTED:
          OnBlockSelected();
          break;
        case platform::SHEETN_SELECTION_CLEARED:
          OnSelectionCleared();
          break;
        case platform::SHEETN_RESERVED:
          return 0;
        case platform::SHEETN_FILL:
          FillAroundTop();
          // The control's fill request writes the rows around the top and answers 1.
          return 1;
        default:
          // The kFillCommand id does the same through an ordinary command.
          if (platform::LoWord(wParam) == kFillCommand) FillAroundTop();
          break;
      }
      break;
    default:
      break;
  }
  // Every message not answered above goes on to the control, including those handled here that
  // break.
  return TSpread::WindowProc(message, wParam, lParam);
}
