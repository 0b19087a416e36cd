/*
 * Implements a spreadsheet on a QTableView that is also a MessageWindow. Cell text and per-cell
 * attributes live in a SheetModel, while a delegate and two headers draw and edit them. Public
 * methods take 1-based column and row numbers, plus kSheetAll and two header-row values, and
 * convert them to the model's 0-based indices. User actions go to the owner window through Notify
 * as synchronous messages. A handler may delete this control, so callers keep a QPointer and stop
 * once it clears. The selection is kept as a bounding Block plus origin_, which records whether
 * the input that made it picked cells, whole rows, whole columns or everything. reported_ holds
 * the block last announced, so selection commands are sent only when it changes.
 */
#include "platform/controls/spreadsheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/controls/spreadsheet_parts.h"
#include "platform/core/text_file.h"
#include "platform/ui/dc.h"
#include "platform/ui/input.h"
#include "platform/ui/ui_window.h"

namespace platform {

using sheet_detail::CellAttr;

namespace {

const char kScrollBarStyle[] =
    "QScrollBar { background: #ffffff; border: none; margin: 0; }"
    "QScrollBar:vertical { width: 12px; border-left: 1px solid #e4e4e4; }"
    "QScrollBar:horizontal { height: 12px; border-top: 1px solid #e4e4e4; }"
    "QScrollBar::handle { background: #c3c7cd; border-radius: 3px; margin: 3px; }"
    "QScrollBar::handle:vertical { min-height: 28px; }"
    "QScrollBar::handle:horizontal { min-width: 28px; }"
    "QScrollBar::handle:hover { background: #a3a8b0; }"
    "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
    "QScrollBar::add-page, QScrollBar::sub-page { background: none; }";

// Rows a paste may add at most; a stray clipboard cannot make the sheet unbounded.
constexpr int kMaxPasteRows = 1000000;

// A cell's text on one line of a tab-separated file or clipboard block.
QString Flat(QString text) {
  // Tabs, line feeds and carriage returns become spaces, so "a\tb" is written as "a b" and cannot
  // split into two fields or rows.
  for (QChar& ch : text) {
    if (ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) ch = QLatin1Char(' ');
  }
  return text;
}

}  // namespace

// With no owner, notify_ is 0 and Notify sends nothing and returns 0.
SpreadsheetControl::SpreadsheetControl(QWidget* parentWidget, MessageWindow* owner, int id)
    : QTableView(parentWidget),
      MessageWindow(owner),
      id_(id),
      notify_(owner ? owner->GetSafeHwnd() : 0),
      model_(new sheet_detail::SheetModel(this)),
      delegate_(new sheet_detail::SheetDelegate(this)),
      header_(new sheet_detail::SheetHeader(this)),
      rowNumbers_(new sheet_detail::RowNumbers(this)) {
  setHorizontalHeader(header_);
  setVerticalHeader(rowNumbers_);
  setModel(model_);
  setItemDelegate(delegate_);
  setShowGrid(false);
  setWordWrap(false);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setTabKeyNavigation(true);
  setFrameShape(QFrame::NoFrame);
  header_->setDefaultSectionSize(look_.columnWidth);
  header_->setSectionResizeMode(QHeaderView::Interactive);
  // One height for every row keeps scrolling through tens of thousands of rows cheap.
  rowNumbers_->setDefaultSectionSize(fontMetrics().height() * 145 / 100);
  QPalette pal = viewport()->palette();
  pal.setColor(QPalette::Base, look_.outsideBackground);
  viewport()->setPalette(pal);
  // Slim scroll bars that match the sheet rather than the desktop's theme.
  for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
    bar->setStyleSheet(QString::fromLatin1(kScrollBarStyle));

  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnSelectionChanged(); });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { CheckTopLeft(); });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { CheckTopLeft(); });
  connect(header_, &QHeaderView::sectionResized, this, [this](int logical, int, int) {
    // programmaticWidth_ keeps widths set by this class from being reported as user resizes. Both
    // message arguments carry the 1-based column.
    if (!programmaticWidth_) Notify(WM_SHEET_COLWIDTH_CHANGED, static_cast<WParam>(logical + 1), logical + 1);
  });
  connect(header_, &QHeaderView::sectionPressed, this, [this](int logical) {
    // A press in band 1 reports row 0; any other band reports kSheetHeaderRow2.
    Notify(WM_SHEET_CLICK, static_cast<WParam>(logical + 1), header_->pressedBand == 1 ? 0 : kSheetHeaderRow2);
  });
  connect(rowNumbers_, &QHeaderView::sectionPressed, this,
          [this](int logical) { Notify(WM_SHEET_CLICK, 0, logical + 1); });
  // The first QAbstractButton child is taken as the table's corner button. The event filter
  // repaints it in the header colours and marks a press on it as a whole-sheet selection.
  if (auto* corner = findChild<QAbstractButton*>()) {
    corner->installEventFilter(this);
    connect(corner, &QAbstractButton::clicked, this, [this] { Notify(WM_SHEET_CLICK, 0, 0); });
  }
}

SpreadsheetControl::~SpreadsheetControl() {
  // The owner handle is cleared and all connections are dropped before teardown, so selection or
  // scroll changes during destruction notify nobody.
  notify_ = 0;
  selectionModel()->disconnect(this);
  verticalScrollBar()->disconnect(this);
  horizontalScrollBar()->disconnect(this);
  header_->disconnect(this);
  rowNumbers_->disconnect(this);
  DestroyWindow();
}

LResult SpreadsheetControl::Notify(unsigned message, WParam w, LParam l) {
  // The handler may delete the pane that holds us: its widgets, ours among them, go later.
  WidgetDispatch scope;
  // Returns the handler's answer, which ReportChangedCells reads as accept or refuse.
  return notify_ ? SendMessage(notify_, message, w, l) : 0;
}

void SpreadsheetControl::NotifyCommand(unsigned code) {
  // The control id and notification code are packed into one WM_COMMAND word parameter, with this
  // control's handle as the other argument.
  Notify(WM_COMMAND, MakeWParam(static_cast<unsigned>(id_), code), static_cast<LParam>(GetSafeHwnd()));
}

// ---- set-up ----------------------------------------------------------------------------------

bool SpreadsheetControl::LoadTemplate(const std::string& path) {
  std::string text;
  // The read is capped at kMaxSheetTemplateBytes. A failed read or parse returns false before any
  // column width changes.
  if (ReadFileWithin(path, kMaxSheetTemplateBytes, text) != FileRead::kRead || !ParseSheetTemplate(text, look_))
    return false;
  // Changing the default column width resizes sections, which would otherwise be reported as user
  // resizes.
  programmaticWidth_ = true;
  header_->setDefaultSectionSize(look_.columnWidth);
  programmaticWidth_ = false;
  viewport()->update();
  return true;
}

void SpreadsheetControl::SetHeaderColors(ColorRef face, ColorRef text, ColorRef dark, ColorRef light) {
  look_.headerFace = ToQColor(face, FixedSysColor);
  look_.headerText = ToQColor(text, FixedSysColor);
  look_.headerDark = ToQColor(dark, FixedSysColor);
  look_.headerLight = ToQColor(light, FixedSysColor);
  header_->viewport()->update();
  rowNumbers_->viewport()->update();
}

void SpreadsheetControl::SetOutsideColors(ColorRef background, ColorRef foreground) {
  look_.outsideBackground = ToQColor(background, FixedSysColor);
  look_.outsideText = ToQColor(foreground, FixedSysColor);
  QPalette pal = viewport()->palette();
  pal.setColor(QPalette::Base, look_.outsideBackground);
  viewport()->setPalette(pal);
}

void SpreadsheetControl::SetBorder(int col, int row, int type, int style, ColorRef color) {
  const QColor c = ToQColor(color, FixedSysColor);
  // kSheetAll for the column walks every column. kSheetAll for the row is passed as −1, which
  // EditAttr gets in place of a row. Setting both also changes the sheet's grid colour.
  const int first = col == kSheetAll ? 0 : col - 1;
  const int last = col == kSheetAll ? model_->columnCount() - 1 : col - 1;
  for (int k = first; k <= last; ++k) {
    model_->EditAttr(k, row == kSheetAll ? -1 : row - 1, [&](CellAttr& a) {
      a.borderType = type;
      a.borderStyle = style;
      a.border = c;
    });
  }
  if (col == kSheetAll && row == kSheetAll) look_.grid = c;
  viewport()->update();
}

void SpreadsheetControl::SSSetColHeaderRows(int rows) {
  // Header bands are clamped to 0–2; with 0 the column header is hidden.
  header_->bands = std::clamp(rows, 0, 2);
  header_->setVisible(header_->bands > 0);
  ApplyHeaderGeometry();
}

void SpreadsheetControl::SSSetRowHeaderCols(int cols) {
  rowNumbers_->setVisible(cols > 0);
}

void SpreadsheetControl::SSSetRowMerge(int row, int mode) {
  // Only the two header-row values set a merge flag; any other row changes nothing but still
  // repaints the header.
  if (row == kSheetHeaderRow1 || row == kSheetHeaderRow2) header_->merge[row == kSheetHeaderRow1 ? 0 : 1] = mode != 0;
  header_->viewport()->update();
}

bool SpreadsheetControl::GetBool(int index) const {
  const auto it = bools_.find(index);
  // An index never set reads as false.
  return it != bools_.end() && it->second;
}

void SpreadsheetControl::SetColumnSetting(int col, int value) {
  // A kSheetAll value drops every per-column value and becomes the fallback. After
  // SetColumnSetting(kSheetAll, 5) and SetColumnSetting(3, 7), column 3 reads 7, column 2 reads 5,
  // and with neither set a column reads 0.
  if (col == kSheetAll) {
    columnSettings_.clear();
    columnSettings_[kSheetAll] = value;
  } else {
    columnSettings_[col] = value;
  }
}

int SpreadsheetControl::GetColumnSetting(int col) const {
  auto it = columnSettings_.find(col);
  if (it == columnSettings_.end()) it = columnSettings_.find(kSheetAll);
  return it == columnSettings_.end() ? 0 : it->second;
}

void SpreadsheetControl::ApplyHeaderGeometry() {
  header_->updateGeometry();
  updateGeometries();
  header_->viewport()->update();
}

// ---- cells -----------------------------------------------------------------------------------

bool SpreadsheetControl::SetText(int col, int row, const std::wstring& text) {
  // Header rows pass their own value to the model unchanged, while body rows become 0-based. A
  // column below 1, a body row below 1, or a refusal by the model gives false.
  if (col < 1) return false;
  const bool header = row == kSheetHeaderRow1 || row == kSheetHeaderRow2;
  if (!header && row < 1) return false;
  if (!model_->SetText(col - 1, header ? row : row - 1, QString::fromStdWString(text))) return false;
  // Header text can change how tall the bands must be, so the header layout is redone.
  if (header) ApplyHeaderGeometry();
  return true;
}

std::wstring SpreadsheetControl::GetText(int col, int row) const {
  const bool header = row == kSheetHeaderRow1 || row == kSheetHeaderRow2;
  return model_->Text(col - 1, header ? row : row - 1).toStdWString();
}

int SpreadsheetControl::GetMaxCols() const {
  return model_->columnCount();
}
int SpreadsheetControl::GetMaxRows() const {
  return model_->rowCount();
}

void SpreadsheetControl::SetMaxCols(int cols) {
  programmaticWidth_ = true;
  // Adding or removing columns resizes sections, which must not be reported as user changes.
  model_->SetColumns(cols);
  programmaticWidth_ = false;
  // Once the sheet has at least one row and one column, a missing current cell becomes the
  // top-left cell.
  EnsureActiveCell();
}

void SpreadsheetControl::SetMaxRows(int rows) {
  model_->SetRows(rows);
  EnsureActiveCell();
  rowNumbers_->updateGeometry();
  updateGeometries();
}

void SpreadsheetControl::EnsureActiveCell() {
  if (!currentIndex().isValid() && model_->rowCount() > 0 && model_->columnCount() > 0) {
    // NoUpdate sets the current cell without selecting it, so no block appears and nothing is
    // reported.
    selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
  }
}

void SpreadsheetControl::SetColWidth(int col, int pixels) {
  // Widths are at least 0. Column 0 means the row-number column, and kSheetAll sets the default
  // and then every existing column. Other columns outside the sheet are ignored.
  pixels = std::max(0, pixels);
  programmaticWidth_ = true;
  if (col == 0) {
    rowNumberWidth_ = pixels;
    updateGeometries();
  } else if (col == kSheetAll) {
    header_->setDefaultSectionSize(pixels);
    for (int c = 0; c < model_->columnCount(); ++c) header_->resizeSection(c, pixels);
  } else if (col >= 1 && col <= model_->columnCount()) {
    header_->resizeSection(col - 1, pixels);
  }
  programmaticWidth_ = false;
}

int SpreadsheetControl::GetColWidth(int col) const {
  // Column 0 reports the row-number header's size hint, not the stored rowNumberWidth_, whenever
  // the header is visible or a width was set.
  if (col == 0) return rowNumbers_->isVisible() || rowNumberWidth_ > 0 ? rowNumbers_->sizeHint().width() : 0;
  if (col < 1 || col > model_->columnCount()) return 0;
  return header_->sectionSize(col - 1);
}

void SpreadsheetControl::SetRowHeight(int row, int pixels) {
  // Heights are at least 1 px. Any body row, or kSheetAll, sets the one height shared by all rows;
  // other row values are ignored.
  pixels = std::max(1, pixels);
  if (row == kSheetHeaderRow1 || row == kSheetHeaderRow2) {
    header_->bandHeight[row == kSheetHeaderRow1 ? 0 : 1] = pixels;
    ApplyHeaderGeometry();
  } else if (row == kSheetAll || row >= 1) {
    // Rows share one height: per-row heights would cost a size per row on every scroll.
    rowNumbers_->setDefaultSectionSize(pixels);
  }
}

int SpreadsheetControl::GetRowHeight(int row) const {
  if (row == kSheetHeaderRow1 || row == kSheetHeaderRow2) return header_->BandHeight(row == kSheetHeaderRow1 ? 0 : 1);
  return rowNumbers_->defaultSectionSize();
}

void SpreadsheetControl::SetSheetFont(const QFont& font) {
  setFont(font);
  header_->setFont(font);
  rowNumbers_->setFont(font);
  ApplyHeaderGeometry();
  viewport()->update();
}

SheetCellType SpreadsheetControl::MakeEditType(unsigned style, int maxLength, int charSet, int caseMode) {
  SheetCellType t;
  t.kind = SheetCellType::Edit;
  t.style = style;
  // A negative length becomes 0, which paste treats as no limit.
  t.maxLength = std::max(0, maxLength);
  t.charSet = charSet;
  t.caseMode = caseMode;
  return t;
}

SheetCellType SpreadsheetControl::MakeStaticTextType(unsigned style) {
  SheetCellType t;
  t.kind = SheetCellType::StaticText;
  t.style = style;
  return t;
}

namespace {
// Calls `change` on the attribute of every cell that (col, row) names, in 0-based terms.
template <typename F>
void ForCells(sheet_detail::SheetModel& model, int col, int row, F change) {
  const bool header = row == kSheetHeaderRow1 || row == kSheetHeaderRow2;
  // Header rows keep their own value, kSheetAll becomes −1 and other body rows become 0-based;
  // rows below 1 that are neither do nothing. Columns are clipped to the sheet, so an out-of-range
  // column touches nothing.
  const int r = header ? row : (row == kSheetAll ? -1 : row - 1);
  if (!header && row != kSheetAll && row < 1) return;
  const int first = col == kSheetAll ? 0 : col - 1;
  const int last = col == kSheetAll ? model.columnCount() - 1 : col - 1;
  for (int c = std::max(0, first); c <= last && c < model.columnCount(); ++c) model.EditAttr(c, r, change);
}
}  // namespace

void SpreadsheetControl::SetCellType(int col, int row, const SheetCellType& type) {
  ForCells(*model_, col, row, [&](CellAttr& a) { a.type = type; });
}

void SpreadsheetControl::SetLock(int col, int row, bool locked) {
  ForCells(*model_, col, row, [&](CellAttr& a) { a.locked = locked; });
}

bool SpreadsheetControl::GetLock(int col, int row) const {
  const bool header = row == kSheetHeaderRow1 || row == kSheetHeaderRow2;
  // Header rows are passed through unchanged and body rows made 0-based before the model is asked.
  return model_->Attr(col - 1, header ? row : row - 1).locked;
}

void SpreadsheetControl::SetColor(int col, int row, ColorRef background, ColorRef text) {
  const QColor bg = ToQColor(background, FixedSysColor), fg = ToQColor(text, FixedSysColor);
  ForCells(*model_, col, row, [&](CellAttr& a) {
    a.hasColors = true;
    a.background = bg;
    a.text = fg;
  });
  viewport()->update();
}

// ---- active cell, block, scrolling -----------------------------------------------------------

bool SpreadsheetControl::GetActiveCell(int* col, int* row) const {
  const QModelIndex i = currentIndex();
  if (!i.isValid()) return false;
  *col = i.column() + 1;
  *row = i.row() + 1;
  return true;
}

bool SpreadsheetControl::GetSelectBlock(int* col1, int* row1, int* col2, int* row2) const {
  if (!block_.valid) return false;
  // Whole-column selections report their rows as −1, and whole-row selections their columns as −1.
  // Selecting columns 2–3 from the header gives col1 = 2, col2 = 3, row1 = row2 = −1.
  const bool wholeCols = origin_ == Origin::Columns || origin_ == Origin::All;
  const bool wholeRows = origin_ == Origin::Rows || origin_ == Origin::All;
  *col1 = wholeRows ? -1 : block_.c1 + 1;
  *col2 = wholeRows ? -1 : block_.c2 + 1;
  *row1 = wholeCols ? -1 : block_.r1 + 1;
  *row2 = wholeCols ? -1 : block_.r2 + 1;
  return true;
}

void SpreadsheetControl::SetSelectBlock(int col1, int row1, int col2, int row2) {
  const int rows = model_->rowCount(), cols = model_->columnCount();
  const bool allRows = row1 == kSheetAll || row2 == kSheetAll;
  const bool allCols = col1 == kSheetAll || col2 == kSheetAll;
  // Corners may come in either order and are clamped to the sheet. On a 4-column sheet, columns
  // (5, 2) give c1 = 1 and c2 = min(4, 3) = 3, that is columns 2–4.
  int c1 = allCols ? 0 : std::min(col1, col2) - 1, c2 = allCols ? cols - 1 : std::max(col1, col2) - 1;
  int r1 = allRows ? 0 : std::min(row1, row2) - 1, r2 = allRows ? rows - 1 : std::max(row1, row2) - 1;
  c1 = std::max(c1, 0);
  r1 = std::max(r1, 0);
  c2 = std::min(c2, cols - 1);
  r2 = std::min(r2, rows - 1);
  // A range that lies wholly outside the sheet clears the selection instead.
  if (c1 > c2 || r1 > r2) {
    ClearSelection();
    return;
  }
  // All rows selected across some columns means whole columns (Origin::Columns); all columns
  // across some rows means whole rows.
  origin_ = allRows && allCols ? Origin::All : allRows ? Origin::Columns : allCols ? Origin::Rows : Origin::Cells;
  // selecting_ makes a one-cell block set from code count as a block, unlike a click on one cell.
  selecting_ = true;
  selectionModel()->select(QItemSelection(model_->index(r1, c1), model_->index(r2, c2)),
                           QItemSelectionModel::ClearAndSelect);
  OnSelectionChanged();
  selecting_ = false;
}

void SpreadsheetControl::ClearSelection() {
  selecting_ = true;
  selectionModel()->clearSelection();
  OnSelectionChanged();
  selecting_ = false;
}

void SpreadsheetControl::OnSelectionChanged() {
  Block b;
  const QItemSelection sel = selectionModel()->selection();
  if (!sel.isEmpty()) {
    b.valid = true;
    // The block is the bounding box of all selected ranges, starting from an empty box so the
    // first range sets every edge.
    b.c1 = b.r1 = std::numeric_limits<int>::max();
    b.c2 = b.r2 = -1;
    for (const QItemSelectionRange& r : sel) {
      b.c1 = std::min(b.c1, r.left());
      b.r1 = std::min(b.r1, r.top());
      b.c2 = std::max(b.c2, r.right());
      b.r2 = std::max(b.r2, r.bottom());
    }
    // A plain click or arrow key selects one cell: that is the active cell, not a block.
    if (!selecting_ && origin_ == Origin::Cells && b.c1 == b.c2 && b.r1 == b.r2) b.valid = false;
  }
  if (!b.valid) b = Block();
  // A changed block repaints the sheet and both headers, which draw the block's frame and
  // highlights.
  const bool changed = !(b == block_);
  block_ = b;
  if (changed) {
    viewport()->update();
    header_->viewport()->update();
    rowNumbers_->viewport()->update();
  }
  // Block-selected is sent for each new valid block. Cleared is sent only if a block had been
  // reported, so repeated clears stay silent.
  if (block_ == reported_) return;
  const bool was = reported_.valid;
  reported_ = block_;
  if (block_.valid) {
    NotifyCommand(SHEETN_BLOCK_SELECTED);
  } else if (was) {
    NotifyCommand(SHEETN_SELECTION_CLEARED);
  }
}

bool SpreadsheetControl::InBlock(int col0, int row0) const {
  return block_.valid && col0 >= block_.c1 && col0 <= block_.c2 && row0 >= block_.r1 && row0 <= block_.r2;
}

// columnAt and rowAt give −1 when nothing is at the edge, for example in an empty sheet, so the
// result is never below 1.
void SpreadsheetControl::GetTopLeftCell(int* col, int* row) const {
  *col = std::max(1, columnAt(0) + 1);
  *row = std::max(1, rowAt(0) + 1);
}

void SpreadsheetControl::CheckTopLeft() {
  int col = 0, row = 0;
  GetTopLeftCell(&col, &row);
  // The new top-left is stored before notifying, so a scroll made by the handler is compared
  // against it and not reported twice.
  if (col == topCol_ && row == topRow_) return;
  topCol_ = col;
  topRow_ = row;
  QPointer<SpreadsheetControl> self(this);
  Notify(WM_SHEET_TOPLEFT_CHANGED, static_cast<WParam>(col), row);
  // The fill request is skipped if the handler deleted this control.
  if (self) NotifyCommand(SHEETN_FILL);
}

void SpreadsheetControl::ShowCell(int col, int row, int /*position*/) {
  // A row outside the sheet is ignored, while the column is clamped into range.
  if (row < 1 || row > model_->rowCount() || model_->columnCount() == 0) return;
  const int c = std::clamp(col, 1, model_->columnCount()) - 1;
  scrollTo(model_->index(row - 1, c), QAbstractItemView::EnsureVisible);
}

void SpreadsheetControl::SetRowUserFlag(int row, bool flag) {
  model_->SetRowFlag(row - 1, flag);
}
bool SpreadsheetControl::GetRowUserFlag(int row) const {
  return model_->RowFlag(row - 1);
}

// ---- editing ---------------------------------------------------------------------------------

bool SpreadsheetControl::GetEditMode() const {
  return state() == QAbstractItemView::EditingState;
}

bool SpreadsheetControl::SetEditMode(bool on) {
  if (!on) {
    // The editor's text is committed before the editor closes, so the closeEditor override below
    // sees the finished value.
    if (QWidget* editor = delegate_->Editor(); editor && GetEditMode()) {
      QTableView::commitData(editor);
      closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    return true;
  }
  if (GetEditMode()) return true;
  EnsureActiveCell();
  const QModelIndex i = currentIndex();
  // Fails when there is no current cell or the model marks it not editable.
  if (!i.isValid() || !model_->Editable(i.column(), i.row())) return false;
  scrollTo(i, QAbstractItemView::EnsureVisible);
  return edit(i, QAbstractItemView::AllEditTriggers, nullptr);
}

void SpreadsheetControl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  const QModelIndex at = currentIndex();
  QPointer<SpreadsheetControl> self(this);
  QTableView::closeEditor(editor, hint);
  // A pending edit is reported with the text the cell had before it. The method stops if the
  // report deleted this control.
  if (editPending_) {
    editPending_ = false;
    ReportChangedCells({{editCol_, editRow_}}, {editOld_});
    if (!self) return;
  }
  // Enter ends the edit and moves down, as in every spreadsheet.
  if (hint == QAbstractItemDelegate::SubmitModelCache && at.isValid() && at.row() + 1 < model_->rowCount()) {
    // A one-cell selection from Enter is a cursor move, not a block.
    origin_ = Origin::Cells;
    selectionModel()->setCurrentIndex(model_->index(at.row() + 1, at.column()), QItemSelectionModel::ClearAndSelect);
  }
}

void SpreadsheetControl::ReportChangedCells(const std::vector<std::pair<int, int>>& cells,
                                            const std::vector<QString>& oldTexts) {
  QPointer<SpreadsheetControl> self(this);
  for (size_t k = 0; k < cells.size(); ++k) {
    const auto [c, r] = cells[k];
    const QString mine = model_->Text(c, r);
    // A nonzero answer from the handler refuses the change.
    const LResult answer = Notify(WM_SHEET_EDIT_ENDED, static_cast<WParam>(c + 1), r + 1);
    if (!self) return;
    // Refused: put the old text back, unless the handler already wrote the cell itself.
    if (answer != 0 && model_->Text(c, r) == mine) model_->SetText(c, r, oldTexts[k]);
  }
}

// ---- clipboard and file ----------------------------------------------------------------------

SpreadsheetControl::Block SpreadsheetControl::BlockOrActive() const {
  // With no block, the current cell serves as a 1×1 block; with neither, the result is invalid.
  if (block_.valid) return block_;
  Block b;
  const QModelIndex i = currentIndex();
  if (!i.isValid()) return b;
  b.valid = true;
  b.c1 = b.c2 = i.column();
  b.r1 = b.r2 = i.row();
  return b;
}

// Every row ends in '\n', the last one included: a 2×2 block holding a, b, c, d gives
// "a\tb\nc\td\n".
QString SpreadsheetControl::BlockText(const Block& b) const {
  QString out;
  for (int r = b.r1; r <= b.r2; ++r) {
    for (int c = b.c1; c <= b.c2; ++c) {
      if (c > b.c1) out += QLatin1Char('\t');
      out += Flat(model_->Text(c, r));
    }
    out += QLatin1Char('\n');
  }
  return out;
}

void SpreadsheetControl::ClipboardCopy() {
  const Block b = BlockOrActive();
  if (b.valid) QApplication::clipboard()->setText(BlockText(b));
}

void SpreadsheetControl::ClipboardCut() {
  const Block b = BlockOrActive();
  if (!b.valid) return;
  QApplication::clipboard()->setText(BlockText(b));
  std::vector<std::pair<int, int>> cells;
  std::vector<QString> old;
  for (int r = b.r1; r <= b.r2; ++r) {
    for (int c = b.c1; c <= b.c2; ++c) {
      // Locked and already empty cells are left alone. The cleared cells are announced together by
      // one CellsChanged over the block and then reported, each with its old text.
      if (!model_->Editable(c, r) || model_->Text(c, r).isEmpty()) continue;
      cells.emplace_back(c, r);
      old.push_back(model_->Text(c, r));
      model_->SetText(c, r, QString(), false);
    }
  }
  model_->CellsChanged(b.c1, b.r1, b.c2, b.r2);
  ReportChangedCells(cells, old);
}

void SpreadsheetControl::ClipboardPaste() {
  QString text = QApplication::clipboard()->text();
  if (text.isEmpty()) return;
  // Removing CR makes CRLF and LF text split into the same rows.
  text.remove(QLatin1Char('\r'));
  QStringList lines = text.split(QLatin1Char('\n'));
  // A trailing newline leaves an empty last piece, so "a\tb\n" pastes one row rather than two.
  if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
  if (lines.size() > kMaxPasteRows) lines.erase(lines.begin() + kMaxPasteRows, lines.end());

  const Block anchor = BlockOrActive();
  if (!anchor.valid) return;
  // A whole-row selection pastes from column 0, and a whole-column selection from row 0.
  const int c0 = origin_ == Origin::Rows || origin_ == Origin::All ? 0 : anchor.c1;
  const int r0 = origin_ == Origin::Columns || origin_ == Origin::All ? 0 : anchor.r1;
  const int needed = r0 + static_cast<int>(lines.size());
  // Rows are added to fit the paste, but columns are not: fields past the last column are dropped.
  if (needed > model_->rowCount()) SetMaxRows(needed);

  std::vector<std::pair<int, int>> cells;
  std::vector<QString> old;
  int lastCol = c0;
  for (int k = 0; k < static_cast<int>(lines.size()); ++k) {
    const QStringList parts = lines[k].split(QLatin1Char('\t'));
    for (int j = 0; j < static_cast<int>(parts.size()) && c0 + j < model_->columnCount(); ++j) {
      const int c = c0 + j, r = r0 + k;
      if (!model_->Editable(c, r)) continue;
      QString value = parts[j];
      const int max = model_->Attr(c, r).type.maxLength;
      // Text longer than the cell type's maxLength is cut to it; a maxLength of 0 means no limit.
      if (max > 0 && value.size() > max) value.truncate(max);
      if (value == model_->Text(c, r)) continue;
      cells.emplace_back(c, r);
      old.push_back(model_->Text(c, r));
      model_->SetText(c, r, value, false);
      lastCol = std::max(lastCol, c);
    }
  }
  // One change notice covers every row pasted and the columns up to the rightmost cell that
  // changed.
  model_->CellsChanged(c0, r0, lastCol, needed - 1);
  ReportChangedCells(cells, old);
}

// Header bands come first, then every body row, each line ending in CRLF. The UTF-8 text is
// written atomically, so a failed save leaves no half-written file.
bool SpreadsheetControl::SSSaveTabFile(const std::string& path) const {
  QString out;
  const int cols = model_->columnCount();
  auto line = [&](int row) {
    for (int c = 0; c < cols; ++c) {
      if (c > 0) out += QLatin1Char('\t');
      out += Flat(model_->Text(c, row));
    }
    out += QLatin1String("\r\n");
  };
  for (int band = 0; band < header_->bands; ++band) line(band == 0 ? kSheetHeaderRow1 : kSheetHeaderRow2);
  for (int r = 0; r < model_->rowCount(); ++r) line(r);
  const QByteArray bytes = out.toUtf8();
  return WriteFileAtomic(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// ---- input and painting ----------------------------------------------------------------------

void SpreadsheetControl::mousePressEvent(QMouseEvent* e) {
  QPointer<SpreadsheetControl> self(this);
  const QPoint pos = e->position().toPoint();
  if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
    // The owner hears of the press, with the position packed into lParam, before the table moves
    // the selection.
    Notify(e->button() == Qt::LeftButton ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, 0, MakeLParam(pos.x(), pos.y()));
    if (!self) return;
  }
  // A press elsewhere ends an open edit first, whether or not the focus moves with it.
  if (GetEditMode() && indexAt(pos) != currentIndex()) {
    SetEditMode(false);
    if (!self) return;
  }
  // A press in the cells selects cells; a corner press sets Origin::All through the event filter
  // instead.
  origin_ = Origin::Cells;
  QTableView::mousePressEvent(e);
  if (!self || e->button() != Qt::LeftButton) return;
  const QModelIndex i = indexAt(pos);
  // The click is reported after the table has moved the current cell, with 1-based column and row.
  if (i.isValid()) Notify(WM_SHEET_CLICK, static_cast<WParam>(i.column() + 1), i.row() + 1);
}

void SpreadsheetControl::keyPressEvent(QKeyEvent* e) {
  QPointer<SpreadsheetControl> self(this);
  // Keys with no virtual-key code map to 0 and produce no key notifications.
  const unsigned vk = static_cast<unsigned>(VirtualKeyFromQt(e->key()));
  const unsigned shift = ShiftState(e->modifiers());
  if (vk) {
    Notify(WM_SHEET_KEYDOWN, shift, static_cast<LParam>(vk));
    if (!self) return;
  }
  if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Paste)) {
    // The program's own commands do these (they fill every row first).
    e->ignore();
  } else {
    // Select-all marks the selection as the whole sheet, so copy and paste treat it as all rows
    // and columns.
    origin_ = e->matches(QKeySequence::SelectAll) ? Origin::All : Origin::Cells;
    QTableView::keyPressEvent(e);
  }
  // WM_SHEET_KEY follows the table's own handling, so the owner sees the cell the key moved to.
  if (self && vk) Notify(WM_SHEET_KEY, vk, static_cast<LParam>(shift));
}

void SpreadsheetControl::contextMenuEvent(QContextMenuEvent* e) {
  Notify(WM_CONTEXTMENU, static_cast<WParam>(GetSafeHwnd()), MakeLParam(e->globalPos().x(), e->globalPos().y()));
}

void SpreadsheetControl::resizeEvent(QResizeEvent* e) {
  QTableView::resizeEvent(e);
  QPointer<SpreadsheetControl> self(this);
  // A resize can change the top-left cell and the number of visible rows, so a fill is requested
  // on every resize.
  CheckTopLeft();
  if (self) NotifyCommand(SHEETN_FILL);
}

void SpreadsheetControl::paintEvent(QPaintEvent* e) {
  QTableView::paintEvent(e);
  QPainter p(viewport());
  // A frame is drawn round multi-cell blocks only; a one-cell block gets just the current-cell
  // frame.
  if (block_.valid && !(block_.c1 == block_.c2 && block_.r1 == block_.r2)) {
    const QRect a = visualRect(model_->index(block_.r1, block_.c1));
    const QRect b = visualRect(model_->index(block_.r2, block_.c2));
    p.setPen(QPen(look_.selectionFrame, 1));
    // The rectangle is shrunk by one at the right and bottom so the 1 px frame stays inside the
    // block's cells.
    p.drawRect(a.united(b).adjusted(0, 0, -1, -1));
  }
  const QModelIndex i = currentIndex();
  // The current-cell frame is hidden while an editor covers the cell.
  if (i.isValid() && !GetEditMode()) {
    p.setPen(QPen(look_.selectionFrame, 2));
    p.drawRect(visualRect(i).adjusted(1, 1, -1, -1));
  }
}

bool SpreadsheetControl::eventFilter(QObject* watched, QEvent* event) {
  auto* corner = qobject_cast<QAbstractButton*>(watched);
  // The press is not consumed, so the corner button still clicks and selects everything.
  if (corner && event->type() == QEvent::MouseButtonPress) origin_ = Origin::All;
  if (corner && event->type() == QEvent::Paint) {
    QPainter p(corner);
    const QRect r = corner->rect();
    p.fillRect(r, look_.headerFace);
    p.setPen(look_.headerDark);
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    // Returning true consumes the paint event, so only this header-coloured face is drawn and the
    // button's own painting is skipped.
    return true;
  }
  return QTableView::eventFilter(watched, event);
}

}  // namespace platform
