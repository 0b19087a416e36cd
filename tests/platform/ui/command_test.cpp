// Command routing from frame to view to active pane, menus and pop-up menus from resources, and
// dragging a column id onto a window. Dialog controls are in dialog_test.cpp.
#include <gtest/gtest.h>

#include <QAction>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QWidget>

#include "platform/ui/drag_drop.h"
#include "platform/ui/menu.h"
#include "platform/ui/paint_window.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace platform;

namespace {

// The ids match the entries of menu resource 141 in the test menu folder; no target in this file
// ever registers a handler for ID_ZOOM_OUT, and the unhandled and greyed cases below depend on
// that.
constexpr unsigned ID_ZOOM_IN = 32801, ID_ZOOM_OUT = 32802, ID_POINTS = 32800, ID_NEW = 57600, ID_SAVE = 57603;

// A command target whose route is set by the test through its before and after lists, and whose
// handlers append "name:id" to a shared log, so the log shows which target took each command and
// in what order.
struct Target : CommandTarget {
  std::vector<std::string>* log = nullptr;
  std::string name;
  std::vector<CommandTarget*> before, after;
  std::vector<CommandTarget*> RouteBefore() const override { return before; }
  std::vector<CommandTarget*> RouteAfter() const override { return after; }
  // Registers a handler that captures this target and the id; log must already point at a vector
  // when the handler fires, which SetUp ensures.
  void Handles(unsigned id) {
    OnCommand(id, [this, id] { log->push_back(name + ":" + std::to_string(id)); });
  }
};

class CommandTest : public ui_testing::UiTest {
 protected:
  // Builds the route frame → view → paneA ahead of the frame's own handlers and frame → app behind
  // them; paneB is on no route until a test puts it in view.before.
  void SetUp() override {
    UiTest::SetUp();
    SetMenuFolder(testing_support::TestData("platform/ui/menus"));
    // Every target gets the same log before any handler can run, so the order of entries across
    // targets can be compared.
    for (Target* t : {&app, &frame, &view, &paneA, &paneB}) t->log = &log;
    app.name = "app";
    frame.name = "frame";
    view.name = "view";
    paneA.name = "paneA";
    paneB.name = "paneB";
    frame.before = {&view};
    frame.after = {&app};
    view.before = {&paneA};
  }
  std::vector<std::string> log;
  Target app, frame, view, paneA, paneB;
};

TEST_F(CommandTest, ACommandGoesToTheActivePaneThenTheViewTheFrameAndTheApplication) {
  paneA.Handles(ID_ZOOM_IN);
  paneB.Handles(ID_ZOOM_IN);
  frame.Handles(ID_ZOOM_IN);
  frame.Handles(ID_SAVE);
  app.Handles(ID_NEW);
  EXPECT_TRUE(frame.Execute(ID_ZOOM_IN));
  // Only view.before is swapped, so the same Execute on the frame now reaches paneB, and paneA's
  // handler is no longer on the route.
  view.before = {&paneB};  // another pane became active
  EXPECT_TRUE(frame.Execute(ID_ZOOM_IN));
  // The null entry is passed over, and the command falls to the frame's own handler, as the log's
  // third entry shows.
  view.before = {nullptr};  // no active pane
  EXPECT_TRUE(frame.Execute(ID_ZOOM_IN));
  // ID_NEW is handled only by app, which is reached through frame.after once nothing ahead of it
  // on the route takes the command.
  EXPECT_TRUE(frame.Execute(ID_NEW));
  // Execute answers false when no target on the route has a handler; nothing is logged for it.
  EXPECT_FALSE(frame.Execute(ID_ZOOM_OUT));
  EXPECT_EQ(log, (std::vector<std::string>{"paneA:32801", "paneB:32801", "frame:32801", "app:57600"}));

  EXPECT_FALSE(frame.QueryState(ID_ZOOM_OUT).enabled);  // nobody handles it
  // Save has a command handler but no update handler, and still reports enabled.
  EXPECT_TRUE(frame.QueryState(ID_SAVE).enabled);
  // ID_POINTS has no command handler at all; the view's update handler alone decides both the
  // check and the enabled state reported through the frame.
  view.OnUpdateCommand(ID_POINTS, [](CommandUI& ui) {
    ui.SetCheck(true);
    ui.Enable(false);
  });
  const CommandUI points = frame.QueryState(ID_POINTS);
  EXPECT_TRUE(points.checked);
  EXPECT_FALSE(points.enabled);
}

TEST_F(CommandTest, MenusFromResourcesRunCommandsAndTakeTheirStateBeforeOpening) {
  frame.Handles(ID_NEW);
  // A check-only update handler for Points; it is applied when the Points sub-menu's aboutToShow
  // is emitted further down.
  frame.OnUpdateCommand(ID_POINTS, [](CommandUI& ui) { ui.SetCheck(false); });
  const auto items = LoadMenuResource(141);
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 2u);
  // File holds New, Save, a separator and the Points sub-menu, so index 3 is the sub-menu and its
  // first child is ID_POINTS.
  EXPECT_EQ((*items)[0].children.size(), 4u);
  EXPECT_EQ((*items)[0].children[3].children[0].id, ID_POINTS);
  QMenuBar bar;
  BuildMenuBar(&bar, *items, &frame);
  QMenu* file = bar.actions()[0]->menu();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->title(), QStringLiteral("&File"));
  QAction* newAction = file->actions()[0];
  EXPECT_EQ(newAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
  EXPECT_EQ(newAction->text(), QStringLiteral("&New"));
  newAction->trigger();
  EXPECT_EQ(log, (std::vector<std::string>{"frame:57600"}));

  // Emitting aboutToShow runs the same state update a menu gets before it opens, so enabled and
  // checked flags are current only after this.
  emit file->aboutToShow();
  EXPECT_TRUE(file->actions()[0]->isEnabled());
  EXPECT_FALSE(file->actions()[1]->isEnabled());  // Save: no handler
  QMenu* sub = file->actions()[3]->menu();
  ASSERT_NE(sub, nullptr);
  // The sub-menu's title is taken from string 102, the same string AfxMessageBox(102u) shows as
  // "Name:" in dialog_test.cpp.
  EXPECT_EQ(sub->title(), QStringLiteral("Name:"));  // a string-table text
  emit sub->aboutToShow();
  EXPECT_FALSE(sub->actions()[0]->isChecked());
}

TEST_F(CommandTest, MenuResourcesWithFaultsAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  } const cases[] = {
      {"popup \"A\"\n item 5 \"x\"\n", "popup without end"}, {"end\n", "line 1: end without popup"},
      {"item 0 \"x\"\n", "line 1: bad command id"},          {"item 7 \"x\" bold\n", "line 1: unknown flag 'bold'"},
      {"button 7 \"x\"\n", "line 1: unknown line 'button'"},
  };
  // Each expected error is matched as a substring; the first case carries no line number because
  // the missing end is found only when the text runs out.
  for (const Case& c : cases) {
    std::vector<MenuItem> items;
    std::string error;
    EXPECT_FALSE(ParseMenu(c.text, &items, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST_F(CommandTest, AMenuNestedAMillionDeepIsFreedWithoutRecursion) {
  constexpr int kDepth = 1000000;
  std::string text;
  // A million nested popups with one item at the bottom; the parse must succeed and leave a single
  // top-level item.
  for (int i = 0; i < kDepth; ++i) text += "popup \"p\"\n";
  text += "item 7 \"x\"\n";
  for (int i = 0; i < kDepth; ++i) text += "end\n";
  std::vector<MenuItem> items;
  ASSERT_TRUE(ParseMenu(text, &items));
  ASSERT_EQ(items.size(), 1u);
  // Clearing destroys the whole million-level tree; going by the test's name, a destructor that
  // recursed once per level would exhaust the stack here.
  items.clear();
}

TEST_F(CommandTest, APopUpMenuAnswersTheChosenCommandOrRunsIt) {
  frame.Handles(ID_ZOOM_IN);
  const auto items = LoadMenuResource(141);
  ASSERT_TRUE(items.has_value());
  const std::vector<MenuItem>& viewMenu = (*items)[1].children;
  // Each Answer queues the command the next shown pop-up menu picks.
  dialoghook::Answer(ID_ZOOM_IN);
  // With TPM_RETURNCMD the chosen id is returned and the command is not run, so the log stays
  // empty.
  EXPECT_EQ(TrackPopupMenu(viewMenu, TPM_RETURNCMD, Point{10, 10}, &frame), ID_ZOOM_IN);
  EXPECT_TRUE(log.empty());
  dialoghook::Answer(ID_ZOOM_IN);
  // Without TPM_RETURNCMD the command is run through the frame and the call returns 1 rather than
  // the id.
  EXPECT_EQ(TrackPopupMenu(viewMenu, TPM_RIGHTBUTTON, Point{10, 10}, &frame), 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"frame:32801"}));
  dialoghook::Answer(ID_ZOOM_OUT);  // disabled in the menu
  EXPECT_EQ(TrackPopupMenu(viewMenu, TPM_RETURNCMD, Point{10, 10}, &frame), 0u);
  dialoghook::Answer(ID_NEW);  // not in this menu
  EXPECT_EQ(TrackPopupMenu(viewMenu, TPM_RETURNCMD, Point{10, 10}, &frame), 0u);
  EXPECT_EQ(TrackPopupMenu(viewMenu, TPM_RETURNCMD, Point{10, 10}, &frame), 0u);  // nothing queued
  EXPECT_EQ(dialoghook::Shown().back().kind, "menu");
  // The hook records the menu as text, one item per line, with "~ " before each item that was
  // disabled when shown.
  EXPECT_EQ(dialoghook::Shown().back().text, L"Zoom in\n~ Zoom out\n");  // the greyed one marked
}

TEST_F(CommandTest, AColumnIdTravelsInItsPrivateFormat) {
  std::unique_ptr<QMimeData> data(MakeColumnIdData(0x01020304));
  // The id travels as four bytes, lowest first: 0x01020304 is stored as 04 03 02 01.
  EXPECT_EQ(data->data(QString::fromLatin1(kColumnIdFormat)), QByteArray("\x04\x03\x02\x01", 4));
  std::uint32_t id = 0;
  EXPECT_TRUE(ReadColumnId(data.get(), &id));
  EXPECT_EQ(id, 0x01020304u);
  QMimeData damaged;
  damaged.setData(QString::fromLatin1(kColumnIdFormat), QByteArray("\x01\x02", 2));
  // Data of the right format but only two bytes long is refused.
  EXPECT_FALSE(ReadColumnId(&damaged, &id));
  QMimeData text;
  text.setText(QStringLiteral("12"));
  // Plain text, even text that reads as a number, carries no column id and is refused.
  EXPECT_FALSE(ReadColumnId(&text, &id));
}

// Accepts a drag only when its data carries a column id, and records every drop it is handed,
// accepted or not.
class PaneDrop : public DropTarget {
 public:
  using DropTarget::DropTarget;
  std::vector<DropInfo> drops;
  int enters = 0;

 protected:
  bool OnDragEnter(const DropInfo& info) override {
    ++enters;
    return info.hasColumn;
  }
  bool OnDrop(const DropInfo& info) override {
    drops.push_back(info);
    return info.hasColumn;
  }
};

TEST_F(CommandTest, ADropTargetHearsTheColumnDroppedOnItsWindow) {
  PaintWindow pane(nullptr);
  pane.Widget()->resize(100, 80);
  PaneDrop target(&pane);
  // Constructing the DropTarget on the window is what switches on acceptDrops for its widget.
  EXPECT_TRUE(pane.Widget()->acceptDrops());
  std::unique_ptr<QMimeData> data(MakeColumnIdData(42));
  QDragEnterEvent enter(QPoint(10, 20), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(pane.Widget(), &enter);
  // The enter event is accepted because OnDragEnter returned true for data made by
  // MakeColumnIdData.
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  QDropEvent drop(QPointF(30, 40), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(pane.Widget(), &drop);
  ASSERT_EQ(target.drops.size(), 1u);
  EXPECT_EQ(target.drops[0].columnId, 42u);
  // The drop position arrives as a QPointF and is handed to OnDrop as a Point, here (30, 40).
  EXPECT_EQ(target.drops[0].point, (Point{30, 40}));

  QMimeData text;
  text.setText(QStringLiteral("42"));
  QDragEnterEvent other(QPoint(10, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(pane.Widget(), &other);
  // A text-only drag has no column id, OnDragEnter returns false, and the event is left
  // unaccepted.
  EXPECT_FALSE(other.isAccepted());
}

}  // namespace
