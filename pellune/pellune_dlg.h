#pragma once
// Pellune's window: the server's settings, its Start/Stop button, Auto Start, the language dialog
// and, on a right click, the About box. The settings are checked before every start and kept
// after every successful one, when Auto Start is clicked and when the window goes; the server
// stops with the window. The address field shows where the server listens (Config/BindAddress).
#include <string>

#include "pellune/engine/file_server.h"
#include "platform/ui/dialog.h"

class CPelluneDlg : public platform::Dialog {
 public:
  enum { IDD = 102 };
  enum : int {
    IDC_LANGUAGE = 3,
    IDC_AUTORUN = 1005,
    IDC_NAME = 1006,
    IDC_IPADDR = 1007,
    IDC_PORT = 1008,
    IDC_LABEL = 1009,
    IDC_ROOTPATH = 1010,
    IDC_START = 1011,
    IDC_BROWSE = 1013,
    IDC_COMMENT = 1016,
  };
  // The window menu's About item (a right click on the window here).
  static constexpr unsigned IDM_ABOUTBOX = 16;

  CPelluneDlg();
  ~CPelluneDlg() override;

  TFileServer& Server() { return server_; }
  const TServer& Settings() const { return settings_; }

  // Starts the server with the settings the window shows, or stops it.
  void OnBnClickedStart();
  // Keeps what the window shows, and Auto Start.
  void SaveServerSettings();

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;
  // Exit, Escape, the close box and the language dialog's close end the program.
  void OnCancel() override;
  // Enter in a field must not end a running server.
  void OnOK() override {}

 private:
  // Writes the settings as they were last taken from the controls.
  void KeepSettings();
  // The settings and Auto Start to the controls, or (`save`) from them.
  void DoDataExchange(bool save);
  void UpdateControls();
  void OnContextMenu(platform::LParam screenPoint);
  void OnDestroy();

  TServer settings_;
  bool autorun_ = true;
  TFileServer server_;
  std::string boundAddress_;  // what the running server was bound to
  bool started_ = false;      // the window was shown, so it has settings to keep
};

// Pellune's About box.
class CAboutDlg : public platform::Dialog {
 public:
  enum { IDD = 100, IDC_ICON = 1000 };
  explicit CAboutDlg(platform::MessageWindow* parent = nullptr) : Dialog(IDD, parent) {}

 protected:
  bool OnInitDialog() override;
};
