// The graph pane window over a real experiment: loading its columns (gaps, short columns, a
// dropped column), following a live recording pull by pull through the model (each pull painted
// where its segments lie, exactly as a whole redraw), the tools'
// boxes, the box limit, examine and tangent, picture export by format, and a picture of a live
// graph. The overlay and the boxes alone are chart_overlay_test.cpp's and graph_box_view_test.cpp's.
#include <gtest/gtest.h>

#include <QFile>
#include <QPaintEvent>
#include <QWidget>

#include <cmath>
#include <fstream>

#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "quenvar/panes/command_ids.h"
#include "tests/quenvar/panes/graph_pane_fixture.h"

using namespace platform;

using pane_test::GraphPaneTest;
using pane_test::TitleHost;

TEST_F(GraphPaneTest, ALiveFeedPaintsOncePerPullHoldsEveryRowAndTheXAxisFollowsByScaleType) {
  for (int scaleType : {0, 1, 2}) {
    SCOPED_TRACE(scaleType);
    for (TVarColumn* col : {time, temperature, light}) col->Values.clear();
    model->PlotXScaleType = scaleType;
    SetAxes(0, 20, 0, 400);
    Open();
    doc->CollectState = CollectState::Collecting;
    doc->RefreshPanes(0, kRefreshFromDocument, 1);
    testing_support::PumpEvents();
    for (int pull = 0; pull < 250; ++pull) {
      const int before = Paints();
      Pull(10);
      testing_support::PumpEvents();
      const double x = time->Values.back(), min = pane->Chart()->Axis("x")->Min(),
                   max = pane->Chart()->Axis("x")->Max();
      // Rows the axis shows (or the line into them) are painted once; rows beyond a manual axis
      // need no paint.
      const double from = time->Values[time->Values.size() - (pull == 0 ? 10 : 11)];
      ASSERT_EQ(Paints(), before + (from <= max ? 1 : 0)) << "pull " << pull;
      if (scaleType != 2) {
        ASSERT_TRUE(x >= min && x <= max) << "pull " << pull;
      }
    }
    doc->CollectState = CollectState::Idle;
    ASSERT_EQ(Layer().NumPoints(1), 2500);
    for (int p = 1; p <= 2500; ++p) {
      ASSERT_EQ(Layer().X(1, p), time->Values[static_cast<size_t>(p - 1)]);
      ASSERT_EQ(Layer().Y(1, p), temperature->Values[static_cast<size_t>(p - 1)]);
      ASSERT_EQ(Layer().Y(2, p), light->Values[static_cast<size_t>(p - 1)]);
    }
    const double min = pane->Chart()->Axis("x")->Min(), max = pane->Chart()->Axis("x")->Max();
    if (scaleType == 0) {  // the width kept, the last sample on it
      EXPECT_NEAR(max - min, 20, 1e-9);
      EXPECT_GT(min, 200);
    } else if (scaleType == 1) {  // from 0, stretched by an eighth past a sample
      EXPECT_EQ(min, 0);
      EXPECT_GT(max, 249.9);
      EXPECT_LE(max, 249.9 * 1.125 + 1e-9);
    } else {
      EXPECT_EQ(min, 0);
      EXPECT_EQ(max, 20);
    }
    // The axis the window shows is the model's.
    EXPECT_EQ(model->PlotXMin, min);
    EXPECT_EQ(model->PlotXMax, max);
    // Most pulls drew their rows alone.
    if (scaleType != 2) {
      EXPECT_GT(pane->Chart()->AppendPaints(), 150);
    }
    pane.reset();
  }
}

namespace {

// Gathers the regions a widget is asked to paint.
class PaintedRegions : public QObject {
 public:
  QRegion painted;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
    return false;
  }
};

}  // namespace

TEST_F(GraphPaneTest, ALivePullRepaintsItsNewSegmentsAloneAndTheGraphThenShowsAWholeRedraw) {
  // Both curves rise and fall across the whole plot height, so the pull's new points of all the
  // curves together span it: only their own bounds may be repainted.
  for (int r = 0; r < 2000; ++r) {
    const double t = r * 0.1;
    time->Values.push_back(t);
    temperature->Values.push_back(20 + 5 * std::sin(t / 4));
    light->Values.push_back(300 + 40 * std::cos(t / 3));
  }
  model->PlotXScaleType = 2;
  SetAxes(0, 300, 15, 345);
  Open();
  doc->CollectState = CollectState::Collecting;
  platform::ChartControl& chart = *pane->Chart();
  PaintedRegions regions;
  chart.installEventFilter(&regions);
  const platform::ChartControl::Frame f = chart.CurrentFrame();
  const int whole = chart.FullPaints();
  for (int pull = 0; pull < 20; ++pull) {
    SCOPED_TRACE(pull);
    regions.painted = QRegion();
    const int appended = chart.AppendPaints();
    Pull(10);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return chart.AppendPaints() > appended; }));
    testing_support::PumpEvents();
    // Each curve's new segments lie in a few pixel columns and a sliver of the height.
    const QRect bounds = regions.painted.boundingRect();
    EXPECT_LT(bounds.width(), 30);
    EXPECT_GT(bounds.height(), (f.bottom - f.top) / 2) << "the two curves lie far apart";
    int area = 0;
    for (const QRect& r : regions.painted) area += r.width() * r.height();
    EXPECT_LT(area, bounds.width() * bounds.height() / 3) << "painted as one strip";
  }
  doc->CollectState = CollectState::Idle;
  EXPECT_EQ(chart.FullPaints(), whole);
  const QImage pulled = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
  chart.SetBackground(chart.Background());  // draws the chart anew
  ASSERT_TRUE(testing_support::PumpUntil([&] { return chart.FullPaints() > whole; }));
  const QImage redrawn = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(pulled, redrawn);
  chart.removeEventFilter(&regions);
}

TEST_F(GraphPaneTest, ARestartedRecordingStartsTheAxisAtTheColumnsMinimumAndDropsFitsAndExamine) {
  time->Values = {0, 1, 2};
  temperature->Values = {1, 2, 3};
  time->ColumnMin = 0;
  SetAxes(5, 25, 0, 10);
  Open();
  TGraphBox fit;
  fit.Type = GB_CURVE_FIT;
  fit.CurveEquation = "X";
  fit.CurveMinX = 0;
  fit.CurveMaxX = 2;
  TGraphBox callout;
  callout.Type = GB_CALLOUT;
  callout.Rect = RectI{10, 10, 80, 40};
  pane->AddGraphBox(-1, fit);
  pane->AddGraphBox(-1, callout);
  pane->Execute(ID_EXAMINE);
  ASSERT_EQ(model->GraphBoxs.size(), 3u);
  doc->RefreshPanes(0, kRefreshFromDocument, 1);
  EXPECT_EQ(pane->Chart()->Axis("x")->Min(), 0);
  EXPECT_EQ(pane->Chart()->Axis("x")->Max(), 20);
  ASSERT_EQ(model->GraphBoxs.size(), 1u);
  EXPECT_EQ(model->GraphBoxs[0]->Type, GB_CALLOUT);
  EXPECT_FALSE(pane->Examining());
  // A notice the window asked for itself is skipped.
  doc->RefreshPanes(2, static_cast<int>(pane->GetSafeHwnd()), 4);
  EXPECT_EQ(pane->Chart()->Axis("x")->Min(), 0);
}

TEST_F(GraphPaneTest, GapsShowWhereXOrYHasNoValueAndTheEmptyGraphIsOneGap) {
  time->Values = {0, 1, kNoValue, 3, 4};
  temperature->Values = {10, 11, 12, 13, 14};
  light->Values = {5, 6};  // shorter
  Open();
  ASSERT_EQ(Layer().NumCurves(), 2);
  ASSERT_EQ(Layer().NumPoints(1), 5);
  EXPECT_EQ(Layer().X(1, 3), 0);  // the first valid x stands in
  EXPECT_EQ(Layer().Y(1, 3), kNoValue);
  EXPECT_EQ(Layer().Y(2, 3), kNoValue);
  EXPECT_EQ(Layer().Y(1, 4), 13);
  EXPECT_EQ(Layer().Y(2, 2), 6);
  EXPECT_EQ(Layer().Y(2, 4), kNoValue);
  EXPECT_EQ(pane->Chart()->Axis("x")->Title(), L"Time (s)");
  EXPECT_EQ(pane->Chart()->Axis("y")->Title(), L"Temperature (°C)  Light (lx)");
  EXPECT_EQ(Layer().Curve(1)->LineColour(), RGB(214, 39, 40));
  EXPECT_EQ(Layer().Curve(1)->LineWidth(), 3);

  // Rows changed from a row to the end, and rows removed.
  temperature->Values[3] = 99;
  temperature->Values[4] = 98;
  PublishChange(temperature, BC_CELLS_CHANGED, 3, -1);
  EXPECT_EQ(Layer().Y(1, 4), 99);
  EXPECT_EQ(Layer().Y(1, 5), 98);
  time->Values.resize(3);
  PublishChange(time, BC_CELLS_REMOVED, 3, 1);
  EXPECT_EQ(Layer().NumPoints(1), 3);

  // No Y columns: one curve of gaps; no X column: one gap point.
  Plot(time, {});
  EXPECT_EQ(Layer().NumCurves(), 1);
  for (int p = 1; p <= Layer().NumPoints(1); ++p) EXPECT_EQ(Layer().Y(1, p), kNoValue);
  Plot(nullptr, {temperature});
  EXPECT_EQ(Layer().NumPoints(1), 1);
  EXPECT_EQ(Layer().Y(1, 1), kNoValue);
}

TEST_F(GraphPaneTest, ADroppedColumnAddsOneCurveAndReloadsNothingElse) {
  time->Values = {0, 1, 2};
  temperature->Values = {10, 11, 12};
  light->Values = {5, 6, 7};
  TVarColumn* pressure = AddColumn(set, L"Pressure", {100, 101, 102}, CVM_SENSOR, L"kPa");
  Plot(time, {temperature});
  Open();
  ASSERT_EQ(Layer().NumCurves(), 1);
  Layer().SetY(1, 2, -1);  // marks what a reload would overwrite
  EXPECT_FALSE(pane->DropColumn(temperature->ID));
  EXPECT_TRUE(pane->DropColumn(pressure->ID));
  ASSERT_EQ(model->PlotYColumnIDs, (std::vector<ObjectId>{temperature->ID, pressure->ID}));
  ASSERT_EQ(Layer().NumCurves(), 2);
  EXPECT_EQ(Layer().Y(2, 3), 102);
  EXPECT_EQ(Layer().Y(1, 2), -1);
  EXPECT_EQ(pane->Chart()->Axis("y")->Title(), L"Temperature (°C)  Pressure (kPa)");
  EXPECT_FALSE(pane->DropColumn(987654));  // no such column
}

TEST_F(GraphPaneTest, IntegralAndStatisticsBoxesStackAndStopAtTheLimitSilently) {
  time->Values = {0, 1, 2, 3};
  temperature->Values = {1, -1, kNoValue, 5};
  temperature->VarObjectPrecisionDecimal = 2;
  time->VarObjectPrecisionDecimal = 1;
  light->Values = {5, 3, 7, 1};
  Plot(time, {temperature, light});
  SetAxes(0, 3, -2, 8);
  Open();
  pane->Execute(ID_INTEGRAL);
  ASSERT_EQ(model->GraphBoxs.size(), 2u);
  // 0.25 + 0.25 over the first crossing, then from -1 at x 1 to 5 at x 3 across the gap, split
  // at x 4/3: 1/6 + 25/6.
  EXPECT_EQ(model->GraphBoxs[0]->Text,
            L"Integral for: " + temperature->GetQualifiedName() + L"\nIntegral: 4.83 (°C*s)");
  EXPECT_EQ(model->GraphBoxs[0]->Type, GB_INTEGRAL);
  EXPECT_FALSE(model->GraphBoxs[0]->AnchorDot);
  EXPECT_EQ(model->GraphBoxs[0]->Rect.top, 20);
  EXPECT_EQ(model->GraphBoxs[1]->Rect.top, 20 + model->GraphBoxs[0]->Rect.bottom + 10);
  EXPECT_EQ(model->GraphBoxs[0]->CurveMinX, 0);
  EXPECT_EQ(model->GraphBoxs[0]->CurveY2, 5);

  // Statistics over the marked range only.
  pane->Overlay().SetMarkedXRange(1, 3);
  pane->Execute(ID_GRAPH_STATISTICS);
  ASSERT_EQ(model->GraphBoxs.size(), 4u);
  EXPECT_EQ(model->GraphBoxs[3]->Text, L"Statistics for: " + light->GetQualifiedName() +
                                           L"\nmin: 1at 3.0 max: 7at 2.0\nsum: 11 samples: 3 average:  3.66667 ");
  EXPECT_EQ(pane->Views().Size(), 4);
  EXPECT_TRUE(dialoghook::Shown().empty());

  // 21 boxes at the most: further tools add nothing and say nothing; a replacement still works.
  while (model->GraphBoxs.size() < 21) pane->Execute(ID_INTEGRAL);
  ASSERT_EQ(model->GraphBoxs.size(), 21u);
  pane->Execute(ID_GRAPH_STATISTICS);
  EXPECT_EQ(model->GraphBoxs.size(), 21u);
  EXPECT_TRUE(dialoghook::Shown().empty());
  TGraphBox edited = *model->GraphBoxs[0];
  edited.TextColor = RGB(0, 0, 255);
  EXPECT_EQ(pane->AddGraphBox(0, edited), 0);
  EXPECT_EQ(model->GraphBoxs[0]->TextColor, RGB(0, 0, 255));

  // Without Y columns the tools say why.
  Plot(time, {});
  pane->Execute(ID_INTEGRAL);
  pane->Execute(ID_GRAPH_STATISTICS);
  ASSERT_EQ(dialoghook::Shown().size(), 2u);
  EXPECT_EQ(dialoghook::Shown()[0].text, LoadString(181));
  EXPECT_EQ(dialoghook::Shown()[1].text, LoadString(185));
}

TEST_F(GraphPaneTest, ExamineAndTangentFlagsMakeAndRemoveTheExamineBox) {
  time->Values = {0, 1, 2, 3};
  temperature->Values = {0, 1, 4, 9};
  Plot(time, {temperature});
  Open();
  pane->Execute(ID_TANGENT);  // tangent on brings examine along
  EXPECT_TRUE(pane->Examining());
  EXPECT_TRUE(pane->ShowingTangent());
  ASSERT_EQ(model->GraphBoxs.size(), 1u);
  EXPECT_TRUE(model->GraphBoxs[0]->ShowTangent);
  EXPECT_EQ(model->GraphBoxs[0]->Text, L"Time: ---- (s)\nTemperature: ---- (°C)  Slope: ---- (°C/s) ");
  EXPECT_TRUE(pane->Chart()->PlotArea().Marker("x")->Visible());
  EXPECT_EQ(pane->Chart()->Layer(2)->NumCurves(), 1);
  EXPECT_TRUE(pane->QueryState(ID_TANGENT).checked);
  const int top = model->GraphBoxs[0]->Rect.top;
  pane->Execute(ID_TANGENT);  // off again: the box stays, without tangents, where it was
  EXPECT_TRUE(pane->Examining());
  ASSERT_EQ(model->GraphBoxs.size(), 1u);
  EXPECT_FALSE(model->GraphBoxs[0]->ShowTangent);
  EXPECT_EQ(model->GraphBoxs[0]->Rect.top, top);
  pane->Execute(ID_EXAMINE);  // examine off
  EXPECT_TRUE(model->GraphBoxs.empty());
  EXPECT_FALSE(pane->Chart()->PlotArea().Marker("x")->Visible());
  EXPECT_EQ(pane->ExamineBoxIndex(), -1);
}

TEST_F(GraphPaneTest, AutoscaleAndZoomWriteTheAxesIntoTheModelWithoutPublishing) {
  time->Values = {2, 4, 6};
  temperature->Values = {-1, 3, 5};
  Plot(time, {temperature});
  Open();
  doc->SetModifiedFlag(false);
  pane->Execute(ID_AUTOSCALE);
  EXPECT_EQ(model->PlotXMin, 2);
  EXPECT_EQ(model->PlotXMax, 6);
  EXPECT_EQ(model->PlotYMin, -1);
  EXPECT_EQ(model->PlotYMax, 5);
  EXPECT_EQ(pane->Chart()->Axis("y2")->Max(), 5);
  EXPECT_TRUE(doc->IsModified());
  pane->Execute(ID_ZOOM_OUT);
  testing_support::PumpEvents();  // the overlay's message
  EXPECT_EQ(model->PlotXMin, 0);
  EXPECT_EQ(model->PlotXMax, 8);
}

TEST_F(GraphPaneTest, ExportWritesTheFormatItsExtensionNames) {
  time->Values = {0, 1, 2};
  temperature->Values = {1, 2, 3};
  TitleHost host;
  SetPaneHost(&host);
  Open();
  const std::string folder = testing_support::MakeTempFolder("export");
  struct Case {
    const char* typed;
    const char* written;
    std::string magic;
  } const cases[] = {
      {"a.png", "a.png", "\x89PNG"},      {"b.JPEG", "b.JPEG", "\xFF\xD8\xFF"},
      {"c.jpg", "c.jpg", "\xFF\xD8\xFF"}, {"d.gif", "d.gif", "BM"},
      {"e.bmp", "e.bmp", "BM"},           {"f", "f.png", "\x89PNG"},
  };
  for (const Case& c : cases) {
    dialoghook::Reset();
    dialoghook::Answer(IDOK, FromUtf8(folder + "/" + c.typed));
    pane->Execute(ID_EXPORT_PICTURE);
    ASSERT_EQ(dialoghook::Shown().size(), 1u) << c.typed;
    EXPECT_EQ(dialoghook::Shown()[0].kind, "save");
    EXPECT_EQ(dialoghook::Shown()[0].text, L"Cooling_Temperature (°C)  Light (lx)_Time (s)");
    std::ifstream in(folder + "/" + c.written, std::ios::binary);
    std::string head(c.magic.size(), '\0');
    in.read(&head[0], static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, c.magic) << c.typed;
  }
  // A folder that is not there: the user is told.
  dialoghook::Reset();
  dialoghook::Answer(IDOK, FromUtf8(folder + "/missing/f.png"));
  pane->Execute(ID_EXPORT_PICTURE);
  ASSERT_EQ(dialoghook::Shown().size(), 2u);
  EXPECT_EQ(dialoghook::Shown()[1].text, LoadString(8310));
}

TEST_F(GraphPaneTest, ALiveGraphWithTwoColumnsAndAGapRenders) {
  model->PlotXScaleType = 1;
  SetAxes(0, 30, 0, 400);
  Open(900, 520);
  doc->CollectState = CollectState::Collecting;
  for (int pull = 0; pull < 40; ++pull) Pull(10);
  // The light sensor lost its probe for a while.
  for (int r = 150; r < 190; ++r) light->Values[static_cast<size_t>(r)] = kNoValue;
  PublishChange(light, BC_CELLS_CHANGED, 150, 40);
  doc->RefreshPanes(399, kRefreshFromDocument, 3);
  doc->CollectState = CollectState::Idle;
  testing_support::PumpEvents();
  QImage picture;
  ASSERT_TRUE(pane->RenderToBitmap(&picture));
  EXPECT_TRUE(SaveImageFile(picture, pane_test::ShotFolder() + "/graph_live.png"));
  testing_support::ExpectTextsFit(pane->Widget(), "graph_live_window");
  const QImage shown = pane->Widget()->grab().toImage();
  EXPECT_TRUE(SaveImageFile(shown, pane_test::ShotFolder() + "/graph_live_window.png"));
  // The gap: where light has no value, nothing of its colour on its level.
  int gx, gy;
  ASSERT_TRUE(Layer().DataToPixel(17, 300 + 40 * std::cos(17.0 / 3), &gx, &gy));
  EXPECT_NE(picture.pixelColor(gx, gy), QColor(31, 119, 180));
}
