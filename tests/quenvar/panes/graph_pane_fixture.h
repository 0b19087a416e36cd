#pragma once
// A graph window over a real experiment for the graph tests: three sensor columns (Time,
// Temperature, Light) in the default data set, the page's first graph plotting them, the graph
// window opened on it, a live pull through the model, and a page host that names the document.
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/command.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/panes/graph_pane_window.h"
#include "quenvar/panes/pane_host.h"
#include "tests/quenvar/panes/pane_fixture.h"

namespace pane_test {

using platform::ChartLayer;
using platform::RGB;
using platform::SW_SHOW;

// The main view as a graph sees it: names the document, records the rows handed to the tables,
// and takes the commands of the panes' context menus, running those the graph handles on it.
class TitleHost : public IPaneHost {
 public:
  class View : public platform::CommandTarget {
   public:
    platform::CommandTarget* graph = nullptr;
    std::vector<unsigned> ran;
    bool OnCmdMsg(unsigned id, platform::CommandUI* update) override {
      if (!update) ran.push_back(id);
      if (graph) graph->OnCmdMsg(id, update);
      return true;
    }
  } view;
  std::vector<std::pair<int, int>> tableRanges;

  void ShowDataOptions(ObjectId) override {}
  void PostToGraphPanes(ObjectId, int, int) override {}
  void PostToTablePanes(int first, int last) override { tableRanges.emplace_back(first, last); }
  platform::CommandTarget* CommandTarget() override { return &view; }
  std::wstring DocumentTitle() override { return L"Cooling.ruva"; }
};

class GraphPaneTest : public PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    set = DefaultSet();
    time = AddColumn(set, L"Time", {}, CVM_SENSOR, L"s");
    temperature = AddColumn(set, L"Temperature", {}, CVM_SENSOR, L"°C");
    light = AddColumn(set, L"Light", {}, CVM_SENSOR, L"lx");
    temperature->VarObjectColor = RGB(214, 39, 40);
    light->VarObjectColor = RGB(31, 119, 180);
    model = doc->Document.GetSelectedPaneView()->GraphPanes.at(0);
    Plot(time, {temperature, light});
  }
  void TearDown() override {
    pane.reset();
    SetPaneHost(nullptr);
    PaneTest::TearDown();
  }

  // The graph's columns, as the options dialog hands them over.
  void Plot(TVarColumn* x, std::vector<TVarColumn*> ys) {
    TGraphPaneX edited;
    edited.Assign(*model, true);
    edited.PlotXColumnID = x ? x->ID : 0;
    edited.PlotYColumnIDs.clear();
    for (TVarColumn* y : ys) edited.PlotYColumnIDs.push_back(y->ID);
    model->ApplyEdit(edited);
  }
  void SetAxes(double x0, double x1, double y0, double y1) {
    model->PlotXMin = x0;
    model->PlotXMax = x1;
    model->PlotYMin = y0;
    model->PlotYMax = y1;
  }
  // A shown graph window loaded with the model.
  void Open(int width = 800, int height = 500) {
    pane = std::make_unique<CGraphPane>(nullptr);
    ASSERT_TRUE(pane->CreatePane());
    pane->Widget()->resize(width, height);
    pane->SetPane(model, true);
    pane->ShowWindow(SW_SHOW);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return Paints() > 0; }));
  }
  int Paints() const {
    return pane->Chart()->FullPaints() + pane->Chart()->AppendPaints() + pane->Chart()->ScrollPaints();
  }
  ChartLayer& Layer() { return *pane->Chart()->Layer(1); }

  // One pull of a collection: `rows` new samples in each column, the time column last, then the
  // document's samples notice with the newest row.
  void Pull(int rows) {
    const int first = time->GetCellCount();
    for (TVarColumn* c : {temperature, light, time}) {
      for (int r = first; r < first + rows; ++r) {
        const double t = r * 0.1;
        c->Values.push_back(c == time ? t : c == temperature ? 20 + 5 * std::sin(t / 4) : 300 + 40 * std::cos(t / 3));
      }
      PublishChange(c, BC_CELLS_REMOVED | BC_CELLS_CHANGED, first, rows);
    }
    doc->RefreshPanes(first + rows - 1, kRefreshFromDocument, 3);
  }

  TVarSet* set = nullptr;
  TVarColumn *time = nullptr, *temperature = nullptr, *light = nullptr;
  TGraphPane* model = nullptr;
  std::unique_ptr<CGraphPane> pane;
};

}  // namespace pane_test
