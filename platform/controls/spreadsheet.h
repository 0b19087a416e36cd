#pragma once
// The spreadsheet control: every table pane and data sheet of the program is one of these.
//
// A Qt item view that is also a message window. Rows and columns count from 1, -1 means all of
// them, and the two column-header rows are addressed as rows -32767 and -32766. What the user
// does reaches the notify window (the parent by default) as numbered messages, sent
// synchronously; see the enums below for their parameters. The control holds only what it is
// given: callers fill the rows that come into view when it asks (SHEETN_FILL).
#include <QTableView>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/spreadsheet_look.h"
#include "platform/core/window.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"

namespace platform {

inline constexpr int kSheetAll = -1;
inline constexpr int kSheetHeaderRow1 = -32767;  // merged names above the columns
inline constexpr int kSheetHeaderRow2 = -32766;

// Notifications sent to the notify window.
enum : unsigned {
  // Left press on a cell or header: wParam column, lParam row. The first header row is reported
  // as row 0, the second as -32766, the row-number column as column 0, the corner as (0, 0).
  WM_SHEET_CLICK = 0x501,
  // The user's edit, a paste or a cut changed a cell: wParam column, lParam row; the cell already
  // holds the new text. Answer 0 to keep it; anything else puts the old text back unless the
  // handler wrote the cell itself.
  WM_SHEET_EDIT_ENDED = 0x508,
  // The top-left visible cell changed: wParam column, lParam row.
  WM_SHEET_TOPLEFT_CHANGED = 0x50A,
  // A key went down in the grid (not in the cell editor): wParam shift state, lParam the
  // virtual key in the low word. Sent before the grid moves.
  WM_SHEET_KEYDOWN = 0x50B,
  // The user resized columns: wParam first column, lParam last column.
  WM_SHEET_COLWIDTH_CHANGED = 0x50F,
  // The same key after the grid handled it: wParam the virtual key, lParam shift state.
  WM_SHEET_KEY = 0x516,
  // Reserved for callers that answer it; this control never sends it.
  WM_SHEET_RECORD = 0x528,
};

// WM_COMMAND notification codes (high word of wParam; low word the control id, lParam the
// control's handle).
enum : unsigned {
  SHEETN_RESERVED = 0x36,           // never sent
  SHEETN_BLOCK_SELECTED = 0x37,     // a block is selected or changed
  SHEETN_FILL = 0x3D,               // other rows came into view: fill them now
  SHEETN_SELECTION_CLEARED = 0x40,  // the block is gone (only the active cell remains)
};

// Shift state in key notifications.
enum : unsigned { kSheetShift = kShiftMask, kSheetCtrl = kCtrlMask, kSheetAlt = kAltMask };

struct SheetCellType {
  enum Kind { Edit, StaticText };
  Kind kind = Edit;
  unsigned style = 0;
  int maxLength = 0;  // 0: no limit
  int charSet = 0;
  int caseMode = 0;
};

namespace sheet_detail {
class SheetModel;
class SheetDelegate;
class SheetHeader;
class RowNumbers;
}  // namespace sheet_detail

class SpreadsheetControl : public QTableView, public MessageWindow {
 public:
  // `owner` receives the notifications; `id` is the control id in WM_COMMAND.
  SpreadsheetControl(QWidget* parentWidget, MessageWindow* owner, int id);
  ~SpreadsheetControl() override;

  int ControlId() const { return id_; }
  void SetNotifyWindow(Handle h) { notify_ = h; }
  Handle NotifyWindow() const { return notify_; }

  // Set-up. A missing or damaged template leaves the built-in look; false then.
  bool LoadTemplate(const std::string& path);
  // System colours (0x80000000 | n) take the fixed values of FixedSysColor, as the sheet mixes
  // them with fixed colours and must stay readable on any desktop theme.
  void SetHeaderColors(ColorRef face, ColorRef text, ColorRef dark, ColorRef light);
  void SetOutsideColors(ColorRef background, ColorRef foreground);
  void SetBorder(int col, int row, int type, int style, ColorRef color);
  void SSSetColHeaderRows(int rows);  // 0, 1 or 2
  void SSSetRowHeaderCols(int cols);  // 0 or 1: the row-number column
  // Mode 1 merges equal neighbours of a header row into one cell; 0 shows them apart.
  void SSSetRowMerge(int row, int mode);
  void SSSetShowScrollTips(int mode) { scrollTips_ = mode; }
  // Options without a visible effect in this control are kept so callers can read them back.
  void SetBool(int index, bool on) { bools_[index] = on; }
  bool GetBool(int index) const;
  void SetColumnSetting(int col, int value);
  int GetColumnSetting(int col) const;

  // Cells. Text beyond the sheet is refused (false); header rows take texts too.
  bool SetText(int col, int row, const std::wstring& text);
  std::wstring GetText(int col, int row) const;
  int GetMaxCols() const;
  int GetMaxRows() const;
  void SetMaxCols(int cols);
  void SetMaxRows(int rows);
  // Column 0 is the row-number column; -1 sets every data column.
  void SetColWidth(int col, int pixels);
  int GetColWidth(int col) const;
  // Row -1 sets every data row (they share one height); header rows have their own.
  void SetRowHeight(int row, int pixels);
  int GetRowHeight(int row) const;
  void SetSheetFont(const QFont& font);

  static SheetCellType MakeEditType(unsigned style, int maxLength, int charSet, int caseMode);
  static SheetCellType MakeStaticTextType(unsigned style);
  void SetCellType(int col, int row, const SheetCellType& type);
  void SetLock(int col, int row, bool locked);
  bool GetLock(int col, int row) const;
  void SetColor(int col, int row, ColorRef background, ColorRef text);

  // Active cell and block. A block corner of -1 means whole columns (row -1) or whole rows
  // (column -1). Selecting or clearing notifies as the user's selection does.
  bool GetActiveCell(int* col, int* row) const;
  bool GetSelectBlock(int* col1, int* row1, int* col2, int* row2) const;
  void SetSelectBlock(int col1, int row1, int col2, int row2);
  void ClearSelection();
  void GetTopLeftCell(int* col, int* row) const;
  // Scrolls the least distance that shows the cell (every position value behaves so).
  void ShowCell(int col, int row, int position);

  void SetRowUserFlag(int row, bool flag);
  bool GetRowUserFlag(int row) const;

  bool GetEditMode() const;
  // On: opens the editor on the active cell unless it is locked or static (false then).
  // Off: ends an open edit, keeping what was typed.
  bool SetEditMode(bool on);

  // The block (or the active cell) as tab-separated lines. Cut and paste report every cell they
  // change with WM_SHEET_EDIT_ENDED; locked cells stay as they are. Paste grows the rows to fit.
  void ClipboardCopy();
  void ClipboardCut();
  void ClipboardPaste();

  // Header rows then every row, tab between cells, CR LF after each line, UTF-8. Tabs and line
  // breaks inside a cell become blanks so the file keeps its shape. Atomic; false on failure.
  bool SSSaveTabFile(const std::string& path) const;

  const SheetLook& Look() const { return look_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void keyboardSearch(const QString&) override {}
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class sheet_detail::SheetDelegate;
  friend class sheet_detail::SheetHeader;
  friend class sheet_detail::RowNumbers;
  enum class Origin { Cells, Columns, Rows, All };
  struct Block {
    bool valid = false;
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;  // 0-based, inclusive
    bool operator==(const Block& o) const {
      return valid == o.valid && c1 == o.c1 && r1 == o.r1 && c2 == o.c2 && r2 == o.r2;
    }
  };

  LResult Notify(unsigned message, WParam w, LParam l);
  void NotifyCommand(unsigned code);
  void OnSelectionChanged();
  void CheckTopLeft();
  void EnsureActiveCell();
  void ApplyHeaderGeometry();
  void ReportChangedCells(const std::vector<std::pair<int, int>>& cells, const std::vector<QString>& oldTexts);
  bool InBlock(int col0, int row0) const;
  QString BlockText(const Block& b) const;
  Block BlockOrActive() const;

  int id_;
  Handle notify_ = 0;
  sheet_detail::SheetModel* model_;
  sheet_detail::SheetDelegate* delegate_;
  sheet_detail::SheetHeader* header_;
  sheet_detail::RowNumbers* rowNumbers_;
  SheetLook look_;
  std::map<int, bool> bools_;
  std::map<int, int> columnSettings_;
  int scrollTips_ = 1;
  Origin origin_ = Origin::Cells;
  bool selecting_ = false;  // our own selection call is running
  bool programmaticWidth_ = false;
  Block block_;
  Block reported_;
  int topCol_ = 0, topRow_ = 0;
  int rowNumberWidth_ = 0;  // 0: fit the numbers
  // The edit being closed: cell and the text it had before.
  bool editPending_ = false;
  int editCol_ = 0, editRow_ = 0;
  QString editOld_;
  bool submitByEnter_ = false;
};

}  // namespace platform
