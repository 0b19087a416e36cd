// The graph window's input with injected Qt events: presses on boxes and on the chart, keys,
// the wheel, double clicks (box dialog, close button, the graph's options), the context menu's
// every entry by id, focus on a press, and the row ranges between the graph and the tables of
// its page, also while collecting; a pie chart lets nothing reach its overlay or boxes. The
// overlay's and the boxes' own arithmetic is chart_overlay_test's and graph_box_view_test's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <functional>

#include "platform/core/string_table.h"
#include "platform/ui/menu.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/model/page/table_pane.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/panes/graph_pane_dlg.h"
#include "quenvar/panes/pane_messages.h"
#include "tests/quenvar/model/object/object_fixture.h"
#include "tests/quenvar/panes/graph_pane_fixture.h"

using namespace platform;

namespace {

QPoint Q(Point p) {
  return QPoint(p.x, p.y);
}

class GraphEventsTest : public pane_test::GraphPaneTest {
 protected:
  void SetUp() override {
    GraphPaneTest::SetUp();
    for (int t = 0; t <= 20; ++t) {
      time->Values.push_back(t);
      temperature->Values.push_back(20 + t);
    }
    SetAxes(0, 20, 0, 50);
    Plot(time, {temperature});
    SetPaneHost(&host);
  }
  void OpenWithCallout() {
    TGraphBox callout;
    callout.Type = GB_CALLOUT;
    callout.AnchorDot = false;
    callout.Text = L"Boiling";
    callout.Rect = RectI{20, 20, 150, 50};
    model->GraphBoxs.push_back(std::make_unique<TGraphBox>(callout));
    Open();
    host.view.graph = pane.get();
  }
  QWidget* Chart() { return pane->Chart(); }
  Rect BoxRect(int i) { return pane->Views().At(i)->BoxRect(); }
  Point Middle(const Rect& r) { return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // A point of the chart that is no part of the plot, its axes or their ends: the arrow's.
  Point Empty() {
    for (int y = 2; y < Chart()->height(); y += 4)
      for (int x = 2; x < Chart()->width(); x += 4)
        if (pane->Overlay().HitTest(x, y) == CHT_NONE) return Point{x, y};
    ADD_FAILURE() << "no empty point";
    return Point{};
  }
  void ChangeModel(const std::function<void(TGraphPaneX&)>& edit) {
    TGraphPaneX edited;
    edited.Assign(*model, true);
    edit(edited);
    model->ApplyEdit(edited);
  }
  // The dialogs a double click (or a command) opened, each cancelled.
  std::vector<std::wstring> OpenedBy(const std::function<void()>& act) {
    std::vector<std::wstring> captions;
    for (int i = 0; i < 3; ++i)
      dialoghook::OnNextModal([&](Handle h) {
        captions.push_back(GetWindowText(h));
        ClickDlgButton(h, IDCANCEL);
      });
    act();
    while (dialoghook::TakeModalAction()) {
    }
    return captions;
  }
  void ContextMenu(unsigned choice) {
    dialoghook::Answer(static_cast<int>(choice));
    const QPoint at(300, 200);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, Chart()->mapToGlobal(at));
    QApplication::sendEvent(Chart(), &event);
  }
  int Boxes(int type) const {
    int n = 0;
    for (const auto& box : model->GraphBoxs) n += box->Type == type;
    return n;
  }

  pane_test::TitleHost host;
};

}  // namespace

TEST_F(GraphEventsTest, APressOnABoxDragsItAndTheReleaseEndsTheDragOffTheBox) {
  OpenWithCallout();
  const double xMin = model->PlotXMin, xMax = model->PlotXMax;
  const Point from{BoxRect(0).left + 60, BoxRect(0).top + 30};
  QTest::mousePress(Chart(), Qt::LeftButton, {}, Q(from));
  EXPECT_EQ(pane->mouseMode, 4);
  EXPECT_EQ(pane->draggedBox, 0);
  EXPECT_EQ(pane->CursorId(), IDC_GRAPH_BOX);
  EXPECT_EQ(pane->Overlay().DragState(), CDS_IDLE);
  QTest::mouseMove(Chart(), Q(from) + QPoint(150, 100));
  QTest::mouseMove(Chart(), Q(from) + QPoint(300, 200));
  QTest::mouseRelease(Chart(), Qt::LeftButton, {}, Q(from) + QPoint(300, 200));
  EXPECT_EQ(pane->mouseMode, 0);
  EXPECT_EQ(pane->draggedBox, -1);
  EXPECT_EQ(model->GraphBoxs[0]->Rect.left, 320);
  EXPECT_EQ(model->GraphBoxs[0]->Rect.top, 220);
  // No zoom, no pan, no marking.
  EXPECT_EQ(model->PlotXMin, xMin);
  EXPECT_EQ(model->PlotXMax, xMax);
  EXPECT_FALSE(pane->Overlay().MarkedRangeValid());
  // The box is let go: the next move over the data is the overlay's again.
  QTest::mouseMove(Chart(), Q(Middle(pane->Overlay().DataRect())) + QPoint(0, 100));
  EXPECT_EQ(pane->CursorId(), IDC_CHART_PAN);
}

TEST_F(GraphEventsTest, PressesOutsideTheBoxesGoToTheOverlayAndKeysChangeItsCursor) {
  OpenWithCallout();
  const Rect data = pane->Overlay().DataRect();
  const Point p{data.left + 200, data.top + 150};
  QTest::mouseMove(Chart(), Q(p));
  EXPECT_EQ(pane->CursorId(), IDC_CHART_PAN);
  QTest::keyPress(Chart(), Qt::Key_Control);
  EXPECT_EQ(pane->CursorId(), IDC_CHART_MARK);
  QTest::keyRelease(Chart(), Qt::Key_Control);
  EXPECT_EQ(pane->CursorId(), IDC_CHART_PAN);
  // A pan: the axes move with the pointer.
  QTest::mousePress(Chart(), Qt::LeftButton, {}, Q(p));
  EXPECT_EQ(pane->mouseMode, CDS_DRAGGING);
  EXPECT_EQ(pane->CursorId(), IDC_CHART_PANNING);
  QTest::mouseMove(Chart(), Q(p) + QPoint(-100, 0));
  QTest::mouseRelease(Chart(), Qt::LeftButton, {}, Q(p) + QPoint(-100, 0));
  testing_support::PumpEvents();
  EXPECT_EQ(pane->mouseMode, 0);
  EXPECT_GT(model->PlotXMin, 0);
  // Keys during a box drag leave the overlay alone.
  QTest::mousePress(Chart(), Qt::LeftButton, {}, Q(Middle(BoxRect(0))));
  QTest::keyPress(Chart(), Qt::Key_Control);
  EXPECT_EQ(pane->CursorId(), IDC_GRAPH_BOX);
  QTest::keyRelease(Chart(), Qt::Key_Control);
  QTest::mouseRelease(Chart(), Qt::LeftButton, {}, Q(Middle(BoxRect(0))));
}

TEST_F(GraphEventsTest, TheWheelZoomsAboutThePointer) {
  Open();
  const Rect data = pane->Overlay().DataRect();
  const QPoint at = Q(Middle(data));
  QTest::mouseMove(Chart(), at);
  // The chart leaves a person's wheel to the pane window beneath it; Qt hands a test's wheel to
  // no parent, so it goes to the pane window straight away.
  QWheelEvent wheel(at, Chart()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(pane->Widget(), &wheel);
  testing_support::PumpEvents();
  EXPECT_NEAR(model->PlotXMax - model->PlotXMin, 15, 1e-9);  // a quarter in
}

TEST_F(GraphEventsTest, ADoubleClickEditsABoxClosesItOrOpensTheGraphsOptions) {
  OpenWithCallout();
  // On the box: its dialog, whose OK replaces it.
  dialoghook::OnNextModal([&](Handle h) {
    EXPECT_EQ(GetWindowText(h), LoadString(157));  // "Callout Options"
    SetDlgItemText(h, 1066, L"Simmering");
    ClickDlgButton(h, IDOK);
  });
  // A person's release goes to the dialog: the chart hears the double click alone.
  const QPoint at = Q(Middle(BoxRect(0)));
  QMouseEvent click(QEvent::MouseButtonDblClick, at, Chart()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(Chart(), &click);
  ASSERT_EQ(model->GraphBoxs.size(), 1u);
  EXPECT_EQ(model->GraphBoxs[0]->Text, L"Simmering");
  EXPECT_FALSE(pane->Views().At(0)->Dragging());  // the box does not follow the pointer afterwards
  // On empty chart area with the arrow: the graph's options.
  QTest::mouseMove(Chart(), Q(Empty()));
  EXPECT_EQ(pane->Overlay().CursorId(), IDC_ARROW);
  EXPECT_EQ(OpenedBy([&] { QTest::mouseDClick(Chart(), Qt::LeftButton, {}, Q(Empty())); }),
            std::vector<std::wstring>{L"Graph Options"});
  // On the data, where the mouse pans: nothing.
  const QPoint data = Q(Middle(pane->Overlay().DataRect())) + QPoint(0, 100);
  QTest::mouseMove(Chart(), data);
  EXPECT_TRUE(OpenedBy([&] { QTest::mouseDClick(Chart(), Qt::LeftButton, {}, data); }).empty());
  // On the close button: the box goes, and no dialog opens.
  const Rect close = pane->Views().At(0)->CloseRect();
  EXPECT_TRUE(OpenedBy([&] { QTest::mouseDClick(Chart(), Qt::LeftButton, {}, Q(Middle(close))); }).empty());
  EXPECT_TRUE(model->GraphBoxs.empty());
}

TEST_F(GraphEventsTest, APieChartKeepsTheMouseFromItsOverlayAndBoxesAndADoubleClickOpensItsOptions) {
  OpenWithCallout();
  ChangeModel([](TGraphPaneX& edited) { edited.GraphStyle = 3; });
  ASSERT_FALSE(pane->Interactive());
  const RectI before = model->GraphBoxs[0]->Rect;
  const int cursor = pane->Overlay().CursorId();
  const QPoint box = Q(Middle(BoxRect(0)));
  const QPoint data = Q(Middle(pane->Overlay().DataRect())) + QPoint(0, 100);
  QTest::mouseMove(Chart(), data);
  QTest::keyPress(Chart(), Qt::Key_Control);
  QTest::mousePress(Chart(), Qt::LeftButton, Qt::ControlModifier, data);
  QTest::mouseMove(Chart(), data + QPoint(100, 0));
  QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::ControlModifier, data + QPoint(100, 0));
  QTest::keyRelease(Chart(), Qt::Key_Control);
  QTest::mousePress(Chart(), Qt::LeftButton, {}, box);
  QTest::mouseMove(Chart(), box + QPoint(50, 50));
  QTest::mouseRelease(Chart(), Qt::LeftButton, {}, box + QPoint(50, 50));
  testing_support::PumpEvents();
  EXPECT_EQ(pane->mouseMode, 0);
  EXPECT_EQ(pane->Overlay().DragState(), CDS_IDLE);
  EXPECT_EQ(pane->Overlay().CursorId(), cursor);
  EXPECT_FALSE(pane->Overlay().MarkedRangeValid());
  EXPECT_TRUE(host.tableRanges.empty());
  EXPECT_EQ(model->GraphBoxs[0]->Rect, before);
  // Wherever it is double-clicked, even on a box, the options open.
  EXPECT_EQ(OpenedBy([&] { QTest::mouseDClick(Chart(), Qt::LeftButton, {}, box); }),
            std::vector<std::wstring>{L"Graph Options"});
  EXPECT_EQ(model->GraphBoxs.size(), 1u);
}

TEST_F(GraphEventsTest, EveryEntryOfTheContextMenuReachesTheGraphThroughTheMainView) {
  Open();
  host.view.graph = pane.get();
  std::vector<std::wstring> captions;
  const auto record = [&](int answer) {
    dialoghook::OnNextModal([&, answer](Handle h) {
      captions.push_back(GetWindowText(h));
      ClickDlgButton(h, answer);
    });
  };
  const auto range = [&] { return model->PlotXMax - model->PlotXMin; };
  double before = 0;
  const struct Entry {
    unsigned id;
    std::function<void()> prepare;
    std::function<void()> check;
  } entries[] = {
      {ID_GRAPH_OPTIONS, [&] { record(IDCANCEL); },
       [&] { EXPECT_EQ(captions, std::vector<std::wstring>{L"Graph Options"}); }},
      {ID_DELETE_PANE, [] {}, [] {}},  // the main view's: it deletes the focused pane
      {ID_EXAMINE, [] {}, [&] { EXPECT_TRUE(pane->Examining()); }},
      {ID_TANGENT, [] {}, [&] { EXPECT_TRUE(pane->ShowingTangent()); }},
      {ID_ADD_CALLOUT, [&] { record(IDOK); }, [&] { EXPECT_EQ(Boxes(GB_CALLOUT), 1); }},
      {ID_INTEGRAL, [] {}, [&] { EXPECT_EQ(Boxes(GB_INTEGRAL), 1); }},
      {ID_GRAPH_STATISTICS, [] {}, [&] { EXPECT_EQ(Boxes(GB_STATISTICS), 1); }},
      {ID_LINEAR_FIT, [] {}, [&] { EXPECT_EQ(Boxes(GB_CURVE_FIT), 1); }},
      {ID_CURVE_FIT, [&] { record(IDCANCEL); }, [&] { EXPECT_EQ(captions.back(), L"Curve Fit"); }},
      {ID_ZOOM_IN, [&] { before = range(); }, [&] { EXPECT_LT(range(), before); }},
      {ID_ZOOM_OUT, [&] { before = range(); }, [&] { EXPECT_GT(range(), before); }},
      {ID_AUTOSCALE, [] {},
       [&] {
         EXPECT_EQ(model->PlotXMin, 0);
         EXPECT_EQ(model->PlotXMax, 20);
       }},
      {ID_EXPORT_PICTURE, [] {}, [&] { EXPECT_EQ(dialoghook::Shown().back().kind, "save"); }},
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.id);
    entry.prepare();
    ContextMenu(entry.id);
    testing_support::PumpEvents();
    ASSERT_FALSE(host.view.ran.empty());
    EXPECT_EQ(host.view.ran.back(), entry.id);
    entry.check();
  }
  // The menu holds these and no others, in this order, with its separators.
  const auto menu = LoadMenuResource(141);
  ASSERT_TRUE(menu && !menu->empty());
  std::vector<unsigned> ids;
  for (const MenuItem& item : menu->front().children) ids.push_back(item.id);
  EXPECT_EQ(ids, (std::vector<unsigned>{ID_GRAPH_OPTIONS, ID_DELETE_PANE, 0, ID_EXAMINE, ID_TANGENT, 0, ID_ADD_CALLOUT,
                                        ID_INTEGRAL, ID_GRAPH_STATISTICS, ID_LINEAR_FIT, ID_CURVE_FIT, 0, ID_ZOOM_IN,
                                        ID_ZOOM_OUT, ID_AUTOSCALE, 0, ID_EXPORT_PICTURE}));
}

TEST_F(GraphEventsTest, APressOnAnyChartTypeFocusesTheGraphOnItsPage) {
  TPaneView* page = doc->Document.GetSelectedPaneView();
  const ObjectId table = page->TablePanes.at(0)->ID;
  model_test::SpyWindow spy;
  TBroadcast::AddWindow(spy.GetSafeHwnd(), page);
  for (int style : {1, 3}) {
    SCOPED_TRACE(style);
    ChangeModel([style](TGraphPaneX& edited) { edited.GraphStyle = style; });
    Open();
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
      page->SetFocusPane(table, false);
      spy.Take();
      QTest::mouseClick(Chart(), button, {}, QPoint(300, 200));
      EXPECT_EQ(page->FocusedPane()->ID, model->ID);
      int focus = 0;
      for (const auto& r : spy.Take()) focus += (r.code & BC_FOCUS) != 0;
      EXPECT_EQ(focus, 1);
      // Already focused: nothing to tell.
      QTest::mouseClick(Chart(), button, {}, QPoint(300, 200));
      EXPECT_TRUE(spy.Take().empty());
    }
  }
  TBroadcast::RemoveWindow(spy.GetSafeHwnd(), page);
}

TEST_F(GraphEventsTest, ATablesRowsMarkTheGraphAndAClearedSelectionClearsIt) {
  Open();
  const auto marked = [&] {
    double x0, x1, y0, y1;
    pane->Overlay().GetMarkedRange(&x0, &x1, &y0, &y1);
    return std::make_pair(x0, x1);
  };
  PostMessage(pane->GetSafeHwnd(), WM_TABLE_RANGE_SELECTED, 3, 8);
  testing_support::PumpEvents();
  ASSERT_TRUE(pane->Overlay().MarkedRangeValid());
  EXPECT_EQ(marked(), std::make_pair(3.0, 8.0));
  // Rows beyond the chart's points leave it where it was.
  PostMessage(pane->GetSafeHwnd(), WM_TABLE_RANGE_SELECTED, 5, 21);
  testing_support::PumpEvents();
  EXPECT_EQ(marked(), std::make_pair(3.0, 8.0));
  PostMessage(pane->GetSafeHwnd(), WM_TABLE_RANGE_SELECTED, static_cast<WParam>(-1), -1);
  testing_support::PumpEvents();
  EXPECT_FALSE(pane->Overlay().MarkedRangeValid());
  // The fits and tools take the marked rows.
  PostMessage(pane->GetSafeHwnd(), WM_TABLE_RANGE_SELECTED, 10, 12);
  testing_support::PumpEvents();
  pane->Execute(ID_INTEGRAL);
  ASSERT_EQ(model->GraphBoxs.size(), 1u);
  EXPECT_EQ(model->GraphBoxs[0]->CurveMinX, 10);
  EXPECT_EQ(model->GraphBoxs[0]->CurveMaxX, 12);
}

TEST_F(GraphEventsTest, RowsMarkedOnTheChartGoToTheTablesOnlyWhileIdle) {
  Open();
  const Rect data = pane->Overlay().DataRect();
  const auto mark = [&](int from, int to) {
    const int y = (data.top + data.bottom) / 2;
    QTest::mouseMove(Chart(), QPoint(from, y));
    QTest::keyPress(Chart(), Qt::Key_Control);
    QTest::mousePress(Chart(), Qt::LeftButton, Qt::ControlModifier, QPoint(from, y));
    QTest::mouseMove(Chart(), QPoint((from + to) / 2, y - 40));
    QTest::mouseMove(Chart(), QPoint(to, y - 60));
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::ControlModifier, QPoint(to, y - 60));
    QTest::keyRelease(Chart(), Qt::Key_Control);
    testing_support::PumpEvents();
  };
  int px5, px15, py;
  ASSERT_TRUE(pane->Chart()->Layer(1)->DataToPixel(5, 25, &px5, &py));
  ASSERT_TRUE(pane->Chart()->Layer(1)->DataToPixel(15, 35, &px15, &py));
  mark(px15 + 2, px5 - 2);  // right to left; the tables follow the band as it grows
  ASSERT_FALSE(host.tableRanges.empty());
  EXPECT_EQ(host.tableRanges.back(), std::make_pair(5, 15));
  host.tableRanges.clear();
  doc->CollectState = CollectState::Collecting;
  mark(px5 - 2, px15 + 2);
  doc->CollectState = CollectState::Idle;
  EXPECT_TRUE(host.tableRanges.empty());
}

TEST_F(GraphEventsTest, MovingOverTheChartExaminesTheRowUnderThePointer) {
  Open();
  pane->Execute(ID_EXAMINE);
  ASSERT_GE(pane->ExamineBoxIndex(), 0);
  int px, py;
  ASSERT_TRUE(pane->Chart()->Layer(1)->DataToPixel(7, 27, &px, &py));
  QTest::mouseMove(Chart(), QPoint(px, py));
  EXPECT_EQ(pane->Views().At(pane->ExamineBoxIndex())->ExaminedRow(), 7);
}
