/*
 * Implements Pellune's window around one TServer held in the dialog. DoDataExchange moves the
 * settings and Auto Start between that TServer and the controls. The Start button reads the
 * controls, refuses settings that CheckServerSettings rejects, then starts or stops the file
 * server, and UpdateControls locks or frees the fields to match. The settings file and Auto Start
 * are written after a successful start, on any Auto Start click, and from the WM_DESTROY handler
 * once the server has stopped. OnCancel reads the controls first, so that last write sees what was
 * typed.
 */
#include "pellune/pellune_dlg.h"

#include <QIcon>
#include <QLabel>

#include <algorithm>

#include "pellune/server_settings.h"
#include "pellune/string_ids.h"
#include "platform/core/narrow_text.h"
#include "platform/core/number_format.h"
#include "platform/core/paths.h"
#include "platform/core/string_table.h"
#include "platform/ui/image.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "shared/language/language_dlg.h"

using namespace platform;

namespace {

// The port as typed: digits alone (blanks around them allowed), else 0, which no check passes.
int PortOfText(const std::wstring& text) {
  // Only spaces are trimmed, so " 5000 " gives first 1 and last 4 and reads as 5000; a tab or an
  // inner blank gives 0.
  const std::size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos) return 0;
  const std::size_t last = text.find_last_not_of(L' ');
  // At most six digits reach the loop, so the value stays below a million and cannot overflow an
  // int.
  if (last - first + 1 > 6) return 0;
  int port = 0;
  for (std::size_t i = first; i <= last; ++i) {
    if (text[i] < L'0' || text[i] > L'9') return 0;
    port = port * 10 + (text[i] - L'0');
  }
  return port;
}

}  // namespace

// The settings file and the profile are read before the window exists, so OnInitDialog has values
// to show.
CPelluneDlg::CPelluneDlg() : Dialog(IDD), settings_(LoadServerSettings()), autorun_(ReadAutorun()) {}

CPelluneDlg::~CPelluneDlg() {
  // While the server and the settings still stand: the destroy handler stops and keeps them.
  DestroyWindowNow();
}

bool CPelluneDlg::OnInitDialog() {
  // From here on, WM_DESTROY stops the server and writes the settings.
  started_ = true;
  const struct {
    int id;
    std::size_t limit;
  } limits[] = {{IDC_NAME, kMaxNameLength},   {IDC_IPADDR, kMaxAddressLength},    {IDC_PORT, 5},
                {IDC_LABEL, kMaxLabelLength}, {IDC_ROOTPATH, kMaxRootPathLength}, {IDC_COMMENT, kMaxCommentLength}};
  for (const auto& l : limits) {
    if (auto* edit = Item<EditControl>(l.id)) edit->LimitText(static_cast<int>(l.limit));
  }
  if (Control* browse = GetDlgItem(IDC_BROWSE)) browse->ShowWindow(SW_HIDE);
  // The controls are filled before the start below, because a start reads its settings back from
  // them.
  DoDataExchange(false);
  UpdateControls();
  // With Auto Start on, the server starts at once with the loaded settings, and refusals show as
  // after a click.
  if (autorun_) OnBnClickedStart();
  return true;
}

void CPelluneDlg::DoDataExchange(bool save) {
  const Handle h = GetSafeHwnd();
  auto* autorun = Item<ButtonControl>(IDC_AUTORUN);
  if (save) {
    // The address field is never read back: it shows the profile's bind address, so
    // settings_.ipaddr keeps what was loaded.
    settings_.name = GetDlgItemText(h, IDC_NAME);
    settings_.port = PortOfText(GetDlgItemText(h, IDC_PORT));
    settings_.label = GetDlgItemText(h, IDC_LABEL);
    settings_.rootpath = GetDlgItemText(h, IDC_ROOTPATH);
    settings_.comment = GetDlgItemText(h, IDC_COMMENT);
    // Without an Auto Start control, autorun_ keeps its value.
    if (autorun) autorun_ = autorun->GetCheck() == BST_CHECKED;
    return;
  }
  SetDlgItemText(h, IDC_NAME, settings_.name);
  SetDlgItemText(h, IDC_PORT, std::to_wstring(settings_.port));
  SetDlgItemText(h, IDC_LABEL, settings_.label);
  SetDlgItemText(h, IDC_ROOTPATH, settings_.rootpath);
  SetDlgItemText(h, IDC_COMMENT, settings_.comment);
  if (autorun) autorun->SetCheck(autorun_ ? BST_CHECKED : BST_UNCHECKED);
}

void CPelluneDlg::UpdateControls() {
  const bool stopped = !server_.IsRunning();
  // While the server runs these controls are disabled and the button reads Stop; they are enabled
  // again once it stops.
  for (int id : {IDC_NAME, IDC_PORT, IDC_LABEL, IDC_COMMENT, IDC_BROWSE}) {
    if (Control* c = GetDlgItem(id)) c->EnableWindow(stopped);
  }
  SetDlgItemText(GetSafeHwnd(), IDC_START, LoadString(stopped ? kStringStart : kStringStop));
  // The address the server listens on, or would at the next start: the profile's, not the settings
  // file's, which no start reads.
  SetDlgItemText(GetSafeHwnd(), IDC_IPADDR, Utf8ToWide(stopped ? ReadBindAddress() : boundAddress_));
}

void CPelluneDlg::OnBnClickedStart() {
  if (server_.IsRunning()) {
    if (server_.Stop()) {
      UpdateControls();
    } else {
      AfxMessageBox(kStringStopFailed, MB_OK | MB_ICONEXCLAMATION);
    }
    return;
  }
  DoDataExchange(true);
  if (const unsigned refusal = CheckServerSettings(settings_)) {
    std::wstring text = LoadString(refusal);
    // The port refusal gets the allowed range filled into its text.
    if (refusal == kStringPortInvalid) text = FormatText(text, {kMinServerPort, kMaxServerPort});
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The description clients receive carries no address of its own.
  TServer description = settings_;
  description.ipaddr.clear();
  TServerOptions options;
  // The bind address comes from the profile at each start, never from the settings file.
  options.bindAddress = ReadBindAddress();
  if (!server_.Start(description, UserDataFolder(), options)) {
    AfxMessageBox(kStringStartFailed, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // Kept so the address field shows what the running server used, even if the profile changes
  // meanwhile.
  boundAddress_ = options.bindAddress;
  SaveServerSettings();
  UpdateControls();
}

void CPelluneDlg::SaveServerSettings() {
  DoDataExchange(true);
  KeepSettings();
}

void CPelluneDlg::KeepSettings() {
  ::SaveServerSettings(settings_);
  WriteAutorun(autorun_);
}

void CPelluneDlg::OnCancel() {
  // The controls go before the window's destroy handler runs, so what they show is taken now.
  DoDataExchange(true);
  Dialog::OnCancel();
}

bool CPelluneDlg::OnCommand(int id, unsigned code) {
  if (code != BN_CLICKED) return Dialog::OnCommand(id, code);
  switch (id) {
    // Any click on Auto Start writes the settings, including whatever the fields hold then.
    case IDC_AUTORUN:
      SaveServerSettings();
      return true;
    case IDC_START:
      OnBnClickedStart();
      return true;
    case IDC_LANGUAGE:
      CLanguageDlg(LanguageSet::EnglishChineseVietnamese, this).DoModal();
      return true;
    default:
      return Dialog::OnCommand(id, code);
  }
}

void CPelluneDlg::OnContextMenu(LParam screenPoint) {
  const std::wstring about = LoadString(kStringAboutBox);
  // With no About text there is no item, so no menu is shown.
  if (about.empty()) return;
  MenuItem item;
  item.id = IDM_ABOUTBOX;
  item.text = about;
  // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed, instead of
  // posting a command.
  const unsigned chosen = TrackPopupMenu({item}, TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                         Point{GetXLParam(screenPoint), GetYLParam(screenPoint)}, nullptr);
  // Sent as a system command, so WindowProc's WM_SYSCOMMAND case opens the About box.
  if (chosen != 0) SendMessage(GetSafeHwnd(), WM_SYSCOMMAND, chosen, 0);
}

void CPelluneDlg::OnDestroy() {
  // The server stops before the settings are written; a failed stop is not reported here.
  server_.Stop();
  KeepSettings();
}

LResult CPelluneDlg::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_SYSCOMMAND:
      // The low four bits of a system command's wParam belong to the system, so they are masked
      // off before comparing.
      if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg(this).DoModal();
        return 0;
      }
      break;
    case WM_CONTEXTMENU:
      OnContextMenu(lParam);
      return 0;
    case WM_DESTROY:
      // A window that was never shown has nothing to keep.
      if (started_) {
        // Cleared first, so the stop and the write run only once however many destroy messages
        // arrive.
        started_ = false;
        OnDestroy();
      }
      break;
  }
  return Dialog::WindowProc(message, wParam, lParam);
}

bool CAboutDlg::OnInitDialog() {
  if (Control* place = GetDlgItem(IDC_ICON)) {
    // The label is owned by its Qt parent widget and is deleted with it; it is sized to a square
    // of the placeholder's smaller side.
    auto* icon = new QLabel(place->Widget());
    const int side = std::min(place->Widget()->width(), place->Widget()->height());
    icon->setPixmap(LoadIconResource("icon").pixmap(side, side));
    icon->resize(side, side);
  }
  return true;
}
