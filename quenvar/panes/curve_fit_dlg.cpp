/*
 * A modal dialog that fits one curve of a graph pane to an equation picked from the fit list.
 * OnInitDialog fills the equation list and the curve list from the pane and restores the last
 * equation type. Each Try Fit passes the checked options, the current fit box index and the points
 * of the last try to the pane's DoCurveFit, then shows the two texts it returns. Modify writes an
 * edited expression back into the fit box. OK keeps the fit box and Cancel removes it through the
 * pane.
 */
#include "quenvar/panes/curve_fit_dlg.h"

#include "platform/core/profile.h"
#include "platform/ui/display.h"
#include "platform/ui/message_box.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/fit/curve_fit.h"
#include "quenvar/model/fit/fit_box_text.h"
#include "quenvar/model/fit/fitted_curve.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/panes/graph_pane_window.h"
#include "quenvar/string_ids.h"

using platform::BST_CHECKED;
using platform::BST_UNCHECKED;
using platform::ButtonControl;
using platform::ComboBoxControl;

namespace {

constexpr int kDefaultEquation = kFitLinear;

// Falls back to an empty name when the id names no column, so a missing column still gives the
// lists an entry.
std::wstring ColumnName(ObjectId id) {
  const TVarColumn* column = FindVarColumn(id);
  return column ? column->VarObjectName : std::wstring();
}

}  // namespace

CCurveFittingXDlg::CCurveFittingXDlg(CGraphPane* pane) : Dialog(IDD, pane), pane_(pane) {}

bool CCurveFittingXDlg::OnInitDialog() {
  auto* equations = Item<ComboBoxControl>(IDC_EQUATION);
  for (int type = 0; type < kFitEquationCount; ++type) equations->AddString(FitEquationName(type));
  // A stored type outside the list would leave nothing to fit and no way to close with OK.
  int type = platform::GetProfileInt(L"UI", L"CurveFitting_PreType", kDefaultEquation);
  if (type < 0 || type >= kFitEquationCount) type = kDefaultEquation;
  equations->SetCurSel(type);

  auto* curves = Item<ComboBoxControl>(IDC_Y_COLUMN);
  const TGraphPane& graph = pane_->PaneCopy();
  const std::wstring xName = ColumnName(graph.PlotXColumnID);
  // One entry per plotted y column, in the pane's order, so the curve list's selection index is
  // the position in PlotYColumnIDs that DoCurveFit receives.
  for (ObjectId y : graph.PlotYColumnIDs) curves->AddString(FitCurveLabel(ColumnName(y), xName));
  if (curves->GetCount() > 0) curves->SetCurSel(0);

  // Sets the option boxes for the restored equation before the user sees them.
  OnEquationChanged();

  // Beside the graph: the dialog's right and bottom edges on the graph window's.
  const platform::Rect graphRect = pane_->GetWindowRect();
  const platform::Rect own = GetWindowRect();
  MoveWindow(platform::Rect{graphRect.right - own.Width(), graphRect.bottom - own.Height(), graphRect.right,
                            graphRect.bottom});

  if (platform::TabletLayout()) {
    for (int id : {IDC_Y_COLUMN, IDC_EQUATION}) Item<ComboBoxControl>(id)->SetItemHeight(platform::ListItemHeight());
  }
  return true;
}

bool CCurveFittingXDlg::OnCommand(int id, unsigned code) {
  if (id == IDC_EQUATION && code == platform::CBN_SELCHANGE) {
    OnEquationChanged();
    return true;
  }
  if (id == IDC_TRY_FIT && code == platform::BN_CLICKED) {
    OnTryFit();
    return true;
  }
  if (id == IDC_MODIFY && code == platform::BN_CLICKED) {
    OnModify();
    return true;
  }
  return Dialog::OnCommand(id, code);
}

void CCurveFittingXDlg::OnEquationChanged() {
  auto* equations = Item<ComboBoxControl>(IDC_EQUATION);
  const int chosen = equations->GetCurSel();
  // A heading only groups the list: the equation below it is meant.
  if (chosen == kFitCommonHeading || chosen == kFitAdvancedHeading) equations->SetCurSel(chosen + 1);
  // The boxes follow the entry chosen, so a heading leaves them all off.
  const auto set = [this](int id, bool enable, bool check) {
    auto* box = Item<ButtonControl>(id);
    box->EnableWindow(enable);
    // An enabled box keeps the user's tick unless the entry forces it on. A disabled box is always
    // cleared, so the options of another equation never reach DoCurveFit.
    if (check || !enable) box->SetCheck(check ? BST_CHECKED : BST_UNCHECKED);
  };
  set(IDC_INTERCEPT, chosen == kFitLinear, false);
  set(IDC_ACCELERATION, chosen == kFitQuadratic, false);
  set(IDC_FREQUENCY, chosen == kFitSine, chosen == kFitSine);
  // Drops the previous try's points, so the next try does not pass points gathered for a different
  // equation.
  pointsGiven_ = false;
  xs_.clear();
  ys_.clear();
}

void CCurveFittingXDlg::OnTryFit() {
  const auto checked = [this](int id) { return Item<ButtonControl>(id)->GetCheck() == BST_CHECKED; };
  FitExtras extras;
  extras.intercept = checked(IDC_INTERCEPT);
  extras.acceleration = checked(IDC_ACCELERATION);
  extras.frequency = checked(IDC_FREQUENCY);
  std::wstring equation, second;
  // Both combo indexes go over as they stand. With no plotted curves the curve index is -1.
  pane_->DoCurveFit(ys_, fitIndex_, Item<ComboBoxControl>(IDC_Y_COLUMN)->GetCurSel(),
                    Item<ComboBoxControl>(IDC_EQUATION)->GetCurSel(), extras, pointsGiven_, xs_, equation, second);
  platform::SetDlgItemText(GetSafeHwnd(), IDC_RESULT, equation);
  platform::SetDlgItemText(GetSafeHwnd(), IDC_ERROR_ANALYSIS, second);
}

// Needs a fit box from an earlier try. Otherwise it only shows a message.
void CCurveFittingXDlg::OnModify() {
  if (fitIndex_ < 0) {
    platform::AfxMessageBox(kStringNoFitYet);
    return;
  }
  // The result reads "Y=<expression>"; a user who wiped the "Y=" still means the expression.
  std::wstring text = platform::GetDlgItemText(GetSafeHwnd(), IDC_RESULT);
  const size_t start = text.find_first_not_of(L" \t");
  // A text of only blanks is erased entirely and so fails the check below.
  text.erase(0, start == std::wstring::npos ? text.size() : start);
  // Example: "  y=2*x+1" becomes "2*x+1", which, if it passes, is stored as "Y=2*x+1".
  if (text.compare(0, 2, L"Y=") == 0 || text.compare(0, 2, L"y=") == 0) text.erase(0, 2);
  if (text.empty() || !IsFitExpression(WideToAnsi(text))) {
    platform::AfxMessageBox(kStringBadFitExpression);
    return;
  }
  pane_->ReplaceFitEquation(fitIndex_, L"Y=" + text);
}

void CCurveFittingXDlg::OnOK() {
  // OK with no fit yet makes one try first. The dialog closes only when a fit box exists
  // afterwards, so a failed try leaves it open.
  if (fitIndex_ < 0) OnTryFit();
  if (fitIndex_ >= 0) EndDialog(platform::IDOK);
}

void CCurveFittingXDlg::OnCancel() {
  // Cancel takes back the fit box the tries made. Nothing is removed when no try succeeded.
  if (fitIndex_ >= 0) pane_->RemoveGraphBox(fitIndex_, true);
  EndDialog(platform::IDCANCEL);
}
