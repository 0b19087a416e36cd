// "Graph Options" driven by control id from an open graph window: the controls loaded from the
// graph's copy, edits reaching the model through the copy and the window reloading from it (Y
// columns in tree order, a checked data set adding nothing, none at all), a graph removed while
// the dialog is open, the tablet layout's list items, and renders in every language. The tree
// of data sets itself is var_set_list_tree_test's.
#include <gtest/gtest.h>

#include "platform/ui/controls.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/panes/graph_pane_dlg.h"
#include "quenvar/panes/var_set_list_tree.h"
#include "tests/quenvar/model/object/object_fixture.h"
#include "tests/quenvar/panes/graph_pane_fixture.h"

using namespace platform;

namespace {

using Dlg = CGraphPaneXDlg;

Dlg* AsDialog(Handle h) {
  return dynamic_cast<Dlg*>(FromHandle(h));
}
ComboBoxControl* Combo(Handle h, int id) {
  return AsDialog(h)->Item<ComboBoxControl>(id);
}
CVarSetListTree* Tree(Handle h) {
  return AsDialog(h)->Item<CVarSetListTree>(Dlg::IDC_Y_COLUMNS);
}
void SetChecked(Handle h, ObjectId id, bool on) {
  const TreeItem item = TreeItemByData(*Tree(h), id, TVI_ROOT);
  ASSERT_NE(item, 0u) << id;
  Tree(h)->SetCheck(item, on);
}
bool Checked(Handle h, ObjectId id) {
  const TreeItem item = TreeItemByData(*Tree(h), id, TVI_ROOT);
  return item && Tree(h)->GetCheck(item);
}

class GraphOptionsTest : public pane_test::GraphPaneTest {
 protected:
  void SetUp() override {
    GraphPaneTest::SetUp();
    for (int t = 0; t < 5; ++t) {
      time->Values.push_back(t);
      temperature->Values.push_back(20 + t);
      light->Values.push_back(300 - t);
    }
    run2 = AddSet(L"Run 2");
    height = AddColumn(run2, L"Height", {1, 2, 3}, CVM_DATA, L"m");
    model->PlotXScaleType = 1;
    model->GraphStyle = 2;
    model->PlotStyle = 3;
    Open();
  }
  // Opens the dialog from the graph, as its command does, with `drive` at the controls.
  void Run(const std::function<void(Handle)>& drive) {
    dialoghook::OnNextModal(drive);
    pane->Execute(ID_GRAPH_OPTIONS);
  }
  TVarColumn* DefaultY() { return DefaultSet()->VarColumns.at(1); }

  TVarSet* run2 = nullptr;
  TVarColumn* height = nullptr;
};

}  // namespace

TEST_F(GraphOptionsTest, TheControlsShowTheGraphsCopyAndOkWithoutChangesChangesNothing) {
  model_test::SpyWindow spy;
  TBroadcast::AddWindow(spy.GetSafeHwnd(), model);
  bool ran = false;
  Run([&](Handle h) {
    ran = true;
    EXPECT_EQ(GetWindowText(h), L"Graph Options");
    ComboBoxControl* x = Combo(h, Dlg::IDC_X_COLUMN);
    ASSERT_EQ(x->GetCount(), 6);  // X, Y, Time, Temperature, Light; Height
    EXPECT_EQ(x->GetLBText(x->GetCurSel()), L"Data Set:Time");
    EXPECT_EQ(x->GetLBText(5), L"Run 2:Height");
    EXPECT_TRUE(Checked(h, temperature->ID));
    EXPECT_TRUE(Checked(h, light->ID));
    for (ObjectId id : {time->ID, DefaultY()->ID, height->ID, DefaultSet()->ID, run2->ID}) EXPECT_FALSE(Checked(h, id));
    EXPECT_EQ(Combo(h, Dlg::IDC_SCALING)->GetCount(), 3);
    EXPECT_EQ(Combo(h, Dlg::IDC_SCALING)->GetLBText(0), L"Autuscale");
    EXPECT_EQ(Combo(h, Dlg::IDC_SCALING)->GetCurSel(), 1);
    EXPECT_EQ(Combo(h, Dlg::IDC_GRAPH_TYPE)->GetCount(), 12);
    EXPECT_EQ(Combo(h, Dlg::IDC_GRAPH_TYPE)->GetCurSel(), 1);
    EXPECT_EQ(Combo(h, Dlg::IDC_PLOT_STYLE)->GetCount(), 3);
    EXPECT_EQ(Combo(h, Dlg::IDC_PLOT_STYLE)->GetCurSel(), 2);
    ClickDlgButton(h, IDOK);
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(model->PlotYColumnIDs, (std::vector<ObjectId>{temperature->ID, light->ID}));
  EXPECT_TRUE(spy.Take().empty());  // nothing differed: nothing published
  TBroadcast::RemoveWindow(spy.GetSafeHwnd(), model);
}

TEST_F(GraphOptionsTest, EditsReachTheModelInTreeOrderAndTheGraphReloads) {
  Run([&](Handle h) {
    ComboBoxControl* x = Combo(h, Dlg::IDC_X_COLUMN);
    x->SetCurSel(ComboIndexByData(*x, light->ID));
    // Checked in another order than the tree's; a checked data set is no column.
    SetChecked(h, height->ID, true);
    SetChecked(h, temperature->ID, false);
    SetChecked(h, run2->ID, true);
    SetChecked(h, DefaultY()->ID, true);
    Combo(h, Dlg::IDC_SCALING)->SetCurSel(2);
    Combo(h, Dlg::IDC_GRAPH_TYPE)->SetCurSel(4);  // area chart
    Combo(h, Dlg::IDC_PLOT_STYLE)->SetCurSel(1);  // dots
    ClickDlgButton(h, IDOK);
  });
  EXPECT_EQ(model->PlotXColumnID, light->ID);
  EXPECT_EQ(model->PlotYColumnIDs, (std::vector<ObjectId>{DefaultY()->ID, light->ID, height->ID}));
  EXPECT_EQ(model->PlotXScaleType, 2);
  EXPECT_EQ(model->GraphStyle, 5);
  EXPECT_EQ(model->PlotStyle, 2);
  // The window reloaded from the model it published.
  const auto* copy = dynamic_cast<const TGraphPane*>(pane->GetPane());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->PlotYColumnIDs, model->PlotYColumnIDs);
  EXPECT_EQ(Layer().NumCurves(), 3);
  EXPECT_EQ(Layer().PlotType(), 5);
  EXPECT_EQ(pane->Chart()->Axis("x")->Title(), L"Light (lx)");
}

TEST_F(GraphOptionsTest, UncheckingEveryColumnLeavesTheGraphWithoutYColumns) {
  Run([&](Handle h) {
    SetChecked(h, temperature->ID, false);
    SetChecked(h, light->ID, false);
    ClickDlgButton(h, IDOK);
  });
  EXPECT_TRUE(model->PlotYColumnIDs.empty());
  EXPECT_EQ(Layer().NumCurves(), 1);  // one curve of gaps
  for (int p = 1; p <= Layer().NumPoints(1); ++p) EXPECT_EQ(Layer().Y(1, p), kNoValue);
}

TEST_F(GraphOptionsTest, AGraphRemovedWhileTheDialogIsOpenMakesOkACancel) {
  const ObjectId id = model->ID;
  CGraphPaneXDlg dlg;
  dlg.pane.Assign(*model, true);
  dialoghook::OnNextModal([&](Handle h) {
    doc->Document.GetSelectedPaneView()->RemovePane(id);
    ClickDlgButton(h, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(FindObject(id), nullptr);
}

TEST_F(GraphOptionsTest, TheTabletLayoutGivesTheListsTallItems) {
  SetTabletLayout(true);
  Run([&](Handle h) {
    for (int id : {Dlg::IDC_X_COLUMN, Dlg::IDC_SCALING, Dlg::IDC_GRAPH_TYPE, Dlg::IDC_PLOT_STYLE})
      EXPECT_EQ(Combo(h, id)->GetItemHeight(), 25) << id;
    ClickDlgButton(h, IDCANCEL);
  });
}

TEST_F(GraphOptionsTest, TheDialogRendersInEveryLanguage) {
  RenderDialog("graph_options", [&] {
    auto dlg = std::make_unique<CGraphPaneXDlg>();
    dlg->pane.Assign(*model, true);
    return dlg;
  });
}
