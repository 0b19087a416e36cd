/*
 * Runs the projectile dialog over the shared motion frame: set-up fills the run picker with one
 * entry per run, starts the refresh and shows the current run in the location view. A throw can be
 * completed by a sensor packet or by a refresh tick; either way AfterCapture picks that run in the
 * combo box, refreshes the table and redraws. DrawRun restyles the chart only when the view
 * changes, and every call puts the run's curves and ranges on it.
 */
#include "quenvar/experiments/ui/projectile_dlg.h"

#include <utility>

#include "platform/core/number_format.h"
#include "platform/core/string_table.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

constexpr ColorRef kLiveColour = 0xFF0000;
// View v's button sits at index v - 1, so the order must follow the view numbers from
// kViewLocation to kViewAcceleration.
constexpr int kViewButtons[] = {CTwoDimensionalXDlg::IDC_VIEW_LOCATION,    CTwoDimensionalXDlg::IDC_VIEW_HORIZONTAL_ST,
                                CTwoDimensionalXDlg::IDC_VIEW_VERTICAL_ST, CTwoDimensionalXDlg::IDC_VIEW_HORIZONTAL_VT,
                                CTwoDimensionalXDlg::IDC_VIEW_VERTICAL_VT, CTwoDimensionalXDlg::IDC_VIEW_ACCELERATION};

}  // namespace

CTwoDimensionalXDlg::CTwoDimensionalXDlg(MessageWindow* parent, GapRandom random)
    : CMotionFrameXDlg(IDD, parent), session_(std::move(random)) {}

bool CTwoDimensionalXDlg::OnInitDialog() {
  if (!SetUpFrame(false)) return true;
  if (auto* runs = Item<ComboBoxControl>(IDC_RUNS)) {
    for (int i = 0; i < ProjectileSession::kRuns; ++i)
      runs->InsertString(i, FormatText(LoadString(kStringRunIndex), {i + 1}));
    runs->SetCurSel(0);
  }
  StartRefresh();
  AfterOrigin(session_.Origin().IsSet());
  CheckItem(IDC_VIEW_LOCATION, true);
  // Runs before DrawRun, while view_ still holds the old view that SetChartView compares against;
  // DrawRun then stores the new one.
  SetChartView(kLocationView);
  DrawRun(session_.CurrentRun(), kLocationView);
  return false;
}

void CTwoDimensionalXDlg::OnSensorPacket(std::uint8_t, std::uint16_t byteCount, const std::uint8_t* bytes) {
  if (session_.OnSensorPacket(bytes, byteCount)) AfterCapture();
}

void CTwoDimensionalXDlg::OnRefreshTick() {
  // The tick's gap points count towards the capture's every tenth point too.
  if (session_.OnRefreshTick()) AfterCapture();
}

void CTwoDimensionalXDlg::AfterCapture() {
  if (auto* runs = Item<ComboBoxControl>(IDC_RUNS)) runs->SetCurSel(session_.CurrentRun());
  UpdateTable();
  DrawRun(session_.CurrentRun(), view_);
}

void CTwoDimensionalXDlg::AfterOrigin(bool set) {
  // The box only tells whether the capture is armed; the origin button arms it.
  CheckItem(IDC_CAPTURE_MOVEMENT, set);
  EnableItem(IDC_CAPTURE_MOVEMENT, false);
}

bool CTwoDimensionalXDlg::OnCommand(int id, unsigned code) {
  if (!chart_) return CMotionFrameXDlg::OnCommand(id, code);
  if (id == IDC_RUNS && code == CBN_SELCHANGE) {
    if (auto* runs = Item<ComboBoxControl>(IDC_RUNS)) session_.SelectRun(runs->GetCurSel());
    UpdateTable();
    DrawRun(session_.CurrentRun(), view_);
    return true;
  }
  if (code == BN_CLICKED)
    for (int view = kViewLocation; view <= kViewAcceleration; ++view)
      if (id == kViewButtons[view - 1]) {
        SetChartView(view);
        DrawRun(session_.CurrentRun(), view);
        return true;
      }
  return CMotionFrameXDlg::OnCommand(id, code);
}

void CTwoDimensionalXDlg::UpdateTable() {
  ShowTable(session_.Table());
}

void CTwoDimensionalXDlg::SetChartView(int view) {
  // Axes change only when crossing into or out of the location view: from it to x against time the
  // two sides differ and SetViewAxes runs; between two time views they agree and it does not.
  if ((view == kLocationView) != (view_ == kLocationView)) SetViewAxes(view);
}

void CTwoDimensionalXDlg::DrawRun(int run, int view) {
  if (!chart_ || view < kViewLocation || view > kViewAcceleration) return;
  chart_->SetHold(true);
  if (view != view_) {
    view_ = view;
    const ProjectileAxisTitles titles = ProjectileViewTitles(view);
    SetAxisTitles(titles.x, titles.y);
    // Starting ranges only; the chart's own ranges replace them further down.
    SetRanges(view == kViewLocation ? ChartRanges{{-0.1, 1.0}, {-0.1, 1.0}} : ChartRanges{{0, 1}, {0, 1}});
    // The label is cleared on every view change and written again only in the acceleration view.
    overlay_.labelText.clear();
    if (view == kViewLocation)
      StyleCurve(2, kLiveColour, 1, 1, 2, 9);  // the live points
    else if (view == kViewAcceleration)
      StyleCurve(2, kLiveColour, 2, 2, 1, 9);  // the fitted line
    else
      SetCurve(2, {});
  }
  const MotionRecord& shown = session_.Run(run);
  const ProjectileChart chart = ProjectileViewChart(shown, view, session_.Trail());
  SetCurve(1, chart.curve1);
  // The other views' curve 2 was emptied when they were entered.
  if (view == kViewLocation || view == kViewAcceleration) SetCurve(2, chart.curve2);
  if (view == kViewAcceleration) {
    overlay_.labelAnchor = Point{kLabelAnchor, kLabelAnchor};
    overlay_.labelText = FormatText(LoadString(kStringGravityLabel), {GravityText(shown.g)});
  }
  SetRanges(chart.ranges);
  chart_->SetHold(false);
}
