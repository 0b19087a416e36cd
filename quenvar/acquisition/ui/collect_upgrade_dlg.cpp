/*
 * Runs the collector firmware upgrade dialog, from filling the slot check boxes to giving the
 * engine its ports back. StartUpgrade loads and checks the image, stops a running collection, and
 * picks the ticked slots whose ports are still candidates. It switches the engine's USB link off,
 * sends the start frame and arms a one-shot timer for the loader wait. Each UpgradeTimer tick
 * sends one chunk; the first tick reopens the slots on the ports found again. FinishUpgrade then
 * sends the end frame and restores the link settings captured in saved_, with running_ marking the
 * whole span.
 */
#include "quenvar/acquisition/ui/collect_upgrade_dlg.h"

#include <algorithm>
#include <cerrno>

#include "platform/core/number_format.h"
#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/core/timers.h"
#include "platform/ui/message_box.h"
#include "quenvar/acquisition/collection_doc.h"
#include "quenvar/acquisition/collector.h"
#include "quenvar/acquisition/collector_discovery.h"
#include "quenvar/acquisition/sensor_data_source.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

const wchar_t kFilter[] = L"bin-files (*.bin)|*.bin|All Files (*.*)|*.*||";

// What a firmware file that cannot be read is told with, by the cause.
std::wstring FileErrorText(int error, const std::wstring& path) {
  // ENOENT or ENOTDIR reads as "not found", EACCES or EPERM as "access denied", and any other
  // error as a generic read error.
  const unsigned id = error == ENOENT || error == ENOTDIR ? kStringFileNotFound
                      : error == EACCES || error == EPERM ? kStringFileAccessDenied
                                                          : kStringFileReadError;
  return LoadStringWith(id, path);
}

}  // namespace

CCollectUpgradeXDlg::CCollectUpgradeXDlg(CSensorDataSource& engine, MessageWindow* parent, const UpgradeTiming& timing)
    : Dialog(IDD_COLLECT_UPGRADE, parent),
      engine_(engine),
      m_strPath(GetProfileString(L"UI", kUpgradeSourceKey, L"")),
      upgrade_(timing) {
  // Until FillPortList runs, no slot names a port.
  slotPorts_.fill(-1);
  Bind(IDC_UPGRADE_BROWSE, BN_CLICKED, [this] { OnBrowse(); });
  Bind(IDC_UPGRADE_START, BN_CLICKED, [this] { StartUpgrade(); });
}

CCollectUpgradeXDlg::~CCollectUpgradeXDlg() {
  // A dialog ended mid-run (only a test can) still gives the engine its ports back.
  if (running_) FinishUpgrade();
}

bool CCollectUpgradeXDlg::OnInitDialog() {
  SetDlgItemText(GetSafeHwnd(), IDC_UPGRADE_PATH, m_strPath);
  Item<ProgressControl>(IDC_UPGRADE_PROGRESS)->ShowWindow(SW_HIDE);
  FillPortList();
  return true;
}

// While an upgrade runs, Cancel does nothing, so the dialog stays open until FinishUpgrade has
// given the ports back.
void CCollectUpgradeXDlg::OnCancel() {
  if (!running_) EndDialog(IDCANCEL);
}

CCollectUpgradeXDlg::LinkSettings CCollectUpgradeXDlg::EngineSettings() const {
  return LinkSettings{engine_.UsbSwitch(), engine_.NetworkSwitch(), engine_.NetworkAddress(), engine_.NetworkPort()};
}

// Ports() and Kinds() are read with the same index; without a discovery the list is empty.
std::vector<int> CCollectUpgradeXDlg::FramePorts() const {
  std::vector<int> ports;
  if (const CCollectorsDiscover* discovery = engine_.Discovery())
    for (std::size_t i = 0; i < discovery->Ports().size(); ++i)
      if (discovery->Kinds()[i] == kPortFrames) ports.push_back(discovery->Ports()[i]);
  return ports;
}

std::vector<CCollectUpgradeXDlg::Candidate> CCollectUpgradeXDlg::Candidates() const {
  std::vector<Candidate> candidates;
  if (engine_.UsbSwitch()) {
    for (int i = 0; i < kEngineCollectors; ++i) {
      CCollector* c = engine_.GetCollector(i);
      // A USB collector is offered only if it is serial, has a COM number of zero or more, has its
      // port open, sits on the frame bridge and is of the trannet kind.
      if (!c || !c->IsSerial() || c->ComPort() < 0 || !c->Port().IsOpen() || c->PortKind() != kPortFrames ||
          c->DeviceKind() != kKindTrannet)
        continue;
      candidates.push_back({c->ComPort(), FormatText(L"%s(COM%d):V%d.%d", {c->CollectorKindName(), c->ComPort(),
                                                                           c->FirmwareMajor(), c->FirmwareMinor()})});
    }
  } else {
    for (int port : FramePorts()) candidates.push_back({port, FormatText(L"Trannet(COM%d)", {port})});
  }
  // Candidates beyond the slot count are dropped and never offered.
  if (candidates.size() > kUpgradeSlots) candidates.resize(kUpgradeSlots);
  return candidates;
}

void CCollectUpgradeXDlg::FillPortList() {
  saved_ = EngineSettings();
  const std::vector<Candidate> candidates = Candidates();
  for (int slot = 0; slot < kUpgradeSlots; ++slot) {
    auto* box = Item<ButtonControl>(kUpgradeSlotIds[slot]);
    // Shown slots start ticked; hidden slots get port -1 and an empty text, so StartUpgrade cannot
    // match them.
    const bool shown = slot < static_cast<int>(candidates.size());
    slotPorts_[slot] = shown ? candidates[slot].port : -1;
    slotTexts_[slot] = shown ? candidates[slot].text : std::wstring();
    if (shown) {
      box->SetWindowText(candidates[slot].text);
      box->SetCheck(BST_CHECKED);
    }
    box->ShowWindow(shown ? SW_SHOW : SW_HIDE);
  }
}

void CCollectUpgradeXDlg::OnBrowse() {
  FileDialog dialog(true, L"bin", {}, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kFilter, GetSafeHwnd());
  if (dialog.DoModal() != IDOK) return;
  m_strPath = dialog.GetPathName();
  auto* edit = Item<EditControl>(IDC_UPGRADE_PATH);
  edit->SetWindowText(m_strPath);
  const int end = static_cast<int>(m_strPath.size());
  // Puts the caret at the end of the path so its file name stays visible.
  edit->SetSel(end, end);
}

void CCollectUpgradeXDlg::RefuseImage(const std::wstring& text) {
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  auto* edit = Item<EditControl>(IDC_UPGRADE_PATH);
  edit->SetSel(0, -1);
  edit->SetFocus();
}

void CCollectUpgradeXDlg::StartUpgrade() {
  // The path goes to the profile even when the image is then refused or a run is already going.
  WriteProfileString(L"UI", kUpgradeSourceKey, m_strPath);
  if (running_) {
    AfxMessageBox(kStringUpgradeRunning, MB_OK | MB_ICONINFORMATION);
    return;
  }
  std::vector<std::uint8_t> image;
  int error = 0;
  // The error out-parameter carries the errno-style cause used when the file cannot be opened.
  switch (LoadFirmwareImage(ToUtf8(m_strPath), &image, &error)) {
    case FirmwareImageStatus::Ok:
      break;
    case FirmwareImageStatus::CannotOpen:
      return RefuseImage(FileErrorText(error, m_strPath));
    case FirmwareImageStatus::Empty:
      return RefuseImage(LoadString(kStringUpgradeImageEmpty));
    case FirmwareImageStatus::TooLarge:
      return RefuseImage(LoadString(kStringUpgradeImageTooLarge));
  }
  // The collection is stopped before its ports are released to the upgrade.
  if (CCollectionDoc* doc = CurrentCollectionDoc(); doc && doc->CollectState == CollectState::Collecting)
    doc->StopCollection();

  // The slots shown and ticked whose ports may still be upgraded take part.
  saved_ = EngineSettings();
  std::vector<int> taking;
  // Candidates are rebuilt now, so a ticked slot whose port has vanished since the list was filled
  // takes no part.
  for (const Candidate& c : Candidates()) {
    const auto slot = std::find(slotPorts_.begin(), slotPorts_.end(), c.port);
    if (slot != slotPorts_.end() &&
        Item<ButtonControl>(kUpgradeSlotIds[slot - slotPorts_.begin()])->GetCheck() == BST_CHECKED)
      taking.push_back(c.port);
  }
  // Frame-bridge ports present now but not taking part; ReopenSlots skips them.
  leftOut_.clear();
  for (int port : FramePorts())
    if (std::find(taking.begin(), taking.end(), port) == taking.end()) leftOut_.push_back(port);
  // With USB off the engine holds no serial port; with it on, switching it off releases them.
  if (saved_.usb) engine_.SetNetworkTarget(0, saved_.network, saved_.address, saved_.port);

  // Each slot is either opened on its port or reset. Restoring the listed text clears any failure
  // text left from an earlier run before the new state is shown.
  for (int slot = 0; slot < kUpgradeSlots; ++slot) {
    const bool takes = std::find(taking.begin(), taking.end(), slotPorts_[slot]) != taking.end();
    if (takes)
      upgrade_.OpenSlot(slot, slotPorts_[slot]);
    else
      upgrade_.ResetSlot(slot);
    if (!slotTexts_[slot].empty()) SetDlgItemText(GetSafeHwnd(), kUpgradeSlotIds[slot], slotTexts_[slot]);
    ShowSlotState(slot);
  }
  upgrade_.SetImage(std::move(image));
  running_ = true;
  auto* progress = Item<ProgressControl>(IDC_UPGRADE_PROGRESS);
  // The bar counts chunks, from 0 to ChunkCount.
  progress->SetRange(0, static_cast<int>(upgrade_.ChunkCount()));
  progress->SetPos(0);
  progress->ShowWindow(SW_SHOW);
  GetDlgItem(IDC_UPGRADE_START)->EnableWindow(false);
  // The whole dialog is disabled for the run; FinishUpgrade enables it again.
  EnableWindow(false);

  upgrade_.SendStart();
  for (int slot = 0; slot < kUpgradeSlots; ++slot) ShowSlotState(slot);
  // The collectors restart into their loaders.
  upgrade_.CloseSlots();
  // The slots were closed so the loaders can reappear; the first tick comes after the loader wait.
  SetTimer(GetSafeHwnd(), kUpgradeTimer, upgrade_.Timing().loaderWaitMs);
}

// Ready slots take the remaining ports in discovery order. For example, with ports [4, 7, 9] and 7
// left out, the first two ready slots get 4 and 9, and a third gets -1.
void CCollectUpgradeXDlg::ReopenSlots() {
  // A loader may come back under another number; the ports that were left out never take part.
  std::vector<int> ports;
  for (int port : FramePorts())
    if (std::find(leftOut_.begin(), leftOut_.end(), port) == leftOut_.end()) ports.push_back(port);
  std::size_t next = 0;
  for (int slot = 0; slot < kUpgradeSlots; ++slot) {
    if (!upgrade_.Ready(slot)) continue;
    if (next < ports.size()) {
      slotPorts_[slot] = ports[next++];
      upgrade_.OpenSlot(slot, slotPorts_[slot]);
    } else {
      upgrade_.OpenSlot(slot, -1);  // its collector did not come back
    }
    ShowSlotState(slot);
  }
}

void CCollectUpgradeXDlg::UpgradeTimer() {
  // The timer is one-shot: it is killed on each tick and re-armed only if chunks remain, so ticks
  // never pile up.
  KillTimer(GetSafeHwnd(), kUpgradeTimer);
  if (!running_) return;
  // Chunk index 0 means this is the first tick after the loader wait.
  if (upgrade_.ChunkIndex() == 0) ReopenSlots();
  if (upgrade_.SendChunk()) {
    for (int slot = 0; slot < kUpgradeSlots; ++slot) ShowSlotState(slot);
    // The bar moves only on every tenth chunk (10, 20, …); the last position is set before
    // finishing.
    if (upgrade_.ChunkIndex() % 10 == 0)
      Item<ProgressControl>(IDC_UPGRADE_PROGRESS)->SetPos(static_cast<int>(upgrade_.ChunkIndex()));
  }
  if (upgrade_.ChunksLeft()) {
    SetTimer(GetSafeHwnd(), kUpgradeTimer, upgrade_.Timing().chunkIntervalMs);
    return;
  }
  Item<ProgressControl>(IDC_UPGRADE_PROGRESS)->SetPos(static_cast<int>(upgrade_.ChunkCount()));
  FinishUpgrade();
}

// Stops the timer and sends the end frame before the slots are closed.
void CCollectUpgradeXDlg::FinishUpgrade() {
  KillTimer(GetSafeHwnd(), kUpgradeTimer);
  upgrade_.SendEnd();
  for (int slot = 0; slot < kUpgradeSlots; ++slot) ShowSlotState(slot);
  running_ = false;
  upgrade_.CloseSlots();
  // The link is restored only if USB was on at the start and the engine's settings differ now.
  if (saved_.usb && EngineSettings() != saved_)
    engine_.SetNetworkTarget(saved_.usb, saved_.network, saved_.address, saved_.port);
  // When this is called from the destructor the window may already be gone, so the controls are
  // left alone.
  if (IsDestroyed() || !Widget()) return;
  auto* progress = Item<ProgressControl>(IDC_UPGRADE_PROGRESS);
  progress->ShowWindow(SW_HIDE);
  progress->SetPos(0);
  GetDlgItem(IDC_UPGRADE_START)->EnableWindow(true);
  EnableWindow(true);
}

// Only OpenFailed and IoFailed rewrite the slot's text, formatted with its port number; every
// other state leaves the text as it is.
void CCollectUpgradeXDlg::ShowSlotState(int slot) {
  unsigned id = 0;
  switch (upgrade_.State(slot)) {
    case UpgradeSlotState::OpenFailed:
      id = kStringUpgradeOpenFailed;
      break;
    case UpgradeSlotState::IoFailed:
      id = kStringUpgradeIoFailed;
      break;
    default:
      return;
  }
  if (ButtonControl* box = Item<ButtonControl>(kUpgradeSlotIds[slot]))
    box->SetWindowText(FormatText(LoadString(id), {slotPorts_[slot]}));
}

LResult CCollectUpgradeXDlg::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  // The upgrade timer is handled here, ahead of the base dialog's processing.
  if (message == WM_TIMER && wParam == kUpgradeTimer) {
    UpgradeTimer();
    return 0;
  }
  return Dialog::WindowProc(message, wParam, lParam);
}
