#pragma once
// The data-set panel of the data browser (dialog 731): the name and comments of one data set,
// when it was added and whether it is the default data set. It edits the page's copy of the set
// and writes it back through the document on Save; Cancel and Escape reload the fields from the
// copy. The panel never closes itself. GUI thread only.
#include "platform/ui/dialog.h"
#include "quenvar/model/data/var_set.h"

class CVarSetOptionXDlg : public platform::Dialog {
 public:
  enum : int {
    IDD = 731,
    IDC_SAVE = 1000,
    IDC_CANCEL_EDITS = 1001,
    IDC_NAME = 1072,
    IDC_ADDED = 1088,
    IDC_DEFAULT = 1089,
    IDC_COMMENTS = 1254,
  };

  explicit CVarSetOptionXDlg(platform::MessageWindow* parent);

  // The page's copy of the data set (not owned); null until the page sets it.
  TVarSetX* editedSet = nullptr;

  // Fills the fields from the copy and updates Save and Cancel.
  void LoadFromSet();
  // The name and comments fields equal the copy's (exact text).
  bool IsUnchanged() const;
  // Checks the name and hands the copy back to the document; false when refused.
  bool Save();
  // Save and Cancel enabled exactly while the panel is modified (and nothing is collecting).
  void UpdateButtons();

 protected:
  bool OnInitDialog() override;
  void OnCancel() override;
  bool OnCommand(int id, unsigned code) override;

 private:
  // The name, without white space at either end, is neither empty nor another data set's.
  bool ValidateName();
  void RejectName(unsigned stringId);
};
