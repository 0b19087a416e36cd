#pragma once
// The table pane's dialogs: Table Options (229) chooses, orders and styles the shown columns;
// Insert (758) and Delete (760) ask whether whole rows or the selected cells move, remembering
// the answer in the profile; Statistics (759) shows maximum, minimum, average and sum of a column
// over the selected rows, copies them or appends them to the column.
#include <map>
#include <vector>

#include "platform/ui/dialog.h"
#include "quenvar/model/page/table_pane.h"

class TVarColumn;

class CTablePaneXDlg : public platform::Dialog {
 public:
  enum : int { IDD = 229, IDC_BOLD = 1005, IDC_ITALIC = 1006, IDC_COLUMNS = 1014, IDC_UP = 1063, IDC_DOWN = 1064 };

  explicit CTablePaneXDlg(platform::MessageWindow* parent = nullptr);

  // Copies the table model into the dialog's copy (and refills an open dialog).
  void SetPane(ObjectId tableId);
  const TTablePaneX& Pane() const { return pane_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(int id, unsigned code) override;

 private:
  void FillControls();
  // Moves the selected item from `from` to `to` with its text, data and check.
  void MoveItem(int from, int to);

  TTablePaneX pane_;
  std::map<ObjectId, double> widths_;  // of the columns shown when the copy was taken
};

// Insert and Delete: one choice, kept in the profile section "UI" under the dialog's key.
class CTableCellsXDlg : public platform::Dialog {
 public:
  enum : int { IDC_ENTIRE_ROW = 1047, IDC_CELLS = 1048 };
  enum : int { kEntireRow = 0, kCells = 1 };

  ~CTableCellsXDlg() override;
  int Choice() const { return choice_; }

 protected:
  CTableCellsXDlg(int templateId, const wchar_t* profileKey, platform::MessageWindow* parent);
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  const wchar_t* key_;
  int choice_;
};

class CTableInsertXDlg : public CTableCellsXDlg {
 public:
  enum : int { IDD = 758 };
  explicit CTableInsertXDlg(platform::MessageWindow* parent = nullptr)
      : CTableCellsXDlg(IDD, L"TableInsert_MoveDown", parent) {}
};

class CTableDeleteXDlg : public CTableCellsXDlg {
 public:
  enum : int { IDD = 760 };
  explicit CTableDeleteXDlg(platform::MessageWindow* parent = nullptr)
      : CTableCellsXDlg(IDD, L"TableDelete_MoveUp", parent) {}
};

class CTableSTATXDlg : public platform::Dialog {
 public:
  enum : int {
    IDD = 759,
    IDC_RANGE = 1049,
    IDC_MAX = 1050,
    IDC_MIN = 1051,
    IDC_AVERAGE = 1052,
    IDC_SUM = 1053,
    IDC_COPY_MAX = 1054,
    IDC_ADD_MAX = 1055,
    IDC_COPY_MIN = 1056,
    IDC_ADD_MIN = 1057,
    IDC_COPY_AVERAGE = 1058,
    IDC_ADD_AVERAGE = 1059,
    IDC_COPY_SUM = 1060,
    IDC_ADD_SUM = 1061,
    IDC_COLUMN = 1062,
  };

  explicit CTableSTATXDlg(platform::MessageWindow* parent = nullptr);

  // Filled by the caller before DoModal: the columns offered and the data rows (0-based).
  std::vector<ObjectId> columns;
  int firstRow = 0;
  int lastRow = -1;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;

 private:
  TVarColumn* SelectedColumn() const;
  void ShowValues();

  std::wstring texts_[5];  // range, max, min, average, sum
};
