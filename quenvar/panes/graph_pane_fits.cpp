// The graph window's fits: a linear fit of its one curve, the curve fit dialog for the others,
// and the fit box that carries a fit's text and draws its curve.
#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/fit/curve_fit.h"
#include "quenvar/model/fit/fit_box_text.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/panes/curve_fit_dlg.h"
#include "quenvar/panes/graph_pane_window.h"
#include "quenvar/panes/graph_tools.h"
#include "quenvar/string_ids.h"

bool CGraphPane::HasCurves() const {
  return copy_.PlotXColumnID != 0 && !copy_.PlotYColumnIDs.empty();
}

void CGraphPane::OnLinearFit() {
  if (!HasCurves()) {
    platform::AfxMessageBox(kStringNoCurvesToFit);
    return;
  }
  if (copy_.PlotYColumnIDs.size() > 1) {
    OnCurveFit();
    return;
  }
  std::vector<double> xs, ys;
  int index = -1;
  std::wstring equation, second;
  DoCurveFit(ys, index, 0, kFitLinear, FitExtras{}, false, xs, equation, second);
}

void CGraphPane::OnCurveFit() {
  if (!HasCurves()) {
    platform::AfxMessageBox(kStringNoCurvesToFit);
    return;
  }
  CCurveFittingXDlg dlg(this);
  dlg.DoModal();
}

void CGraphPane::DoCurveFit(std::vector<double>& ys, int& index, int curve, int type, const FitExtras& extras,
                            bool given, std::vector<double>& xs, std::wstring& equation, std::wstring& second) {
  equation.clear();
  second.clear();
  if (curve < 0 || curve >= static_cast<int>(copy_.PlotYColumnIDs.size()) || !IsFittableEquation(type)) return;
  const TVarColumn* x = XColumn();
  if ((!given && !GetCurvePoints(xs, curve, ys)) || copy_.PlotXColumnID == 0) {
    platform::AfxMessageBox(kStringNoDataToFit);
    return;
  }
  const TVarColumn* y = YColumn(curve);
  const std::wstring label = (x && y) ? FitCurveLabel(y->VarObjectName, x->VarObjectName) : std::wstring();
  std::vector<double> coefficients;
  std::string expression;
  if (!FitCurve(ys, type, xs, coefficients, expression)) {
    platform::AfxMessageBox(FitFailureText(type));
    return;
  }
  equation = L"Y=" + AnsiToWide(expression);

  TGraphBox box;
  box.Type = GB_CURVE_FIT;
  box.Selected = false;
  box.TextColor = 0;
  box.DrawDot = false;
  box.AnchorDot = true;
  box.Text = FitBoxText(type, label, expression, coefficients, extras);
  box.CurveEquation = expression;
  box.CurveMinX = xs.front();
  box.CurveMaxX = xs.back();
  box.CurveY1 = ys.front();
  box.CurveY2 = ys.back();
  const platform::Size size = ResultBoxSize(box.Text);
  box.Rect = RectI{0, 0, size.cx, size.cy};
  if (index >= 0 && index < static_cast<int>(copy_.GraphBoxs.size())) {
    // Another try replaces the box where it stands (or where the user dragged it).
    const RectI& old = copy_.GraphBoxs[static_cast<size_t>(index)]->Rect;
    box.Rect.left = old.left;
    box.Rect.top = old.top;
  } else {
    // Beside the middle of the fitted points, on the side of the window that has room.
    int ax = 0, ay = 0;
    chart_->Layer(1)->DataToPixel((xs.front() + xs.back()) / 2, (ys.front() + ys.back()) / 2, &ax, &ay);
    box.Rect.left = ax + size.cx < GetClientRect().right ? 0 : -size.cx;
    box.Rect.top = ay - 3 * size.cy < 0 ? 2 * size.cy : -3 * size.cy;
  }
  index = AddGraphBox(index, box);
  if (index < 0) {
    equation.clear();
    second.clear();
    platform::AfxMessageBox(kStringNoMoreFits);
  }
}

bool CGraphPane::ReplaceFitEquation(int index, const std::wstring& equation) {
  if (index < 0 || index >= static_cast<int>(copy_.GraphBoxs.size())) return false;
  const TGraphBox& fit = *copy_.GraphBoxs[static_cast<size_t>(index)];
  if (fit.Type != GB_CURVE_FIT || equation.size() < 2) return false;
  TGraphBox box;
  box.Assign(fit);
  box.CurveEquation = WideToAnsi(equation.substr(2));
  // The result starts on the second line: a column's name on the first may hold "Y=" too.
  const size_t line = box.Text.find(L"\r\n");
  const size_t result = box.Text.find(L"Y=", line == std::wstring::npos ? 0 : line);
  if (result == std::wstring::npos)
    box.Text += L"\r\n" + equation;
  else
    box.Text.replace(result, std::wstring::npos, equation);
  const platform::Size size = ResultBoxSize(box.Text);
  box.Rect.right = size.cx;
  box.Rect.bottom = size.cy;
  return AddGraphBox(index, box) >= 0;
}
