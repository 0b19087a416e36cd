#pragma once
// The user dialog (180): the role and the name of the user settings. OK stores both into the
// record; Cancel changes nothing.
#include "platform/ui/dialog.h"

class CUserXDlg : public platform::Dialog {
 public:
  explicit CUserXDlg(platform::MessageWindow* parent = nullptr);

  enum : int { IDD = 180, IDC_STUDENT = 1086, IDC_TEACHER = 1087, IDC_USER_NAME = 1077 };

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
};
