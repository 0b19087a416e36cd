// The program as a teacher uses it, on a simulated collector on a pseudo-terminal and on loopback
// TCP: the collector plugged in, its sensors identified into columns, a collection by time with
// the graph, the table and the meter of the default page following it, a formula column and a
// linear fit on what was recorded, the file saved, the program closed and started again on the
// file: the same values, pages and fit. A colour changed in the data browser reaches the graph.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/ui/colour_picker.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/model/formula/formula_column.h"
#include "quenvar/model/page/dial_pane.h"
#include "quenvar/model/page/graph_pane.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/model/page/table_pane.h"
#include "quenvar/panes/table_spread.h"
#include "quenvar/panes/var_set_list_tree.h"
#include "tests/quenvar/app/end_to_end_fixture.h"

using namespace platform;
using testing_support::PumpUntil;

namespace {

using end_to_end::EndToEndTest;
using end_to_end::Sensors;

// Everything of an experiment a teacher would miss after opening it again, as text.
std::string Describe(const TDocument& document) {
  std::string out;
  char number[64];
  auto value = [&](double v) {
    std::snprintf(number, sizeof number, " %.6g", v);  // the file keeps six significant digits
    out += number;
  };
  for (const TVarSet* set : document.VarSets) {
    out += "set " + ToUtf8(set->VarObjectName) + "\n";
    for (const TVarColumn* column : set->VarColumns) {
      out += " column " + std::to_string(column->ID) + " " + ToUtf8(column->VarObjectName) + " (" +
             ToUtf8(column->ColumnUnits) + ") mode " + std::to_string(column->ColumnVarMode);
      if (auto* source = dynamic_cast<TFormulaColumnSource*>(column->FormulaSource))
        out += " = " + source->StoredFormula();
      out += "\n ";
      for (double v : column->Values) value(v);
      out += "\n";
    }
  }
  for (const TPaneView* page : document.PaneViews) {
    out += "page " + std::to_string(page->ID) + "\n";
    for (const TGraphPane* graph : page->GraphPanes) {
      out += " graph x " + std::to_string(graph->PlotXColumnID) + " y";
      for (ObjectId id : graph->PlotYColumnIDs) out += " " + std::to_string(id);
      out += "\n";
      for (const auto& box : graph->GraphBoxs) {
        out += "  box " + std::to_string(box->Type) + " " + ToUtf8(box->Text) + " | " + box->CurveEquation;
        value(box->CurveMinX);
        value(box->CurveMaxX);
        out += "\n";
      }
    }
    for (const TTablePane* table : page->TablePanes) {
      out += " table";
      for (const TTableColumn& column : table->TableColumns) out += " " + std::to_string(column.ColumnID);
      out += "\n";
    }
    for (const TDialPane* meter : page->DialPanes) out += " meter " + std::to_string(meter->DialComunID) + "\n";
  }
  const TCollectionOption& o = document.CollectionOption;
  out += "options mode " + std::to_string(o.RecordMode);
  value(o.DeltaT);
  value(o.MaxDuration);
  return out + "\n";
}

using end_to_end::Transport;

class CollectionToFileTest : public EndToEndTest, public ::testing::WithParamInterface<Transport> {
 protected:
  // The graph, the table and the meter of the page show what has been recorded so far.
  void ExpectGraphAndTableFollow(const TVarColumn& volts) {
    const int rows = volts.GetCellCount();
    EXPECT_EQ(Graph()->Chart()->Layer(1)->NumPoints(1), rows);
    CTableSpread* sheet = Table()->Spread();
    const TTablePane* table = dynamic_cast<const TTablePane*>(Table()->GetPane());
    int sheetColumn = 0;
    for (std::size_t i = 0; i < table->TableColumns.size(); ++i)
      if (table->TableColumns[i].ColumnID == volts.ID) sheetColumn = static_cast<int>(i) + 1;
    ASSERT_GT(sheetColumn, 0);
    EXPECT_EQ(sheet->GetText(sheetColumn, rows), volts.GetCellText(rows - 1));
    EXPECT_EQ(sheet->GetText(sheetColumn, rows + 1), L"");
  }
  // The meter shows the sensor's live value: on the rising voltage, between the first row and
  // the reading the channel holds now.
  void ExpectMeterFollows(const TVarColumn& volts) {
    const std::wstring shown = Meter()->DigitalValue()->ValueText();
    meterTexts.insert(shown);
    const double value = std::wcstod(shown.c_str(), nullptr);
    EXPECT_GE(value, volts.Values.front() - 0.05) << ToUtf8(shown);
    EXPECT_LE(value, Engine().GetChannel(volts.ColumnSensorChannelNumber)->Value + 0.05) << ToUtf8(shown);
  }

  std::set<std::wstring> meterTexts;
};

TEST_P(CollectionToFileTest, RecordedFittedSavedAndReopenedAsTheyWere) {
  // A collector with a voltage and a temperature sensor.
  Connect(GetParam(), Sensors({3, 5, 0, 0}));
  ASSERT_TRUE(WaitForSensorColumns({3, 5}));
  const std::vector<TVarColumn*> sensors = SensorColumns();
  TVarColumn* volts = sensors[0]->ColumnSensorHWID == 3 ? sensors[0] : sensors[1];
  EXPECT_EQ(volts->VarObjectName, L"Voltage");
  // The default page shows the first sensor against time, every column in its table, and the
  // sensor on its meter.
  const TGraphPane* graph = dynamic_cast<const TGraphPane*>(Graph()->GetPane());
  EXPECT_EQ(graph->PlotXColumnID, kTimeColumnId);
  EXPECT_EQ(graph->PlotYColumnIDs, std::vector<ObjectId>{volts->ID});
  EXPECT_EQ(dynamic_cast<const TDialPane*>(Meter()->GetPane())->DialComunID, volts->ID);

  // Two seconds by time at 20 a second, unsmoothed (the smoothing window would carry readings
  // from before the signal was set into the first rows, as many as the machine's pace lets
  // through), the voltage rising steadily from well before the start.
  SetSignal(0, 500, 1);
  PumpUntil([] { return false; }, 500);
  RecordByTimeOnThePage(20, 2, false);
  Run(ID_START_COLLECTION);
  EXPECT_TRUE(Messages().empty());
  ASSERT_TRUE(PumpUntil([&] { return doc->CollectState == CollectState::Collecting; }));
  for (int rows : {5, 15, 25, 35}) {
    ASSERT_TRUE(PumpUntil([&] { return volts->GetCellCount() >= rows; })) << rows;
    ExpectGraphAndTableFollow(*volts);
    ExpectMeterFollows(*volts);
  }
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_GE(meterTexts.size(), 3u) << "the meter followed the readings";
  ASSERT_EQ(volts->GetCellCount(), 41);
  ASSERT_EQ(Time()->GetCellCount(), 41);
  for (int r = 0; r < 41; ++r) EXPECT_NEAR(Time()->Values[r], 0.05 * r, 1e-9);
  ExpectGraphAndTableFollow(*volts);

  // A formula column on the recorded voltage.
  TVarColumn* twice = AddFormulaColumn(L"Twice", L"\"Voltage\"*2");
  ASSERT_NE(twice, nullptr);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(twice->ColumnVarMode, CVM_FORMULA);
  ASSERT_EQ(twice->GetCellCount(), 41);
  for (int r = 0; r < 41; ++r) EXPECT_DOUBLE_EQ(twice->GetValue(r), 2 * volts->Values[r]);

  // A linear fit of the voltage against time: the least-squares line through the recorded rows.
  Run(ID_LINEAR_FIT);
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(graph->GraphBoxs.size(), 1u);
  const TGraphBox& fit = *graph->GraphBoxs[0];
  EXPECT_EQ(fit.Type, GB_CURVE_FIT);
  EXPECT_DOUBLE_EQ(fit.CurveMinX, 0);
  EXPECT_DOUBLE_EQ(fit.CurveMaxX, 2);
  double meanT = 0, meanV = 0;
  for (int r = 0; r < 41; ++r) meanT += Time()->Values[r] / 41, meanV += volts->Values[r] / 41;
  double tv = 0, tt = 0;
  for (int r = 0; r < 41; ++r) {
    tv += (Time()->Values[r] - meanT) * (volts->Values[r] - meanV);
    tt += (Time()->Values[r] - meanT) * (Time()->Values[r] - meanT);
  }
  const double slope = tv / tt, intercept = meanV - slope * meanT;
  EXPECT_GT(slope, 0) << "the voltage rose";
  double fittedSlope = 0, fittedIntercept = 0;
  ASSERT_EQ(std::sscanf(fit.CurveEquation.c_str(), "%lf*X%lf", &fittedSlope, &fittedIntercept), 2) << fit.CurveEquation;
  EXPECT_NEAR(fittedSlope, slope, 1e-3 * std::fabs(slope)) << fit.CurveEquation;  // four significant digits
  EXPECT_NEAR(fittedIntercept, intercept, 1e-3 * std::fabs(intercept)) << fit.CurveEquation;

  // Saved, closed, and opened again by the program's next start.
  const std::string path = folder + "/ramp.ruva";
  dialoghook::Answer(IDOK, FromUtf8(path));
  Run(ID_FILE_SAVE);
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(doc->GetTitle(), L"ramp.ruva");
  const std::string before = Describe(doc->Document);
  const ObjectId voltsId = volts->ID;
  const Handle window = frame->GetSafeHwnd();
  PostMessage(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
  EXPECT_TRUE(Messages().empty()) << "nothing to ask for a saved experiment";
  Finish();

  StartWith({path});
  EXPECT_EQ(doc->GetTitle(), L"ramp.ruva");
  EXPECT_EQ(Describe(doc->Document), before);
  // The collector is still there: its sensor column binds again and keeps its rows.
  ASSERT_TRUE(WaitForSensorColumns({3, 5}));
  testing_support::PumpEvents();
  EXPECT_EQ(Describe(doc->Document), before);
  EXPECT_FALSE(doc->IsModified());
  volts = FindVarColumn(voltsId);
  ASSERT_NE(volts, nullptr);
  ExpectGraphAndTableFollow(*volts);
  EXPECT_EQ(Graph()->Views().Size(), 1) << "the fit box is on the graph again";
}

INSTANTIATE_TEST_SUITE_P(Transports, CollectionToFileTest, ::testing::Values(Transport::Pty, Transport::Tcp),
                         end_to_end::TransportName);

}  // namespace

namespace {

TEST_F(EndToEndTest, AColourChosenInTheColumnPanelRedrawsThePanesAndMarksTheExperimentModified) {
  Start();
  const TGraphPane* graph = dynamic_cast<const TGraphPane*>(Graph()->GetPane());
  ASSERT_EQ(graph->PlotYColumnIDs, std::vector<ObjectId>{kDefaultColumnYId});
  const ObjectId y = kDefaultColumnYId;
  dialoghook::OnNextModal([&](Handle h) {
    CVarTreeOptionXDlg* page = dynamic_cast<CRuvaOptionXDlg*>(FromHandle(h))->VarTreePage();
    CVarSetListTree* tree = page->Tree();
    tree->SelectItem(TreeItemByData(*tree, y, TVI_ROOT));
    ASSERT_TRUE(PumpUntil([&] { return page->GetSelectedObjectId() == y && page->ColumnPanel(); }));
    CVarOptionXDlg* panel = page->ColumnPanel();
    ASSERT_TRUE(PumpUntil([&] { return GetDlgItemText(panel->GetSafeHwnd(), CVarOptionXDlg::IDC_NAME) == L"Y"; }));
    dialoghook::Answer(IDOK, L"255");  // red
    ASSERT_TRUE(panel->Item<CColourPicker>(CVarOptionXDlg::IDC_COLOUR)->Choose());
    ASSERT_TRUE(ClickDlgButton(panel->GetSafeHwnd(), CVarOptionXDlg::IDC_SAVE));
    ClickDlgButton(h, IDCLOSE);
  });
  EXPECT_FALSE(doc->IsModified());
  Run(ID_DATA_BROWSER);
  EXPECT_EQ(FindVarColumn(y)->VarObjectColor, 255u);
  EXPECT_TRUE(doc->IsModified());
  testing_support::PumpEvents();
  EXPECT_EQ(Graph()->Chart()->Layer(1)->Curve(1)->LineColour(), 255u);
}

}  // namespace
