// The fits on a graph window over a real experiment: the linear fit and its box (text, fitted
// range, placement, curve on the analysis layer), what the user is told when a fit cannot be
// made, a fit's equation replaced, and the curve fit dialog driven by its control ids (the
// equation list and its check boxes, tries replacing one box, Modify, OK and Cancel, the
// profile's choice). Renders the dialog. The fitting itself is model_fit_test's.
#include <gtest/gtest.h>

#include <QComboBox>

#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "platform/ui/controls.h"
#include "quenvar/model/fit/curve_fit.h"
#include "quenvar/model/fit/fit_box_text.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/panes/curve_fit_dlg.h"
#include "quenvar/panes/graph_tools.h"
#include "tests/quenvar/panes/graph_pane_fixture.h"

using namespace platform;

namespace {

using Dlg = CCurveFittingXDlg;

// Casts the window behind a modal hook's handle to the curve fit dialog. For a handle of any other
// kind of window, dynamic_cast gives null, and Combo and Check below dereference that without a
// check.
Dlg* AsDialog(Handle h) {
  return dynamic_cast<Dlg*>(FromHandle(h));
}
// Looks up a control by its id as a combo box wrapper. The tests use it only with IDC_Y_COLUMN and
// IDC_EQUATION.
ComboBoxControl* Combo(Handle h, int id) {
  return AsDialog(h)->Item<ComboBoxControl>(id);
}
// The same lookup as Combo, typed as a button, for the IDC_INTERCEPT, IDC_ACCELERATION and
// IDC_FREQUENCY check boxes.
ButtonControl* Check(Handle h, int id) {
  return AsDialog(h)->Item<ButtonControl>(id);
}
// As a person picks an entry: the dialog hears the selection change.
void Pick(Handle h, int id, int index) {
  ComboBoxControl* combo = Combo(h, id);
  // In Qt, setCurrentIndex raises currentIndexChanged but never activated, so this line alone
  // would move the selection without the dialog reacting to it.
  combo->Combo()->setCurrentIndex(index);
  // Emitting activated by hand is what lets a picked heading move on and the extras' check boxes
  // follow, as TheEquationChosenSetsTheExtrasAHeadingMovesOn expects.
  emit combo->Combo()->activated(index);
}

// Ten rows with t from 0 to 9: temperature is 2t+1, so a linear fit of it comes out exactly as
// 2*X+1, and light is -1-t, negative in every row. Removing the stored equation type keeps one
// test's choice from reaching the next, so the dialog opens on linear.
class GraphFitTest : public pane_test::GraphPaneTest {
 protected:
  void SetUp() override {
    GraphPaneTest::SetUp();
    for (int t = 0; t < 10; ++t) {
      time->Values.push_back(t);
      temperature->Values.push_back(2 * t + 1);
      light->Values.push_back(-1 - t);
    }
    SetAxes(0, 10, 0, 25);
    DeleteProfileKey(L"UI", L"CurveFitting_PreType");
  }
  // Collects, in the order shown, only the message boxes among the dialogs seen. The list keeps
  // growing until dialoghook::Reset.
  std::vector<std::wstring> Messages() const {
    std::vector<std::wstring> texts;
    for (const ShownDialog& shown : dialoghook::Shown())
      if (shown.kind == "message") texts.push_back(shown.text);
    return texts;
  }
  // at() throws on an index past the end instead of reading beyond the vector.
  const TGraphBox& Box(size_t i) const { return *model->GraphBoxs.at(i); }
};

}  // namespace

TEST_F(GraphFitTest, ALinearFitOfTheOneCurveBoxesItsResultOverTheMarkedRange) {
  Plot(time, {temperature});
  Open();
  pane->Overlay().SetMarkedXRange(2, 6);
  doc->SetModifiedFlag(false);
  pane->Execute(ID_LINEAR_FIT);
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(model->GraphBoxs.size(), 1u);
  const TGraphBox& box = Box(0);
  EXPECT_EQ(box.Type, GB_CURVE_FIT);
  EXPECT_EQ(box.Text, L"Linear fit for:\"Temperature(Y)-Time(X)\"\r\nResult:Y=2*X+1");
  EXPECT_EQ(box.CurveEquation, "2*X+1");
  EXPECT_EQ(box.CurveMinX, 2);
  EXPECT_EQ(box.CurveMaxX, 6);
  EXPECT_EQ(box.CurveY1, 5);
  EXPECT_EQ(box.CurveY2, 13);
  EXPECT_TRUE(box.AnchorDot);
  EXPECT_FALSE(box.DrawDot);
  EXPECT_FALSE(box.Selected);
  // The box's Rect keeps its width and height in right and bottom. Left and top hold offsets.
  const Size size = ResultBoxSize(box.Text);
  EXPECT_EQ(box.Rect.right, size.cx);
  EXPECT_EQ(box.Rect.bottom, size.cy);
  // Beside the middle of the fitted points (4, 9), above it, to its right where there is room.
  int ax, ay;
  ASSERT_TRUE(pane->Chart()->Layer(1)->DataToPixel(4, 9, &ax, &ay));
  // Left 0 starts the box at the anchor. When the box would overrun the client width, -cx ends it
  // at the anchor instead.
  EXPECT_EQ(box.Rect.left, ax + size.cx < pane->GetClientRect().right ? 0 : -size.cx);
  // The box goes three heights above the anchor, unless that leaves the client. Then it goes two
  // heights below. For example, with cy 40 and ay 100: 100 - 120 < 0, so top is 80.
  EXPECT_EQ(box.Rect.top, ay - 3 * size.cy < 0 ? 2 * size.cy : -3 * size.cy);
  EXPECT_TRUE(doc->IsModified());
  // Its curve on the analysis layer: the fitted part and the rest.
  ChartLayer& analysis = *pane->Chart()->Layer(2);
  ASSERT_EQ(analysis.NumCurves(), 2);
  int inside = 0;
  for (int p = 1; p <= analysis.NumPoints(2); ++p) {
    const double x = analysis.X(2, p), y = analysis.Y(2, p);
    if (x < 2 || x > 6) {
      EXPECT_EQ(y, kNoValue) << x;
    } else {
      EXPECT_NEAR(y, 2 * x + 1, 1e-9);
      ++inside;
    }
  }
  EXPECT_GT(inside, 10);
  // The picture is saved to the shot folder to be looked at. Only the render and the save are
  // checked.
  QImage picture;
  ASSERT_TRUE(pane->RenderToBitmap(&picture));
  EXPECT_TRUE(SaveImageFile(picture, pane_test::ShotFolder() + "/graph_linear_fit.png"));
}

TEST_F(GraphFitTest, AFitThatCannotBeMadeSaysWhyAndAddsNothing) {
  Plot(time, {temperature, light});
  Open();
  // No curves.
  Plot(time, {});
  pane->Execute(ID_LINEAR_FIT);
  pane->Execute(ID_CURVE_FIT);
  Plot(nullptr, {temperature});
  pane->Execute(ID_LINEAR_FIT);
  EXPECT_EQ(Messages(), (std::vector<std::wstring>(3, LoadString(170))));
  // Clears the recorded dialogs so that the next Messages check sees only what follows.
  dialoghook::Reset();

  // One point in the marked range.
  Plot(time, {temperature, light});
  // Of the rows, only x = 4 lies in 3.5..4.5, so the fit has a single point and says message 171.
  pane->Overlay().SetMarkedXRange(3.5, 4.5);
  std::vector<double> xs, ys;
  int index = -1;
  // The outputs start as non-empty strings, so a failed fit is seen to empty them rather than just
  // leave them alone.
  std::wstring equation = L"old", second = L"old";
  pane->DoCurveFit(ys, index, 0, kFitLinear, FitExtras{}, false, xs, equation, second);
  // Light is negative throughout: no power law fits it.
  pane->Overlay().SetMarkedXRange(kNoValue, kNoValue);
  pane->DoCurveFit(ys, index, 1, kFitPower, FitExtras{}, false, xs, equation, second);
  EXPECT_EQ(Messages(),
            (std::vector<std::wstring>{LoadString(171),
                                       L"Data of the selected range was not satisfied \"Power\" expression rule."}));
  EXPECT_EQ(index, -1);
  EXPECT_TRUE(equation.empty());
  EXPECT_TRUE(second.empty());
  // A heading, or a curve the graph does not have: nothing at all.
  dialoghook::Reset();
  // A heading is no fit, and curve 2 is beyond the two plotted. Neither shows a message or adds a
  // box.
  pane->DoCurveFit(ys, index, 0, kFitAdvancedHeading, FitExtras{}, false, xs, equation, second);
  pane->DoCurveFit(ys, index, 2, kFitLinear, FitExtras{}, false, xs, equation, second);
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(model->GraphBoxs.empty());

  // The 22nd box.
  for (int i = 0; i < CGraphPane::kMaxGraphBoxes; ++i) pane->AddGraphBox(-1, TGraphBox{});
  Plot(time, {temperature});
  pane->Execute(ID_LINEAR_FIT);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{LoadString(180)});
  EXPECT_EQ(model->GraphBoxs.size(), static_cast<size_t>(CGraphPane::kMaxGraphBoxes));
}

TEST_F(GraphFitTest, ReplacingAFitsEquationRewritesItsResultAndCurve) {
  Plot(time, {temperature});
  Open();
  pane->AddGraphBox(-1, TGraphBox{});  // a callout first
  pane->Execute(ID_LINEAR_FIT);
  ASSERT_EQ(model->GraphBoxs.size(), 2u);
  // Rejected: box 0 is a callout, box 2 does not exist, and "Y" has no expression after it.
  EXPECT_FALSE(pane->ReplaceFitEquation(0, L"Y=3*X"));  // not a fit
  EXPECT_FALSE(pane->ReplaceFitEquation(2, L"Y=3*X"));
  EXPECT_FALSE(pane->ReplaceFitEquation(1, L"Y"));
  // The accepted text loses its "Y=" in CurveEquation, while the box text shows it whole and its
  // width is measured again.
  ASSERT_TRUE(pane->ReplaceFitEquation(1, L"Y=3*X+2"));
  EXPECT_EQ(Box(1).CurveEquation, "3*X+2");
  EXPECT_EQ(Box(1).Text, L"Linear fit for:\"Temperature(Y)-Time(X)\"\r\nResult:Y=3*X+2");
  EXPECT_EQ(Box(1).Rect.right, ResultBoxSize(Box(1).Text).cx);
  // The analysis curves are box 1's: its thick curve is the new expression.
  ChartLayer& analysis = *pane->Chart()->Layer(2);
  ASSERT_EQ(analysis.NumCurves(), 2);
  bool seen = false;
  for (int p = 1; p <= analysis.NumPoints(2); ++p)
    if (analysis.Y(2, p) != kNoValue) {
      EXPECT_NEAR(analysis.Y(2, p), 3 * analysis.X(2, p) + 2, 1e-9);
      seen = true;
    }
  EXPECT_TRUE(seen);
}

// No Plot call is made here, so ID_LINEAR_FIT opens the dialog over the two listed curves instead
// of fitting. Cancel leaves no box.
TEST_F(GraphFitTest, ALinearFitWithTwoCurvesOpensTheDialogWithItsLists) {
  Open();
  bool opened = false;
  dialoghook::OnNextModal([&](Handle h) {
    opened = true;
    EXPECT_EQ(GetWindowText(h), L"Curve Fit");
    ComboBoxControl* curves = Combo(h, Dlg::IDC_Y_COLUMN);
    ASSERT_EQ(curves->GetCount(), 2);
    EXPECT_EQ(curves->GetLBText(0), L"Temperature(Y)-Time(X)");
    EXPECT_EQ(curves->GetLBText(1), L"Light(Y)-Time(X)");
    EXPECT_EQ(curves->GetCurSel(), 0);
    ComboBoxControl* equations = Combo(h, Dlg::IDC_EQUATION);
    ASSERT_EQ(equations->GetCount(), kFitEquationCount);
    for (int i = 0; i < kFitEquationCount; ++i) EXPECT_EQ(equations->GetLBText(i), FitEquationName(i));
    EXPECT_EQ(equations->GetCurSel(), kFitLinear);  // nothing stored: linear
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(h, Dlg::IDC_INTERCEPT)));
    // Beside the graph, its right and bottom edges on the graph's.
    const Rect own = AsDialog(h)->GetWindowRect(), graph = pane->GetWindowRect();
    EXPECT_EQ(own.right, graph.right);
    EXPECT_EQ(own.bottom, graph.bottom);
    ClickDlgButton(h, IDCANCEL);
  });
  pane->Execute(ID_LINEAR_FIT);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(model->GraphBoxs.empty());
}

TEST_F(GraphFitTest, TheEquationChosenSetsTheExtrasAHeadingMovesOn) {
  Open();
  struct Case {
    int picked, selected;
    bool intercept, acceleration, frequency;
  } const cases[] = {
      {kFitCommonHeading, kFitProportional, false, false, false}, {kFitLinear, kFitLinear, true, false, false},
      {kFitQuadratic, kFitQuadratic, false, true, false},         {kFitSine, kFitSine, false, false, true},
      {kFitAdvancedHeading, kFitCubic, false, false, false},      {kFitExp10, kFitExp10, false, false, false},
  };
  dialoghook::OnNextModal([&](Handle h) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.picked);
      // Whatever was checked before goes with a box that is disabled.
      for (int id : {Dlg::IDC_INTERCEPT, Dlg::IDC_ACCELERATION}) Check(h, id)->SetCheck(BST_CHECKED);
      Pick(h, Dlg::IDC_EQUATION, c.picked);
      EXPECT_EQ(Combo(h, Dlg::IDC_EQUATION)->GetCurSel(), c.selected);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(h, Dlg::IDC_INTERCEPT)), c.intercept);
      EXPECT_EQ(Check(h, Dlg::IDC_INTERCEPT)->GetCheck() == BST_CHECKED, c.intercept);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(h, Dlg::IDC_ACCELERATION)), c.acceleration);
      EXPECT_EQ(Check(h, Dlg::IDC_ACCELERATION)->GetCheck() == BST_CHECKED, c.acceleration);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(h, Dlg::IDC_FREQUENCY)), c.frequency);
      EXPECT_EQ(Check(h, Dlg::IDC_FREQUENCY)->GetCheck() == BST_CHECKED, c.frequency);
    }
    ClickDlgButton(h, IDCANCEL);
  });
  pane->Execute(ID_CURVE_FIT);
}

TEST_F(GraphFitTest, TheStoredEquationIsChosenAndOneOutsideTheListIsTakenAsLinear) {
  Open();
  const struct {
    int stored, selected;
  } cases[] = {{kFitSine, kFitSine}, {kFitAdvancedHeading, kFitCubic}, {40, kFitLinear}, {-1, kFitLinear}};
  for (const auto& c : cases) {
    WriteProfileInt(L"UI", L"CurveFitting_PreType", c.stored);
    int selected = -1;
    bool frequency = false;
    dialoghook::OnNextModal([&](Handle h) {
      selected = Combo(h, Dlg::IDC_EQUATION)->GetCurSel();
      frequency = Check(h, Dlg::IDC_FREQUENCY)->GetCheck() == BST_CHECKED;
      ClickDlgButton(h, IDCANCEL);
    });
    pane->Execute(ID_CURVE_FIT);
    EXPECT_EQ(selected, c.selected) << c.stored;
    EXPECT_EQ(frequency, c.stored == kFitSine) << c.stored;
  }
}

TEST_F(GraphFitTest, TriesReplaceOneBoxThatCancelRemoves) {
  Open();
  pane->AddGraphBox(-1, TGraphBox{});  // the user's callout stays
  dialoghook::OnNextModal([&](Handle h) {
    Check(h, Dlg::IDC_INTERCEPT)->SetCheck(BST_CHECKED);
    ClickDlgButton(h, Dlg::IDC_TRY_FIT);
    // A linear try leaves the error analysis empty. The checked intercept adds an "Intercept:1"
    // line to the box text.
    EXPECT_EQ(GetDlgItemText(h, Dlg::IDC_RESULT), L"Y=2*X+1");
    EXPECT_EQ(GetDlgItemText(h, Dlg::IDC_ERROR_ANALYSIS), L"");
    ASSERT_EQ(model->GraphBoxs.size(), 2u);
    EXPECT_EQ(Box(1).Text, L"Linear fit for:\"Temperature(Y)-Time(X)\"\r\nResult:Y=2*X+1\r\nIntercept:1");
    EXPECT_EQ(AsDialog(h)->FitBoxIndex(), 1);
    // Dragged away by the user: the next try stays there.
    pane->PaneCopy().GraphBoxs[1]->Rect.left = model->GraphBoxs[1]->Rect.left = -17;
    Pick(h, Dlg::IDC_EQUATION, kFitQuadratic);
    ClickDlgButton(h, Dlg::IDC_TRY_FIT);
    EXPECT_EQ(Box(1).Text.substr(0, 18), L"Quadratic fit for:");
    EXPECT_EQ(GetDlgItemText(h, Dlg::IDC_RESULT).substr(0, 2), L"Y=");
    Pick(h, Dlg::IDC_Y_COLUMN, 1);
    Pick(h, Dlg::IDC_EQUATION, kFitProportional);
    ClickDlgButton(h, Dlg::IDC_TRY_FIT);
    // Later tries rewrite the remembered box rather than adding one. Its offset and the two
    // analysis curves stay as they were.
    ASSERT_EQ(model->GraphBoxs.size(), 2u);
    EXPECT_EQ(Box(1).Text.substr(0, 40), L"Proportional fit for:\"Light(Y)-Time(X)\"\r");
    EXPECT_EQ(Box(1).Rect.left, -17);
    EXPECT_EQ(pane->Chart()->Layer(2)->NumCurves(), 2);
    ClickDlgButton(h, IDCANCEL);
  });
  pane->Execute(ID_CURVE_FIT);
  // Cancel removes the tried box and its curves, while the callout added before stays.
  ASSERT_EQ(model->GraphBoxs.size(), 1u);
  EXPECT_EQ(Box(0).Type, GB_CALLOUT);
  EXPECT_EQ(pane->Chart()->Layer(2)->NumCurves(), 0);
}

TEST_F(GraphFitTest, OkFitsWhenNothingWasTriedAndClosesOnlyWithABox) {
  Open();
  // Light does not fit a power law: OK stays open, then Cancel.
  bool stayed = false;
  // OK on a fit that fails shows one message and leaves the dialog open, which IsWindow proves
  // before Cancel closes it.
  dialoghook::OnNextModal([&](Handle h) {
    Pick(h, Dlg::IDC_Y_COLUMN, 1);
    Pick(h, Dlg::IDC_EQUATION, kFitPower);
    ClickDlgButton(h, IDOK);
    stayed = IsWindow(h);
    ClickDlgButton(h, IDCANCEL);
  });
  pane->Execute(ID_CURVE_FIT);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(model->GraphBoxs.empty());

  // OK with nothing tried fits the defaults, linear of the first curve, giving 2*X+1.
  dialoghook::OnNextModal([&](Handle h) { ClickDlgButton(h, IDOK); });
  pane->Execute(ID_CURVE_FIT);
  ASSERT_EQ(model->GraphBoxs.size(), 1u);
  EXPECT_EQ(Box(0).CurveEquation, "2*X+1");
}

TEST_F(GraphFitTest, ModifyChecksTheEditedExpressionBeforeTheBoxTakesIt) {
  Open();
  dialoghook::OnNextModal([&](Handle h) {
    // Modify before any try says message 120. The three broken expressions after it each say 121
    // and leave the box at 2*X+1.
    ClickDlgButton(h, Dlg::IDC_MODIFY);  // nothing fitted yet
    ClickDlgButton(h, Dlg::IDC_TRY_FIT);
    SetDlgItemText(h, Dlg::IDC_RESULT, L"Y=3*X+");
    ClickDlgButton(h, Dlg::IDC_MODIFY);
    SetDlgItemText(h, Dlg::IDC_RESULT, L"Y=3*Z");
    ClickDlgButton(h, Dlg::IDC_MODIFY);
    SetDlgItemText(h, Dlg::IDC_RESULT, L"Y");
    ClickDlgButton(h, Dlg::IDC_MODIFY);
    EXPECT_EQ(Box(0).CurveEquation, "2*X+1");
    SetDlgItemText(h, Dlg::IDC_RESULT, L"Y=3*X+2");
    ClickDlgButton(h, Dlg::IDC_MODIFY);
    EXPECT_EQ(Box(0).CurveEquation, "3*X+2");
    // The "Y=" wiped: the expression is still meant.
    SetDlgItemText(h, Dlg::IDC_RESULT, L"0.5*X^2");
    ClickDlgButton(h, Dlg::IDC_MODIFY);
    ClickDlgButton(h, IDOK);
  });
  pane->Execute(ID_CURVE_FIT);
  EXPECT_EQ(Messages(),
            (std::vector<std::wstring>{LoadString(120), LoadString(121), LoadString(121), LoadString(121)}));
  ASSERT_EQ(model->GraphBoxs.size(), 1u);
  EXPECT_EQ(Box(0).CurveEquation, "0.5*X^2");
  EXPECT_EQ(Box(0).Text, L"Linear fit for:\"Temperature(Y)-Time(X)\"\r\nResult:Y=0.5*X^2");
}

TEST_F(GraphFitTest, TheDialogRendersInEveryLanguage) {
  Open();
  // Builds a fresh dialog from the factory and clicks Try Fit on it before the picture is taken.
  RenderDialog(
      "curve_fit_dialog", [&] { return std::make_unique<Dlg>(pane.get()); },
      [](Dialog& dialog) { ClickDlgButton(dialog.GetSafeHwnd(), Dlg::IDC_TRY_FIT); });
}
