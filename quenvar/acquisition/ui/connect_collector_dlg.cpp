/*
 * Two modal dialogs for choosing how collectors are linked. CConnectCollectorDlg copies the
 * engine's link settings into members and shows them. On OK it reads them back, checks the port,
 * stores them in the profile and hands them to the engine. Its Search button runs
 * CConnectSearchXDlg, which owns a CollectorSearch only while open: probes go out over a chosen
 * range, answers arrive as WM_COLLECTOR_FOUND, and only answers from probed addresses are listed.
 * Both dialogs keep addresses in host byte order and convert to network order for the engine, the
 * profile and the search.
 */
#include "quenvar/acquisition/ui/connect_collector_dlg.h"

#include <arpa/inet.h>

#include <algorithm>

#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/ui/ip_address_control.h"
#include "platform/ui/message_box.h"
#include "quenvar/acquisition/collector_search.h"
#include "quenvar/acquisition/sensor_data_source.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

const wchar_t kSection[] = L"Collector";
// Number of addresses in the default search range, counting both ends, so the last is the first
// plus 10.
constexpr std::uint32_t kSearchRangeLength = 11;

// The port as a whole unsigned number: digits with blanks around them, nothing else.
bool ParsePort(const std::wstring& text, unsigned long long* value) {
  const std::wstring digits = TrimBlanks(text);
  // At most 12 digits keeps v below 10^12, so the loop cannot overflow; the caller checks the port
  // limits. Example: " 8080 " trims to "8080" and yields 8080, while "80a" or an all-blank text
  // returns false and leaves *value untouched.
  if (digits.empty() || digits.size() > 12) return false;
  unsigned long long v = 0;
  for (const wchar_t c : digits) {
    if (c < L'0' || c > L'9') return false;
    v = v * 10 + static_cast<unsigned>(c - L'0');
  }
  *value = v;
  return true;
}

IpAddressControl* AddressControl(const Dialog& dialog, int id) {
  return dialog.Item<IpAddressControl>(id);
}

}  // namespace

// kDefaultLinkAddress is held in network byte order; in host order the address is a plain number,
// so the range end can be found by adding.
std::uint32_t DefaultSearchFirst() {
  return ntohl(kDefaultLinkAddress);
}

std::uint32_t DefaultSearchLast() {
  // Plain addition in host order: the last octet rises by 10 and carries into the third octet when
  // it passes 255.
  return DefaultSearchFirst() + kSearchRangeLength - 1;
}

// --- The connection dialog --------------------------------------------------------------------

CConnectCollectorDlg::CConnectCollectorDlg(CSensorDataSource& engine, MessageWindow* parent)
    : Dialog(IDD_CONNECT_COLLECTOR, parent),
      m_bUsb(engine.UsbSwitch()),
      m_bWifi(engine.NetworkSwitch()),
      m_dwAddress(ntohl(engine.NetworkAddress())),
      m_nPort(static_cast<unsigned>(engine.NetworkPort())),
      engine_(engine) {
  Bind(IDC_CONNECT_STARTUP, BN_CLICKED, [this] { OnStartupClicked(); });
  Bind(IDC_CONNECT_SEARCH, BN_CLICKED, [this] { OnSearch(); });
}

bool CConnectCollectorDlg::OnInitDialog() {
  Item<ButtonControl>(IDC_CONNECT_USB)->SetCheck(m_bUsb ? BST_CHECKED : BST_UNCHECKED);
  Item<ButtonControl>(IDC_CONNECT_NETWORK)->SetCheck(m_bWifi ? BST_CHECKED : BST_UNCHECKED);
  AddressControl(*this, IDC_CONNECT_ADDRESS)->SetAddress(m_dwAddress);
  SetDlgItemText(GetSafeHwnd(), IDC_CONNECT_PORT, std::to_wstring(m_nPort));
  SetDlgItemText(GetSafeHwnd(), IDC_CONNECT_DEFAULT_ADDRESS,
                 LoadStringWith(kStringConnectDefaultAddress, FormatIpAddress(ntohl(kDefaultLinkAddress))));
  // A missing profile entry counts as 1, so the dialog shows at start-up until the box is
  // unchecked once.
  const bool startup = GetProfileInt(L"UI", L"ConnectDlgAutoShow", 1) != 0;
  Item<ButtonControl>(IDC_CONNECT_STARTUP)->SetCheck(startup ? BST_CHECKED : BST_UNCHECKED);
  return true;
}

bool CConnectCollectorDlg::ReadControls() {
  // All four members are overwritten before the port is checked, so a refused port still leaves
  // the switches and address updated in the members.
  m_bUsb = Item<ButtonControl>(IDC_CONNECT_USB)->GetCheck() == BST_CHECKED;
  m_bWifi = Item<ButtonControl>(IDC_CONNECT_NETWORK)->GetCheck() == BST_CHECKED;
  AddressControl(*this, IDC_CONNECT_ADDRESS)->GetAddress(&m_dwAddress);
  auto* port = Item<EditControl>(IDC_CONNECT_PORT);
  unsigned long long value = 0;
  const bool number = ParsePort(port->GetWindowText(), &value);
  // Example: "70000" parses but exceeds kConnectPortMax and gets the range message; "abc" gets the
  // not-a-number message. Either way the whole text is selected, so typing replaces it.
  if (!number || value < kConnectPortMin || value > kConnectPortMax) {
    AfxMessageBox(number ? kStringConnectPortRange : kStringConnectPortNotNumber, MB_OK | MB_ICONEXCLAMATION);
    port->SetFocus();
    port->SetSel(0, -1);
    return false;
  }
  m_nPort = static_cast<unsigned>(value);
  return true;
}

void CConnectCollectorDlg::OnOK() {
  if (!ReadControls()) return;
  // A port of 100 or less, or no address, keeps the dialog open and stores nothing.
  if (m_nPort <= kConnectPortMin || m_dwAddress == 0) return;
  // The profile and the engine both get the address in network byte order, the form the
  // constructor read from the engine.
  const std::uint32_t address = htonl(m_dwAddress);
  WriteProfileInt(kSection, L"ipaddr", static_cast<int>(address));
  WriteProfileInt(kSection, L"port", static_cast<int>(m_nPort));
  WriteProfileInt(kSection, L"connect_usb", m_bUsb);
  WriteProfileInt(kSection, L"connect_wifi", m_bWifi);
  engine_.SetNetworkTarget(m_bUsb, m_bWifi, address, static_cast<int>(m_nPort));
  EndDialog(IDOK);
}

void CConnectCollectorDlg::OnStartupClicked() {
  const bool checked = Item<ButtonControl>(IDC_CONNECT_STARTUP)->GetCheck() == BST_CHECKED;
  WriteProfileInt(L"UI", L"ConnectDlgAutoShow", checked ? 1 : 0);
}

void CConnectCollectorDlg::OnSearch() {
  CConnectSearchXDlg search(this);
  if (search.DoModal() != IDOK || search.ChosenAddress() == 0) return;
  // The collector chosen is the network collector to connect.
  AddressControl(*this, IDC_CONNECT_ADDRESS)->SetAddress(search.ChosenAddress());
  Item<ButtonControl>(IDC_CONNECT_NETWORK)->SetCheck(BST_CHECKED);
}

// --- The search dialog ------------------------------------------------------------------------

CConnectSearchXDlg::CConnectSearchXDlg(MessageWindow* parent) : Dialog(IDD_CONNECT_SEARCH, parent) {
  Bind(IDC_SEARCH_PROBE, BN_CLICKED, [this] { OnProbe(); });
}

CConnectSearchXDlg::~CConnectSearchXDlg() {
  // Ends the search even when the dialog is torn down without OK or Cancel; after those have
  // already reset the pointer, this reset does nothing.
  EndSearch();
}

bool CConnectSearchXDlg::OnInitDialog() {
  AddressControl(*this, IDC_SEARCH_FIRST)->SetAddress(DefaultSearchFirst());
  AddressControl(*this, IDC_SEARCH_LAST)->SetAddress(DefaultSearchLast());
  // Without adapters or a socket no search runs; the dialog works on without it.
  search_ = std::make_unique<CollectorSearch>();
  search_->StartCollectorSearch(GetSafeHwnd());
  return true;
}

void CConnectSearchXDlg::OnProbe() {
  std::uint32_t first = 0, last = 0;
  AddressControl(*this, IDC_SEARCH_FIRST)->GetAddress(&first);
  AddressControl(*this, IDC_SEARCH_LAST)->GetAddress(&last);
  if (first > last || !search_) return;
  // At most 65536 addresses: x.y.0.0 to x.y.255.255 differs by 65535 and passes.
  if (last - first >= kMaxSearchAddresses) {
    AfxMessageBox(kStringSearchRangeTooLong, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  bool inRun = false;
  for (std::uint32_t a = first;; ++a) {
    if (!search_->ProbeAddress(htonl(a))) {
      inRun = false;
    } else if (inRun) {
      probed_.back().second = a;
    } else {
      probed_.emplace_back(a, a);
      inRun = true;
    }
    if (a == last) break;
  }
}

bool CConnectSearchXDlg::WasProbed(std::uint32_t address) const {
  return std::any_of(probed_.begin(), probed_.end(),
                     [address](const auto& run) { return address >= run.first && address <= run.second; });
}

void CConnectSearchXDlg::OnFound(std::uint32_t address) {
  auto* list = Item<ListBoxControl>(IDC_SEARCH_FOUND);
  // Answers from addresses never probed are dropped, as is any answer once 256 are listed; the
  // loop below skips an address already listed.
  if (!WasProbed(address) || list->GetCount() >= kMaxSearchFound) return;
  for (int i = 0; i < list->GetCount(); ++i)
    if (list->GetItemData(i) == address) return;
  const int at = list->AddString(FormatIpAddress(address));
  list->SetItemData(at, address);
  // The first entry listed becomes the selection, so OK picks it without a click.
  if (list->GetCurSel() < 0) list->SetCurSel(at);
}

LResult CConnectSearchXDlg::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  if (message == WM_COLLECTOR_FOUND) {
    // wParam holds the address in network order. After EndSearch the pointer is empty, so a
    // message that still arrives is dropped.
    if (search_) OnFound(ntohl(static_cast<std::uint32_t>(wParam)));
    return 0;
  }
  return Dialog::WindowProc(message, wParam, lParam);
}

void CConnectSearchXDlg::OnOK() {
  auto* list = Item<ListBoxControl>(IDC_SEARCH_FOUND);
  const int selected = list->GetCurSel();
  chosen_ = selected >= 0 ? static_cast<std::uint32_t>(list->GetItemData(selected)) : 0;
  EndSearch();
  EndDialog(IDOK);
}

void CConnectSearchXDlg::OnCancel() {
  EndSearch();
  EndDialog(IDCANCEL);
}

void CConnectSearchXDlg::EndSearch() {
  search_.reset();
}
