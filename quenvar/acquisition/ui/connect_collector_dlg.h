#pragma once
// The connection dialog: USB collectors connected automatically or not, the network collector on
// or off with its address and TCP port, the switch that shows the dialog at every start; and the
// search dialog that probes a range of addresses for network collectors and hands the one chosen
// back. OK stores the four link settings in the profile (section Collector) and gives them to the
// collection engine, which links the collectors again when anything changed.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/dialog.h"

class CollectorSearch;
class CSensorDataSource;

// Controls of the connection dialog (197) and the search dialog (775).
enum : int {
  IDD_CONNECT_COLLECTOR = 197,
  IDD_CONNECT_SEARCH = 775,
  IDC_CONNECT_USB = 1140,
  IDC_CONNECT_NETWORK = 1141,
  IDC_CONNECT_ADDRESS = 1137,
  IDC_CONNECT_PORT = 1085,
  IDC_CONNECT_STARTUP = 1146,
  IDC_CONNECT_SEARCH = 1155,
  IDC_CONNECT_DEFAULT_ADDRESS = 1138,  // the text naming the module's own address
  IDC_SEARCH_FIRST = 1156,
  IDC_SEARCH_LAST = 1157,
  IDC_SEARCH_FOUND = 1159,
  IDC_SEARCH_PROBE = 1155,
};

// TCP ports the dialog takes: the range check refuses others with a message, and OK keeps the
// dialog open without one for a port of 100 or less.
constexpr unsigned kConnectPortMin = 100;
constexpr unsigned kConnectPortMax = 65535;
// The most addresses one search probes.
constexpr std::uint32_t kMaxSearchAddresses = 65536;
// The most modules the search lists: anything on the network can send an answer.
constexpr int kMaxSearchFound = 256;

class CConnectCollectorDlg : public platform::Dialog {
 public:
  // Starts from the engine's four link settings.
  explicit CConnectCollectorDlg(CSensorDataSource& engine, platform::MessageWindow* parent = nullptr);

  int m_bUsb = 1;
  int m_bWifi = 1;
  std::uint32_t m_dwAddress = 0;  // IPv4, host byte order, as the address control shows it
  unsigned m_nPort = 0;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  // Controls to members; a port the range check refuses is said, its text selected, and false.
  bool ReadControls();
  void OnStartupClicked();
  void OnSearch();

  CSensorDataSource& engine_;
};

class CConnectSearchXDlg : public platform::Dialog {
 public:
  explicit CConnectSearchXDlg(platform::MessageWindow* parent = nullptr);
  ~CConnectSearchXDlg() override;

  // The address chosen with "选择" (host byte order), 0 when none was.
  std::uint32_t ChosenAddress() const { return chosen_; }
  // The running search, for tests: null before the dialog opens and after it closes.
  CollectorSearch* Search() const { return search_.get(); }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void OnProbe();
  // Listed once, when the address was probed and the list has room.
  void OnFound(std::uint32_t address);
  bool WasProbed(std::uint32_t address) const;
  // The listener is stopped and joined, and the search freed.
  void EndSearch();

  std::unique_ptr<CollectorSearch> search_;
  // Runs of addresses a probe went out to, first and last (host byte order).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> probed_;
  std::uint32_t chosen_ = 0;
};

// The search dialog's default range: eleven addresses of the module's own network, from its
// default address on (host byte order).
std::uint32_t DefaultSearchFirst();
std::uint32_t DefaultSearchLast();
