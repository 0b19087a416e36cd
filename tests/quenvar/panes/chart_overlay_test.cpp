// The chart overlay on a bare chart host: where the axis bands and ends lie, zoom, pan and axis
// stretch, typing an axis end, marking a range, the hints and the readout, the wheel and the
// keys, also over a reversed y axis. What a graph window does with the posted messages is left to
// the graph pane's tests.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <cmath>

#include "platform/core/dialog_hook.h"
#include "platform/core/string_table.h"
#include "quenvar/model/text/text_conversion.h"
#include "tests/quenvar/panes/chart_host.h"

using namespace platform;
using panes_test::ChartHost;
using panes_test::Posted;

namespace {

// The Ctrl flag as the overlay's mouse and key handlers take it in their shift argument.
constexpr int kCtrl = kChartCtrl;

class OverlayTest : public ::testing::Test {
 protected:
  // Loads the string tables once for the suite, since hints and message boxes are compared against
  // LoadString.
  static void SetUpTestSuite() { ASSERT_EQ(LoadStringTables(":/quenvar/strings"), 3); }
  void SetUp() override {
    SetLanguage(Language::English);
    dialoghook::Reset();
    // Each test gets a fresh host, already laid out on axes 0..60 and 0..40.
    host = std::make_unique<ChartHost>();
  }
  void TearDown() override {
    host.reset();
    dialoghook::Reset();
  }

  void SetAxes(double x0, double x1, double y0, double y1) {
    host->chart->Axis("x")->SetRange(x0, x1);
    host->chart->Axis("y")->SetRange(y0, y1);
    // Lays out after both ranges are set, so the bands, ends and scale follow them.
    host->Layout();
  }
  struct Range {
    double x0, x1, y0, y1;
  };
  Range Axes() const {
    return Range{host->chart->Axis("x")->Min(), host->chart->Axis("x")->Max(), host->chart->Axis("y")->Min(),
                 host->chart->Axis("y")->Max()};
  }
  // Layer 1 with one curve of points at x = 0, 1, ... 60 (y = x / 2).
  void FillPoints() {
    // Curve 1 of layer 1 has 61 points numbered from 1. Point p lies at x = p - 1 with y = x / 2,
    // so point 21 is at (20, 10).
    ChartLayer& layer = *host->chart->Layer(1);
    layer.SetNumCurves(1);
    layer.SetNumPoints(1, 61);
    for (int p = 1; p <= 61; ++p) {
      layer.SetX(1, p, p - 1);
      layer.SetY(1, p, (p - 1) / 2.0);
    }
  }
  ChartOverlay& overlay() { return host->overlay; }

  std::unique_ptr<ChartHost> host;
};

void ExpectRange(const char* what, double x0, double x1, double y0, double y1, double ex0, double ex1, double ey0,
                 double ey1) {
  // Each bound must match within 1e-9, and a failure is tagged with what.
  EXPECT_NEAR(x0, ex0, 1e-9) << what;
  EXPECT_NEAR(x1, ex1, 1e-9) << what;
  EXPECT_NEAR(y0, ey0, 1e-9) << what;
  EXPECT_NEAR(y1, ey1, 1e-9) << what;
}

// Axes-changed with both flags set, as a zoom or a pan posts it; a stretch of one axis posts 1, 0
// or 0, 1 instead.
const Posted kAxesChanged{WM_CHART_AXES_CHANGED, 1, 1};

}  // namespace

TEST_F(OverlayTest, AxisBandsAndEndsLieOnTheZeroLinesOrTheEdgesWithTheEndsOnTheRoomierSide) {
  // At 10 px a unit, the x band is 30 px centred on the row of y = 0, and the y band 30 px centred
  // on the column of x = 0, or on the edge when zero is off the axis. For x -20..40 the y band
  // centres at 100 + 20 * 10 = 300, giving 285..315. For y -30..10 the x band centres at 450 - 30
  // * 10 = 150, giving 135..165. The x ends are 55 x 22 px and the y ends 22 x 55 px.
  struct Case {
    const char* what;
    double x0, x1, y0, y1;
    Rect xBand, yBand, xMinEnd, xMaxEnd, yMinEnd, yMaxEnd;
  } const cases[] = {
      {"both axes from 0: bands on the edges, ends below and left", 0, 60, 0, 40, Rect{100, 435, 700, 465},
       Rect{85, 50, 115, 450}, Rect{100, 453, 155, 475}, Rect{645, 453, 700, 475}, Rect{75, 395, 97, 450},
       Rect{75, 50, 97, 105}},
      {"zero inside both: bands on the zero lines; more below zero puts the x ends above", -20, 40, -30, 10,
       Rect{100, 135, 700, 165}, Rect{285, 50, 315, 450}, Rect{100, 125, 155, 147}, Rect{645, 125, 700, 147},
       Rect{275, 395, 297, 450}, Rect{275, 50, 297, 105}},
      {"more left of zero puts the y ends right of the axis", -50, 10, 0, 40, Rect{100, 435, 700, 465},
       Rect{585, 50, 615, 450}, Rect{100, 453, 155, 475}, Rect{645, 453, 700, 475}, Rect{603, 395, 625, 450},
       Rect{603, 50, 625, 105}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetAxes(c.x0, c.x1, c.y0, c.y1);
    EXPECT_EQ(overlay().DataRect(), (Rect{100, 50, 700, 450}));
    EXPECT_EQ(overlay().XAxisBand(), c.xBand);
    EXPECT_EQ(overlay().YAxisBand(), c.yBand);
    EXPECT_EQ(overlay().AxisEnd(CHT_X_MIN_END), c.xMinEnd);
    EXPECT_EQ(overlay().AxisEnd(CHT_X_MAX_END), c.xMaxEnd);
    EXPECT_EQ(overlay().AxisEnd(CHT_Y_MIN_END), c.yMinEnd);
    EXPECT_EQ(overlay().AxisEnd(CHT_Y_MAX_END), c.yMaxEnd);
    // The ends win over the bands, the bands over the data.
    EXPECT_EQ(overlay().HitTest(c.xMinEnd.left + 1, c.xMinEnd.top + 1), CHT_X_MIN_END);
    EXPECT_EQ(overlay().HitTest(c.yMaxEnd.left + 1, c.yMaxEnd.top + 1), CHT_Y_MAX_END);
    EXPECT_EQ(overlay().HitTest(400, c.xBand.top + 2), CHT_X_AXIS);
    EXPECT_EQ(overlay().HitTest(c.yBand.left + 2, 250), CHT_Y_AXIS);
  }
  // On the default axes, the middle of the data hits data, and a point right of and above the data
  // hits nothing.
  SetAxes(0, 60, 0, 40);
  EXPECT_EQ(overlay().HitTest(400, 250), CHT_DATA);
  EXPECT_EQ(overlay().HitTest(750, 20), CHT_NONE);
}

TEST_F(OverlayTest, ZoomFollowsTheMarkedRangeTheCursorOrTheCentre) {
  // Pixels map to values as x = (px - 100) / 10 and y = (450 - py) / 10, so (220, 370) is (12, 8).
  // Zooming in about that point keeps it fixed and scales each side by 0.75: 12 - 0.75 * 12 = 3
  // and 12 + 0.75 * 48 = 48. Zooming out scales by 1.5, giving -6 and 84. About the centre, a
  // plain zoom in halves the span around (30, 20) and a plain zoom out doubles it.
  struct Case {
    const char* what;
    bool in, aboutCursor;
    int moveX, moveY;  // a mouse move first, or -1 for none
    Range marked;      // x0 > x1 for none
    Range expected;
  } const cases[] = {
      {"in about the centre by half", true, false, -1, -1, {1, 0, 0, 0}, {15, 45, 10, 30}},
      {"out about the centre to twice", false, false, -1, -1, {1, 0, 0, 0}, {-30, 90, -20, 60}},
      {"in about the cursor by a quarter", true, true, 220, 370, {1, 0, 0, 0}, {3, 48, 2, 32}},
      {"out about the cursor by half", false, true, 220, 370, {1, 0, 0, 0}, {-6, 84, -4, 56}},
      {"in before any move: about the centre", true, true, -1, -1, {1, 0, 0, 0}, {15, 45, 10, 30}},
      {"out before any move: about (0, 0)", false, true, -1, -1, {1, 0, 0, 0}, {0, 90, 0, 60}},
      {"out after the mouse left the chart: about the centre", false, true, 760, 20, {1, 0, 0, 0}, {-15, 75, -10, 50}},
      {"in to the marked range", true, false, -1, -1, {20, 30, 10, 15}, {20, 30, 10, 15}},
      {"in about the cursor over the y axis leaves x alone", true, true, 100, 250, {1, 0, 0, 0}, {0, 60, 5, 35}},
      {"in about the cursor over the x axis leaves y alone", true, true, 400, 440, {1, 0, 0, 0}, {7.5, 52.5, 0, 40}},
  };
  FillPoints();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh host per case, so each starts on axes 0..60 and 0..40 with no marked range and no
    // cursor position.
    host = std::make_unique<ChartHost>();
    FillPoints();
    if (c.marked.x1 > c.marked.x0) {
      // Marked with Ctrl from (x0, y1) to (x1, y0).
      const int px0 = 100 + static_cast<int>(c.marked.x0 * 10), px1 = 100 + static_cast<int>(c.marked.x1 * 10);
      const int py0 = 450 - static_cast<int>(c.marked.y1 * 10), py1 = 450 - static_cast<int>(c.marked.y0 * 10);
      overlay().OnMouseDown(kLeftButton, kCtrl, px0, py0);
      overlay().OnMouseMove(kCtrl, px1, py1);
      overlay().OnMouseUp(kCtrl, px1, py1);
      double x0, x1, y0, y1;
      overlay().GetMarkedRange(&x0, &x1, &y0, &y1);
      ExpectRange("marked", x0, x1, y0, y1, c.marked.x0, c.marked.x1, c.marked.y0, c.marked.y1);
    }
    if (c.moveX >= 0) overlay().OnMouseMove(0, c.moveX, c.moveY);
    // Drops whatever the marking posted, so only the zoom's message is checked.
    host->TakePosted();
    if (c.in)
      overlay().ZoomIn(c.aboutCursor);
    else
      overlay().ZoomOut(c.aboutCursor);
    // The zoom leaves the chart on hold and posts a single axes-changed message for the host to
    // lay out.
    EXPECT_TRUE(host->chart->Hold());
    EXPECT_EQ(host->TakePosted(), std::vector<Posted>{kAxesChanged});
    const Range r = Axes();
    ExpectRange(c.what, r.x0, r.x1, r.y0, r.y1, c.expected.x0, c.expected.x1, c.expected.y0, c.expected.y1);
  }
}

TEST_F(OverlayTest, ZoomingNeverWritesAnEmptyOrInfiniteRange) {
  // Halving 2000 times would shrink the span far below the smallest double, and doubling 2000
  // times would overflow it. The test requires a non-empty range after the zoom-ins and a finite
  // one below 1e301 after the zoom-outs.
  for (int i = 0; i < 2000; ++i) overlay().ZoomIn(false), host->Layout();
  Range r = Axes();
  EXPECT_GT(r.x1, r.x0);
  EXPECT_GT(r.y1, r.y0);
  SetAxes(0, 60, 0, 40);
  for (int i = 0; i < 2000; ++i) overlay().ZoomOut(false), host->Layout();
  r = Axes();
  EXPECT_TRUE(std::isfinite(r.x0) && std::isfinite(r.x1) && r.x1 < 1e301);
  EXPECT_GT(r.x1, r.x0);
}

TEST_F(OverlayTest, APanMovesBothAxesByTheDraggedDistance) {
  // The press at (400, 250) is the value (30, 20). Moving to (460, 210) drags 60 px right and 40
  // px up, so both axes shift the other way, by 6 and 4 units.
  EXPECT_EQ(overlay().OnMouseDown(kLeftButton, 0, 400, 250), CHT_DATA);
  EXPECT_EQ(overlay().DragState(), CDS_DRAGGING);
  overlay().OnMouseMove(0, 460, 210);  // 6 units right, 4 up
  EXPECT_EQ(overlay().CursorId(), IDC_CHART_PANNING);
  Range r = Axes();
  ExpectRange("pan", r.x0, r.x1, r.y0, r.y1, -6, 54, -4, 36);
  EXPECT_EQ(host->TakePosted(), std::vector<Posted>{kAxesChanged});
  EXPECT_FALSE(host->chart->Hold());  // the host took the change and let the chart paint
  // The pan keeps measuring from the press, whatever the axes show now; outside the data it
  // stops.
  overlay().OnMouseMove(0, 340, 290);
  // (340, 290) is 60 px left of and 40 px below the press, so the axes end 6 units right of and 4
  // up from where the drag began.
  r = Axes();
  ExpectRange("back past the press", r.x0, r.x1, r.y0, r.y1, 6, 66, 4, 44);
  host->TakePosted();
  overlay().OnMouseMove(0, 750, 290);
  EXPECT_TRUE(host->TakePosted().empty());
  // Releasing outside the data reports no hit and ends the drag.
  EXPECT_EQ(overlay().OnMouseUp(0, 750, 290), CHT_NONE);
  EXPECT_EQ(overlay().DragState(), CDS_IDLE);
}

TEST_F(OverlayTest, StretchingAnAxisMovesItsMaximumAndNeverFoldsItOverItsMinimum) {
  // x: the pressed value (30 at 400) follows the mouse to 250.
  overlay().OnMouseDown(kLeftButton, 0, 400, 450);
  // The press at 400 on the x band takes the value 30, which is 300 px from the origin column 100.
  // At 250 that value lies 150 px out, so the 600 px axis spans 30 * 600 / 150 = 120, with the
  // minimum kept at 0.
  overlay().OnMouseMove(0, 250, 450);
  EXPECT_EQ(host->TakePosted(), (std::vector<Posted>{{WM_CHART_AXES_CHANGED, 1, 0}}));
  EXPECT_NEAR(Axes().x0, 0, 1e-12);
  EXPECT_NEAR(Axes().x1, 120, 1e-9);
  // Onto the axis origin and past it: nothing is written.
  for (int x : {100, 90, 40}) {
    overlay().OnMouseMove(0, x, 450);
    EXPECT_TRUE(host->TakePosted().empty()) << x;
    EXPECT_NEAR(Axes().x1, 120, 1e-9) << x;
  }
  overlay().OnMouseUp(0, 40, 450);

  // y: the pressed value (20 at 250) follows the mouse down to 350.
  overlay().OnMouseDown(kLeftButton, 0, 100, 250);
  // 20 sits 200 px above the origin row 450. Dragged to 350 it is 100 px above, so the 400 px axis
  // spans 20 * 400 / 100 = 80.
  overlay().OnMouseMove(0, 100, 350);
  EXPECT_EQ(host->TakePosted(), (std::vector<Posted>{{WM_CHART_AXES_CHANGED, 0, 1}}));
  EXPECT_NEAR(Axes().y1, 80, 1e-9);
  overlay().OnMouseMove(0, 100, 450);
  overlay().OnMouseMove(0, 100, 470);
  EXPECT_TRUE(host->TakePosted().empty());
  EXPECT_NEAR(Axes().y1, 80, 1e-9);
  overlay().OnMouseUp(0, 100, 470);
  // A press exactly on the axis origin stretches nothing either.
  overlay().OnMouseDown(kLeftButton, 0, 100, 450);
  overlay().OnMouseMove(0, 300, 450);
  // A press at zero distance from the origin posts nothing on any later move.
  EXPECT_TRUE(host->TakePosted().empty());
}

TEST_F(OverlayTest, AnAxisEndTypedInPlaceIsTakenOnlyWhenItKeepsTheAxisInOrder) {
  struct Case {
    const char* what;
    Range axes;
    int end;
    const wchar_t* typed;
    bool enter;  // Enter takes the value, Escape drops it
    Range expected;
    unsigned message;  // 0 for none
  } const cases[] = {
      {"a new maximum", {0, 60, 0, 40}, CHT_X_MAX_END, L"80", true, {0, 80, 0, 40}, 0},
      {"a new minimum", {0, 60, 0, 40}, CHT_Y_MIN_END, L"-5.5", true, {0, 60, -5.5, 40}, 0},
      {"no number", {0, 60, 0, 40}, CHT_X_MIN_END, L"", true, {0, 60, 0, 40}, 167},
      {"a minimum within a thousandth of the maximum",
       {0, 60, 0, 40},
       CHT_X_MIN_END,
       L"59.95",
       true,
       {0, 60, 0, 40},
       168},
      {"a maximum not above the minimum", {10, 60, 0, 40}, CHT_X_MAX_END, L"10.005", true, {10, 60, 0, 40}, 169},
      {"a minimum above a negative maximum", {0, 60, -20, -10}, CHT_Y_MIN_END, L"-9.995", true, {0, 60, -20, -10}, 168},
      {"a maximum below a negative minimum", {0, 60, -10, 10}, CHT_Y_MAX_END, L"-10.005", true, {0, 60, -10, 10}, 169},
      {"Escape", {0, 60, 0, 40}, CHT_X_MAX_END, L"80", false, {0, 60, 0, 40}, 0},
  };
  // The host is shown so that the in-place editor can become visible.
  host->Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so only this case's message boxes are counted.
    dialoghook::Reset();
    SetAxes(c.axes.x0, c.axes.x1, c.axes.y0, c.axes.y1);
    const Rect end = overlay().AxisEnd(c.end);
    // A press on an axis end opens the editor there instead of starting a drag.
    EXPECT_EQ(overlay().OnMouseDown(kLeftButton, 0, end.left + 3, end.top + 3), c.end);
    EXPECT_EQ(overlay().DragState(), CDS_IDLE);
    ASSERT_EQ(overlay().EditCode(), c.end);
    CInputMaskEdit* editor = overlay().Editor();
    ASSERT_TRUE(editor->IsWindowVisible());
    const double shown[] = {c.axes.x0, c.axes.x1, c.axes.y0, c.axes.y1};
    // shown is indexed by c.end - CHT_X_MIN_END, which needs the four end codes to run
    // consecutively as X_MIN, X_MAX, Y_MIN, Y_MAX. The editor opens on that end's current value.
    EXPECT_EQ(editor->GetWindowText(), DoubleToWide(shown[c.end - CHT_X_MIN_END]));
    editor->SetWindowText(c.typed);
    host->TakePosted();
    QTest::keyClick(editor->LineEdit(), c.enter ? Qt::Key_Return : Qt::Key_Escape);
    EXPECT_FALSE(editor->IsWindowVisible());
    EXPECT_EQ(overlay().EditCode(), 0);
    const Range r = Axes();
    ExpectRange(c.what, r.x0, r.x1, r.y0, r.y1, c.expected.x0, c.expected.x1, c.expected.y0, c.expected.y1);
    const auto& shownBoxes = dialoghook::Shown();
    // A refused value shows exactly one message box and leaves the axes and the posted list
    // untouched. Otherwise no box appears, and a message is posted only when Enter took the value.
    if (c.message) {
      ASSERT_EQ(shownBoxes.size(), 1u);
      EXPECT_EQ(shownBoxes[0].text, LoadString(c.message));
      EXPECT_TRUE(host->TakePosted().empty());
    } else {
      EXPECT_TRUE(shownBoxes.empty());
      EXPECT_EQ(host->TakePosted().empty(), !(c.enter));
    }
  }
  // A press elsewhere commits a running edit; the wheel does nothing while one runs.
  SetAxes(0, 60, 0, 40);
  const Rect end = overlay().AxisEnd(CHT_X_MAX_END);
  overlay().OnMouseDown(kLeftButton, 0, end.left + 3, end.top + 3);
  overlay().Editor()->SetWindowText(L"70");
  const QPoint inside = host->chart->mapToGlobal(QPoint(400, 250));
  // The wheel at (400, 250) while the edit runs leaves x1 at 60. The later press on the data
  // commits 70, which reads back after Layout.
  overlay().OnMouseWheel(120, Point{inside.x(), inside.y()});
  EXPECT_NEAR(Axes().x1, 60, 1e-9);
  overlay().OnMouseDown(kLeftButton, 0, 400, 250);
  host->Layout();
  EXPECT_NEAR(Axes().x1, 70, 1e-9);
}

TEST_F(OverlayTest, ACtrlDragMarksTheRangeAndNamesItsFirstAndLastPoint) {
  FillPoints();
  // Ctrl at (400, 300) presses on the value (30, 15). Moving to (200, 100), the value (10, 35),
  // marks x 10..30 and y 15..35, in order although the drag ran right to left. Both the move and
  // the release post the range with 10 and 30, the points at x = 10 and x = 30.
  EXPECT_EQ(overlay().OnMouseDown(kLeftButton, kCtrl, 400, 300), CHT_MARK);
  EXPECT_EQ(overlay().DragState(), CDS_MARKING);
  EXPECT_EQ(overlay().OnMouseMove(kCtrl, 200, 100), CHT_MARK);  // right to left
  EXPECT_EQ(overlay().CursorId(), IDC_CHART_MARK);
  EXPECT_EQ(host->TakePosted(), (std::vector<Posted>{{WM_CHART_RANGE_SELECTED, 10, 30}}));
  overlay().OnMouseUp(kCtrl, 200, 100);
  EXPECT_EQ(host->TakePosted(), (std::vector<Posted>{{WM_CHART_RANGE_SELECTED, 10, 30}}));
  double x0, x1, y0, y1;
  overlay().GetMarkedRange(&x0, &x1, &y0, &y1);
  ExpectRange("marked", x0, x1, y0, y1, 10, 30, 15, 35);
  EXPECT_TRUE(overlay().MarkedByMouse());
  overlay().GetXRange(&x0, &x1);
  EXPECT_EQ(x0, 10);
  EXPECT_EQ(x1, 30);

  // A table's range no longer moves a range marked by mouse.
  overlay().SetMarkedXRange(1, 2);
  overlay().GetXRange(&x0, &x1);
  EXPECT_EQ(x0, 10);

  // Ctrl-click on the press point marks nothing and clears.
  overlay().OnMouseDown(kLeftButton, kCtrl, 300, 200);
  overlay().OnMouseUp(kCtrl, 300, 200);
  // The empty mark posts 0 and -1 and clears the range.
  EXPECT_EQ(host->TakePosted(), (std::vector<Posted>{{WM_CHART_RANGE_SELECTED, 0, -1}}));
  EXPECT_FALSE(overlay().MarkedRangeValid());
  EXPECT_FALSE(overlay().MarkedByMouse());
}

TEST_F(OverlayTest, ARangeFromATableIsClippedToTheAxisAndDroppedWhenTheAxesLeaveIt) {
  // -10..25 is clipped to the axis 0..60, so the range starts at 0; a range from a table has no y
  // extent.
  overlay().SetMarkedXRange(-10, 25);
  double x0, x1, y0, y1;
  overlay().GetMarkedRange(&x0, &x1, &y0, &y1);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(x1, 25);
  EXPECT_EQ(y0, kNoValue);
  // Zooming in ignores a range without a y extent.
  overlay().ZoomIn(false);
  host->Layout();
  // The centred zoom halves 0..60 to 15..45, so the range is clipped again, to 15..25.
  EXPECT_NEAR(Axes().x0, 15, 1e-9);
  overlay().GetMarkedRange(&x0, &x1, &y0, &y1);
  EXPECT_EQ(x0, 15);  // clipped to the new axis
  EXPECT_EQ(x1, 25);
  // 30..60 lies wholly right of 15..25, so the range is dropped and GetXRange returns the whole
  // axis.
  SetAxes(30, 60, 0, 40);
  EXPECT_FALSE(overlay().MarkedRangeValid());
  overlay().GetXRange(&x0, &x1);
  EXPECT_EQ(x0, 30);
  EXPECT_EQ(x1, 60);
  // Cleared by a table.
  overlay().SetMarkedXRange(35, 40);
  EXPECT_TRUE(overlay().MarkedRangeValid());
  overlay().SetMarkedXRange(kNoValue, kNoValue);
  EXPECT_FALSE(overlay().MarkedRangeValid());
}

TEST_F(OverlayTest, HoverShowsHintsAndCoordinatesAndAPressOnNothingShowsNone) {
  struct Case {
    int x, y;
    unsigned hint;
    int cursor;
  } const cases[] = {
      {400, 250, 161, IDC_CHART_PAN},  {400, 440, 162, IDC_CHART_X_AXIS}, {110, 250, 162, IDC_CHART_Y_AXIS},
      {120, 460, 163, IDC_CHART_EDIT}, {680, 460, 164, IDC_CHART_EDIT},   {80, 420, 165, IDC_CHART_EDIT},
      {80, 60, 166, IDC_CHART_EDIT},   {750, 20, 0, IDC_ARROW},
  };
  // On the default axes these points are: data (400, 250), x band (400, 440), y band (110, 250), x
  // min and max ends (120, 460) and (680, 460), y min and max ends (80, 420) and (80, 60), and
  // (750, 20) outside everything, which has no hint and the arrow cursor.
  for (const Case& c : cases) {
    overlay().OnMouseMove(0, c.x, c.y);
    EXPECT_EQ(overlay().HintText(), c.hint ? LoadString(c.hint) : std::wstring()) << c.x << "," << c.y;
    EXPECT_EQ(overlay().CursorId(), c.cursor) << c.x << "," << c.y;
  }
  // The last move was outside the data, so no cursor value is held. (220, 370) then reads as (12,
  // 8), and with Ctrl the same point hits as a mark.
  EXPECT_EQ(overlay().CursorX(), kNoValue);
  overlay().OnMouseMove(0, 220, 370);
  EXPECT_NEAR(overlay().CursorX(), 12, 1e-12);
  EXPECT_NEAR(overlay().CursorY(), 8, 1e-12);
  EXPECT_EQ(overlay().OnMouseMove(kCtrl, 220, 370), CHT_MARK);

  // A press on nothing leaves the overlay pressed but not dragging. A move over the data then
  // neither hits nor hints, and the release reports the part where it ended.
  overlay().OnMouseDown(kLeftButton, 0, 750, 20);
  EXPECT_EQ(overlay().DragState(), CDS_PRESSED);
  EXPECT_EQ(overlay().OnMouseMove(0, 400, 250), CHT_NONE);
  EXPECT_TRUE(overlay().HintText().empty());
  EXPECT_EQ(overlay().OnMouseUp(0, 400, 250), CHT_DATA);
  Point press;
  double px, py;
  overlay().GetPressPoint(&press, &px, &py);
  // The left press on nothing leaves the press point at (0, 0).
  EXPECT_EQ(press, (Point{0, 0}));
  // A right click records where it was for the context menu.
  overlay().OnMouseDown(kRightButton, 0, 300, 350);
  overlay().GetPressPoint(&press, &px, &py);
  EXPECT_EQ(press, (Point{300, 350}));
  // (300, 350) is x = (300 - 100) / 10 = 20 and y = (450 - 350) / 10 = 10.
  EXPECT_NEAR(px, 20, 1e-12);
  EXPECT_NEAR(py, 10, 1e-12);
}

TEST_F(OverlayTest, OnAReversedYAxisTheOverlayMeasuresDownFromTheTop) {
  // y runs from 0 at the top (row 50) to 40 at the bottom (row 450).
  host->chart->Axis("y")->SetReversed(true);
  // With y reversed, a value sits at row 50 + 10 y, so the y minimum end moves to the top and the
  // maximum end to the bottom. For y -30..10 the zero row is 50 + 30 * 10 = 350, so the x band
  // covers 335..365.
  SetAxes(0, 60, 0, 40);
  EXPECT_EQ(overlay().XAxisBand(), (Rect{100, 435, 700, 465}));
  EXPECT_EQ(overlay().AxisEnd(CHT_Y_MIN_END), (Rect{75, 50, 97, 105}));
  EXPECT_EQ(overlay().AxisEnd(CHT_Y_MAX_END), (Rect{75, 395, 97, 450}));
  SetAxes(-20, 40, -30, 10);  // the zero line low, as 10 is shown below it
  EXPECT_EQ(overlay().XAxisBand(), (Rect{100, 335, 700, 365}));
  EXPECT_EQ(overlay().AxisEnd(CHT_X_MIN_END), (Rect{100, 353, 155, 375}));
  SetAxes(0, 60, 0, 40);

  // (370 - 50) / 10 = 32 on the reversed axis.
  overlay().OnMouseMove(0, 220, 370);
  EXPECT_NEAR(overlay().CursorY(), 32, 1e-12);
  // A pan upward shows more of the bottom; a stretch keeps the minimum at the top.
  overlay().OnMouseDown(kLeftButton, 0, 400, 250);
  // Dragging 40 px up on the reversed axis moves y to 4..44, the opposite of the upright case,
  // while x shifts to -6..54 as before.
  overlay().OnMouseMove(0, 460, 210);
  Range r = Axes();
  ExpectRange("pan", r.x0, r.x1, r.y0, r.y1, -6, 54, 4, 44);
  overlay().OnMouseUp(0, 460, 210);
  SetAxes(0, 60, 0, 40);
  overlay().OnMouseDown(kLeftButton, 0, 100, 250);
  // 20 sits 200 px below the top row. Dragged up to 150 it is 100 px below, so y becomes 0..80
  // with the minimum still at the top.
  overlay().OnMouseMove(0, 100, 150);
  EXPECT_NEAR(Axes().y0, 0, 1e-12);
  EXPECT_NEAR(Axes().y1, 80, 1e-9);
  overlay().OnMouseUp(0, 100, 150);
  SetAxes(0, 60, 0, 40);
  host->Show();
  overlay().BeginAxisEdit(CHT_Y_MIN_END);
  // The editor for the y minimum end opens at row 50, the top of the data.
  EXPECT_EQ(overlay().Editor()->Widget()->geometry().top(), 50);
  overlay().EndAxisEdit(false);

  // The rubber band gives its range in order, and the range is painted where it was marked.
  FillPoints();
  // Ctrl from (400, 300), where y = 25, to (200, 100), where y = 5, still gives the y range in
  // order, 5..25.
  overlay().OnMouseDown(kLeftButton, kCtrl, 400, 300);
  overlay().OnMouseMove(kCtrl, 200, 100);
  overlay().OnMouseUp(kCtrl, 200, 100);
  EXPECT_EQ(host->TakePosted().back(), (Posted{WM_CHART_RANGE_SELECTED, 10, 30}));
  double x0, x1, y0, y1;
  overlay().GetMarkedRange(&x0, &x1, &y0, &y1);
  ExpectRange("marked", x0, x1, y0, y1, 10, 30, 5, 25);
  QImage picture(800, 510, QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    QPainter painter(&picture);
    DC dc(&painter);
    overlay().PaintOverlay(dc);
  }
  // Painted on white, the mark's rows 100 and 300 come out low in red while row 250 between them
  // stays light, so the range is drawn where it was dragged.
  EXPECT_LT(picture.pixelColor(300, 100).red(), 160);
  EXPECT_LT(picture.pixelColor(300, 300).red(), 160);
  EXPECT_GT(picture.pixelColor(300, 250).red(), 200);
}

TEST_F(OverlayTest, KeysAndTheWheelActWhereTheMouseIs) {
  host->Show();
  overlay().OnMouseMove(0, 400, 250);
  // Ctrl down over the data switches to marking with the cross cursor, and its release brings back
  // the pan cursor.
  EXPECT_EQ(overlay().OnKeyDown(kCtrl), CHT_MARK);
  EXPECT_EQ(host->chart->GetCursorKind(), CursorKind::Cross);
  overlay().OnKeyUp(0);
  EXPECT_EQ(overlay().CursorId(), IDC_CHART_PAN);

  // A real wheel notch over the data zooms in about the cursor; outside the chart's parts it
  // does nothing.
  overlay().OnMouseMove(0, 220, 370);
  host->TakePosted();
  const QPoint global = host->chart->mapToGlobal(QPoint(220, 370));
  // A notch of 120 at (220, 370), the value (12, 8), zooms in by a quarter about that point, so x0
  // becomes 12 - 0.75 * 12 = 3.
  overlay().OnMouseWheel(120, Point{global.x(), global.y()});
  EXPECT_EQ(host->TakePosted(), std::vector<Posted>{kAxesChanged});
  EXPECT_NEAR(Axes().x0, 3, 1e-9);
  const QPoint outside = host->chart->mapToGlobal(QPoint(760, 20));
  // A notch the other way at (760, 20) lies outside every part and posts nothing.
  overlay().OnMouseWheel(-120, Point{outside.x(), outside.y()});
  EXPECT_TRUE(host->TakePosted().empty());
}
