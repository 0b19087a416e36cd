/*
 * Ties a motion recording session to the shared frame. The session takes every sensor packet and
 * the debug, start and stop buttons, and after any change Redraw updates the buttons' enabled
 * state, the table and the chart. Only the location view is drawn, with one chart curve per
 * session curve.
 */
#include "quenvar/experiments/ui/motion_track_dlg.h"

using namespace platform;

CMotionTrackXDlg::CMotionTrackXDlg(MotionKind kind, int templateId, MessageWindow* parent)
    : CMotionFrameXDlg(templateId, parent), session_(kind) {}

bool CMotionTrackXDlg::OnInitDialog() {
  // Without a chart the dialog opens as it stands, with no tick, its buttons as in its template
  // and no data drawn.
  if (!SetUpFrame(true)) return true;
  StartRefresh();
  UpdateButtons();
  SetViewAxes(kLocationView);
  // view_ is still 0 here, so this call runs the location set-up once: titles, ranges, curve 1's
  // style and a cleared curve.
  UpdateChart(kLocationView);
  return true;
}

void CMotionTrackXDlg::OnSensorPacket(std::uint8_t, std::uint16_t byteCount, const std::uint8_t* bytes) {
  const MotionRecordingMode before = session_.Mode();
  session_.OnSensorPacket(bytes, byteCount);
  // The record reached its limit and stopped itself, as Stop recording would.
  if (session_.Mode() != before) Redraw();
}

bool CMotionTrackXDlg::OnCommand(int id, unsigned code) {
  if (code == BN_CLICKED && (id == IDC_DEBUG || id == IDC_START || id == IDC_STOP)) {
    if (id == IDC_DEBUG) session_.DebugMode();
    if (id == IDC_START) session_.StartRecording();
    if (id == IDC_STOP) session_.StopRecording();
    Redraw();
    return true;
  }
  return CMotionFrameXDlg::OnCommand(id, code);
}

void CMotionTrackXDlg::Redraw() {
  UpdateButtons();
  UpdateTable();
  UpdateChart(view_);
}

void CMotionTrackXDlg::UpdateButtons() {
  EnableItem(IDC_DEBUG, session_.DebugEnabled());
  EnableItem(IDC_START, session_.StartEnabled());
  EnableItem(IDC_STOP, session_.StopEnabled());
  // The origin button's enabled state is set only for the composition kind.
  if (session_.Kind() == MotionKind::Composition) EnableItem(IDC_ORIGIN, session_.OriginEnabled());
}

void CMotionTrackXDlg::UpdateTable() {
  ShowTable(session_.Table());
}

void CMotionTrackXDlg::UpdateChart(int view) {
  if (!chart_) return;
  chart_->SetHold(true);
  // The axes and curve 1 are reset only when the view changes; later calls just refill the curves.
  if (view != view_) {
    view_ = view;
    if (view == kLocationView) {
      SetAxisTitles(L"X(m)", L"Y(m)");
      SetRanges(session_.Ranges());
      overlay_.labelText.clear();
      StyleCurve(1, 0xFF0000, 2, 1, 2, 9);
      chart_->Layer(1)->SetNumCurves(1);
      SetCurve(1, EmptyCurve());
    }
  }
  if (view == kLocationView) {
    const std::vector<std::vector<CurvePoint>> curves = session_.Curves();
    ChartLayer* layer = chart_->Layer(1);
    const int count = static_cast<int>(curves.size());
    // When the session's curve count changes, curves from 2 on are restyled in the projection
    // colour, and curve 1 keeps the track style.
    if (layer->NumCurves() != count) {
      layer->SetNumCurves(count);
      for (int c = 2; c <= count; ++c) StyleCurve(c, kProjectionColour, 1, 1, 2, 9);
    }
    for (int c = 1; c <= count; ++c) SetCurve(c, curves[static_cast<std::size_t>(c - 1)]);
  }
  // Whatever the axes showed before, the track's area again.
  SetRanges(session_.Ranges());
  chart_->SetHold(false);
}
