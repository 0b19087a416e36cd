/*
 * Hosts a CTableSpread sheet inside the table pane window and routes the pane's work to it.
 * CreatePane builds the sheet. SetPane, GetPane, DropColumn and every bound command then go to the
 * sheet, and they do nothing while it is absent. BindCommands ties the table command ids to sheet
 * methods. It enables the editing commands only for an editable table, and the sorts only when the
 * current document is also idle. WindowProc keeps the sheet sized to the pane and forwards graph
 * range selections to it.
 */
#include "quenvar/panes/table_pane_window.h"

#include <QWidget>

#include <utility>

#include "quenvar/model/document/application_document.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/panes/pane_messages.h"
#include "quenvar/panes/table_dialogs.h"
#include "quenvar/panes/table_spread.h"

using platform::LParam;
using platform::LResult;
using platform::WParam;

CTablePane::CTablePane(platform::UiWindow* parent) : CPaneBase(parent) {
  BindCommands();
}

CTablePane::~CTablePane() = default;

bool CTablePane::CreatePane() {
  // The base pane must exist first, because the sheet is created as a child of its widget.
  if (!CPaneBase::CreatePane()) return false;
  spread_ = new CTableSpread(Widget(), this, 0);
  PlaceSpread();
  spread_->show();
  return true;
}

void CTablePane::PlaceSpread() {
  // One pixel beyond the pane on every side: the sheet's own border falls under the cell frame.
  const platform::Rect r = GetClientRect().Inflated(1, 1);
  if (spread_) spread_->setGeometry(r.left, r.top, r.Width(), r.Height());
}

void CTablePane::SetPane(const TPane* model, bool full) {
  // The sheet listens to the model and reads it as it changes: it takes the registered object.
  auto* table = model ? dynamic_cast<TTablePane*>(FindObject(model->ID)) : nullptr;
  // A model that is not registered as a table pane is ignored.
  if (spread_ && table) spread_->SetPane(table, full);
}

const TPane* CTablePane::GetPane() const {
  // A sheet whose pane copy has id 0 counts as showing no pane.
  return spread_ && spread_->Pane().ID ? &spread_->Pane() : nullptr;
}

bool CTablePane::DropColumn(ObjectId columnId) {
  auto* table = spread_ ? dynamic_cast<TTablePane*>(FindObject(spread_->Pane().ID)) : nullptr;
  // The column is added to the registered model, not the sheet's copy. The result is false when
  // there is no sheet, the table is gone or AddColumn refuses.
  return table && table->AddColumn(columnId, true);
}

void CTablePane::BindCommands() {
  using Command = void (*)(CTableSpread&);
  const std::pair<unsigned, Command> commands[] = {
      {ID_EXPORT_EXCEL, [](CTableSpread& s) { s.ExportData(); }},
      {ID_TABLE_COPY, [](CTableSpread& s) { s.CopyCells(); }},
      {ID_TABLE_CUT, [](CTableSpread& s) { s.CutCells(); }},
      {ID_TABLE_PASTE, [](CTableSpread& s) { s.PasteCells(); }},
      {ID_INSERT_CELLS, [](CTableSpread& s) { s.InsertCells(); }},
      {ID_DELETE_CELLS, [](CTableSpread& s) { s.DeleteCells(); }},
      {ID_CLEAR_CELLS, [](CTableSpread& s) { s.ClearCells(); }},
      {ID_SORT_ASCENDING, [](CTableSpread& s) { s.Sort(true); }},
      {ID_SORT_DESCENDING, [](CTableSpread& s) { s.Sort(false); }},
      {ID_TABLE_STATISTICS, [](CTableSpread& s) { s.ShowStatistics(); }},
  };
  for (const auto& [id, command] : commands) {
    // spread_ is read when the command runs, so commands issued before CreatePane do nothing.
    OnCommand(id, [this, command = command] {
      if (spread_) command(*spread_);
    });
  }
  // The dialog edits its own copy; only OK writes the changes into the table model.
  OnCommand(ID_TABLE_OPTIONS, [this] {
    if (!spread_) return;
    CTablePaneXDlg dlg;
    dlg.SetPane(spread_->Pane().ID);
    dlg.DoModal();
  });

  // Without a current document, nothing counts as idle.
  const auto idle = [] { return g_pCurrentDoc && g_pCurrentDoc->CollectState == CollectState::Idle; };
  const auto editable = [this] { return spread_ && spread_->IsTableEditable(); };
  // Export, copy and options get no update handler here.
  for (unsigned id : {ID_TABLE_PASTE, ID_TABLE_CUT, ID_INSERT_CELLS, ID_DELETE_CELLS, ID_CLEAR_CELLS})
    OnUpdateCommand(id, [editable](platform::CommandUI& ui) { ui.Enable(editable()); });
  for (unsigned id : {ID_SORT_ASCENDING, ID_SORT_DESCENDING})
    OnUpdateCommand(id, [editable, idle](platform::CommandUI& ui) { ui.Enable(editable() && idle()); });
  OnUpdateCommand(ID_TABLE_STATISTICS, [idle](platform::CommandUI& ui) { ui.Enable(idle()); });
}

LResult CTablePane::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case platform::WM_SIZE: {
      // The base handles the size first so the client rectangle is current when the sheet is
      // placed.
      const LResult result = CPaneBase::WindowProc(message, wParam, lParam);
      PlaceSpread();
      return result;
    }
    case WM_GRAPH_RANGE_SELECTED:
      // The page window hands a graph's range to the table's sheet.
      return spread_ ? platform::SendMessage(spread_->GetSafeHwnd(), message, wParam, lParam) : 0;
    default:
      return CPaneBase::WindowProc(message, wParam, lParam);
  }
}
