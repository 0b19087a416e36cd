/*
 * Runs the new-course name dialog. OnOK passes the typed text and the server's local folder to
 * CheckCourseName. When the name passes, it keeps the trimmed name and closes; otherwise it shows
 * the refusal text and selects the whole field for retyping.
 */
#include "quenvar/fileclient/ui/file_path_dlg.h"

#include "platform/core/string_table.h"
#include "platform/ui/message_box.h"
#include "quenvar/fileclient/ui/online_names.h"

using namespace platform;

CFilePathXDlg::CFilePathXDlg(MessageWindow* parent) : Dialog(IDD, parent) {}

bool CFilePathXDlg::OnInitDialog() {
  if (auto* edit = Item<EditControl>(IDC_NAME)) edit->LimitText(kMaxNameCharacters);
  return true;
}

void CFilePathXDlg::OnOK() {
  std::wstring checked;
  const unsigned refused = CheckCourseName(GetDlgItemText(GetSafeHwnd(), IDC_NAME), folder, &checked);
  if (refused == 0) {
    name = checked;
    EndDialog(IDOK);
    return;
  }
  AfxMessageBox(LoadString(refused), MB_OK | MB_ICONEXCLAMATION);
  if (auto* edit = Item<EditControl>(IDC_NAME)) {
    edit->SetSel(0, -1);
    edit->ScrollCaret();
    edit->SetFocus();
  }
}
