// Graph box views on a bare chart host over a small experiment: where each kind of anchor puts a
// box, dragging that keeps a box's side, closing a box from its own button while its view is
// handling the press, the fitted curve in the analysis layer, and the examine readout with its
// tangents. The pictures are graph_render_test.cpp's.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include <cmath>

#include "platform/core/string_table.h"
#include "platform/ui/display.h"
#include "quenvar/model/page/graph_pane.h"
#include "tests/quenvar/model/model_fixture.h"
#include "tests/quenvar/panes/chart_host.h"

using namespace platform;
using panes_test::ChartHost;

namespace {

class BoxTest : public model_test::ModelTest {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(LoadStringTables(":/quenvar/strings"), 3); }
  void SetUp() override {
    ModelTest::SetUp();
    SetLanguage(Language::English);
    model = NewGraphPane(0, false);
    host = std::make_unique<ChartHost>();
  }
  void TearDown() override {
    host.reset();
    DestroyObject(model);
    ModelTest::TearDown();
  }

  // A box in the model and in the host's copy, with views for all of them.
  TGraphBox* AddBox(const TGraphBox& box) {
    model->GraphBoxs.push_back(std::make_unique<TGraphBox>(box));
    host->copy.Assign(*model, true);
    host->AttachBoxes();
    return host->copy.GraphBoxs.back().get();
  }
  static TGraphBox Box(int type, bool anchored, RectI rect, double x = kNoValue, double y = kNoValue) {
    TGraphBox b;
    b.Type = type;
    b.AnchorDot = anchored;
    b.Rect = rect;
    b.PosX = x;
    b.PosY = y;
    return b;
  }
  GraphBoxView& View(int i) { return *host->views.At(i); }

  TGraphPane* model = nullptr;
  std::unique_ptr<ChartHost> host;
};

}  // namespace

TEST_F(BoxTest, LayoutHangsABoxAtItsAnchorOrCountsItsOffsetsFromTheNearOrFarEdges) {
  // Axes 0..60 and 0..40 over (100, 50) - (700, 450); the chart is 800 x 510.
  struct Case {
    const char* what;
    TGraphBox box;
    Rect rect;
    Point anchor;
  } const cases[] = {
      {"at its anchor", Box(GB_CALLOUT, true, {20, -60, 100, 40}, 10, 20), {220, 190, 320, 230}, {200, 250}},
      {"an anchor left of the chart: on the left edge",
       Box(GB_CALLOUT, true, {20, -60, 100, 40}, -20, 20),
       {0, 190, 100, 230},
       {-100, 250}},
      {"an anchor above the chart: on the top edge",
       Box(GB_CALLOUT, true, {20, -60, 100, 40}, 10, 60),
       {220, 0, 320, 40},
       {200, -150}},
      {"no anchor: top right", Box(GB_STATISTICS, true, {20, 20, 100, 40}), {700, 0, 800, 40}, {-1, -1}},
      {"from the left and top", Box(GB_CALLOUT, false, {20, 30, 100, 40}), {20, 30, 120, 70}, {-1, -1}},
      {"from the right", Box(GB_CALLOUT, false, {-120, 30, 100, 40}), {680, 30, 780, 70}, {-1, -1}},
      {"from the bottom", Box(GB_CALLOUT, false, {20, -70, 100, 40}), {20, 440, 120, 480}, {-1, -1}},
      {"from the right and bottom", Box(GB_CALLOUT, false, {-120, -70, 100, 40}), {680, 440, 780, 480}, {-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model->GraphBoxs.clear();
    AddBox(c.box);
    EXPECT_EQ(View(0).BoxRect(), c.rect);
    EXPECT_EQ(View(0).AnchorPixel(), c.anchor);
    EXPECT_EQ(View(0).CloseRect(), (Rect{c.rect.left + 3, c.rect.top + 3, c.rect.left + 27, c.rect.top + 27}));
  }
  // A free box's pin faces the edges it is counted from.
  EXPECT_EQ(View(0).PinPoint(), (Point{774, 474}));
  model->GraphBoxs.clear();
  AddBox(Box(GB_CALLOUT, false, {20, 30, 100, 40}));
  EXPECT_EQ(View(0).PinPoint(), (Point{26, 36}));
}

TEST_F(BoxTest, DraggingABoxKeepsTheSideItIsCountedFromAndStoresTheOffsetsInTheModel) {
  struct Case {
    const char* what;
    TGraphBox box;
    int dx, dy;
    RectI stored;
    int left;  // on the chart afterwards
  } const cases[] = {
      {"a right box dragged left stays right",
       Box(GB_CALLOUT, false, {-120, 30, 100, 40}),
       -30,
       5,
       {-150, 35, 100, 40},
       650},
      {"a right box dragged past the right edge keeps its whole width in",
       Box(GB_CALLOUT, false, {-120, 30, 100, 40}),
       150,
       0,
       {-100, 30, 100, 40},
       700},
      {"a left box dragged past the left edge stays at it",
       Box(GB_CALLOUT, false, {20, 30, 100, 40}),
       -50,
       0,
       {0, 30, 100, 40},
       0},
      {"a bottom box dragged below the bottom",
       Box(GB_CALLOUT, false, {20, -70, 100, 40}),
       0,
       100,
       {20, -40, 100, 40},
       20},
      {"an anchored box moves its offsets",
       Box(GB_CALLOUT, true, {20, -60, 100, 40}, 10, 20),
       15,
       -5,
       {35, -65, 100, 40},
       235},
  };
  host->Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model->GraphBoxs.clear();
    AddBox(c.box);
    doc.SetModifiedFlag(false);
    const Rect r = View(0).BoxRect();
    const QPoint from(r.left + 50, r.top + 20);
    QTest::mousePress(host->chart, Qt::LeftButton, {}, from);
    EXPECT_TRUE(View(0).Dragging());
    QTest::mouseMove(host->chart, from + QPoint(c.dx / 2, c.dy / 2));
    QTest::mouseMove(host->chart, from + QPoint(c.dx, c.dy));
    QTest::mouseRelease(host->chart, Qt::LeftButton, {}, from + QPoint(c.dx, c.dy));
    EXPECT_FALSE(View(0).Dragging());
    EXPECT_EQ(host->copy.GraphBoxs[0]->Rect, c.stored);
    EXPECT_EQ(model->GraphBoxs[0]->Rect, c.stored);
    EXPECT_EQ(View(0).BoxRect().left, c.left);
    EXPECT_TRUE(doc.IsModified());
  }
}

TEST_F(BoxTest, ABoxHangingAtAnAnchorOffTheChartCanBeNeitherDraggedNorClosed) {
  AddBox(Box(GB_CALLOUT, true, {20, -60, 100, 40}, -20, 20));
  const Rect r = View(0).BoxRect();
  EXPECT_EQ(View(0).OnMouseDown(r.left + 50, r.top + 20, 1), CHT_NONE);
  EXPECT_EQ(View(0).OnMouseDown(r.left + 10, r.top + 10, 1), CHT_NONE);
  EXPECT_EQ(View(0).OnMouseMove(r.left + 50, r.top + 20), CHT_NONE);
  EXPECT_EQ(host->views.Size(), 1);
}

TEST_F(BoxTest, ClosingABoxFromItsOwnButtonFreesNothingUnderTheViewHandlingThePress) {
  for (int i = 0; i < 3; ++i) {
    TGraphBox box = Box(GB_CALLOUT, false, {20 + 150 * i, 30, 100, 40});
    box.Text = i == 2 ? L"third" : L"";
    AddBox(box);
  }
  host->Show();
  // Through the chart's press notice: the view of box 1 removes its own box and view.
  const Rect close = View(1).CloseRect();
  QTest::mousePress(host->chart, Qt::LeftButton, {}, QPoint(close.left + 5, close.top + 5));
  EXPECT_EQ(host->removed, std::vector<int>{1});
  ASSERT_EQ(host->views.Size(), 2);
  EXPECT_EQ(model->GraphBoxs.size(), 2u);
  EXPECT_EQ(View(1).Index(), 1);
  EXPECT_EQ(View(1).Box()->Text, L"third");
  QTest::mouseRelease(host->chart, Qt::LeftButton, {}, QPoint(close.left + 5, close.top + 5));

  // A drag, then a close of the dragged box from its button.
  const Rect r = View(0).BoxRect();
  QTest::mousePress(host->chart, Qt::LeftButton, {}, QPoint(r.left + 50, r.top + 20));
  QTest::mouseMove(host->chart, QPoint(r.left + 60, r.top + 25));
  QTest::mouseRelease(host->chart, Qt::LeftButton, {}, QPoint(r.left + 60, r.top + 25));
  const Rect c0 = View(0).CloseRect();
  QTest::mousePress(host->chart, Qt::LeftButton, {}, QPoint(c0.left + 5, c0.top + 5));
  QTest::mouseRelease(host->chart, Qt::LeftButton, {}, QPoint(c0.left + 5, c0.top + 5));
  EXPECT_EQ(host->removed, (std::vector<int>{1, 0}));
  ASSERT_EQ(host->views.Size(), 1);
  EXPECT_EQ(View(0).Index(), 0);
  EXPECT_EQ(model->GraphBoxs[0]->Text, L"third");
  host->chart->repaint();

  // Whoever holds a view while it handles the press may still use it until its handling ends.
  AddBox(Box(GB_CALLOUT, false, {20, 30, 100, 40}));
  {
    GraphBoxViews::Busy handling(host->views);
    GraphBoxView* user = &View(1);
    const Rect c1 = user->CloseRect();
    EXPECT_EQ(user->OnMouseDown(c1.left + 5, c1.top + 5, 1), CHT_NONE);
    EXPECT_EQ(host->views.Size(), 1);
    user->ClearCursor();
    EXPECT_EQ(user->CursorId(), 0);
  }
}

TEST_F(BoxTest, AnalysisCurvesAreNumberedTwoPerFitAndOnePerYColumnPerTangentBox) {
  TGraphPaneX pane;
  pane.PlotXColumnID = 3;
  pane.PlotYColumnIDs = {10, 11, 12};
  const int types[] = {GB_CALLOUT, GB_CURVE_FIT, GB_EXAMINE, GB_CURVE_FIT, GB_STATISTICS};
  for (int t : types) {
    pane.GraphBoxs.push_back(std::make_unique<TGraphBox>());
    pane.GraphBoxs.back()->Type = t;
    pane.GraphBoxs.back()->ShowTangent = true;
  }
  const int firsts[] = {1, 1, 3, 6, 8};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(FirstAnalysisCurve(pane, k), firsts[k]) << k;
  EXPECT_EQ(CountAnalysisCurves(pane), 7);
  // Without an X column an examine box draws no tangents and takes no curves.
  pane.PlotXColumnID = 0;
  EXPECT_EQ(FirstAnalysisCurve(pane, 3), 3);
  EXPECT_EQ(CountAnalysisCurves(pane), 4);
}

TEST_F(BoxTest, AFitBoxHangsAtItsCurveAndDrawsTheFittedRangeThickAndTheRestThin) {
  TGraphBox fit = Box(GB_CURVE_FIT, true, {0, -60, 120, 50});
  fit.CurveEquation = "2*X+1";
  fit.CurveMinX = 30;
  fit.CurveMaxX = 10;  // either order
  fit.CurveY1 = 61;
  fit.CurveY2 = 21;
  fit.TextColor = RGB(200, 0, 0);
  host->copy.PlotXMin = 0;
  host->copy.PlotXMax = 60;
  model->PlotXMax = 60;
  const TGraphBox* box = AddBox(fit);
  EXPECT_EQ(box->PosX, 20);
  EXPECT_EQ(box->PosY, 41);
  EXPECT_EQ(View(0).AnchorPixel(), (Point{300, 40}));
  EXPECT_EQ(View(0).CurveStart(), (Point{400, -160}));

  ChartLayer& layer = *host->chart->Layer(2);
  ASSERT_EQ(layer.NumCurves(), 2);
  EXPECT_EQ(layer.Curve(1)->LineStyle(), 4);
  EXPECT_EQ(layer.Curve(2)->LineWidth(), 5);
  EXPECT_EQ(layer.Curve(2)->LineColour(), RGB(200, 0, 0));
  EXPECT_EQ(layer.CurveFlag(1), 1);
  const int n = std::max(2, ScreenWidth() / 4);
  ASSERT_EQ(layer.NumPoints(1), n);
  int thick = 0, thin = 0;
  for (int p = 1; p <= n; ++p) {
    const double x = layer.X(1, p);
    EXPECT_EQ(layer.X(2, p), x);
    const bool inside = x >= 10 && x <= 30;
    EXPECT_EQ(layer.Y(inside ? 2 : 1, p), 2 * x + 1) << x;
    EXPECT_EQ(layer.Y(inside ? 1 : 2, p), kNoValue) << x;
    (inside ? thick : thin)++;
  }
  EXPECT_GT(thick, 0);
  EXPECT_GT(thin, thick);
  EXPECT_NEAR(layer.X(1, n), 60, 1e-9);

  // An expression that fails leaves gaps and the box where it was; one that fails for some x
  // leaves gaps there only.
  TGraphBox broken = fit;
  broken.CurveEquation = "2*X+";
  broken.PosY = 7;
  model->GraphBoxs.clear();
  box = AddBox(broken);
  EXPECT_EQ(box->PosY, 7);
  for (int p = 1; p <= n; ++p) EXPECT_EQ(layer.Y(1, p) + layer.Y(2, p), 2 * kNoValue);
  TGraphBox log = fit;
  log.CurveEquation = "LN(X-20)";
  model->GraphBoxs.clear();
  AddBox(log);
  for (int p = 1; p <= n; ++p) {
    const double y = std::min(layer.Y(1, p), layer.Y(2, p));
    EXPECT_EQ(y == kNoValue, layer.X(1, p) <= 20) << layer.X(1, p);
  }
}

TEST_F(BoxTest, ExamineReadsEveryColumnAtTheRowAndDrawsTangentsAHundredAndEightPixelsLong) {
  TVarSet* set = AddSet(2);
  TVarColumn* time = AddColumn(set, L"Time", {0, 1, 2, 3, 4, 5});
  time->ColumnUnits = L"s";
  time->VarObjectPrecisionDecimal = 2;
  TVarColumn* pos = AddColumn(set, L"Position", {0, 1, 4, 9, 16, 25});
  pos->ColumnUnits = L"m";
  pos->VarObjectPrecisionDecimal = 1;
  TVarColumn* count = AddColumn(set, L"Count", {5, kNoValue, 5});
  model->PlotXColumnID = time->ID;
  model->PlotYColumnIDs = {pos->ID, count->ID};
  host->copy.Assign(*model, true);
  host->chart->Axis("x")->SetRange(0, 6);
  host->chart->Axis("y")->SetRange(0, 20);
  host->Layout();
  ChartLayer& layer1 = *host->chart->Layer(1);
  layer1.SetNumCurves(2);
  layer1.SetNumPoints(1, 6);
  for (int p = 1; p <= 6; ++p) layer1.SetX(1, p, p - 1);

  TGraphBox examine = Box(GB_EXAMINE, true, {-200, 20, 180, 80});
  examine.ShowTangent = true;
  AddBox(examine);
  ChartLayer& layer2 = *host->chart->Layer(2);
  ASSERT_EQ(layer2.NumCurves(), 2);
  EXPECT_EQ(layer2.NumPoints(1), 2);

  View(0).ExamineAt(2);
  EXPECT_EQ(host->examinedRows, std::vector<int>{2});
  EXPECT_EQ(View(0).ExaminedRow(), 2);
  EXPECT_EQ(host->chart->PlotArea().Marker("x")->Position(), 2);
  EXPECT_EQ(host->copy.GraphBoxs[0]->Text, L"Time: 2.00 (s)\nPosition: 4.0 (m)  Slope: 4 (m/s) \nCount: 5 Slope: ----");
  // The tangent through (2, 4) with slope 4, 108 pixels long on the screen.
  int x0, y0, x1, y1;
  ASSERT_TRUE(layer1.DataToPixel(layer2.X(1, 1), layer2.Y(1, 1), &x0, &y0));
  ASSERT_TRUE(layer1.DataToPixel(layer2.X(1, 2), layer2.Y(1, 2), &x1, &y1));
  EXPECT_NEAR(std::hypot(x1 - x0, y1 - y0), 108, 1.5);
  EXPECT_NEAR((layer2.Y(1, 2) - layer2.Y(1, 1)) / (layer2.X(1, 2) - layer2.X(1, 1)), 4, 1e-9);
  EXPECT_NEAR((layer2.X(1, 1) + layer2.X(1, 2)) / 2, 2, 1e-12);
  // No slope where fewer than two neighbours hold values: no segment.
  EXPECT_EQ(layer2.X(2, 1), kNoValue);

  // At the last row the slope comes from that row and the one before; Count has no such row.
  View(0).ExamineAt(5);
  EXPECT_EQ(host->copy.GraphBoxs[0]->Text, L"Time: 5.00 (s)\nPosition: 25.0 (m)  Slope: 9 (m/s) \nCount:  Slope: ----");
  EXPECT_NEAR((layer2.Y(1, 2) - layer2.Y(1, 1)) / (layer2.X(1, 2) - layer2.X(1, 1)), 9, 1e-9);
  // Beyond the X column nothing happens.
  View(0).ExamineAt(6);
  EXPECT_EQ(View(0).ExaminedRow(), 5);

  // Rebuilding the analysis layer examines the last row again.
  host->examinedRows.clear();
  RebuildAnalysisCurves(*host->chart, host->copy, host->views);
  EXPECT_EQ(host->examinedRows, std::vector<int>{5});
}
