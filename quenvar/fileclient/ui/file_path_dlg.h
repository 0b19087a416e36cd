#pragma once
// The name of a new course (dialog 763). OK checks the name and tries it out below the server's
// local folder as the server would create it (CheckCourseName); a refused name is said why,
// selected and kept for typing again. GUI thread only.
#include <string>

#include "platform/ui/dialog.h"

class CFilePathXDlg : public platform::Dialog {
 public:
  enum { IDD = 763, IDC_NAME = 1085 };
  enum : int { kMaxNameCharacters = 128 };

  explicit CFilePathXDlg(platform::MessageWindow* parent = nullptr);

  std::string folder;  // the server's local folder, set before the dialog runs
  std::wstring name;   // after OK: the name as typed, without the blanks around it

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
};
