#pragma once
// The online resources (dialog 762, modal): the resource servers of a client manager on the
// left, the chosen server's courses in the middle, the chosen course's experiment files on the
// right with a button on every row that downloads a file or opens a copy of it. Everyone adds,
// removes and views servers and uploads the open experiment into a course; teachers also add and
// delete courses and delete files. While it is open the dialog is the window the connections tell
// of their changes.
//
// Opening a downloaded file copies it into userfiles/ below the data folder, named after the file
// and the user ("lens_ann.ruva", then "lens_ann(1).ruva", ...), ends the dialog and opens the copy
// as the experiment. GUI thread only.
#include <cstdint>
#include <string>

#include "platform/ui/dialog.h"
#include "quenvar/fileclient/ui/file_client_lists.h"

class IOnlineFilesHost;
class TDirNode;
class TFileClient;
class TFileClientManager;

class CFileClientXDlg : public platform::Dialog {
 public:
  enum { IDD = 762 };
  enum : int {
    IDC_SERVERS = 1000,
    IDC_ADD_SERVER = 1072,
    IDC_REMOVE_SERVER = 1073,
    IDC_ADD_COURSE = 1074,
    IDC_DELETE_COURSE = 1075,
    IDC_USER_NAME = 1077,
    IDC_UPLOAD = 1078,
    IDC_PACKAGE = 1079,
    IDC_SERVERS_PLACE = 1081,
    IDC_COURSES = 1082,
    IDC_FILES = 1083,
  };
  enum : platform::TimerId { IDT_REFRESH_SERVER = 1 };
  enum : unsigned { kRefreshMs = 100 };
  // Files above this ask before they are copied.
  static constexpr std::int64_t kLargeFile = 10485760;

  CFileClientXDlg(TFileClientManager& manager, IOnlineFilesHost& host, platform::MessageWindow* parent = nullptr);

  CMenuTaskPanel* Servers() const { return servers_; }
  CPathListBox* Courses() const { return Item<CPathListBox>(IDC_COURSES); }
  CFileListBox* Files() const { return Item<CFileListBox>(IDC_FILES); }
  // The chosen server's id, or -1 when none is chosen or its slot is empty.
  int SelectedClientIndex() const;
  // The copy the dialog opened last; empty until one was.
  const std::string& OpenedCopy() const { return openedCopy_; }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;
  platform::LResult OnNotify(const platform::NotifyHeader& header, bool* handled) override;
  // Enter in the dialog opens nothing.
  void OnOK() override {}

 private:
  TFileClient* SelectedClient() const;
  // The server a Delete or Property acts on: the one whose menu is open, else the chosen one; -1
  // for none.
  int CommandClientIndex() const;
  // The connection of the chosen server when it is started and connected; else null.
  TFileClient* ConnectedClient() const;
  TDirNode* SelectedCourse() const;

  void UpdateRoleTexts();
  void FillServerList();
  void RefreshServerView();
  void FillCourseList();
  void FillFileList();
  std::wstring ServerCaption(int id) const;

  void OnFileAction(int row);
  void OpenCopy(int row);
  void OnFileMenuCommand(int row, unsigned command);
  void OnOpenFolder(int row);
  void OnDeleteFile(int row);
  void OnAddServer();
  void OnRemoveServer();
  void OnServerProperty();
  void OnAddCourse();
  void OnDeleteCourse();
  void OnUpload();
  void OnUserName();

  void OnConnectState(int id);
  void OnListChanged(int id);
  void OnServerInfo(int id);
  void OnClientError(int id, int code);
  void OnServerAdded(int id);
  void OnServerRemoved(int id);
  void OnDownloadChanged(int id, platform::LParam entry);

  bool IsSlot(int id) const;
  // The local copy of a file of the chosen server; empty while the server's label is unknown.
  std::string LocalFile(int row) const;

  TFileClientManager& manager_;
  IOnlineFilesHost& host_;
  CMenuTaskPanel* servers_ = nullptr;
  int serverGroup_ = -1;
  int filesServer_ = -1;  // the server whose files the file list shows
  std::string openedCopy_;
};

// The text of a server error code (1 to 12); empty for a code the server never sends.
std::wstring ServerErrorText(int code);
