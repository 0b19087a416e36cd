/*
 * Drives the data-set panel over the copy in editedSet. LoadFromSet shows the copy's name and
 * comments, whether its ID is the default set's, and its creation time. Save and Cancel are
 * enabled only while the document is idle and the fields differ from the copy. Save checks the
 * name, writes the fields into the copy and hands it to the document.
 */
#include "quenvar/shell/var_set_option_dlg.h"

#include <ctime>
#include <cwchar>

#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/ui/message_box.h"
#include "quenvar/model/document/application_document.h"
#include "quenvar/string_ids.h"

using platform::EditControl;

namespace {

// The local time of `seconds` in the string table's format.
std::wstring AddedText(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  // A time that localtime_r cannot convert shows as empty text.
  if (!localtime_r(&t, &local)) return {};
  wchar_t text[128];
  // wcsftime returns 0 when the formatted text plus its terminator would not fit into 128
  // characters, which also yields an empty string.
  const std::size_t n = std::wcsftime(text, 128, platform::LoadString(kStringAddedFormat).c_str(), &local);
  return std::wstring(text, n);
}

}  // namespace

CVarSetOptionXDlg::CVarSetOptionXDlg(platform::MessageWindow* parent) : Dialog(IDD, parent) {
  SetBackgroundColor(platform::RGB(255, 255, 255));
}

bool CVarSetOptionXDlg::OnInitDialog() {
  if (!editedSet) return true;
  LoadFromSet();
  auto* name = Item<EditControl>(IDC_NAME);
  name->SetSel(0, -1);
  name->SetFocus();
  // Returning false leaves the focus on the name field with its whole text selected.
  return false;
}

void CVarSetOptionXDlg::LoadFromSet() {
  if (!editedSet) return;
  GetDlgItem(IDC_NAME)->SetWindowText(editedSet->VarObjectName);
  GetDlgItem(IDC_COMMENTS)->SetWindowText(editedSet->VarSetComments);
  GetDlgItem(IDC_DEFAULT)
      ->SetWindowText(platform::LoadString(editedSet->ID == kDefaultVarSetId ? kStringYes : kStringNo));
  GetDlgItem(IDC_ADDED)->SetWindowText(AddedText(editedSet->VarSetCreationTime));
  for (int id : {IDC_NAME, IDC_COMMENTS}) GetDlgItem(id)->EnableWindow(DocumentIdle());
  UpdateButtons();
}

bool CVarSetOptionXDlg::IsUnchanged() const {
  return !editedSet || (GetDlgItem(IDC_NAME)->GetWindowText() == editedSet->VarObjectName &&
                        GetDlgItem(IDC_COMMENTS)->GetWindowText() == editedSet->VarSetComments);
}

void CVarSetOptionXDlg::UpdateButtons() {
  // While collecting nothing may be saved, so neither button offers anything.
  const bool modified = DocumentIdle() && !IsUnchanged();
  GetDlgItem(IDC_SAVE)->EnableWindow(modified);
  GetDlgItem(IDC_CANCEL_EDITS)->EnableWindow(modified);
}

void CVarSetOptionXDlg::RejectName(unsigned stringId) {
  auto* name = Item<EditControl>(IDC_NAME);
  name->SetSel(0, -1);
  name->SetFocus();
  platform::AfxMessageBox(stringId, platform::MB_ICONWARNING);
}

bool CVarSetOptionXDlg::ValidateName() {
  std::wstring name = platform::TrimBlanks(GetDlgItem(IDC_NAME)->GetWindowText());
  if (name.empty()) {
    RejectName(kStringNameEmpty);
    return false;
  }
  // Passing the set's own ID lets a set keep its current name without counting as a duplicate.
  if (g_pCurrentDoc && !g_pCurrentDoc->UniqueVarSetName(name, editedSet->ID)) {
    RejectName(kStringNameTaken);
    return false;
  }
  return true;
}

bool CVarSetOptionXDlg::Save() {
  if (!editedSet || !g_pCurrentDoc) return false;
  // The name check works on the trimmed text, but the copy receives the field's text as typed.
  const std::wstring name = GetDlgItem(IDC_NAME)->GetWindowText();
  const std::wstring comments = GetDlgItem(IDC_COMMENTS)->GetWindowText();
  if (!ValidateName()) return false;
  editedSet->VarObjectName = name;
  editedSet->VarSetComments = comments;
  if (!g_pCurrentDoc->ApplyVarSetOptions(*editedSet)) return false;
  UpdateButtons();
  return true;
}

void CVarSetOptionXDlg::OnCancel() {
  LoadFromSet();
}

bool CVarSetOptionXDlg::OnCommand(int id, unsigned code) {
  if ((id == IDC_NAME || id == IDC_COMMENTS) && code == platform::EN_CHANGE) {
    UpdateButtons();
    return true;
  }
  if (id == IDC_SAVE && code == platform::BN_CLICKED) {
    // Save runs only while the document is idle; otherwise the click only refreshes the buttons.
    if (DocumentIdle()) Save();
    UpdateButtons();
    return true;
  }
  if (id == IDC_CANCEL_EDITS && code == platform::BN_CLICKED) {
    LoadFromSet();
    return true;
  }
  return Dialog::OnCommand(id, code);
}
