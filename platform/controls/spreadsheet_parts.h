#pragma once
// The pieces behind SpreadsheetControl: the cell store, the cell painter and editor, and the two
// headers. Not for use outside the control.
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>

#include <map>
#include <unordered_map>
#include <vector>

#include "platform/controls/spreadsheet.h"

class QLineEdit;

namespace platform::sheet_detail {

struct CellAttr {
  SheetCellType type;
  bool locked = false;
  bool hasColors = false;
  QColor background;
  QColor text;
  int borderType = 15;  // 1 left, 2 right, 4 top, 8 bottom
  int borderStyle = 1;  // 0 none
  QColor border;        // invalid: the look's grid colour
};

// Texts live in one vector per column, so 25000 rows cost one string each and nothing per
// row beyond that; attributes are per column with sparse per-cell exceptions.
class SheetModel : public QAbstractTableModel {
 public:
  explicit SheetModel(QObject* parent) : QAbstractTableModel(parent) {}

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void SetRows(int rows);
  void SetColumns(int cols);

  // 0-based cells; header rows keep their negative numbers.
  const QString& Text(int col, int row) const;
  bool SetText(int col, int row, const QString& text, bool signal = true);
  void CellsChanged(int c1, int r1, int c2, int r2);

  const CellAttr& Attr(int col, int row) const;
  // The attribute of one cell (row >= 0 or a header row) or, with row -1, of the column and
  // every exception in it.
  template <typename F>
  void EditAttr(int col, int row, F change);
  bool Editable(int col, int row) const;

  bool RowFlag(int row) const { return row >= 0 && row < rows_ && flags_[static_cast<size_t>(row)]; }
  void SetRowFlag(int row, bool on) {
    if (row >= 0 && row < rows_) flags_[static_cast<size_t>(row)] = on;
  }

 private:
  struct Column {
    // Only the cells written hold a text: a table pane writes the rows in view, so a column of
    // 25000 rows costs what is on show, not a string a row.
    std::unordered_map<int, QString> texts;
    QString headers[2];
    CellAttr base;
    std::map<int, CellAttr> cells;
  };
  int rows_ = 0;
  std::vector<Column> columns_;
  std::vector<unsigned char> flags_;
};

template <typename F>
void SheetModel::EditAttr(int col, int row, F change) {
  if (col < 0 || col >= static_cast<int>(columns_.size())) return;
  Column& c = columns_[static_cast<size_t>(col)];
  if (row == -1) {
    change(c.base);
    for (auto& [r, attr] : c.cells) change(attr);
    return;
  }
  if (row >= rows_) return;
  auto it = c.cells.find(row);
  if (it == c.cells.end()) it = c.cells.emplace(row, c.base).first;
  change(it->second);
}

class SheetDelegate : public QStyledItemDelegate {
 public:
  explicit SheetDelegate(SpreadsheetControl* sheet) : QStyledItemDelegate(sheet), sheet_(sheet) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;
  QWidget* Editor() const;

 private:
  SpreadsheetControl* sheet_;
  mutable QPointer<QLineEdit> editor_;
};

// The column header: one or two bands; equal neighbours of a band may merge into one cell.
class SheetHeader : public QHeaderView {
 public:
  explicit SheetHeader(SpreadsheetControl* sheet);
  int bands = 2;
  int bandHeight[2] = {0, 0};  // 0: from the font
  bool merge[2] = {false, false};
  int pressedBand = 1;
  int BandHeight(int band) const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  SpreadsheetControl* sheet_;
};

// The row-number column.
class RowNumbers : public QHeaderView {
 public:
  explicit RowNumbers(SpreadsheetControl* sheet);
  QSize sizeHint() const override;

 protected:
  void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  SpreadsheetControl* sheet_;
};

}  // namespace platform::sheet_detail
