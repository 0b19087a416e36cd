/*
 * Stores a table's texts and attributes and serves them to a Qt view, paints and edits its cells,
 * and draws its column header and row-number column. SheetModel keeps, for each column, a sparse
 * map of row texts, two header texts, a base attribute and per-row attribute exceptions.
 * SheetDelegate paints each cell from those attributes and the control's look, and edits it
 * through a QLineEdit. Before writing an edit into the model, it records the cell and its old text
 * in the control. SheetHeader and RowNumbers read the control's look_, model_ and block_ directly
 * to shade selected sections, and each sets the control's origin_ on a press before QHeaderView
 * handles it.
 */
#include "platform/controls/spreadsheet_parts.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <iterator>

namespace platform::sheet_detail {

namespace {

// A function-local static, so Text and Attr can return a reference for cells that hold nothing
// without handing back a temporary.
const QString& EmptyText() {
  static const QString empty;
  return empty;
}

// Trims, then tries a double parse: " 3.5 " counts as numeric and "3a" does not. The result only
// chooses right or left alignment when painting.
bool LooksNumeric(const QString& text) {
  bool ok = false;
  text.trimmed().toDouble(&ok);
  return ok;
}

}  // namespace

// ---- SheetModel ------------------------------------------------------------------------------

QVariant SheetModel::data(const QModelIndex& index, int role) const {
  // Display and edit roles return the same stored string, so an editor opens on exactly what is
  // shown.
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  return Text(index.column(), index.row());
}

// Row headers count from 1, so section 0 shows 1. The horizontal header answers with the second
// header row; SheetHeader paints both bands from the model itself.
QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  return Text(section, kSheetHeaderRow2);
}

Qt::ItemFlags SheetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Editability follows the cell's attribute, so a locked cell or one whose type is not Edit stays
  // selectable but cannot be edited.
  if (Editable(index.column(), index.row())) f |= Qt::ItemIsEditable;
  return f;
}

// A negative count becomes 0. Qt needs the begin call before storage changes and the end call
// after. Going from 10 rows to 4 calls beginRemoveRows for 4..9 and drops texts and exceptions at
// rows 4 and above.
void SheetModel::SetRows(int rows) {
  rows = std::max(0, rows);
  if (rows == rows_) return;
  if (rows > rows_) {
    beginInsertRows({}, rows_, rows - 1);
  } else {
    beginRemoveRows({}, rows, rows_ - 1);
  }
  for (Column& c : columns_) {
    if (rows < rows_)
      for (auto it = c.texts.begin(); it != c.texts.end();) it = it->first >= rows ? c.texts.erase(it) : std::next(it);
    // Header-row exceptions are kept under negative keys, so erasing from lower_bound(rows) never
    // touches them.
    c.cells.erase(c.cells.lower_bound(rows), c.cells.end());
  }
  // Rows added here start with their flag off.
  flags_.resize(static_cast<size_t>(rows), 0);
  // Taken before rows_ is overwritten, because afterwards the old count is gone and the right end
  // call could not be chosen.
  const bool grew = rows > rows_;
  rows_ = rows;
  if (grew) {
    endInsertRows();
  } else {
    endRemoveRows();
  }
}

void SheetModel::SetColumns(int cols) {
  cols = std::max(0, cols);
  const int now = static_cast<int>(columns_.size());
  if (cols == now) return;
  if (cols > now) {
    beginInsertColumns({}, now, cols - 1);
    // New columns start with no texts, empty headers and a default base attribute.
    columns_.resize(static_cast<size_t>(cols));
    endInsertColumns();
  } else {
    beginRemoveColumns({}, cols, now - 1);
    columns_.resize(static_cast<size_t>(cols));
    endRemoveColumns();
  }
}

const QString& SheetModel::Text(int col, int row) const {
  if (col < 0 || col >= static_cast<int>(columns_.size())) return EmptyText();
  const Column& c = columns_[static_cast<size_t>(col)];
  // Header rows are checked before the range test because their numbers are negative.
  if (row == kSheetHeaderRow1) return c.headers[0];
  if (row == kSheetHeaderRow2) return c.headers[1];
  if (row < 0 || row >= rows_) return EmptyText();
  const auto it = c.texts.find(row);
  return it == c.texts.end() ? EmptyText() : it->second;
}

// Returns true for any existing cell, even when nothing changes, and false outside the table. With
// signal false the caller can write many cells and then report them with one CellsChanged.
bool SheetModel::SetText(int col, int row, const QString& text, bool signal) {
  if (col < 0 || col >= static_cast<int>(columns_.size())) return false;
  Column& c = columns_[static_cast<size_t>(col)];
  if (row == kSheetHeaderRow1 || row == kSheetHeaderRow2) {
    c.headers[row == kSheetHeaderRow1 ? 0 : 1] = text;
    if (signal) emit headerDataChanged(Qt::Horizontal, col, col);
    return true;
  }
  if (row < 0 || row >= rows_) return false;
  // An unchanged text returns early, so views are not told about a change that did not happen.
  if (Text(col, row) == text) return true;
  // An empty text removes the entry, so a cleared cell costs no storage and still reads back as
  // empty.
  if (text.isEmpty())
    c.texts.erase(row);
  else
    c.texts[row] = text;
  if (signal) {
    const QModelIndex i = index(row, col);
    emit dataChanged(i, i, {Qt::DisplayRole});
  }
  return true;
}

// Clamps the range to the cells that exist: with 5 rows, r2 = 100 becomes 4. Nothing is emitted
// when the table has no rows or columns.
void SheetModel::CellsChanged(int c1, int r1, int c2, int r2) {
  if (rows_ == 0 || columns_.empty()) return;
  emit dataChanged(index(std::max(0, r1), std::max(0, c1)),
                   index(std::min(r2, rows_ - 1), std::min(c2, static_cast<int>(columns_.size()) - 1)),
                   {Qt::DisplayRole});
}

// Out-of-range columns get a shared default. The row is not range-checked, so a row without an
// exception gets the column's base.
const CellAttr& SheetModel::Attr(int col, int row) const {
  static const CellAttr none;
  if (col < 0 || col >= static_cast<int>(columns_.size())) return none;
  const Column& c = columns_[static_cast<size_t>(col)];
  if (!c.cells.empty()) {
    const auto it = c.cells.find(row);
    if (it != c.cells.end()) return it->second;
  }
  return c.base;
}

bool SheetModel::Editable(int col, int row) const {
  const CellAttr& a = Attr(col, row);
  return !a.locked && a.type.kind == SheetCellType::Edit;
}

// ---- SheetDelegate ---------------------------------------------------------------------------

void SheetDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const SheetModel& model = *sheet_->model_;
  const SheetLook& look = sheet_->look_;
  const int col = index.column(), row = index.row();
  const CellAttr& a = model.Attr(col, row);
  const QRect r = option.rect;

  // Selected cells take the selection colour, except the current cell, which keeps its own
  // background so it stands out inside the block.
  QColor background = a.hasColors ? a.background : look.cellBackground;
  if (sheet_->InBlock(col, row) && index != sheet_->currentIndex()) background = look.selection;
  p->fillRect(r, background);

  const QString& text = model.Text(col, row);
  if (!text.isEmpty()) {
    p->setPen(a.hasColors ? a.text : look.cellText);
    const QRect box = r.adjusted(look.cellPadding, 0, -look.cellPadding - 1, -1);
    const Qt::Alignment align = Qt::AlignVCenter | (LooksNumeric(text) ? Qt::AlignRight : Qt::AlignLeft);
    QString shown = text;
    // Tabs and line breaks become spaces, so a cell always paints as one line, elided on the
    // right.
    shown.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    p->drawText(box, static_cast<int>(align), option.fontMetrics.elidedText(shown, Qt::ElideRight, box.width()));
  }

  // borderType bits are 1 left, 2 right, 4 top and 8 bottom; for example, 10 draws only the right
  // and bottom edges. A borderStyle of 0 draws nothing.
  if (a.borderStyle != 0 && a.borderType != 0) {
    p->setPen(a.border.isValid() ? a.border : look.grid);
    if (a.borderType & 2) p->drawLine(r.right(), r.top(), r.right(), r.bottom());
    if (a.borderType & 8) p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    if (a.borderType & 1) p->drawLine(r.left(), r.top(), r.left(), r.bottom());
    if (a.borderType & 4) p->drawLine(r.left(), r.top(), r.right(), r.top());
  }
}

QWidget* SheetDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  auto* edit = new QLineEdit(parent);
  edit->setFrame(false);
  const int max = sheet_->model_->Attr(index.column(), index.row()).type.maxLength;
  if (max > 0) edit->setMaxLength(max);
  // updateEditorGeometry insets the editor by 2 px, so a margin of cellPadding - 2 puts its text
  // at cellPadding, where paint draws it.
  edit->setTextMargins(sheet_->look_.cellPadding - 2, 0, sheet_->look_.cellPadding - 2, 0);
  QPalette pal = edit->palette();
  pal.setColor(QPalette::Base, sheet_->look_.cellBackground);
  pal.setColor(QPalette::Text, sheet_->look_.cellText);
  edit->setPalette(pal);
  // A QPointer, so Editor() returns null once the view deletes the editor.
  editor_ = edit;
  return edit;
}

QWidget* SheetDelegate::Editor() const {
  return editor_.data();
}

void SheetDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* edit = static_cast<QLineEdit*>(editor);
  edit->setText(sheet_->model_->Text(index.column(), index.row()));
  // Selecting all lets the first keystroke replace the old text.
  edit->selectAll();
}

void SheetDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
  const QString text = static_cast<QLineEdit*>(editor)->text();
  const QString& old = sheet_->model_->Text(index.column(), index.row());
  // The model argument is ignored; writes always go to the control's own model, and an unchanged
  // text records no edit.
  if (text == old) return;
  sheet_->editPending_ = true;
  sheet_->editCol_ = index.column();
  sheet_->editRow_ = index.row();
  // Copied before SetText, because `old` refers to the stored string, which SetText overwrites or
  // erases.
  sheet_->editOld_ = old;
  sheet_->model_->SetText(index.column(), index.row(), text);
}

void SheetDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                         const QModelIndex&) const {
  editor->setGeometry(option.rect.adjusted(2, 2, -3, -3));
}

// ---- SheetHeader -----------------------------------------------------------------------------

SheetHeader::SheetHeader(SpreadsheetControl* sheet) : QHeaderView(Qt::Horizontal, sheet), sheet_(sheet) {
  setSectionsClickable(true);
  setHighlightSections(false);
  setMinimumSectionSize(8);
}

int SheetHeader::BandHeight(int band) const {
  const int set = bandHeight[band];
  if (set > 0) return set;
  const int line = fontMetrics().height();
  // Without a set height, bands follow the font: with a 16 px line, band 0 is 16*145/100 = 23 and
  // band 1 is 16*210/100 = 33, using integer division.
  return band == 0 ? line * 145 / 100 : line * 210 / 100;
}

QSize SheetHeader::sizeHint() const {
  int h = 0;
  for (int b = 0; b < bands; ++b) h += BandHeight(b);
  return QSize(length(), h);
}

void SheetHeader::mousePressEvent(QMouseEvent* e) {
  // A press counts as band 2 only when there are two bands and it falls at or below band 0's
  // height. origin_ is set before the base class emits sectionPressed, so handlers already see it.
  pressedBand = (bands == 2 && e->position().y() >= BandHeight(0)) ? 2 : 1;
  sheet_->origin_ = SpreadsheetControl::Origin::Columns;
  QHeaderView::mousePressEvent(e);
}

void SheetHeader::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const SheetLook& look = sheet_->look_;
  const SheetModel& model = *sheet_->model_;
  const int n = count();
  const int width = viewport()->width();
  p.fillRect(viewport()->rect(), look.outsideBackground);
  int y = 0;
  for (int band = 0; band < bands; ++band) {
    const int h = BandHeight(band);
    const int row = band == 0 ? kSheetHeaderRow1 : kSheetHeaderRow2;
    QFont f = font();
    if (band == 0) f.setWeight(QFont::DemiBold);
    p.setFont(f);
    for (int c = 0; c < n;) {
      int e = c;
      const QString& text = model.Text(c, row);
      // Only non-empty texts merge, so a run of empty captions stays as separate sections.
      if (merge[band] && !text.isEmpty()) {
        while (e + 1 < n && model.Text(e + 1, row) == text) ++e;
      }
      const int x0 = sectionViewportPosition(c);
      const int x1 = sectionViewportPosition(e) + sectionSize(e);
      // Runs that are wholly off-screen or have no width are skipped, but c still advances past
      // them.
      if (x1 > 0 && x0 < width && x1 > x0) {
        const QRect r(x0, y, x1 - x0, h);
        bool selected = false;
        // A merged run shows as selected if any of its columns lies inside the block.
        for (int k = c; k <= e && !selected; ++k)
          selected = sheet_->block_.valid && k >= sheet_->block_.c1 && k <= sheet_->block_.c2;
        p.fillRect(r, selected ? look.headerSelected : look.headerFace);
        p.setPen(look.headerDark);
        p.drawLine(r.right(), r.top() + (band == 0 && bands == 2 ? 4 : 3), r.right(), r.bottom() - 3);
        if (band + 1 < bands) p.drawLine(r.left() + 4, r.bottom(), r.right() - 4, r.bottom());
        p.setPen(look.headerText);
        const QRect box = r.adjusted(look.cellPadding, 1, -look.cellPadding, -1);
        QStringList lines = text.split(QLatin1Char('\n'));
        for (QString& l : lines) l = QFontMetrics(f).elidedText(l, Qt::ElideRight, box.width());
        p.drawText(box, Qt::AlignCenter, lines.join(QLatin1Char('\n')));
      }
      // Jumping to e + 1 paints a merged run once, as a single cell.
      c = e + 1;
    }
    y += h;
  }
  // A firmer line where the header meets the cells.
  p.setPen(look.headerDark);
  // The line stops at the last section or the viewport edge, whichever comes first.
  const int end = n > 0 ? std::min(width, sectionViewportPosition(n - 1) + sectionSize(n - 1)) : 0;
  p.drawLine(0, y - 1, end - 1, y - 1);
}

// ---- RowNumbers ------------------------------------------------------------------------------

RowNumbers::RowNumbers(SpreadsheetControl* sheet) : QHeaderView(Qt::Vertical, sheet), sheet_(sheet) {
  setSectionsClickable(true);
  setHighlightSections(false);
  setSectionResizeMode(QHeaderView::Fixed);
  setMinimumSectionSize(4);
}

QSize RowNumbers::sizeHint() const {
  if (sheet_->rowNumberWidth_ > 0) return QSize(sheet_->rowNumberWidth_, 0);
  // Room for at least three digits: 50 rows use 999, so 3 digits, and 25000 rows use 5. Both sides
  // get cellPadding, plus 4 px. A set rowNumberWidth_ overrides this.
  const int digits = QString::number(std::max(999, count())).size();
  return QSize(fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + 2 * sheet_->look_.cellPadding + 4,
               0);
}

void RowNumbers::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const {
  const SheetLook& look = sheet_->look_;
  const auto& b = sheet_->block_;
  // A row is shaded when it lies inside the control's block rows r1..r2.
  const bool selected = b.valid && logicalIndex >= b.r1 && logicalIndex <= b.r2;
  p->fillRect(rect, selected ? look.headerSelected : look.headerFace);
  p->setPen(look.grid);
  p->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
  p->setPen(look.headerDark);
  p->drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
  p->setPen(look.rowNumberText);
  p->drawText(rect.adjusted(2, 0, -look.cellPadding, 0), Qt::AlignVCenter | Qt::AlignRight,
              QString::number(logicalIndex + 1));
}

void RowNumbers::mousePressEvent(QMouseEvent* e) {
  sheet_->origin_ = SpreadsheetControl::Origin::Rows;
  QHeaderView::mousePressEvent(e);
}

}  // namespace platform::sheet_detail
