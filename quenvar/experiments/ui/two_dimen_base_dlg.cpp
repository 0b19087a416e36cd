/*
 * Hosts one motion experiment's dialog at a time inside the chooser. SelectExperiment makes each
 * dialog on its first choice, places it over the IDC_PLACE control (or the whole client area), and
 * shows it while hiding the rest; OnCommand maps the radio buttons onto it. Sensor packets reach
 * only the dialog in `current_`. On WM_DESTROY the child windows are destroyed, while the objects
 * stay until the destructor.
 */
#include "quenvar/experiments/ui/two_dimen_base_dlg.h"

#include "quenvar/experiments/ui/motion_track_dlg.h"
#include "quenvar/experiments/ui/pendulum_dlg.h"
#include "quenvar/experiments/ui/projectile_dlg.h"

using namespace platform;

CTwoDimenBaseXDlg::CTwoDimenBaseXDlg(MessageWindow* parent) : CFixedXDlg(IDD, parent) {
  UseControl(IDC_TITLE, &CTitleDrawStatic::Make);
}

CTwoDimenBaseXDlg::~CTwoDimenBaseXDlg() {
  // The chooser's window goes first, so WindowProc destroys each child window before its object is
  // freed below.
  DestroyWindowNow();
  for (std::unique_ptr<CFixedXDlg>& dialog : dialogs_) dialog.reset();
}

bool CTwoDimenBaseXDlg::OnInitDialog() {
  SetUpTitles({IDC_TITLE});
  // `current_` is still -1 here, so the early return in SelectExperiment cannot skip this first
  // choice.
  SelectExperiment(MotionKind::Projectile);
  if (auto* radio = Item<ButtonControl>(IDC_PROJECTILE)) radio->SetCheck(BST_CHECKED);
  return true;
}

std::unique_ptr<CFixedXDlg> CTwoDimenBaseXDlg::Make(MotionKind kind) {
  switch (kind) {
    case MotionKind::Projectile:
      return std::make_unique<CTwoDimensionalXDlg>(this);
    case MotionKind::Pendulum:
      return std::make_unique<CTwoDimenSpenXDlg>(this);
    case MotionKind::Centrifugal:
      return std::make_unique<CTwoDimenOffcenterXDlg>(this);
    case MotionKind::Composition:
      return std::make_unique<CTwoDimenMotionCompXDlg>(this);
  }
  // Reached only for a value outside the four kinds; SelectExperiment then skips that slot.
  return nullptr;
}

void CTwoDimenBaseXDlg::SelectExperiment(MotionKind kind) {
  const int chosen = static_cast<int>(kind);
  // Choosing the shown experiment again does nothing.
  if (chosen == current_) return;
  current_ = chosen;
  // For example, choosing Pendulum while Projectile shows makes Pendulum's dialog if it is
  // missing, then hides Projectile's and shows Pendulum's.
  for (int k = 0; k < kMotionKindCount; ++k) {
    std::unique_ptr<CFixedXDlg>& dialog = dialogs_[static_cast<std::size_t>(k)];
    if (k == chosen && !dialog) {
      dialog = Make(kind);
      if (!dialog) continue;
      // The new dialog takes the chooser's sensor id.
      dialog->SetSensorId(SensorId());
      Control* place = GetDlgItem(IDC_PLACE);
      // A dialog whose window cannot be made stays without one; choosing it again shows nothing.
      dialog->CreateChild(this, place ? place->GetRectInParent() : GetClientRect());
    }
    if (dialog && !dialog->IsDestroyed()) dialog->ShowWindow(k == chosen ? SW_SHOW : SW_HIDE);
  }
}

void CTwoDimenBaseXDlg::OnSensorPacket(std::uint8_t kindByte, std::uint16_t byteCount, const std::uint8_t* bytes) {
  // No experiment has been chosen yet, so there is no dialog to pass the packet to.
  if (current_ < 0) return;
  CFixedXDlg* dialog = dialogs_[static_cast<std::size_t>(current_)].get();
  if (dialog && !dialog->IsDestroyed()) dialog->OnSensorPacket(kindByte, byteCount, bytes);
}

bool CTwoDimenBaseXDlg::OnCommand(int id, unsigned code) {
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_PROJECTILE:
        SelectExperiment(MotionKind::Projectile);
        return true;
      case IDC_PENDULUM:
        SelectExperiment(MotionKind::Pendulum);
        return true;
      case IDC_CENTRIFUGAL:
        SelectExperiment(MotionKind::Centrifugal);
        return true;
      case IDC_COMPOSITION:
        SelectExperiment(MotionKind::Composition);
        return true;
      default:
        break;
    }
  }
  return CFixedXDlg::OnCommand(id, code);
}

LResult CTwoDimenBaseXDlg::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  // Child windows go while the chooser's window still exists.
  if (message == WM_DESTROY)
    for (std::unique_ptr<CFixedXDlg>& dialog : dialogs_)
      if (dialog) dialog->DestroyWindow();
  return CFixedXDlg::WindowProc(message, wParam, lParam);
}
