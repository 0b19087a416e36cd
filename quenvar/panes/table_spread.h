#pragma once
// The spreadsheet of a table pane: one column per column of its table model, two header rows
// (data set, then name and units) and one row per data row. Cells are written only when they come
// into view, edits and pastes go back into the data columns (published once per column after
// 100 ms of quiet), and a row range selected here is shown on the page's graphs and the other way
// round. The table commands (export, insert, delete, clear, sort, statistics) work on its
// selection. Spreadsheet rows and columns count from 1: column c shows table column c - 1, row r
// data row r - 1. GUI thread only.
#include <set>
#include <string>

#include <QFont>

#include "platform/controls/spreadsheet.h"
#include "quenvar/model/page/table_pane.h"

class TVarColumn;
class TVarSet;

// The spreadsheet window wrapper of the program: table panes and the special experiments' data
// sheets. Its notifications come to the window itself (override WindowProc), unless a caller
// sets another notify window.
class TSpread : public platform::SpreadsheetControl {
 public:
  TSpread(QWidget* parentWidget, platform::MessageWindow* owner, int id);

  // The program's look of a sheet: the template, the colours and borders, the options, and
  // `headerRows` header rows over `rows` rows of `cols` columns, with the row numbers or without.
  void SetUpSheet(int cols, int rows, int headerRows, int rowHeaderCols);
};

class CTableSpread : public TSpread {
 public:
  // Timers of the window.
  enum : platform::TimerId { kCurrentRowTimer = 1, kEditTimer = 2, kGraphEchoTimer = 3 };
  enum : unsigned { kCurrentRowMs = 60, kEditMs = 100, kGraphEchoMs = 80 };
  // Refreshes write the rows from this far above the top visible row to this far below it.
  enum : int { kRowsAboveTop = 25, kRowsBelowTop = 100, kRowsInReach = 120, kMinRows = 100 };
  // WM_COMMAND id that writes the rows in view, as the control's fill request does.
  enum : unsigned { kFillCommand = 61 };

  // Created with the table panes' set-up of the control.
  CTableSpread(QWidget* parentWidget, platform::MessageWindow* owner, int id);

  // Loads a table model: listens to it (and no longer to the previous one), sets the columns,
  // their widths, headers and cells, and the font. `force` reloads columns that stayed.
  void SetPane(TTablePane* model, bool force);
  const TTablePaneX& Pane() const { return pane_; }

  // Writes the cell texts of the rows first .. last (spreadsheet rows) not yet written.
  void FillRows(int firstRow, int lastRow);
  // Whether the user may change cells now: always while idle; while collecting only in the
  // record modes that leave the columns to the user; never while replaying.
  bool IsTableEditable() const;
  // The selected block, or the active cell; whole columns or rows become their full extent.
  bool GetSelectionRange(int* col1, int* row1, int* col2, int* row2) const;

  // The table commands of the main view and the context menu.
  void ExportData();
  void InsertCells();
  void DeleteCells();
  void ClearCells();
  void Sort(bool ascending);
  void ShowStatistics();
  // Copy and cut write every row first, so the clipboard holds the whole selection.
  void CopyCells();
  void CutCells();
  void PasteCells();

  // Writes the table's text (TTablePane::GetTabText) to `path` as UTF-8 with CR LF line ends,
  // replacing the file atomically; false when it could not be written.
  static bool WriteTabFile(const TTablePane& table, const std::string& path);

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 private:
  void SetUpSheet();
  // The data column shown in spreadsheet column `col`, or null.
  TVarColumn* ColumnAt(int col) const;
  int TableColumns() const { return static_cast<int>(pane_.TableColumns.size()); }
  void OnBroadcast(const TBroadcastMsg& msg);
  // A change of the column shown in spreadsheet column `col`.
  void OnColumnChange(int col, TVarColumn* column, int code, int first, int count);
  void OnSetRenamed(const TVarSet* set);
  void ShowHeaders(int col, const TVarColumn* column);
  // Marks data rows first .. last for writing again (last -1 with `recount`: to the end, with
  // the row count taken from the columns) and writes those in reach of the view.
  void RefreshRows(int firstRow, bool recount, int lastRow = -1);
  // Writes the rows in reach of the view and forgets the texts of rows written before that are
  // out of reach now, so a long live table keeps the texts of the rows near its view only.
  void FillAroundTop();
  void ApplyFont();
  void OnSheetClick(int col, int row);
  platform::LResult OnEditEnded(int col, int row);
  void OnColumnWidths(int first, int last);
  void OnBlockSelected();
  void OnSelectionCleared();
  void OnGraphRange(int first, int last);
  void OnTimer(platform::TimerId id);
  void PublishEdits();

  TTablePaneX pane_;
  QFont cellFont_;
  std::set<ObjectId> edited_;               // columns edited and not yet announced, by id: one may vanish meanwhile
  bool fromGraph_ = false;                  // a graph's selection is being applied: do not pass it back
  int writtenFirst_ = 1, writtenLast_ = 0;  // the rows that may hold written texts
};
