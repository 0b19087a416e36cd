#pragma once
// A station's history as a table (time, then each quantity as on the panels), oldest first; it
// reads the station's live history, so "Refresh data" shows the records taken since it opened,
// and saves the table as tab-delimited text. Modal. GUI thread only.
#include <memory>

#include "platform/ui/dialog.h"

class CStationXDlg;
class TSpread;

class CFixedSheetXDlg : public platform::Dialog {
 public:
  enum : int { IDD = 779, IDC_SHEET = 201, IDC_PLACE = 1162, IDC_SAVE = 1000, IDC_REFRESH = 1001 };

  CFixedSheetXDlg(const CStationXDlg* source, platform::MessageWindow* parent);
  ~CFixedSheetXDlg() override;

  TSpread* Sheet() const { return sheet_; }
  // The sheet anew from the station's history.
  void Fill();
  // Asks for a file and writes the sheet into it; a failure is said.
  void SaveToFile();

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;

 private:
  const CStationXDlg* source_;
  TSpread* sheet_ = nullptr;  // owned by the dialog's widget
};
