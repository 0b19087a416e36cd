#pragma once
// A resource server's entry (dialog 176): in add mode the address, port (5000 to 65533) and
// comment of a new server, refused while a configured server has the same address and port;
// in view mode a configured server as it reported itself, read-only, with one button. "Add Cloud
// Server" fills in the preset server of the profile (FileClient / CloudServer) and is shown only
// while one is set. GUI thread only.
#include <string>

#include "platform/ui/dialog.h"

class TFileClientManager;

class CFileServerXDlg : public platform::Dialog {
 public:
  enum { IDD = 176 };
  enum : int {
    IDC_ADD_CLOUD = 3,
    IDC_NAME = 1069,
    IDC_ADDRESS = 1084,
    IDC_PORT = 1085,
    IDC_COMMENT = 1086,
    IDC_LABEL = 1088,
  };
  enum : int { kAdd = 0, kView = 1 };
  enum : int { kCloudPort = 5100 };

  explicit CFileServerXDlg(const TFileClientManager& manager, platform::MessageWindow* parent = nullptr);

  // The preset server's address from the profile; empty (and its button hidden) unless one is set.
  static std::wstring CloudServerAddress();

  int mode = kAdd;
  std::wstring address;
  int port = 5100;
  std::wstring name;
  std::wstring label;
  std::wstring comment;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(int id, unsigned code) override;

 private:
  void OnAddCloudServer();
  // False, having said so, when a configured server has this address and port.
  bool CheckDuplicate();
  void SelectField(int id);

  const TFileClientManager& manager_;
};
