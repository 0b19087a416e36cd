/*
 * Edits or shows one resource server's entry. OnInitDialog fills the fields from the public
 * members. In view mode it disables the address, port and comment fields, hides OK and the cloud
 * button, and gives Cancel OK's caption. OnOK checks the port, then the address, copies the fields
 * back into the members, and ends only when CheckDuplicate finds no slot with a client on the same
 * address and port. The cloud button puts the profile's preset address and the fixed cloud port
 * through the same duplicate check. The manager is only read, to scan its slots.
 */
#include "quenvar/fileclient/ui/file_server_dlg.h"

#include "platform/core/number_format.h"
#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/ui/message_box.h"
#include "platform/ui/numeric_edit.h"
#include "quenvar/fileclient/file_client_manager.h"
#include "quenvar/fileclient/server_address.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

const wchar_t kSection[] = L"FileClient";
const wchar_t kCloudKey[] = L"CloudServer";

// Digits alone (blanks around them allowed) within the ports a server may use; else 0.
int PortOfText(const std::wstring& text) {
  const std::wstring digits = TrimBlanks(text);
  // More than five digits is refused before the loop, so the int sum cannot overflow. For example,
  // " 5100 " trims to "5100" and builds 5, 51, 510, 5100, which IsServerPort then judges.
  if (digits.empty() || digits.size() > 5) return 0;
  int port = 0;
  for (const wchar_t c : digits) {
    if (c < L'0' || c > L'9') return 0;
    port = port * 10 + (c - L'0');
  }
  return IsServerPort(port) ? port : 0;
}

}  // namespace

CFileServerXDlg::CFileServerXDlg(const TFileClientManager& manager, MessageWindow* parent)
    : Dialog(IDD, parent), manager_(manager) {}

std::wstring CFileServerXDlg::CloudServerAddress() {
  // A profile value that IsServerAddress rejects counts as no setting, so the cloud button stays
  // hidden.
  const std::wstring address = TrimBlanks(GetProfileString(kSection, kCloudKey, L""));
  return IsServerAddress(address) ? address : std::wstring();
}

bool CFileServerXDlg::OnInitDialog() {
  const Handle h = GetSafeHwnd();
  if (auto* portEdit = Item<CInputMaskEdit>(IDC_PORT)) portEdit->mode = 1;  // digits only
  for (const auto& [id, limit] : {std::pair{IDC_ADDRESS, 64}, std::pair{IDC_NAME, 64}, std::pair{IDC_COMMENT, 128}})
    if (auto* edit = Item<EditControl>(id)) edit->LimitText(limit);
  SetDlgItemText(h, IDC_ADDRESS, address);
  SetDlgItemText(h, IDC_PORT, std::to_wstring(port));
  SetDlgItemText(h, IDC_NAME, name);
  SetDlgItemText(h, IDC_LABEL, label);
  SetDlgItemText(h, IDC_COMMENT, comment);
  if (mode == kView) {
    SetWindowText(LoadString(kStringServerProperty));
    for (int id : {IDC_ADDRESS, IDC_PORT, IDC_COMMENT}) GetDlgItem(id)->EnableWindow(false);
    GetDlgItem(IDOK)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_ADD_CLOUD)->ShowWindow(SW_HIDE);
    // Cancel takes OK's caption, so the one visible button closes the view.
    SetDlgItemText(h, IDCANCEL, GetDlgItemText(h, IDOK));
  } else if (CloudServerAddress().empty()) {
    GetDlgItem(IDC_ADD_CLOUD)->ShowWindow(SW_HIDE);
  }
  return true;
}

bool CFileServerXDlg::OnCommand(int id, unsigned code) {
  if (id == IDC_ADD_CLOUD && code == BN_CLICKED) {
    OnAddCloudServer();
    return true;
  }
  return Dialog::OnCommand(id, code);
}

void CFileServerXDlg::SelectField(int id) {
  if (auto* edit = Item<EditControl>(id)) {
    edit->SetFocus();
    edit->SetSel(0, -1);
    edit->ScrollCaret();
  }
}

void CFileServerXDlg::OnOK() {
  // View mode closes without reading or checking any field.
  if (mode == kView) {
    EndDialog(IDOK);
    return;
  }
  const Handle h = GetSafeHwnd();
  // The port is checked first. PortOfText returns 0 for anything that is not a plain in-range
  // number.
  const int typedPort = PortOfText(GetDlgItemText(h, IDC_PORT));
  if (typedPort == 0) {
    // The message names the allowed port range from the two bounds.
    AfxMessageBox(FormatText(LoadString(kStringPortRange), {kMinServerPort, kMaxServerPort}),
                  MB_OK | MB_ICONEXCLAMATION);
    SelectField(IDC_PORT);
    return;
  }
  const std::wstring typedAddress = TrimBlanks(GetDlgItemText(h, IDC_ADDRESS));
  // A connection could never start with anything else.
  if (!IsServerAddress(typedAddress)) {
    AfxMessageBox(kStringBadServerAddress, MB_OK | MB_ICONEXCLAMATION);
    SelectField(IDC_ADDRESS);
    return;
  }
  // The members are set before CheckDuplicate, which compares them. A refused duplicate therefore
  // leaves them holding the typed values.
  address = typedAddress;
  port = typedPort;
  label = TrimBlanks(GetDlgItemText(h, IDC_LABEL));
  // Unlike the label, the comment keeps its surrounding blanks.
  comment = GetDlgItemText(h, IDC_COMMENT);
  if (!CheckDuplicate()) return;
  EndDialog(IDOK);
}

void CFileServerXDlg::OnAddCloudServer() {
  const std::wstring cloud = CloudServerAddress();
  if (cloud.empty()) return;
  // Address, port and comment are replaced without reading the fields; name and label keep their
  // values.
  address = cloud;
  port = kCloudPort;
  comment = LoadString(kStringCloudServerComment);
  if (CheckDuplicate()) EndDialog(IDOK);
}

bool CFileServerXDlg::CheckDuplicate() {
  // Slots without a client are skipped. Address and port must both match for a refusal.
  for (std::size_t id = 0; id < manager_.SlotCount(); ++id) {
    if (!manager_.GetClient(static_cast<int>(id))) continue;
    const TServer server = manager_.ServerOf(static_cast<int>(id));
    if (server.ipaddr == address && server.port == port) {
      AfxMessageBox(kStringServerExists, MB_OK | MB_ICONEXCLAMATION);
      // Focus goes to the address field, even when the check came from the cloud button.
      SelectField(IDC_ADDRESS);
      return false;
    }
  }
  return true;
}
