/*
 * Draws the pulse counts of a RadiationCounter as ten stacked bars. Sensor packets feed the
 * counter, and a one-second timer advances its clock and the seconds label; either path redraws
 * the chart when the buckets change. SetUpChart builds the four curves once, and RefreshChart
 * afterwards rewrites only curves 2 to 4 from each bucket's bands and rescales the y axis. The
 * timer starts in OnInitDialog and is killed on WM_DESTROY.
 */
#include "quenvar/experiments/ui/gm_dlg.h"

#include <string>

#include "platform/core/timers.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

// The first curve only carries the minutes' places (its values are gaps: a white bar below the
// bands would cover the axis); the bands stack from the second on.
constexpr ColorRef kCurveColours[] = {0xFFFFFF, 0x00FF00, 0x00FFFF, 0x0000FF};
constexpr int kCurves = 4;

}  // namespace

CGMXDlg::CGMXDlg(MessageWindow* parent) : CFixedXDlg(IDD, parent) {
  for (int id : {IDC_TITLE, IDC_SECONDS}) UseControl(id, &CTitleDrawStatic::Make);
}

CGMXDlg::~CGMXDlg() {
  DestroyWindowNow();
}

bool CGMXDlg::OnInitDialog() {
  SetUpChart();
  RefreshChart();
  SetUpTitles({IDC_TITLE, IDC_SECONDS});
  StartCounting();
  return true;
}

void CGMXDlg::SetUpChart() {
  // An x range of 0.5 to 10.5 centres bars 1 to 10 on whole minutes, with half a bar of room at
  // each end.
  chart_ = MakeChart(IDC_PLACE, IDC_CHART, {0.5, 10.5, kStringRadiationTimeAxis, -1, 101, kStringRadiationCountAxis});
  if (!chart_) return;
  chart_->Axis("x")->SetTickSpacing(1);
  ChartLayer* layer = chart_->Layer(1);
  layer->SetPlotType(4);  // the bands stack into one bar a minute
  while (layer->CurveCount() < kCurves) layer->AddCurve(layer->CurveCount() + 1);
  for (int c = 1; c <= kCurves; ++c) {
    layer->Curve(c)->SetLineColour(kCurveColours[c - 1]);
    layer->Curve(c)->SetMarkerColour(kCurveColours[c - 1]);
  }
  layer->SetUpdating(true);
  layer->SetNumCurves(kCurves);
  layer->SetNumPoints(2, kBars);
  for (int p = 1; p <= kBars; ++p) {
    layer->SetX(1, p, p);
    // Curve 1 holds gaps at all ten x values, so only curves 2 to 4 draw.
    layer->SetY(1, p, kChartNoValue);
    for (int c = 2; c <= kCurves; ++c) layer->SetY(c, p, 0);
  }
  layer->SetUpdating(false);
  ShowChart(chart_, overlay_);
}

void CGMXDlg::StartCounting() {
  // The timer is killed first, so a repeated start restarts the one-second period from the
  // counter's new start.
  KillTimer(GetSafeHwnd(), kMinuteTimer);
  counter_.Start(GetTickCount());
  SetTimer(GetSafeHwnd(), kMinuteTimer, kMinuteMs);
  RefreshChart();
}

void CGMXDlg::OnSensorPacket(std::uint8_t, std::uint16_t byteCount, const std::uint8_t* bytes) {
  // This is the last bucket's count before feeding. The chart redraws only when Feed returns true
  // and that count has changed.
  const int before = counter_.Buckets().empty() ? 0 : counter_.Buckets().back();
  if (counter_.Feed(bytes, byteCount) && !counter_.Buckets().empty() && counter_.Buckets().back() != before)
    RefreshChart();
}

void CGMXDlg::OnMinuteClock() {
  const RadiationCounter::Tick tick = counter_.OnTick(GetTickCount());
  if (auto* seconds = Item<CTitleDrawStatic>(IDC_SECONDS)) seconds->DrawTitle(nullptr, std::to_wstring(tick.seconds));
  // The seconds label changes on every tick, but the chart changes only when a bucket was added.
  if (tick.newBuckets > 0) RefreshChart();
}

void CGMXDlg::RefreshChart() {
  if (!chart_) return;
  const std::deque<int>& buckets = counter_.Buckets();
  chart_->SetHold(true);
  ChartLayer* layer = chart_->Layer(1);
  layer->SetUpdating(true);
  // Bars past the last bucket are zeroed: with 3 buckets, points 10 down to 4 get 0 in curves 2 to
  // 4.
  for (int p = kBars; p > static_cast<int>(buckets.size()); --p)
    for (int c = 2; c <= kCurves; ++c) layer->SetY(c, p, 0);
  // Bucket k goes to bar k + 1, and buckets past the tenth are not drawn.
  for (std::size_t k = 0; k < buckets.size() && k < static_cast<std::size_t>(kBars); ++k) {
    const RadiationBands bands = BandsOf(buckets[k]);
    const int p = static_cast<int>(k) + 1;
    layer->SetY(2, p, bands.safe);
    layer->SetY(3, p, bands.warning);
    layer->SetY(4, p, bands.over);
  }
  chart_->Axis("y")->SetMax(RadiationAxisMax(buckets));
  layer->SetUpdating(false);
  chart_->SetHold(false);
}

LResult CGMXDlg::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kMinuteTimer) OnMinuteClock();
      // Every WM_TIMER ends here, whatever its id.
      return 0;
    case WM_NOTIFY:
      if (chart_ && wParam == IDC_CHART) {
        const auto* n = reinterpret_cast<const ChartNotify*>(lParam);
        if (n && n->code == kChartLayout) {
          // On a layout change the overlay fits itself to the new size and rereads the plot before
          // the chart is released to paint.
          overlay_.AdjustPlotArea(n->availableSize);
          overlay_.ReadPlotGeometry();
          chart_->SetHold(false);
        }
        return 0;
      }
      break;
    case WM_DESTROY:
      KillTimer(GetSafeHwnd(), kMinuteTimer);
      break;
    default:
      break;
  }
  return CFixedXDlg::WindowProc(message, wParam, lParam);
}
