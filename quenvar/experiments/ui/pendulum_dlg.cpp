/*
 * Runs the pendulum dialog: set-up builds the strip and time charts from their templates, and
 * sensor packets go straight to the session. Each refresh tick advances the session and copies its
 * two curves into layer 1 of the charts. Analysis writes the session's period and length after the
 * texts the template gave those labels. Set-up stops at the first chart that fails, before the
 * refresh box is checked or the session is told to refresh.
 */
#include "quenvar/experiments/ui/pendulum_dlg.h"

#include "platform/core/timers.h"
#include "platform/ui/message_box.h"
#include "quenvar/model/text/text_conversion.h"

using namespace platform;

CTwoDimenSpenXDlg::CTwoDimenSpenXDlg(MessageWindow* parent) : CFixedXDlg(IDD, parent) {}

CTwoDimenSpenXDlg::~CTwoDimenSpenXDlg() {
  // While the members still stand: the tick and the charts go with the window.
  DestroyWindowNow();
}

bool CTwoDimenSpenXDlg::OnInitDialog() {
  // When the strip chart fails, time_ stays null too, so UpdateChart and the refresh box do
  // nothing from then on.
  strip_ = MakePendulumChart(IDC_STRIP_PLACE, IDC_STRIP_CHART, "spen_x.oc2");
  if (!strip_) return true;
  time_ = MakePendulumChart(IDC_TIME_PLACE, IDC_TIME_CHART, "spen_x_t.oc2");
  if (!time_) return true;
  if (auto* box = Item<ButtonControl>(IDC_REFRESH)) box->SetCheck(BST_CHECKED);
  session_.SetRefresh(FollowRefreshBox(*this));
  // The template's texts are kept as prefixes, so each analysis replaces the number after them
  // instead of adding to it.
  periodPrefix_ = GetDlgItemText(GetSafeHwnd(), IDC_PERIOD);
  lengthPrefix_ = GetDlgItemText(GetSafeHwnd(), IDC_LENGTH);
  return true;
}

ChartControl* CTwoDimenSpenXDlg::MakePendulumChart(int placeId, int chartId, const char* templateName) {
  ChartControl* chart = PlaceChart(placeId, chartId, templateName);
  if (!chart) return nullptr;
  chart->ResetInteraction();
  chart->SetBuiltInInteraction(false);
  chart->ShowWindow(true);
  chart->SetHold(false);
  return chart;
}

void CTwoDimenSpenXDlg::OnSensorPacket(std::uint8_t, std::uint16_t byteCount, const std::uint8_t* bytes) {
  session_.OnSensorPacket(bytes, byteCount);
}

bool CTwoDimenSpenXDlg::OnCommand(int id, unsigned code) {
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_REFRESH:
        // time_ is set only when both charts were made; without it the click is still swallowed.
        if (time_) OnRefreshClicked();
        return true;
      case IDC_CLEAR:
        session_.ClearData();
        return true;
      case IDC_ANALYSE:
        Analyse();
        return true;
      default:
        break;
    }
  }
  return CFixedXDlg::OnCommand(id, code);
}

void CTwoDimenSpenXDlg::OnRefreshClicked() {
  session_.SetRefresh(FollowRefreshBox(*this));
  UpdateChart();
}

void CTwoDimenSpenXDlg::UpdateChart() {
  if (!strip_ || !time_) return;
  // Held while both curves change so the time chart paints once; the strip chart is not held.
  time_->SetHold(true);
  SetLayerCurve(*strip_, 1, session_.StripCurve());
  SetLayerCurve(*time_, 1, session_.TimeCurve());
  time_->SetHold(false);
}

void CTwoDimenSpenXDlg::Analyse() {
  const PendulumResult result = session_.Analyse();
  if (!result.ok) {
    AfxMessageBox(result.messageId);
    return;
  }
  SetDlgItemText(GetSafeHwnd(), IDC_PERIOD, periodPrefix_ + FormatDoubleStr(result.period, -1));
  SetDlgItemText(GetSafeHwnd(), IDC_LENGTH, lengthPrefix_ + FormatDoubleStr(result.length, -1));
}

LResult CTwoDimenSpenXDlg::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kRefreshTimer) {
        session_.OnRefreshTick();
        UpdateChart();
        return 0;
      }
      break;
    case WM_NOTIFY:
      // The charts tell of their layout and paints; nothing here answers them.
      if (wParam == IDC_STRIP_CHART || wParam == IDC_TIME_CHART) return 0;
      break;
    case WM_DESTROY:
      KillTimer(GetSafeHwnd(), kRefreshTimer);
      break;
    default:
      break;
  }
  return CFixedXDlg::WindowProc(message, wParam, lParam);
}
