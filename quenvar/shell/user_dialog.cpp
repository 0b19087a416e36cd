/*
 * Edits the user settings instance: OnInitDialog checks the student or teacher button from its
 * user type and fills in the name, and OnOK writes both back before ending with IDOK.
 */
#include "quenvar/shell/user_dialog.h"

#include "quenvar/shell/user_settings.h"

using namespace platform;

CUserXDlg::CUserXDlg(MessageWindow* parent) : Dialog(IDD, parent) {}

bool CUserXDlg::OnInitDialog() {
  const UserSettings& user = UserSettings::Instance();
  const bool teacher = user.UserType == UserSettings::Teacher;
  Item<ButtonControl>(IDC_STUDENT)->SetCheck(teacher ? BST_UNCHECKED : BST_CHECKED);
  Item<ButtonControl>(IDC_TEACHER)->SetCheck(teacher ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(GetSafeHwnd(), IDC_USER_NAME, user.UserName);
  return true;
}

void CUserXDlg::OnOK() {
  UserSettings& user = UserSettings::Instance();
  // Anything but a checked teacher button is saved as student.
  user.UserType =
      Item<ButtonControl>(IDC_TEACHER)->GetCheck() == BST_CHECKED ? UserSettings::Teacher : UserSettings::Student;
  user.UserName = GetDlgItemText(GetSafeHwnd(), IDC_USER_NAME);
  EndDialog(IDOK);
}
