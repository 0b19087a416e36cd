#include "quenvar/experiments/ui/fixed_view.h"

using namespace platform;

CFixedView::CFixedView(UiWindow* parent) : PaintWindow(parent) {}

bool CFixedView::CreateExperimentDialog(int sensorId, const std::wstring& title) {
  sensorId_ = sensorId;
  title_ = title;
  Invalidate();
  return true;
}

void CFixedView::OnPaint(DC& dc) {
  Rect client = GetClientRect();
  dc.FillSolidRect(client, GetSysColor(COLOR_WINDOW));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(COLOR_GRAYTEXT));
  dc.DrawText(title_, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
