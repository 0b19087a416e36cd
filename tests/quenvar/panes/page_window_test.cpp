// The page window and its grids: one window per pane and per grid, pane windows kept by position
// across rebuilds, grid sizing by SizingType, splitter drags written back (Escape writes nothing),
// focus on a press with the marks on the focused cell, the active panes, and a dragged column
// dropped on a pane window through injected Qt drag events. The pane kinds' own windows are
// tested with each kind.
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

#include "platform/ui/drag_drop.h"
#include "platform/ui/input.h"
#include "quenvar/model/page/dial_pane.h"
#include "quenvar/model/page/graph_pane.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/model/page/place_grid.h"
#include "quenvar/model/page/table_pane.h"
#include "quenvar/panes/page_window.h"
#include "quenvar/panes/pane_base.h"
#include "quenvar/panes/place_grid_window.h"
#include "tests/quenvar/model/object/object_fixture.h"
#include "tests/quenvar/panes/pane_fixture.h"

using namespace platform;
using model_test::Received;
using model_test::Spy;

namespace {

// Each test starts from the page built by PageTest::BuildPage(false); Page() is the document's
// first pane view.
class PageWindowTest : public pane_test::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    BuildPage(false);
  }
  TPaneView* Page() { return doc->Document.PaneViews.front(); }
  // Where a window lies in the page window's client area.
  Rect InPage(UiWindow* window) {
    // The window's origin is mapped into the page widget, and its size gives the exclusive right
    // and bottom edges.
    const QPoint at = window->Widget()->mapTo(page->Widget(), QPoint(0, 0));
    return Rect{at.x(), at.y(), at.x() + window->Widget()->width(), at.y() + window->Widget()->height()};
  }
  void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    // The event's own button is always the left one, while buttons carries the held state, so a
    // release passes NoButton. The global position is mapped from the same point, so either
    // coordinate gives the same place.
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
  }
};

TEST_F(PageWindowTest, EachPaneHasAWindowInItsGridCell) {
  ASSERT_EQ(page->PaneWindows(OT_GRAPHPANE).size(), 1u);
  ASSERT_EQ(page->PaneWindows(OT_TABLEPANE).size(), 1u);
  ASSERT_EQ(page->PaneWindows(OT_DIALPANE).size(), 1u);
  EXPECT_EQ(page->GridWindows().size(), Page()->PlaceGrids.size());
  EXPECT_EQ(page->Page(), Page());
  std::vector<Rect> places;
  for (int kind : {OT_TABLEPANE, OT_DIALPANE, OT_GRAPHPANE}) {
    CPaneBase* window = page->PaneWindows(kind).front();
    EXPECT_EQ(window->GetPane()->Type, kind);
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_NE(dynamic_cast<CPlaceGrid*>(window->GetParent()), nullptr) << "in a grid cell";
    const Rect r = InPage(window);
    EXPECT_GT(r.Width(), 50);
    EXPECT_GT(r.Height(), 50);
    // Two rectangles are apart when one lies wholly left of, right of, above or below the other.
    for (const Rect& other : places)  // no two panes overlap
      EXPECT_TRUE(r.right <= other.left || other.right <= r.left || r.bottom <= other.top || other.bottom <= r.top);
    places.push_back(r);
  }
  // The top grid fills the page inside a 3-pixel frame.
  EXPECT_EQ(page->GridWindows().front()->GetRectInParent(), (Rect{3, 3, 803, 615}));
}

TEST_F(PageWindowTest, ARebuildKeepsThePaneWindowsOfAKindByPositionAndMakesNewGrids) {
  CPaneBase* graph = page->PaneWindows(OT_GRAPHPANE).front();
  CPaneBase* table = page->PaneWindows(OT_TABLEPANE).front();
  const Handle oldGrid = page->GridWindows().front()->GetSafeHwnd();
  Page()->InsertPane(OT_GRAPHPANE, true);  // publishes BC_PANES to the page window
  ASSERT_EQ(page->PaneWindows(OT_GRAPHPANE).size(), 2u);
  // The existing graph window object stays first, and the new window is paired with the second
  // graph pane's ID.
  EXPECT_EQ(page->PaneWindows(OT_GRAPHPANE).front(), graph);
  EXPECT_EQ(page->PaneWindows(OT_TABLEPANE).front(), table);
  EXPECT_EQ(page->PaneWindows(OT_GRAPHPANE)[1]->GetPane()->ID, Page()->GraphPanes[1]->ID);
  // The grids, unlike the panes, are made anew, so the old grid's handle is gone.
  EXPECT_FALSE(IsWindow(oldGrid));
  EXPECT_EQ(page->GridWindows().size(), Page()->PlaceGrids.size());

  const Handle meter = page->PaneWindows(OT_DIALPANE).front()->GetSafeHwnd();
  Page()->RemovePane(Page()->DialPanes.front()->ID);
  // Removing the dial pane destroys its window once the page is arranged again.
  Page()->Arrange(780, 500, true);
  EXPECT_TRUE(page->PaneWindows(OT_DIALPANE).empty());
  EXPECT_FALSE(IsWindow(meter));
  EXPECT_TRUE(graph->IsWindowVisible());

  // While the layout is locked a rebuild only notes the page.
  Page()->LayoutLocked = true;
  Page()->InsertPane(OT_TABLEPANE, false);
  // BuildPanes adds no window for the inserted table pane while the layout is locked.
  page->BuildPanes(Page(), false);
  EXPECT_EQ(page->PaneWindows(OT_TABLEPANE).size(), 1u);
  Page()->LayoutLocked = false;
}

TEST_F(PageWindowTest, AProportionalGridSharesItsHeightByTheStoredSizes) {
  // A 2 x 2 grid of SizingType 4 with stored heights 100 and 300 in a page of client height 618:
  // the grid is 612 high, the rows share 597 as 100 : 300.
  TPaneView* model = Page();
  // Every grid is removed first so that the one built here is the only grid on the page.
  while (!model->PlaceGrids.empty()) {
    DestroyObject(model->PlaceGrids.back());
    model->PlaceGrids.pop_back();
  }
  model->InsertPane(OT_GRAPHPANE, false);
  TPlaceGrid* grid = NewPlaceGrid(0);
  grid->CellWidths = {300, 500};
  grid->CellHeights = {100, 300};
  // Four cells in a 2 x 2 grid, filled with the page's two graphs, its table and its dial.
  grid->CellPanes = {model->GraphPanes[0]->ID, model->GraphPanes[1]->ID, model->TablePanes[0]->ID,
                     model->DialPanes[0]->ID};
  grid->BelongGrid = model->ID;
  grid->SizingType = GS_PROPORTIONAL;
  model->PlaceGrids.push_back(grid);
  page->BuildPanes(model, false);
  CPlaceGrid* window = page->GridWindows().front();
  ASSERT_EQ(window->GetClientRect().Height(), 612);
  // The row heights are truncated: 597·100/400 = 149.25 becomes 149, and 597·300/400 = 447.75
  // becomes 447.
  EXPECT_EQ(window->IdealRowHeight(0), 149);
  EXPECT_EQ(window->IdealRowHeight(1), 447);
  // Columns share 800 less 15 by the stored width over 800: 300·785/800 = 294 after integer
  // division.
  EXPECT_EQ(window->IdealColumnWidth(0), 300 * (800 - 15) / 800);
  EXPECT_EQ(grid->CellHeights, (std::vector<int>{100, 300}));  // the stored sizes stay
}

TEST_F(PageWindowTest, ADraggedSplitterBarIsStoredAndEscapeStoresNothing) {
  CPlaceGrid* window = page->GridWindows().front();
  TPlaceGrid* grid = window->Grid();
  ASSERT_NE(grid, nullptr);
  ASSERT_GE(window->Columns(), 2);
  const std::vector<int> before = grid->CellWidths;
  QWidget* w = window->Widget();
  const Rect bar = window->ColumnBarRect(0);
  // Press at the middle of the first column bar, part way down the grid.
  const QPoint start((bar.left + bar.right) / 2, 200);

  doc->SetModifiedFlag(false);
  Mouse(w, QEvent::MouseButtonPress, start, Qt::LeftButton);
  Mouse(w, QEvent::MouseMove, start + QPoint(60, 0), Qt::LeftButton);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Escape mid-drag cancels it: no width changes, the document stays unmodified and the bar
  // returns to where it was.
  QCoreApplication::sendEvent(w, &escape);
  Mouse(w, QEvent::MouseButtonRelease, start + QPoint(60, 0), Qt::NoButton);
  EXPECT_EQ(grid->CellWidths, before);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(window->ColumnBarRect(0), bar);

  Mouse(w, QEvent::MouseButtonPress, start, Qt::LeftButton);
  Mouse(w, QEvent::MouseMove, start + QPoint(60, 0), Qt::LeftButton);
  Mouse(w, QEvent::MouseButtonRelease, start + QPoint(60, 0), Qt::NoButton);
  // A completed drag adds the 60 pixels to the first column's stored width; the second column
  // stores what the window now gives it.
  EXPECT_EQ(grid->CellWidths[0], before[0] + 60);
  int current = 0, minimum = 0;
  ASSERT_TRUE(window->GetColumnInfo(1, current, minimum));
  EXPECT_EQ(grid->CellWidths[1], current);
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(PageWindowTest, APressFocusesThePaneAndTheMarksFollow) {
  CPaneBase* table = page->PaneWindows(OT_TABLEPANE).front();
  CPaneBase* graph = page->PaneWindows(OT_GRAPHPANE).front();
  Spy* spy = NewObject<Spy>(0, OT_VARSET, false);
  // The spy subscribes to the page to count what the page publishes.
  Subscribe(Page()->ID, spy->ID);

  EXPECT_EQ(page->GetFocusedPane(), graph);  // a new page focuses its graph
  // A right-button press also moves the focus.
  SendMessage(table->GetSafeHwnd(), WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(5, 5));
  EXPECT_EQ(Page()->FocusType, OT_TABLEPANE);
  EXPECT_EQ(page->GetFocusedPane(), table);
  EXPECT_EQ(spy->Take().size(), 1u);  // BC_FOCUS, once
  // A press on the pane that already has the focus publishes nothing.
  SendMessage(table->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  EXPECT_TRUE(spy->Take().empty());  // already focused
  DestroyObject(spy);

  // The eight marks are on the focused cell's frame, in the focus colour.
  auto* grid = dynamic_cast<CPlaceGrid*>(table->GetParent());
  ASSERT_NE(grid, nullptr);
  const QImage& picture = grid->Picture();
  // The focused cell's frame is the pane's rectangle widened by the cell border.
  const Rect cell = table->GetRectInParent().Inflated(SplitterWindow::kCellBorder, SplitterWindow::kCellBorder);
  EXPECT_EQ(FromQColor(picture.pixelColor(cell.left, cell.top)), doc->Document.ClrPaneFocusBox);
  EXPECT_EQ(FromQColor(picture.pixelColor((cell.left + cell.right) / 2, cell.bottom - 1)),
            doc->Document.ClrPaneFocusBox);
  // A quarter of the way along the top edge lies between marks, so it keeps the normal border
  // colour.
  EXPECT_EQ(FromQColor(picture.pixelColor(cell.left + cell.Width() / 4, cell.top)), doc->Document.ClrPaneNormalBoder);

  EXPECT_EQ(page->GetActiveTablePane(), table);
  // With the focus on the table, the active graph is the page's first graph. Once the only graph
  // is removed there is none.
  EXPECT_EQ(page->GetActiveGraphPane(), graph);  // the focus is elsewhere: the first graph
  Page()->RemovePane(Page()->GraphPanes.front()->ID);
  Page()->Arrange(780, 500, true);
  EXPECT_EQ(page->GetActiveGraphPane(), nullptr);
}

// A pane that records what is dropped on it.
class RecordingPane : public CPaneBase {
 public:
  explicit RecordingPane(UiWindow* parent) : CPaneBase(parent) {}
  // It returns no pane, so the page's own pane logic has nothing to act on.
  void SetPane(const TPane*, bool) override {}
  const TPane* GetPane() const override { return nullptr; }
  bool DropColumn(ObjectId columnId) override {
    dropped.push_back(columnId);
    return true;
  }
  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override {
    // Drag messages are recorded and then passed on, so the base class still turns a drop into
    // DropColumn.
    if (message >= WM_OLEDRAG_ENTER && message <= WM_OLEDRAG_LEAVE) messages.push_back(message);
    return CPaneBase::WindowProc(message, wParam, lParam);
  }
  std::vector<ObjectId> dropped;
  std::vector<unsigned> messages;
};

TEST_F(PageWindowTest, AColumnDraggedOntoAPaneIsDroppedOnceByItsId) {
  RecordingPane pane(host.get());
  // A new pane window is created hidden until ShowWindow.
  ASSERT_TRUE(pane.CreatePane());
  EXPECT_FALSE(pane.IsWindowVisible());
  pane.MoveWindow(Rect{0, 0, 200, 100});
  pane.ShowWindow(SW_SHOW);
  QWidget* w = pane.Widget();

  // Enter, move and drop at one point, in the order a real drag gives them; the result says
  // whether the move and the drop were accepted.
  const auto drag = [&](QMimeData* data) {
    const QPointF at(40, 30);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    return std::make_pair(move.isAccepted(), drop.isAccepted());
  };

  // The events do not take ownership of the mime data, so it is owned here.
  std::unique_ptr<QMimeData> column(MakeColumnIdData(4711));
  EXPECT_EQ(drag(column.get()), std::make_pair(true, true));
  EXPECT_EQ(pane.dropped, std::vector<ObjectId>{4711});
  // Both DROPEX and DROP arrive, yet DropColumn is called once.
  EXPECT_EQ(pane.messages,
            (std::vector<unsigned>{WM_OLEDRAG_ENTER, WM_OLEDRAG_OVER, WM_OLEDRAG_DROPEX, WM_OLEDRAG_DROP}));

  QMimeData text;
  text.setText(QStringLiteral("4711"));
  pane.messages.clear();
  // Plain text, even with the same digits, is refused and drops nothing.
  EXPECT_EQ(drag(&text), std::make_pair(false, false));
  EXPECT_EQ(pane.dropped.size(), 1u);
}

}  // namespace
