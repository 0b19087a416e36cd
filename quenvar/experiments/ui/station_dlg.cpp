/*
 * Runs the station dialog for either kind: set-up splits the right column into a clock row and one
 * row per panel quantity, leaves the rest to the chart, and puts a canvas under both that paints
 * captions and values. Each clock tick redraws the values in place and either appends a history
 * record and rebuilds the chart, or, between records, moves the newest point to the live values.
 * Clearing asks first, then starts the history again from the current values; the history button
 * opens a modal sheet over this dialog.
 */
#include "quenvar/experiments/ui/station_dlg.h"

#include "platform/core/timers.h"
#include "platform/ui/message_box.h"
#include "quenvar/experiments/ui/fixed_sheet_dlg.h"
#include "quenvar/model/ui/shared_font.h"

using namespace platform;

namespace {

constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kBlack = 0x000000;
constexpr int kPanelInset = 16;  // a panel's text keeps this far from its edges
constexpr int kValueDrop = 15;   // and its value this much further below the caption
constexpr double kDayMinutes = 1440;
constexpr int kNormalFont = 0, kBoldFont = 1;  // of the shared fonts
// The fixed question of the clearing, the same in every language.
const wchar_t kClearQuestion[] = L"历史数据清除后无法恢复，确定要清除吗？";

}  // namespace

CStationXDlg::CStationXDlg(StationKind kind, int templateId, MessageWindow* parent)
    : CFixedXDlg(templateId, parent), input_(kind) {}

CStationXDlg::~CStationXDlg() {
  // While the members still stand: the timer and the panels go with the window.
  DestroyWindowNow();
}

bool CStationXDlg::OnInitDialog() {
  const Rect client = GetClientRect();
  const bool weather = Kind() == StationKind::Weather;
  // Example: a client 700 wide gives a column of 233 for the weather kind and 700 / 3.5 = 200
  // otherwise.
  const int column = weather ? client.Width() / 3 : static_cast<int>(client.Width() / 3.5);
  // Row 0 is the clock; with four panel quantities there are five rows, each a fifth of the height
  // above the button band.
  const int rows = static_cast<int>(PanelQuantities(Kind()).size()) + 1;
  const int rowHeight = (client.Height() - kButtonBand) / rows;
  const int left = client.right - column;
  for (int i = 0; i < rows; ++i)
    panelRects_.push_back(Rect{left, client.top + i * rowHeight, client.right, client.top + (i + 1) * rowHeight});
  // Two pixels short of the column; PaintPanels draws the dividing line at chartArea_.right.
  chartArea_ = Rect{client.left, client.top, left - 2, client.bottom - kButtonBand};
  valueFont_ = SharedFont(kNormalFont);
  valueFont_.height = weather ? -56 : -48;
  panelTexts_.assign(static_cast<std::size_t>(rows), std::wstring());

  // The clock and the quantities' panels, with the lines between them and along the chart; the
  // clock tick draws over its last picture.
  panels_ = std::make_unique<CExperimentCanvas>(this, [this](DC& dc) { PaintPanels(dc); });
  panels_->MoveWindow(Rect{client.left, client.top, client.right, client.bottom - kButtonBand});
  panels_->ShowWindow(SW_SHOW);
  SetUpChart();
  return true;
}

void CStationXDlg::SetUpChart() {
  chart_ = new ChartControl(Widget(), this, IDC_CHART);
  if (!chart_->LoadTemplate(ChartControl::TemplatePath("weather.oc2"))) {
    // A chart whose template fails is dropped, and the clock timer at the end is never started, so
    // values are then drawn only on paints.
    delete chart_;
    chart_ = nullptr;
    return;
  }
  // Held through the set-up; released below and again when the chart reports its layout.
  chart_->SetHold(true);
  chart_->ResetInteraction();
  chart_->SetBuiltInInteraction(false);
  chart_->MoveWindow(chartArea_);
  ChartAxis* x = chart_->Axis("x");
  x->SetTimeAxis(true);
  // Until the history fills it, the axis starts at now and runs to kDayMinutes.
  x->SetTimeOrigin(WallClock());
  x->SetMax(kDayMinutes);
  const std::wstring& face = SharedFont(kNormalFont).faceName;
  for (const char* axis : {"x", "y"}) chart_->Axis(axis)->SetFont(face);
  ChartLayer* layer = chart_->Layer(1);
  const std::vector<StationQuantity>& curves = CurveQuantities(Kind());
  while (layer->CurveCount() < static_cast<int>(curves.size())) layer->AddCurve(layer->CurveCount() + 1);
  for (std::size_t c = 0; c < curves.size(); ++c) {
    ChartCurve* curve = layer->Curve(static_cast<int>(c) + 1);
    const ColorRef colour = LookOf(curves[c]).colour;
    curve->SetLineStyle(2);
    curve->SetLineWidth(3);
    curve->SetLineColour(colour);
    curve->SetMarkerStyle(1);
    curve->SetMarkerSize(3);
    curve->SetMarkerColour(colour);
  }
  chart_->ShowWindow(true);
  chart_->SetHold(false);
  SetTimer(GetSafeHwnd(), kClockTimer, kClockMs);
}

void CStationXDlg::OnSensorPacket(std::uint8_t, std::uint16_t byteCount, const std::uint8_t* bytes) {
  input_.Feed(bytes, byteCount);
}

void CStationXDlg::OnClock() {
  if (panels_) {
    std::unique_ptr<DC> dc = panels_->GetDC();
    DrawValues(*dc);
  }
  const StationClock::time_point now = WallClock();
  // A due record rebuilds the whole chart; otherwise, once the newest record is older than the
  // dense interval, only its point's Y values follow the live readings, its X staying put.
  if (history_.Due(now)) {
    history_.Append(now, input_.Values());
    RefreshChart();
  } else if (history_.NewestOlderThan(now, StationHistory::kDenseInterval)) {
    RefreshLastPoint();
  }
}

void CStationXDlg::OnClearHistory() {
  // Any answer other than Yes leaves the history as it is.
  if (MessageBox(GetSafeHwnd(), kClearQuestion, std::wstring(), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  history_.Clear();
  // Reseeded with one record, since RefreshChart draws nothing for an empty history.
  history_.Append(WallClock(), input_.Values());
  RefreshChart();
}

void CStationXDlg::RefreshChart() {
  if (!chart_ || history_.Empty()) return;
  const std::vector<StationRecord>& records = history_.Records();
  chart_->SetHold(true);
  ChartAxis* x = chart_->Axis("x");
  // X runs from 0 at the first record to the last record's value, so the axis spans the records
  // exactly; a single record gives 0 to 0.
  x->SetTimeOrigin(records.front().Time);
  x->SetMin(0);
  x->SetMax(x->DateToValue(records.back().Time));
  ChartLayer* layer = chart_->Layer(1);
  const std::vector<StationQuantity>& curves = CurveQuantities(Kind());
  layer->SetUpdating(true);
  layer->SetNumCurves(static_cast<int>(curves.size()));
  layer->SetNumPoints(1, static_cast<int>(records.size()));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const int point = static_cast<int>(i) + 1;
    layer->SetX(1, point, x->DateToValue(records[i].Time));
    for (std::size_t c = 0; c < curves.size(); ++c)
      layer->SetY(static_cast<int>(c) + 1, point, StationPercent(curves[c], records[i].Values[curves[c]]));
  }
  layer->SetUpdating(false);
  chart_->SetHold(false);
}

void CStationXDlg::RefreshLastPoint() {
  if (!chart_ || history_.Empty()) return;
  ChartLayer* layer = chart_->Layer(1);
  // Chart points count from 1, so the history's size is the newest record's point.
  const int last = static_cast<int>(history_.Size());
  const std::vector<StationQuantity>& curves = CurveQuantities(Kind());
  layer->SetUpdating(true);
  for (std::size_t c = 0; c < curves.size(); ++c)
    layer->SetY(static_cast<int>(c) + 1, last, StationPercent(curves[c], input_.Value(curves[c])));
  layer->SetUpdating(false);
}

void CStationXDlg::PaintPanels(DC& dc) {
  dc.FillSolidRect(panels_->GetClientRect(), kWhite);
  if (chartArea_.IsEmpty()) return;
  const Pen oldPen = dc.SelectPen(Pen{PS_SOLID, 1, kBlack});
  dc.MoveTo(chartArea_.right, chartArea_.top);
  dc.LineTo(chartArea_.right, chartArea_.bottom);
  for (std::size_t i = 0; i + 1 < panelRects_.size(); ++i) {
    dc.MoveTo(panelRects_[i].left, panelRects_[i].bottom);
    dc.LineTo(panelRects_[i].right, panelRects_[i].bottom);
  }
  dc.SelectPen(oldPen);
  dc.SelectFont(SharedFont(kBoldFont));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(kBlack);
  const std::vector<StationQuantity>& quantities = PanelQuantities(Kind());
  for (std::size_t i = 0; i < quantities.size(); ++i) {
    // Offset by one past the clock row, which has no caption.
    const Rect& panel = panelRects_[i + 1];
    dc.TextOut(panel.left + kPanelInset, panel.top + kPanelInset, StationCaption(quantities[i]));
  }
  DrawValues(dc);
}

void CStationXDlg::DrawValues(DC& dc) {
  if (panelRects_.empty()) return;
  const std::vector<StationQuantity>& quantities = PanelQuantities(Kind());
  const FontDesc oldFont = dc.SelectFont(valueFont_);
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  for (std::size_t i = 0; i < panelRects_.size(); ++i) {
    const bool clock = i == 0;
    const StationQuantity q = clock ? kStationTemperature : quantities[i - 1];
    std::wstring text = clock ? StationClockText(WallClock()) : StationValueText(q, input_.Value(q));
    // The value box starts kValueDrop below the inset so the caption above stays; filling it white
    // erases the previous value.
    Rect r = panelRects_[i].Inflated(-kPanelInset, -kPanelInset);
    r.top += kValueDrop;
    dc.FillSolidRect(r, kWhite);
    dc.SetTextColor(clock ? kBlack : LookOf(q).colour);
    dc.DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // Each row's drawn text is kept in panelTexts_.
    panelTexts_[i] = std::move(text);
  }
  dc.SetBkMode(oldMode);
  dc.SelectFont(oldFont);
}

bool CStationXDlg::OnCommand(int id, unsigned code) {
  if (code == BN_CLICKED && id == IDC_CLEAR) {
    OnClearHistory();
    return true;
  }
  if (code == BN_CLICKED && id == IDC_HISTORY) {
    CFixedSheetXDlg sheet(this, this);
    sheet.DoModal();
    return true;
  }
  return CFixedXDlg::OnCommand(id, code);
}

LResult CStationXDlg::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_TIMER:
      // Every timer message is consumed here, whichever id it carries.
      if (wParam == kClockTimer) OnClock();
      return 0;
    case WM_NOTIFY:
      // The chart laid itself out: what was held for it may paint now.
      if (chart_ && wParam == IDC_CHART) {
        const auto* n = reinterpret_cast<const ChartNotify*>(lParam);
        // Any other notice from the chart is swallowed without reaching the base.
        if (n && n->code == kChartLayout) chart_->SetHold(false);
        return 0;
      }
      break;
    case WM_DESTROY:
      KillTimer(GetSafeHwnd(), kClockTimer);
      break;
    default:
      break;
  }
  return CFixedXDlg::WindowProc(message, wParam, lParam);
}
