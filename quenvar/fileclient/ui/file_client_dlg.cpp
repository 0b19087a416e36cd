/*
 * Shows the file servers the manager holds, the courses of the chosen server and the files of the
 * chosen course, and turns buttons, menu commands and row clicks into requests sent through the
 * chosen server's client. The manager reports changes as messages to the dialog's window;
 * WindowProc routes each to a handler that rebuilds or repaints only what it touches. A slot
 * number is both the manager's key and the server panel's item id, and IsSlot checks that a slot
 * still holds a client. The refresh timer, set at start and whenever a server item is chosen, asks
 * the server for its tree and refills both lists. A downloaded file is opened by copying it into
 * the data folder and handing the copy to the host.
 */
#include "quenvar/fileclient/ui/file_client_dlg.h"

#include <sys/stat.h>

#include <QWidget>

#include <algorithm>

#include "platform/core/paths.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/core/text_file.h"
#include "platform/core/timers.h"
#include "platform/ui/application.h"
#include "platform/ui/image.h"
#include "platform/ui/message_box.h"
#include "quenvar/fileclient/file_client_manager.h"
#include "quenvar/fileclient/ui/file_path_dlg.h"
#include "quenvar/fileclient/ui/file_server_dlg.h"
#include "quenvar/fileclient/ui/file_upload_dlg.h"
#include "quenvar/fileclient/ui/online_files_host.h"
#include "quenvar/fileclient/ui/online_names.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/string_ids.h"
#include "shared/fileshare/fileshare_msg.h"

using namespace platform;

namespace {

// Indexes into the image list OnInitDialog gives the server panel: offline first, online second.
enum : int { kServerOffline = 0, kServerOnline = 1 };
// Indexes into the course list's images: closed folder first, open folder second.
enum : int { kCourseClosed = 0, kCourseOpen = 1 };
constexpr int kServerIconPixels = 32;
// A placeholder this wide or narrower leaves the server panel hidden.
constexpr int kNarrowestPanel = 20;
constexpr int kDefaultPort = 5100;

// True for empty text and for text made only of spaces and tabs; any other character, a newline
// included, counts as text.
bool IsBlank(const std::wstring& text) {
  return text.find_first_not_of(L" \t") == std::wstring::npos;
}

// lstat does not follow a symbolic link, so a link reports false even when it points at a regular
// file; a missing path also gives false.
bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

FontDesc RowFont() {
  return DescribeFont(Dialog::DialogFont());
}

}  // namespace

// Codes in the first range read the string one below their value from kStringServerErrors, and
// codes in the second range the string two below; e.g. FS_ERR_PATH_NOT_FOUND reads
// kStringServerErrors + FS_ERR_PATH_NOT_FOUND - 1. Any other code gives empty text, and
// OnClientError still shows that in a box.
std::wstring ServerErrorText(int code) {
  if (code >= FS_ERR_PATH_NOT_FOUND && code <= FS_ERR_CANCELLED) return LoadString(kStringServerErrors + code - 1);
  if (code >= FS_ERR_COURSE_NOT_FOUND && code <= FS_ERR_FILE_IN_USE) return LoadString(kStringServerErrors + code - 2);
  return {};
}

CFileClientXDlg::CFileClientXDlg(TFileClientManager& manager, IOnlineFilesHost& host, MessageWindow* parent)
    : Dialog(IDD, parent), manager_(manager), host_(host) {
  UseControl(IDC_COURSES, CPathListBox::Make);
  UseControl(IDC_FILES, CFileListBox::Make);
}

bool CFileClientXDlg::OnInitDialog() {
  Files()->SetImages({LoadImageResource("fileclient/file"), LoadImageResource("fileclient/file_downloaded")});
  Courses()->SetImages({LoadImageResource("fileclient/course"), LoadImageResource("fileclient/course_open")});
  // Rows look their files up in the tree of the server they were filled from.
  Files()->SetEntryLookup([this](const std::wstring& path) -> TFileItem* {
    TFileClient* client = manager_.GetClient(filesServer_);
    return client ? client->root.FindFile(path) : nullptr;
  });
  Files()->SetTeacherQuery([this] { return host_.UserRole() == IOnlineFilesHost::Teacher; });

  // The panel takes the placeholder's rectangle and the placeholder is hidden.
  Control* place = GetDlgItem(IDC_SERVERS_PLACE);
  const Rect area = place->GetRectInParent();
  place->ShowWindow(SW_HIDE);
  servers_ = new CMenuTaskPanel(this, IDC_SERVERS);
  Adopt(servers_);
  servers_->Widget()->setFont(DialogFont());
  servers_->MoveWindow(area);
  servers_->ShowWindow(area.Width() > kNarrowestPanel ? SW_SHOW : SW_HIDE);
  servers_->SetImages({LoadImageResource("fileclient/server_offline"), LoadImageResource("fileclient/server_online")},
                      kServerIconPixels);
  serverGroup_ = servers_->AddGroup(LoadString(kStringServerGroup), true);

  UpdateRoleTexts();
  FillServerList();
  SetTimer(GetSafeHwnd(), IDT_REFRESH_SERVER, kRefreshMs);
  // Set last: the handlers call servers_ without a null check, so messages must not arrive before
  // the panel exists.
  manager_.SetNotifyWindow(GetSafeHwnd());
  return true;
}

LResult CFileClientXDlg::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  const int id = static_cast<int>(wParam);
  switch (message) {
    // Manager messages and timers are stopped before the window goes; the message then still
    // reaches Dialog::WindowProc.
    case WM_DESTROY:
      manager_.SetNotifyWindow(0);
      KillAllTimers(GetSafeHwnd());
      break;
    case WM_TIMER:
      // The timer fires once: it is killed on firing, so each SetTimer leads to at most one
      // refresh.
      if (wParam == IDT_REFRESH_SERVER) {
        KillTimer(GetSafeHwnd(), IDT_REFRESH_SERVER);
        RefreshServerView();
      }
      return 0;
    case WM_FILECLIENT_CONNECT_STATE:
      OnConnectState(id);
      return 0;
    case WM_FILECLIENT_LIST_CHANGED:
      OnListChanged(id);
      return 0;
    case WM_FILECLIENT_SERVER_INFO:
      OnServerInfo(id);
      return 0;
    case WM_FILECLIENT_ERROR:
      OnClientError(id, static_cast<int>(lParam));
      return 0;
    case WM_FILECLIENT_SERVER_ADDED:
      OnServerAdded(id);
      return 0;
    case WM_FILECLIENT_SERVER_REMOVED:
      OnServerRemoved(id);
      return 0;
    case WM_FILECLIENT_DOWNLOAD:
      OnDownloadChanged(id, lParam);
      return 0;
    // Row-level messages come from the file list, with the row in wParam.
    case WM_FILELIST_ROW_BUTTON:
      OnFileAction(id);
      return 0;
    case WM_FILELIST_MENU_COMMAND:
      OnFileMenuCommand(id, static_cast<unsigned>(lParam));
      return 0;
    default:
      break;
  }
  return Dialog::WindowProc(message, wParam, lParam);
}

// Course selection changes refill the file list, and a click on the user name label edits the
// user; every other notification from these two controls is swallowed.
bool CFileClientXDlg::OnCommand(int id, unsigned code) {
  if (id == IDC_COURSES) {
    if (code == LBN_SELCHANGE) FillFileList();
    return true;
  }
  if (id == IDC_USER_NAME) {
    if (code == STN_CLICKED) OnUserName();
    return true;
  }
  // Only button clicks reach the switch; a button and its menu command share one handler.
  if (code != BN_CLICKED) return Dialog::OnCommand(id, code);
  switch (static_cast<unsigned>(id)) {
    case IDC_ADD_SERVER:
    case ID_ONLINE_ADD_SERVER:
      OnAddServer();
      return true;
    case IDC_REMOVE_SERVER:
    case ID_ONLINE_REMOVE_SERVER:
      OnRemoveServer();
      return true;
    case ID_ONLINE_SERVER_PROPERTY:
      OnServerProperty();
      return true;
    case IDC_ADD_COURSE:
    case ID_ONLINE_ADD_COURSE:
      OnAddCourse();
      return true;
    case IDC_DELETE_COURSE:
    case ID_ONLINE_DELETE_COURSE:
      OnDeleteCourse();
      return true;
    case IDC_UPLOAD:
      OnUpload();
      return true;
    case IDC_PACKAGE:
    case ID_ONLINE_DOWNLOAD_ALL:
      return true;
    default:
      return Dialog::OnCommand(id, code);
  }
}

LResult CFileClientXDlg::OnNotify(const NotifyHeader& header, bool* handled) {
  // Choosing a server refreshes through the timer instead of at once.
  if (static_cast<int>(header.idFrom) == IDC_SERVERS && header.code == TPN_ITEMSELECTED) {
    SetTimer(GetSafeHwnd(), IDT_REFRESH_SERVER, kRefreshMs);
    *handled = true;
    return 0;
  }
  return Dialog::OnNotify(header, handled);
}

// False wherever the manager has no client for the id, which covers a removed slot and -1 as
// GetClient reports it.
bool CFileClientXDlg::IsSlot(int id) const {
  return manager_.GetClient(id) != nullptr;
}

int CFileClientXDlg::SelectedClientIndex() const {
  const int id = servers_ ? servers_->GetSelectedItem() : -1;
  return IsSlot(id) ? id : -1;
}

// The item a context menu was opened on wins over the selection; if that item is no longer a slot
// the result is -1, with no fall-back to the selection.
int CFileClientXDlg::CommandClientIndex() const {
  const int item = servers_ ? servers_->ItemOfMenu() : -1;
  if (item < 0) return SelectedClientIndex();
  return IsSlot(item) ? item : -1;
}

TFileClient* CFileClientXDlg::SelectedClient() const {
  return manager_.GetClient(SelectedClientIndex());
}

// Only a started client with connected equal to 1 counts; any other value of connected means not
// connected.
TFileClient* CFileClientXDlg::ConnectedClient() const {
  TFileClient* client = SelectedClient();
  return client && client->IsStarted() && client->connected == 1 ? client : nullptr;
}

TDirNode* CFileClientXDlg::SelectedCourse() const {
  TFileClient* client = SelectedClient();
  const int row = Courses()->GetCurSel();
  if (!client || row < 0) return nullptr;
  // A course row names a top-level node: the row "Math" is looked up as "\Math".
  return client->root.FindNode(L"\\" + Courses()->GetText(row));
}

// The role decides which course buttons show and what the upload button says; the package button
// is hidden in both roles, and a blank user name shows as a placeholder string.
void CFileClientXDlg::UpdateRoleTexts() {
  const bool teacher = host_.UserRole() == IOnlineFilesHost::Teacher;
  const Handle h = GetSafeHwnd();
  GetDlgItem(IDC_ADD_COURSE)->ShowWindow(teacher ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_DELETE_COURSE)->ShowWindow(teacher ? SW_SHOW : SW_HIDE);
  SetDlgItemText(h, IDC_UPLOAD, LoadString(teacher ? kStringDistribute : kStringSubmit));
  if (teacher) SetDlgItemText(h, IDC_PACKAGE, LoadString(kStringDownloadPackage));
  GetDlgItem(IDC_PACKAGE)->ShowWindow(SW_HIDE);
  const std::wstring user = host_.UserName();
  const std::wstring name = IsBlank(user) ? LoadString(kStringNoUserName) : user;
  SetWindowText(LoadString(teacher ? kStringTeacherCaption : kStringStudentCaption) + name);
  SetDlgItemText(h, IDC_USER_NAME, name + LoadString(teacher ? kStringTeacherMark : kStringStudentMark));
}

std::wstring CFileClientXDlg::ServerCaption(int id) const {
  const TServer server = manager_.ServerOf(id);
  // A server with no name yet is shown by its address in parentheses.
  return server.name.empty() ? L"(" + server.ipaddr + L")" : server.name;
}

void CFileClientXDlg::FillServerList() {
  // Rebuilt in the order of the slots; the chosen server stays chosen.
  const int focused = servers_->GetSelectedItem();
  for (int id : servers_->GetItemIds()) servers_->RemoveItem(id);
  // Empty slots are skipped; a client not started gets a disabled item.
  for (std::size_t slot = 0; slot < manager_.SlotCount(); ++slot) {
    const int id = static_cast<int>(slot);
    const TFileClient* client = manager_.GetClient(id);
    if (!client) continue;
    servers_->AddItem(serverGroup_, id, client->connected == 1 ? kServerOnline : kServerOffline, ServerCaption(id));
    servers_->SetItemEnabled(id, client->IsStarted());
  }
  // SelectItem(-1) clears the choice when the old item is gone, and the first item is chosen in
  // its place.
  servers_->SelectItem(servers_->HasItem(focused) ? focused : -1);
  if (servers_->GetSelectedItem() < 0 && servers_->GetItemCount() > 0)
    servers_->SelectItem(servers_->GetItemIds().front());
}

void CFileClientXDlg::RefreshServerView() {
  // The request carries the tree's time; the lists are refilled at once from the tree as it
  // stands.
  if (TFileClient* client = SelectedClient(); client && client->connected == 1) client->SendDirReq(client->root.time);
  FillCourseList();
  FillFileList();
}

void CFileClientXDlg::FillCourseList() {
  CPathListBox* list = Courses();
  const int position = list->GetCurSel();
  const std::wstring remembered = position >= 0 ? list->GetText(position) : std::wstring();
  list->ResetContent();
  const TFileClient* client = SelectedClient();
  if (!client) return;
  int selected = -1;
  for (const auto& node : client->root.nodes) {
    const int row = list->AddItem(node->name, 0, RowFont(), kCourseClosed);
    if (!remembered.empty() && node->name == remembered) selected = row;
  }
  const int count = list->GetCount();
  // With the old name gone, the same position is kept, else the row above, else the first.
  // Example: "B" was at position 2 and the list now has 2 rows: 2 is out, so row 1 is chosen. With
  // nothing chosen before (position -1), row 0 is chosen.
  if (selected < 0 && count > 0) {
    if (position >= 0 && position < count)
      selected = position;
    else if (position - 1 >= 0 && position - 1 < count)
      selected = position - 1;
    else
      selected = 0;
  }
  if (selected >= 0) list->SetCurSel(selected);
  // Images follow the selection so only the chosen course shows an open folder.
  for (int row = 0; row < count; ++row) list->SetItemImage(row, row == selected ? kCourseOpen : kCourseClosed);
  list->Remeasure();
}

void CFileClientXDlg::FillFileList() {
  CFileListBox* list = Files();
  const int top = list->GetTopIndex();
  const int position = list->GetCurSel();
  // The chosen file is remembered by path, since rows are rebuilt and their order may change.
  const std::wstring remembered = list->RowPath(position);
  list->ClearRows();
  // Updated before rows are added, so the entry lookup set in OnInitDialog resolves against this
  // server's tree.
  filesServer_ = SelectedClientIndex();
  // The open folder marks the chosen course.
  for (int row = 0; row < Courses()->GetCount(); ++row)
    Courses()->SetItemImage(row, row == Courses()->GetCurSel() ? kCourseOpen : kCourseClosed);
  Courses()->Remeasure();
  const TDirNode* course = SelectedCourse();
  if (!course) return;
  int selected = -1;
  for (const auto& file : course->files) {
    const std::wstring path = file->FullPath();
    const std::wstring text = file->name + L"\n" + FormatByteSize(file->size) + L" " + file->time;
    const int row = list->AddFileRow(text, path, file.get(), RowFont());
    if (!remembered.empty() && path == remembered) selected = row;
  }
  const int count = list->GetCount();
  // A row with the remembered path is chosen again at its old scroll position. Otherwise a
  // position past the end falls back one row: with 3 rows and position 3, row 2 is chosen; with
  // position -1, row 0 is chosen.
  if (selected >= 0) {
    list->SetCurSel(selected);
    list->SetTopIndex(top);
  } else if (count > 0 && top < count) {
    // A top row the list no longer has means the view is new: nothing is chosen for the person.
    list->SetTopIndex(top);
    const int near = std::max(0, position < count ? position : position - 1);
    if (near < count) list->SetCurSel(near);
  }
  ResetListBoxLook(*list);
}

// A file not yet downloaded is queued only through a connected client, a queued or downloading one
// is only reported, and a downloaded one is opened as a copy; any other state does nothing.
void CFileClientXDlg::OnFileAction(int row) {
  TFileClient* client = SelectedClient();
  TFileItem* entry = Files()->Entry(row);
  if (!client || !entry) return;
  switch (entry->state) {
    case kFileNotDownloaded:
      if (ConnectedClient())
        client->SendAddDownload(entry->FullPath());
      else
        AfxMessageBox(kStringConnectFirst, MB_OK | MB_ICONEXCLAMATION);
      break;
    case kFileQueued:
      AfxMessageBox(kStringQueuedAlready, MB_OK | MB_ICONINFORMATION);
      break;
    case kFileDownloading:
      AfxMessageBox(kStringDownloadingAlready, MB_OK | MB_ICONINFORMATION);
      break;
    case kFileDownloaded:
      OpenCopy(row);
      break;
    default:
      break;
  }
}

// Empty when there is no client, no entry or no local folder yet; otherwise the folder and the
// entry's full path, both as UTF-8.
std::string CFileClientXDlg::LocalFile(int row) const {
  const TFileClient* client = SelectedClient();
  const TFileItem* entry = Files()->Entry(row);
  if (!client || !entry) return {};
  const std::wstring folder = client->LocalFolder();
  if (folder.empty()) return {};
  return JoinPath(ToUtf8(folder), ToUtf8(entry->FullPath()));
}

void CFileClientXDlg::OpenCopy(int row) {
  std::wstring user = host_.UserName();
  // The user name is needed to choose the copy's path, so a blank name is asked for first, and
  // declining ends here.
  if (IsBlank(user)) {
    if (AfxMessageBox(kStringAskUserName, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    OnUserName();
    user = host_.UserName();
    if (IsBlank(user)) return;
  }
  TFileItem* entry = Files()->Entry(row);
  const std::string local = LocalFile(row);
  if (!entry || local.empty() || !IsRegularFile(local)) {
    AfxMessageBox(kStringCopyGone, MB_OK | MB_ICONEXCLAMATION);
    // The entry is looked up again after the box: while it is open, manager messages can refill
    // the rows. The copy is marked not downloaded so the row offers a download again.
    if ((entry = Files()->Entry(row))) {
      entry->state = kFileNotDownloaded;
      entry->localSize = 0;
    }
    Files()->Invalidate();
    return;
  }
  const std::string folder = JoinPath(manager_.DataFolder(), "userfiles");
  MakeFolders(folder);
  const std::string copy = ChooseCopyPath(folder, entry->name, user);
  // Files larger than kLargeFile are copied only after the person agrees.
  if (entry->size > kLargeFile && AfxMessageBox(kStringAskLargeFile, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  if (!CopyFileAtomic(local, copy)) {
    AfxMessageBox(kStringCopyFailed, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The dialog ends with IDOK before the copy is handed to the host.
  openedCopy_ = copy;
  EndDialog(IDOK);
  host_.OpenDocument(FromUtf8(copy));
}

void CFileClientXDlg::OnFileMenuCommand(int row, unsigned command) {
  switch (command) {
    case ID_ONLINE_OPEN_FOLDER:
      OnOpenFolder(row);
      break;
    case ID_ONLINE_DELETE_FILE:
      OnDeleteFile(row);
      break;
    case ID_ONLINE_OPEN_COPY:
    case ID_ONLINE_DOWNLOAD:
      OnFileAction(row);
      break;
    default:
      break;
  }
}

void CFileClientXDlg::OnOpenFolder(int row) {
  // The desktop's file manager shows the folder; nothing goes through a shell.
  const std::string local = LocalFile(row);
  const std::size_t slash = local.rfind('/');
  // A path with no slash, the empty one included, opens nothing.
  if (slash != std::string::npos) OpenWithDesktop(local.substr(0, slash));
}

void CFileClientXDlg::OnDeleteFile(int row) {
  const TFileItem* entry = Files()->Entry(row);
  if (!entry) return;
  if (TFileClient* client = ConnectedClient())
    client->SendDeleteFile(entry->FullPath());
  else
    AfxMessageBox(kStringConnectFirst, MB_OK | MB_ICONEXCLAMATION);
}

// The dialog starts with the default port and a placeholder name; only the address, port and
// comment are kept from it.
void CFileClientXDlg::OnAddServer() {
  CFileServerXDlg dialog(manager_, this);
  dialog.mode = CFileServerXDlg::kAdd;
  dialog.port = kDefaultPort;
  dialog.name = dialog.label = LoadString(kStringAcquiring);
  if (dialog.DoModal() != IDOK) return;
  TServer entry;
  entry.ipaddr = dialog.address;
  entry.port = dialog.port;
  entry.comment = dialog.comment;
  // Ten is what a person may add: an eleventh is said to be refused, not dropped unseen.
  if (manager_.AddClient(entry) < 0) AfxMessageBox(kStringServerListFull, MB_OK | MB_ICONEXCLAMATION);
}

void CFileClientXDlg::OnRemoveServer() {
  const int id = CommandClientIndex();
  if (id < 0) return;
  // The question names the server by its panel caption.
  const std::wstring question = LoadStringWith(kStringAskRemoveServer, servers_->GetItemCaption(id));
  if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES) manager_.RemoveClient(id);
}

// Shows the server's details only; the dialog's result is not used.
void CFileClientXDlg::OnServerProperty() {
  const int id = CommandClientIndex();
  if (id < 0) return;
  const TServer server = manager_.ServerOf(id);
  CFileServerXDlg dialog(manager_, this);
  dialog.mode = CFileServerXDlg::kView;
  dialog.address = server.ipaddr;
  dialog.comment = server.comment;
  dialog.label = server.label;
  dialog.name = server.name;
  dialog.port = server.port;
  dialog.DoModal();
}

// Needs a connected client and a known local folder; the new course's name is sent to the server,
// and the list changes only when the tree does.
void CFileClientXDlg::OnAddCourse() {
  if (SelectedClientIndex() < 0) return;
  TFileClient* client = ConnectedClient();
  if (!client) {
    AfxMessageBox(kStringConnectToAddCourse, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  const std::wstring folder = client->LocalFolder();
  if (folder.empty()) {
    AfxMessageBox(kStringWaitForServerInfo, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  CFilePathXDlg dialog(this);
  dialog.folder = ToUtf8(folder);
  if (dialog.DoModal() == IDOK) client->SendAddCourse(dialog.name);
}

void CFileClientXDlg::OnDeleteCourse() {
  const int row = Courses()->GetCurSel();
  if (SelectedClientIndex() < 0 || row < 0) return;
  TFileClient* client = ConnectedClient();
  if (!client) {
    AfxMessageBox(kStringConnectFirst, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  const std::wstring course = Courses()->GetText(row);
  // The course is named by its row text, as SelectedCourse finds it.
  if (AfxMessageBox(LoadStringWith(kStringAskDeleteCourse, course), MB_YESNO | MB_ICONQUESTION) == IDYES)
    client->SendDelCourse(course);
}

// Checks in order: a connected server, a saved document that is a regular file, a chosen course,
// and a name not yet taken in that course.
void CFileClientXDlg::OnUpload() {
  if (SelectedClientIndex() < 0) return;
  TFileClient* client = ConnectedClient();
  if (!client) {
    AfxMessageBox(kStringConnectToUpload, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  const std::wstring path = host_.DocumentPath();
  if (path.empty() || !IsRegularFile(ToUtf8(path))) {
    AfxMessageBox(kStringSaveBeforeUpload, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  TDirNode* course = SelectedCourse();
  if (!course) {
    AfxMessageBox(kStringNoCourseChosen, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  const std::wstring title = host_.DocumentTitle();
  // For a course at "\Math" and a document titled "a.txt" the destination is "\Math\a.txt".
  const std::wstring destination = course->FullPath() + L"\\" + title;
  if (client->root.FindFile(destination)) {
    AfxMessageBox(LoadStringWith(kStringNameTakenInCourse, title), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  CFileUploadXDlg(client, path, destination, this).DoModal();
  // The server tells every listener of the new file, but a notice can miss a connection that
  // joined a moment before; asking again shows the file all the same.
  RefreshServerView();
}

void CFileClientXDlg::OnUserName() {
  // Only a changed user updates the texts; rows are repainted because the teacher query the file
  // list uses reads the host's role.
  if (host_.EditUser(this)) {
    UpdateRoleTexts();
    Files()->Invalidate();
  }
}

void CFileClientXDlg::OnConnectState(int id) {
  const TFileClient* client = manager_.GetClient(id);
  // Only the icon changes; a slot with no panel item is ignored.
  if (client && servers_->HasItem(id))
    servers_->SetItemImage(id, client->connected == 1 ? kServerOnline : kServerOffline);
}

void CFileClientXDlg::OnListChanged(int id) {
  // Changes to servers not shown are ignored.
  if (id != SelectedClientIndex()) return;
  FillCourseList();
  FillFileList();
}

void CFileClientXDlg::OnServerInfo(int id) {
  const TFileClient* client = manager_.GetClient(id);
  if (!client || !servers_->HasItem(id)) return;
  const std::wstring name = client->Server().name;
  // An empty name keeps the address caption.
  if (!name.empty()) servers_->SetItemCaption(id, name);
}

void CFileClientXDlg::OnClientError(int id, int code) {
  // Errors from slots that no longer hold a client are dropped.
  if (IsSlot(id)) AfxMessageBox(ServerErrorText(code), MB_OK | MB_ICONEXCLAMATION);
}

void CFileClientXDlg::OnServerAdded(int id) {
  if (!IsSlot(id)) return;
  const bool chosen = SelectedClientIndex() >= 0;
  FillServerList();
  // The new server is chosen and shown only when nothing was chosen before.
  if (chosen) return;
  servers_->SelectItem(id);
  RefreshServerView();
}

void CFileClientXDlg::OnServerRemoved(int id) {
  // Acts only once the slot is empty. If the chosen server was the one removed, the first left is
  // chosen; with none left, the refresh leaves both lists empty.
  if (IsSlot(id)) return;
  servers_->RemoveItem(id);
  if (SelectedClientIndex() >= 0) return;
  const std::vector<int> left = servers_->GetItemIds();
  if (!left.empty()) servers_->SelectItem(left.front());
  RefreshServerView();
}

void CFileClientXDlg::OnDownloadChanged(int id, LParam entry) {
  if (!IsSlot(id)) return;
  // lParam is only compared with row entries here, never read through.
  const int row = Files()->FindRow(reinterpret_cast<const TFileItem*>(entry));
  if (row < 0) return;
  const Rect shown = Files()->GetItemRect(row);
  // Repaints only when the row's rectangle overlaps the list's visible area: bottom below the top
  // edge and top above the bottom edge.
  if (!shown.IsEmpty() && shown.bottom > 0 && shown.top < Files()->GetClientRect().bottom) Files()->Invalidate();
}
