/*
 * Builds a LightProfile from the sensor's packets; when a packet completes it while refresh_ is
 * set, RefreshChart copies every pixel onto curve 1. Analyse reads the two distance edits and the
 * x range marked in the overlay, passes them to ReadFringes, and writes the stripe width (when
 * there is one) and the wavelength into their fields. It runs at start, on each distance edit and
 * on WM_CHART_RANGE_SELECTED. Chart notifications drive the overlay's range marking and its
 * painting after the chart.
 */
#include "quenvar/experiments/ui/light_dlg.h"

#include "platform/ui/numeric_edit.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

constexpr ColorRef kProfileColour = 0x0000C0;  // a dark red trace
constexpr double kBrightnessTop = 260;         // a little above the sensor's 255

}  // namespace

CLightDistributionXDlg::CLightDistributionXDlg(MessageWindow* parent) : CFixedXDlg(IDD, parent) {
  for (int id : {IDC_TITLE, IDC_ANALYSIS}) UseControl(id, &CTitleDrawStatic::Make);
  for (int id : {IDC_SLITS, IDC_SCREEN}) UseControl(id, &CInputMaskEdit::Make);
  overlay_.hintAppended = false;
}

CLightDistributionXDlg::~CLightDistributionXDlg() {
  DestroyWindowNow();
}

bool CLightDistributionXDlg::OnInitDialog() {
  SetUpChart();
  // The box starts from refresh_, which stays true until the user unchecks it.
  if (auto* box = Item<ButtonControl>(IDC_REFRESH)) box->SetCheck(refresh_ ? BST_CHECKED : BST_UNCHECKED);
  const LightDistances distances = LightDistanceDefaults();
  if (Control* slits = GetDlgItem(IDC_SLITS)) slits->SetWindowText(distances.slits);
  if (Control* screen = GetDlgItem(IDC_SCREEN)) screen->SetWindowText(distances.screen);
  SetUpTitles({IDC_TITLE, IDC_ANALYSIS});
  // Filling the distances already asks for a range.
  Analyse();
  return true;
}

void CLightDistributionXDlg::SetUpChart() {
  // The x axis is centred on zero: a sensor width W shows -W/2 to W/2.
  const double half = kLightSensorWidth / 2;
  chart_ = MakeChart(IDC_PLACE, IDC_CHART,
                     {-half, half, kStringLightScreenAxis, 0, kBrightnessTop, kStringLightBrightnessAxis});
  if (!chart_) return;
  ChartLayer* layer = chart_->Layer(1);
  // A curve is added only when the chart's template brought none.
  if (layer->CurveCount() < 1) layer->AddCurve(1);
  layer->Curve(1)->SetLineColour(kProfileColour);
  layer->Curve(1)->SetMarkerStyle(1);
  ShowChart(chart_, overlay_);
}

void CLightDistributionXDlg::OnSensorPacket(std::uint8_t kindByte, std::uint16_t byteCount, const std::uint8_t* bytes) {
  // The profile fills whatever the box says; only the chart waits for a completed profile with
  // Refresh on.
  if (profile_.Feed(kindByte, bytes, byteCount) == LightProfile::Fed::Completed && refresh_) RefreshChart();
}

void CLightDistributionXDlg::RefreshChart() {
  // Counted before the chart check, so profiles taken while no chart exists are counted too.
  ++redraws_;
  if (!chart_) return;
  ChartLayer* layer = chart_->Layer(1);
  layer->SetUpdating(true);
  if (layer->NumPoints(1) != LightProfile::kPixels) layer->SetNumPoints(1, LightProfile::kPixels);
  const auto& pixels = profile_.Pixels();
  for (int i = 0; i < LightProfile::kPixels; ++i) {
    // Chart points are 1-based: point i + 1 is pixel i, at the x that PixelX gives it.
    layer->SetX(1, i + 1, LightProfile::PixelX(i));
    layer->SetY(1, i + 1, pixels[static_cast<std::size_t>(i)]);
  }
  layer->SetUpdating(false);
}

void CLightDistributionXDlg::Analyse() {
  const double slits = ReadEditDouble(::platform::GetDlgItem(GetSafeHwnd(), IDC_SLITS));
  const double screen = ReadEditDouble(::platform::GetDlgItem(GetSafeHwnd(), IDC_SCREEN));
  // Both ends start as kChartNoValue, which is what ReadFringes gets for any end GetXRange does
  // not set.
  double xMin = kChartNoValue, xMax = kChartNoValue;
  overlay_.GetXRange(&xMin, &xMax);
  const FringeReading reading = ReadFringes(slits, screen, xMin, xMax);
  // Without a stripe width the stripe field keeps its last text, while the wavelength field is
  // written every time.
  if (reading.stripeWidth)
    if (Control* stripe = GetDlgItem(IDC_STRIPE)) stripe->SetWindowText(*reading.stripeWidth);
  if (Control* wavelength = GetDlgItem(IDC_WAVELENGTH)) wavelength->SetWindowText(reading.wavelength);
}

bool CLightDistributionXDlg::OnCommand(int id, unsigned code) {
  if (id == IDC_REFRESH && code == BN_CLICKED) {
    // refresh_ follows the box; switching it back on draws nothing until the next completed
    // profile.
    if (auto* box = Item<ButtonControl>(IDC_REFRESH)) refresh_ = box->GetCheck() == BST_CHECKED;
    return true;
  }
  if ((id == IDC_SLITS || id == IDC_SCREEN) && code == EN_CHANGE) {
    Analyse();
    return true;
  }
  return CFixedXDlg::OnCommand(id, code);
}

void CLightDistributionXDlg::OnChartNotify(const ChartNotify& n) {
  switch (n.code) {
    case kChartLayout:
      overlay_.AdjustPlotArea(n.availableSize);
      overlay_.ReadPlotGeometry();
      chart_->SetHold(false);
      return;
    // Ctrl counts as held: every left drag marks a range.
    case kChartMouseDown:
      overlay_.OnMouseDown(n.button, kChartCtrl, n.x, n.y);
      break;
    case kChartMouseMove:
      if (chart_->Hold()) chart_->SetHold(false);
      overlay_.OnMouseMove(kChartCtrl, n.x, n.y);
      break;
    case kChartMouseUp:
      overlay_.OnMouseUp(kChartCtrl, n.x, n.y);
      break;
    case kChartAfterPaint:
      if (n.painter) {
        DC dc(n.painter);
        overlay_.PaintOverlay(dc);
        overlay_.DrawReadout(dc);
        if (!overlay_.labelText.empty()) DrawLabelBox(overlay_.labelText, overlay_.labelAnchor, dc);
      }
      return;
    default:
      return;
  }
  // Reached only after the three mouse notifications; the cursor shape follows the overlay's.
  chart_->SetCursorKind(CursorKindOf(overlay_.CursorId()));
}

LResult CLightDistributionXDlg::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_NOTIFY:
      if (chart_ && wParam == IDC_CHART) {
        if (const auto* n = reinterpret_cast<const ChartNotify*>(lParam)) OnChartNotify(*n);
        return 0;
      }
      break;
    // A chosen range changes what Analyse reads, so the analysis is redone.
    case WM_CHART_RANGE_SELECTED:
      Analyse();
      return 0;
    default:
      break;
  }
  return CFixedXDlg::WindowProc(message, wParam, lParam);
}
