#pragma once
// The collector upgrade tool: sends a firmware image to up to ten USB collectors at once.
//
// The dialog takes the collectors' ports from the collection engine, puts each collector into
// its loader with the start frame, waits for the loaders, sends the image one 48-byte chunk a
// timer tick with every collector echoing each chunk, ends with the end frame and gives the ports
// back. Only collectors on the frame bridge are offered: the oxygen unit and the wireless
// receiver never take a collector's image. Its texts are Chinese in every language.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "quenvar/acquisition/firmware_upgrade.h"

class CSensorDataSource;

enum : int {
  IDD_COLLECT_UPGRADE = 774,
  IDC_UPGRADE_PATH = 1148,
  IDC_UPGRADE_BROWSE = 1149,
  IDC_UPGRADE_PROGRESS = 1154,
  IDC_UPGRADE_START = 1147,
};
// The slots' check boxes, slot 0 to 9.
constexpr std::array<int, kUpgradeSlots> kUpgradeSlotIds = {1146, 1151, 1152, 1153, 1155, 1156, 1157, 1158, 1159, 1160};
constexpr platform::TimerId kUpgradeTimer = 1;

class CCollectUpgradeXDlg : public platform::Dialog {
 public:
  // Works on the engine's collectors and ports; the timing is the loaders' unless a test says.
  explicit CCollectUpgradeXDlg(CSensorDataSource& engine, platform::MessageWindow* parent = nullptr,
                               const UpgradeTiming& timing = UpgradeTiming());
  ~CCollectUpgradeXDlg() override;

  // The image path: the profile's (UI, UpgradSourcFile) until a file is chosen with "浏览";
  // text typed into the edit is not read back.
  const std::wstring& ImagePath() const { return m_strPath; }
  bool Running() const { return running_; }
  const CollectorUpgrade& Upgrade() const { return upgrade_; }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnInitDialog() override;
  void OnCancel() override;

 private:
  struct LinkSettings {
    int usb = 0;
    int network = 0;
    std::uint32_t address = 0;
    int port = 0;
    bool operator!=(const LinkSettings& o) const {
      return usb != o.usb || network != o.network || address != o.address || port != o.port;
    }
  };
  // A port that may be upgraded, and how its slot names it.
  struct Candidate {
    int port = -1;
    std::wstring text;
  };
  LinkSettings EngineSettings() const;
  // With USB connected automatically, the engine's USB collectors (device kind 1 on the frame
  // bridge); else the discovery's frame-bridge ports.
  std::vector<Candidate> Candidates() const;
  // The discovery's frame-bridge ports, in its order.
  std::vector<int> FramePorts() const;

  void FillPortList();
  void OnBrowse();
  void StartUpgrade();
  void UpgradeTimer();
  void FinishUpgrade();
  // Reopens each slot still in the upgrade on the ports the discovery lists now.
  void ReopenSlots();
  // The slot's failure, when it has one, in its text.
  void ShowSlotState(int slot);
  // Refuses the image with `text`; the path is selected for a new one.
  void RefuseImage(const std::wstring& text);

  CSensorDataSource& engine_;
  std::wstring m_strPath;
  std::array<int, kUpgradeSlots> slotPorts_{};         // the port each shown slot names, -1 for none
  std::array<std::wstring, kUpgradeSlots> slotTexts_;  // as listed, before any failure
  CollectorUpgrade upgrade_;
  bool running_ = false;
  LinkSettings saved_;
  // Frame-bridge ports present at the start that take no part: never reopened for the image.
  std::vector<int> leftOut_;
};

// The profile key of the image path, as the program has always spelt it.
constexpr wchar_t kUpgradeSourceKey[] = L"UpgradSourcFile";
