/*
 * Provides the frame the motion dialogs share. SetUpFrame places a three-column sheet and an x-y
 * chart over their place holders, and the refresh box starts or stops the refresh timer through
 * FollowRefreshBox. A click on the box calls the subclass's SetRefresh and a tick calls its
 * OnRefreshTick; both then call UpdateTable and UpdateChart. The drawing helpers do nothing
 * without a chart, and ShowTable does nothing without a sheet or table, so subclasses can call
 * them freely. The chart's after-paint notification paints the overlay.
 */
#include "quenvar/experiments/ui/motion_frame_dlg.h"

#include <QFontMetrics>
#include <QScrollBar>

#include <algorithm>

#include "platform/core/string_table.h"
#include "platform/core/timers.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/panes/table_spread.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

constexpr int kColumns = 3;
constexpr int kColumnWidth = 60;
constexpr int kCellPadding = 16;
constexpr int kDecimals = 4;
// The widest cell the sheet expects: a negative position, or a time of a long composition run.
const wchar_t kWidestCell[] = L"-0.0000";
const wchar_t* const kHeaders[kColumns] = {L"T(s)", L"X(m)", L"Y(m)"};
constexpr int kLocationMargin = 12;

}  // namespace

CMotionFrameXDlg::CMotionFrameXDlg(int templateId, MessageWindow* parent) : CFixedXDlg(templateId, parent) {
  // Nothing in these charts answers the mouse, so there is no cursor to read out.
  overlay_.readoutShown = false;
}

CMotionFrameXDlg::~CMotionFrameXDlg() {
  // While the members still stand: the tick and the chart go with the window.
  DestroyWindowNow();
}

bool CMotionFrameXDlg::SetUpFrame(bool trackLook) {
  if (Control* place = GetDlgItem(IDC_SHEET_PLACE)) {
    const Rect area = place->GetRectInParent();
    sheet_ = new TSpread(Widget(), this, IDC_SHEET);
    sheet_->SetUpSheet(kColumns, 1, 1, 0);
    sheet_->SetBool(4, false);
    QFont bold = sheet_->font();
    bold.setBold(true);  // the headers'
    // Cells are measured in the sheet's font and headers in its bold form.
    const QFontMetrics cells(sheet_->font()), headers(bold);
    // Each column takes the largest of 60 and the padded header and widest-cell widths: a header
    // 30 px wide and a cell 50 px wide give max(60, 46, 66) = 66.
    for (int c = 1; c <= kColumns; ++c) {
      sheet_->SetText(c, kSheetHeaderRow1, kHeaders[c - 1]);
      // The width asked for, or more where the layout's font (the tablet's is larger) needs it.
      sheet_->SetColWidth(
          c, std::max({kColumnWidth, headers.horizontalAdvance(QString::fromWCharArray(kHeaders[c - 1])) + kCellPadding,
                       cells.horizontalAdvance(QString::fromWCharArray(kWidestCell)) + kCellPadding}));
    }
    // As wide as its columns and the scroll bar, as high as the header and whole rows: the bar
    // stands beside the columns and no row is cut through.
    int width = sheet_->verticalScrollBar()->sizeHint().width();
    for (int c = 1; c <= kColumns; ++c) width += sheet_->GetColWidth(c);
    const int header = sheet_->GetRowHeight(kSheetHeaderRow1), row = sheet_->GetRowHeight(1);
    // The sheet holds whole rows below the header, at least one. An area 200 high with a header of
    // 24 and rows of 20 fits (200 - 24) / 20 = 8 rows, for a height of 184.
    const int height = header + std::max(1, (area.Height() - header) / row) * row;
    // Clamped to the place holder, so a sheet wider than its place is cut narrower.
    sheet_->setGeometry(area.left, area.top, std::min(width, area.Width()), std::min(height, area.Height()));
    sheet_->show();
  }

  // Without the chart the set-up stops and returns false; the sheet already placed stays.
  chart_ = PlaceChart(IDC_CHART_PLACE, IDC_CHART, "graph_2d_xy.oc2");
  if (!chart_) return false;
  ChartPlotArea& plot = chart_->PlotArea();
  // The plot area first covers the whole control; SetViewAxes sets the margins later.
  plot.SetLeft(0);
  plot.SetTop(0);
  plot.SetWidth(chart_->width());
  plot.SetHeight(chart_->height());
  if (trackLook) {
    StyleCurve(1, 0xFF0000, 2, 1, 2, 9);
    for (const char* axis : {"x", "y"}) chart_->Axis(axis)->SetTickSpacing(0.05);
  }
  ShowChart(chart_, overlay_);
  return true;
}

void CMotionFrameXDlg::StartRefresh() {
  // The box is checked first, so FollowRefreshBox reads it as on and starts the timer.
  CheckItem(IDC_REFRESH, true);
  OnRefreshClicked();
}

bool FollowRefreshBox(Dialog& dialog) {
  auto* box = dialog.Item<ButtonControl>(kMotionRefreshBox);
  // A missing box counts as unchecked and stops the timer.
  const bool on = box && box->GetCheck() == BST_CHECKED;
  if (on)
    SetTimer(dialog.GetSafeHwnd(), kMotionRefreshTimer, kMotionRefreshMs);
  else
    KillTimer(dialog.GetSafeHwnd(), kMotionRefreshTimer);
  return on;
}

void CMotionFrameXDlg::OnRefreshClicked() {
  SetRefresh(FollowRefreshBox(*this));
  UpdateTable();
  UpdateChart(view_);
}

void CMotionFrameXDlg::OnTimerTick() {
  OnRefreshTick();
  UpdateTable();
  // The table follows every tick, but the chart is redrawn on ticks only in the location view.
  if (view_ == kLocationView) UpdateChart(view_);
}

bool CMotionFrameXDlg::OnCommand(int id, unsigned code) {
  if (code == BN_CLICKED && id == IDC_REFRESH) {
    // Without its chart the dialog stays still.
    if (chart_) OnRefreshClicked();
    return true;
  }
  if (code == BN_CLICKED && id == IDC_ORIGIN) {
    const bool set = ToggleOrigin();
    // The text offers the opposite of the state just reached: cancel once an origin is set, set
    // otherwise.
    SetDlgItemText(GetSafeHwnd(), IDC_ORIGIN, LoadString(set ? kStringCancelOriginPoint : kStringSetOriginPoint));
    AfterOrigin(set);
    return true;
  }
  return CFixedXDlg::OnCommand(id, code);
}

void CMotionFrameXDlg::EnableItem(int id, bool on) {
  if (Control* item = GetDlgItem(id)) item->EnableWindow(on);
}

void CMotionFrameXDlg::CheckItem(int id, bool on) {
  if (auto* button = Item<ButtonControl>(id)) button->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

void CMotionFrameXDlg::ShowTable(const std::optional<MotionTable>& table) {
  if (!sheet_ || !table) return;
  const int rows = static_cast<int>(table->rowCount);
  // The sheet's rows follow rowCount, not the rows given. A count of 5 with 3 rows fills rows 1 to
  // 3 and blanks rows 4 and 5, and any given rows beyond the count are dropped.
  sheet_->SetMaxRows(rows);
  int row = 1;
  for (const MotionTableRow& r : table->rows) {
    if (row > rows) break;
    sheet_->SetText(1, row, FormatDoubleStr(r.t, kDecimals));
    sheet_->SetText(2, row, FormatDoubleStr(r.x, kDecimals));
    sheet_->SetText(3, row, FormatDoubleStr(r.y, kDecimals));
    ++row;
  }
  // Rows of points that were not written show nothing of an earlier table.
  for (; row <= rows; ++row)
    for (int c = 1; c <= kColumns; ++c) sheet_->SetText(c, row, std::wstring());
}

void SetLayerCurve(ChartControl& chart, int curve, const std::vector<CurvePoint>& points) {
  ChartLayer* layer = chart.Layer(1);
  const int n = static_cast<int>(points.size());
  layer->SetUpdating(true);
  // Curves are only ever added here, and only this curve's point count is set.
  if (layer->NumCurves() < curve) layer->SetNumCurves(curve);
  layer->SetNumPoints(curve, n);
  for (int p = 1; p <= n; ++p) {
    layer->SetX(curve, p, points[static_cast<std::size_t>(p - 1)].x);
    layer->SetY(curve, p, points[static_cast<std::size_t>(p - 1)].y);
  }
  layer->SetUpdating(false);
}

void CMotionFrameXDlg::SetCurve(int curve, const std::vector<CurvePoint>& points) {
  if (chart_) SetLayerCurve(*chart_, curve, points);
}

void CMotionFrameXDlg::SetRanges(const ChartRanges& ranges) {
  if (!chart_) return;
  chart_->Axis("x")->SetRange(ranges.x.min, ranges.x.max);
  chart_->Axis("y")->SetRange(ranges.y.min, ranges.y.max);
}

void CMotionFrameXDlg::SetAxisTitles(const wchar_t* x, const wchar_t* y) {
  if (!chart_) return;
  chart_->Axis("x")->SetTitle(x);
  chart_->Axis("y")->SetTitle(y);
}

void CMotionFrameXDlg::StyleCurve(int curve, ColorRef colour, int lineStyle, int lineWidth, int markerStyle,
                                  int markerSize) {
  if (!chart_) return;
  ChartLayer* layer = chart_->Layer(1);
  while (layer->CurveCount() < curve) layer->AddCurve(layer->CurveCount() + 1);
  ChartCurve* c = layer->Curve(curve);
  c->SetLineColour(colour);
  c->SetMarkerColour(colour);
  c->SetLineStyle(lineStyle);
  c->SetLineWidth(lineWidth);
  c->SetMarkerStyle(markerStyle);
  c->SetMarkerSize(markerSize);
}

void CMotionFrameXDlg::SetViewAxes(int view) {
  if (!chart_) return;
  const bool location = view == kLocationView;
  // The sensor's y grows downward: the location view shows the board as it stands, one scale
  // on both axes.
  chart_->Axis("y")->SetEqualScale(location);
  chart_->Axis("y")->SetReversed(location);
  const PlotMargins m = location ? PlotMargins{kLocationMargin, kLocationMargin, kLocationMargin, kLocationMargin}
                                 : ProjectileViewMargins(view);
  ChartPlotArea& plot = chart_->PlotArea();
  plot.SetMarginTop(m.top);
  plot.SetMarginLeft(m.left);
  plot.SetMarginRight(m.right);
  plot.SetMarginBottom(m.bottom);
  // Margins move the plot, so the overlay rereads its geometry to stay aligned with it.
  overlay_.ReadPlotGeometry();
}

LResult CMotionFrameXDlg::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_TIMER:
      // Other timer ids go on to the base class.
      if (wParam == kRefreshTimer) {
        OnTimerTick();
        return 0;
      }
      break;
    case WM_NOTIFY:
      if (chart_ && wParam == IDC_CHART) {
        const auto* n = reinterpret_cast<const ChartNotify*>(lParam);
        if (n && n->code == kChartAfterPaint && n->painter) {
          DC dc(n->painter);
          overlay_.PaintOverlay(dc);
          overlay_.DrawReadout(dc);
          if (!overlay_.labelText.empty()) DrawLabelBox(overlay_.labelText, overlay_.labelAnchor, dc);
        }
        // Every chart notification is consumed here, and only after-paint draws anything.
        return 0;
      }
      break;
    case WM_DESTROY:
      // The tick is stopped before the window goes, so no further tick is posted to a window being
      // destroyed.
      KillTimer(GetSafeHwnd(), kRefreshTimer);
      break;
    default:
      break;
  }
  return CFixedXDlg::WindowProc(message, wParam, lParam);
}
