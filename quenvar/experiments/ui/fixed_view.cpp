/*
 * Hosts at most one special-experiment dialog. CreateExperimentDialog finds the FixedExperiments()
 * row whose sensor id matches, builds the dialog through that row's factory, creates its child
 * window and centres it in the client area. Sensor packets reach the dialog only while both the
 * host's and the dialog's windows still exist. A replaced or failed dialog moves into retired_,
 * and a message posted to the host's own queue frees it later.
 */
#include "quenvar/experiments/ui/fixed_view.h"

#include "quenvar/acquisition/collection_doc.h"
#include "quenvar/experiments/ui/gm_dlg.h"
#include "quenvar/experiments/ui/light_dlg.h"
#include "quenvar/experiments/ui/spo2_dlg.h"
#include "quenvar/experiments/ui/station_dlg.h"

using namespace platform;

namespace {

// Frees the dialogs the host let go of, once the messages under way are through.
constexpr unsigned kWmReleaseDialogs = WM_APP + 0x51;

template <class Dlg>
std::unique_ptr<CFixedXDlg> Make(CFixedView* host) {
  return std::make_unique<Dlg>(host);
}

}  // namespace

// Built on first call. Ids are compared as bytes, so each must lie in 0 to 255, and among
// duplicate ids the first row wins.
const std::vector<FixedExperiment>& FixedExperiments() {
  static const std::vector<FixedExperiment> experiments = {
      {46, &Make<CLightDistributionXDlg>}, {47, &Make<CGMXDlg>},         {50, &Make<CSpO2XDlg>},
      {78, &Make<CFixedWeatherXDlg>},      {79, &Make<CFixedEnvirXDlg>},
  };
  return experiments;
}

CFixedView::CFixedView(UiWindow* parent) : PaintWindow(parent) {
  SetSpecialExperimentHost(this);
}

CFixedView::~CFixedView() {
  // Cleared only while it still points here, so another host registered since then is left in
  // place.
  if (GetSpecialExperimentHost() == this) SetSpecialExperimentHost(nullptr);
  DestroyWindow();
}

bool CFixedView::CreateExperimentDialog(int sensorId) {
  DropDialog();
  // Taken modulo 256: 302 becomes 46 and opens the light-distribution dialog.
  const auto id = static_cast<std::uint8_t>(sensorId);
  for (const FixedExperiment& experiment : FixedExperiments()) {
    if (experiment.sensorId != id) continue;
    std::unique_ptr<CFixedXDlg> dialog = experiment.make(this);
    dialog->SetSensorId(id);
    // A dialog whose window could not be made never becomes dialog_; it is retired like a dropped
    // one.
    if (!dialog->CreateChild(this, Rect{})) {
      retired_.push_back(std::move(dialog));
      PostMessage(GetSafeHwnd(), kWmReleaseDialogs);
      return false;
    }
    dialog_ = std::move(dialog);
    // Created with an empty rect, the dialog gets its real place and size here, before it is
    // shown.
    CentreDialog();
    dialog_->ShowWindow(SW_SHOW);
    Invalidate();
    return true;
  }
  Invalidate();
  return false;
}

void CFixedView::DropDialog() {
  if (!dialog_) return;
  dialog_->DestroyWindow();
  retired_.push_back(std::move(dialog_));
  PostMessage(GetSafeHwnd(), kWmReleaseDialogs);
}

bool CFixedView::HoldsExperiment() const {
  return !IsDestroyed() && dialog_ && !dialog_->IsDestroyed();
}

void CFixedView::OnSensorPacket(std::uint8_t kindByte, std::uint16_t byteCount, const std::uint8_t* bytes) {
  if (HoldsExperiment()) dialog_->OnSensorPacket(kindByte, byteCount, bytes);
}

Rect CFixedView::DialogPlace() const {
  if (!dialog_) return Rect{};
  // The dialog keeps the size of its template.
  const DialogTemplate& t = dialog_->Template();
  const Rect size = dialog_->MapDialogRect(0, 0, t.width, t.height);
  const Rect client = GetClientRect();
  // A client 800 wide and a dialog 300 wide give left = 250; a dialog wider than the client gets a
  // negative offset.
  const int left = client.left + (client.Width() - size.Width()) / 2;
  const int top = client.top + (client.Height() - size.Height()) / 2;
  return Rect{left, top, left + size.Width(), top + size.Height()};
}

void CFixedView::CentreDialog() {
  if (HoldsExperiment()) dialog_->MoveWindow(DialogPlace());
}

LResult CFixedView::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_SIZE:
      CentreDialog();
      Invalidate();
      return 0;
    // This message is posted, so it arrives after the messages that were under way when the
    // dialogs were retired.
    case kWmReleaseDialogs:
      retired_.clear();
      return 0;
    case WM_DESTROY:
      if (GetSpecialExperimentHost() == this) SetSpecialExperimentHost(nullptr);
      if (dialog_) dialog_->DestroyWindow();
      break;
    default:
      break;
  }
  return PaintWindow::WindowProc(message, wParam, lParam);
}

void CFixedView::OnPaint(DC& dc) {
  const CCollectionDoc* doc = CurrentCollectionDoc();
  const ColorRef background = doc ? doc->Document.ClrViewBackground : 0xFFFFFF;
  // The dialog's own area is left to the dialog.
  if (HoldsExperiment()) dc.ExcludeClipRect(DialogPlace());
  // The dialog's area is kept out of the fill, and the clip is then removed so later drawing on
  // the DC is not restricted.
  dc.FillSolidRect(GetClientRect(), background);
  dc.RemoveClip();
}
