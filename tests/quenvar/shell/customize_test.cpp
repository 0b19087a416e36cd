// The tool bar and menus as a person arranges them on the customisation sheet (Customize...):
// adding, removing, moving and naming by buttons and by drag and drop, the options and Reset, the
// layout kept across a restart and a damaged one replaced by the default, and renders of both
// pages. The saved form and its checks alone are platform tests (command_bars_test.cpp).
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/ui/command_bar_sheet.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/image.h"
#include "quenvar/panes/command_ids.h"
#include "tests/quenvar/shell/shell_fixture.h"
#include "tests/support/text_fit.h"

using namespace platform;

namespace {

using Sheet = CommandBarSheet;

// Starts the whole program through the fixture and drives the customisation sheet as a modal
// dialog. Customize registers a one-shot hook for the next modal, triggers the Tools menu command,
// runs the test's action on the sheet and then presses OK, so every change is committed the way a
// person would commit it. Helpers read the result back from the main window: menu actions found by
// command id, top-level menus found by title, and the first tool bar's command ids. Restart closes
// the frame and starts the program again, so the saved layout is read back from the profile. Drag
// installs a drag runner that sends the enter and drop events straight to the target viewport,
// then sends press, move and release events to the source viewport.
class CustomizeTest : public shell_testing::ProgramTest {
 protected:
  void TearDown() override {
    // A drag that failed partway can leave its runner installed, so it is cleared here as well,
    // before the program is shut down.
    SetDragRunner(nullptr);
    ProgramTest::TearDown();
  }
  // Opens the sheet from the Tools menu, lets `act` work on it, and closes it.
  void Customize(const std::function<void(Sheet&)>& act) {
    // This shows the hook actually fired; if the command opened no modal, the check after trigger
    // fails instead of passing silently.
    bool ran = false;
    dialoghook::OnNextModal([&](Handle h) {
      auto* sheet = dynamic_cast<Sheet*>(FromHandle(h));
      // A failed ASSERT inside the lambda returns only from the lambda; ran then stays false, and
      // the check after trigger reports it.
      ASSERT_NE(sheet, nullptr);
      act(*sheet);
      ran = true;
      ClickDlgButton(h, IDOK);
    });
    QAction* customize = MenuAction(ID_CUSTOMIZE);
    ASSERT_NE(customize, nullptr);
    customize->trigger();
    EXPECT_TRUE(ran);
    // Pending deferred deletions are run at once, so objects queued for deletion while the dialog
    // was open are gone before the test goes on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QAction* MenuAction(unsigned id) const {
    // findChildren searches recursively, so actions inside submenus are found as well as top-level
    // ones; the first one with the id wins.
    for (QAction* a : frame->MainWindow()->menuBar()->findChildren<QAction*>())
      if (CommandIdOf(a) == id) return a;
    return nullptr;
  }
  QMenu* Menu(const QString& title) const {
    // Only top-level menus are searched, and the title must equal the action text exactly,
    // including any mnemonic ampersand.
    for (QAction* a : frame->MainWindow()->menuBar()->actions())
      if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
  }
  // The tool bar's commands in order, 0 for a separator.
  std::vector<unsigned> ToolIds() const {
    std::vector<unsigned> ids;
    // Only the first tool bar is read, and CommandIdOf gives 0 for a separator, so separators keep
    // their place in the list.
    for (QAction* a : frame->ToolBars().at(0)->actions()) ids.push_back(CommandIdOf(a));
    return ids;
  }
  void Restart() {
    // The frame is closed before the program finishes because closing it writes the layout to the
    // profile; the damaged-layout test reads the profile right after this message.
    SendMessage(frame->GetSafeHwnd(), WM_CLOSE);
    FinishProgram(std::move(instance), {});
    Start();
  }
  static int IndexOf(const std::vector<std::wstring>& list, const std::wstring& text) {
    const auto at = std::find(list.begin(), list.end(), text);
    // On a miss this records a failure and returns the list's size, which is one past the last
    // valid index.
    EXPECT_NE(at, list.end()) << ToUtf8(text);
    return static_cast<int>(at - list.begin());
  }
  static void Offer(Sheet& sheet, const std::wstring& category, const std::wstring& entry) {
    // The category is chosen first because the offered entries are read from the sheet only after
    // that choice.
    sheet.SelectCategory(IndexOf(sheet.Categories(), category));
    sheet.SelectOffered(IndexOf(sheet.Offered(), entry));
  }
  // A person's drag from a row of a list to a point of another list's viewport.
  static void Drag(QAbstractItemView* from, QPoint start, QAbstractItemView* to, QPoint end) {
    // The runner ignores the source widget and the real drag loop. It delivers enter and drop to
    // the target viewport at `end` and reports whether the drop was accepted.
    SetDragRunner([to, end](QWidget*, const QMimeData& data) {
      QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(to->viewport(), &enter);
      QDropEvent drop(QPointF(end), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(to->viewport(), &drop);
      return drop.isAccepted();
    });
    QWidget* viewport = from->viewport();
    // Moving 30 pixels down takes the pointer well past the usual drag start distance, so the view
    // begins a drag and the runner above takes over.
    const QPoint away = start + QPoint(0, 30);
    QMouseEvent press(QEvent::MouseButtonPress, start, viewport->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    // A move event names no button of its own; the left button is passed only as held, which is
    // what the view checks when deciding to start a drag.
    QMouseEvent move(QEvent::MouseMove, away, viewport->mapToGlobal(away), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, away, viewport->mapToGlobal(away), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &release);
    // The runner is removed right away, so a later drag cannot reuse a target from this one.
    SetDragRunner(nullptr);
  }
  static QListWidget* Commands(Sheet& sheet) { return sheet.Item<ListBoxControl>(Sheet::IDC_COMMANDS)->List(); }
  static QTreeWidget* Bars(Sheet& sheet) { return sheet.Item<TreeControl>(Sheet::IDC_BARS)->Tree(); }
  // The centre of the bar item at `path`, brought into sight.
  static QPoint BarPoint(Sheet& sheet, const BarPath& path) {
    // In a bar path, 0 comes first for the menu bar and 1 for the tool bar, and the later numbers
    // index down the tree, as the tests' paths show. Selecting the item also makes it the current
    // item, which the next lines use.
    EXPECT_TRUE(sheet.SelectBarItem(path));
    QTreeWidget* tree = Bars(sheet);
    // An item scrolled out of sight has a rectangle outside the viewport, and a drop there would
    // land on the wrong item.
    tree->scrollToItem(tree->currentItem());
    return tree->visualItemRect(tree->currentItem()).center();
  }
  static QPoint RowPoint(Sheet& sheet, int row) {
    return Commands(sheet)->visualItemRect(Commands(sheet)->item(row)).center();
  }
};

TEST_F(CustomizeTest, WhatIsAddedOrRemovedOnTheSheetStaysSoAfterARestart) {
  Start();
  const std::vector<unsigned> before = ToolIds();
  // The test relies on Curve Fit being the default last button, because the new button is placed
  // after it.
  ASSERT_EQ(before.back(), ID_CURVE_FIT);
  Customize([&](Sheet& sheet) {
    // Zoom Graph In after Curve Fit, the last button.
    Offer(sheet, L"Graph", LoadString(ID_ZOOM_IN));
    // before.size() - 1 is the index of the last tool bar button; Add puts the offered command
    // after the selected item.
    ASSERT_TRUE(sheet.SelectBarItem({1, static_cast<int>(before.size()) - 1}));
    ClickDlgButton(sheet.GetSafeHwnd(), Sheet::IDC_ADD);
    EXPECT_NE(frame->ToolAction(ID_ZOOM_IN), nullptr) << "at once on the tool bar";
    // Save off the tool bar and out of the File menu.
    ASSERT_TRUE(sheet.SelectBarItem({1, 3}));
    ClickDlgButton(sheet.GetSafeHwnd(), Sheet::IDC_REMOVE);
    // Path {0, 0, 2} is the third item of the first menu, which the comment above names as Save in
    // the File menu.
    ASSERT_TRUE(sheet.SelectBarItem({0, 0, 2}));
    ClickDlgButton(sheet.GetSafeHwnd(), Sheet::IDC_REMOVE);
  });
  std::vector<unsigned> expected = before;
  // Removing index 3 before appending gives the same list the sheet produced, since Zoom In was
  // added at the end and does not shift index 3.
  expected.erase(expected.begin() + 3);
  expected.push_back(ID_ZOOM_IN);
  EXPECT_EQ(ToolIds(), expected);

  Restart();
  EXPECT_EQ(ToolIds(), expected);
  EXPECT_EQ(MenuAction(ID_FILE_SAVE), nullptr);
  ASSERT_NE(MenuAction(ID_FILE_SAVE_AS), nullptr);
  // Its key still saves.
  doc->SetModifiedFlag(true);
  // The shortcut still lives in the main window's actions, so taking Save out of the menu and off
  // the tool bar leaves the key working.
  for (QAction* key : frame->MainWindow()->actions())
    if (key->shortcut() == QKeySequence(QStringLiteral("Ctrl+S"))) key->trigger();
  const auto& shown = dialoghook::Shown();
  // The fixture records each dialog it shows; a dialog of kind "save" proves that the key reached
  // the save command.
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const ShownDialog& d) { return d.kind == "save"; }));
  // The flag is cleared again so the document is left unmodified for the rest of the test.
  doc->SetModifiedFlag(false);
}

TEST_F(CustomizeTest, ADamagedOrForeignSavedLayoutGivesTheDefault) {
  Start();
  // The default layout is taken from this first start, before any saved layout is written.
  const CommandBarLayout defaults = frame->CommandBars();
  FinishProgram(std::move(instance), {});
  // Each string is written as the saved layout before a fresh start; every one of them must be
  // rejected in favour of the default.
  for (const char* saved : {"\x01\x02 garbage", "commandbars 7\n",
                            "commandbars 1\noptions\nmenubar\n  item 40000\nend\ntoolbar standard\nend\n",
                            "commandbars 1\noptions\nmenubar\n  popup @8099\n  end\nend\ntoolbar standard\nend\n"}) {
    // SCOPED_TRACE tags each failure with the string being tried, so a failure shows which saved
    // form was not rejected.
    SCOPED_TRACE(saved);
    WriteProfileString(L"CommandBars", L"Layout", FromUtf8(saved));
    Start();
    EXPECT_TRUE(frame->CommandBars() == defaults);
    EXPECT_EQ(ToolIds().back(), ID_CURVE_FIT);
    SendMessage(frame->GetSafeHwnd(), WM_CLOSE);
    // After the close, the default layout is stored as an empty value, not written out in full.
    EXPECT_EQ(GetProfileString(L"CommandBars", L"Layout"), L"") << "the default is kept as nothing";
    FinishProgram(std::move(instance), {});
  }
}

TEST_F(CustomizeTest, MenusAndCommandsAreDraggedOnAndOffTheBarsAndANewMenuTakesAName) {
  Start();
  Customize([&](Sheet& sheet) {
    // A new menu dropped on the menu bar goes to its end, and takes a name.
    Offer(sheet, LoadString(8622), LoadString(8622));
    Drag(Commands(sheet), RowPoint(sheet, 0), Bars(sheet), BarPoint(sheet, {0}));
    // The default menu bar holds 11 menus, indexed 0 to 10, so the new menu lands at index 11, the
    // end.
    EXPECT_EQ(sheet.SelectedBarPath(), (BarPath{0, 11}));
    sheet.Item<EditControl>(Sheet::IDC_NAME)->SetWindowText(L"My Tools");
    // A command dropped on it goes in; one dropped on a tool bar button goes before it.
    Offer(sheet, L"Graph", LoadString(ID_ZOOM_IN));
    Drag(Commands(sheet), RowPoint(sheet, Commands(sheet)->currentRow()), Bars(sheet), BarPoint(sheet, {0, 11}));
    Offer(sheet, L"Table", LoadString(ID_TABLE_STATISTICS));
    // Dropped on {1, 0}, the command goes before the first button. The tool bar becomes Table
    // Statistics, New, Open, Online Files, Save, and so on.
    Drag(Commands(sheet), RowPoint(sheet, Commands(sheet)->currentRow()), Bars(sheet), BarPoint(sheet, {1, 0}));
    // The built-in Meter menu onto the tool bar, as a drop-down button at its end.
    Offer(sheet, LoadString(8621), L"Meter");
    Drag(Commands(sheet), RowPoint(sheet, Commands(sheet)->currentRow()), Bars(sheet), BarPoint(sheet, {1}));
    // Open dragged back to the commands: off the tool bar. New moves down past it by a button.
    Drag(Bars(sheet), BarPoint(sheet, {1, 2}), Commands(sheet), QPoint(5, 5));
    ASSERT_TRUE(sheet.SelectBarItem({1, 1}));
    // Open was removed, so {1, 1} is New, and moving it down one gives Table Statistics, Online
    // Files, New, Save.
    ClickDlgButton(sheet.GetSafeHwnd(), Sheet::IDC_MOVE_DOWN);
    // A tool bar button dragged into the new menu moves there.
    Drag(Bars(sheet), BarPoint(sheet, {1, 0}), Bars(sheet), BarPoint(sheet, {0, 11, 0}));
  });
  // The same check runs before and after a restart, so it proves both the live result and the
  // layout read back from the profile.
  const auto check = [&] {
    QMenu* mine = Menu(QStringLiteral("My Tools"));
    ASSERT_NE(mine, nullptr);
    std::vector<unsigned> inMine;
    for (QAction* a : mine->actions()) inMine.push_back(CommandIdOf(a));
    EXPECT_EQ(inMine, (std::vector<unsigned>{ID_TABLE_STATISTICS, ID_ZOOM_IN}));
    const std::vector<unsigned> tools = ToolIds();
    EXPECT_EQ(std::vector<unsigned>(tools.begin(), tools.begin() + 3),
              (std::vector<unsigned>{ID_ONLINE_FILES, ID_FILE_NEW, ID_FILE_SAVE}));
    EXPECT_EQ(std::count(tools.begin(), tools.end(), ID_FILE_OPEN), 0);
    QAction* last = frame->ToolBars().at(0)->actions().back();
    ASSERT_NE(last->menu(), nullptr);
    // The title carries its mnemonic ampersand, so it is compared as "&Meter".
    EXPECT_EQ(last->menu()->title(), QStringLiteral("&Meter"));
  };
  check();
  Restart();
  check();
}

TEST_F(CustomizeTest, TheOptionsSetIconsAndTipsAndResetPutsTheDefaultBackAfterAsking) {
  Start();
  const CommandBarLayout defaults = frame->CommandBars();
  Customize([&](Sheet& sheet) {
    sheet.ShowPage(1);
    // Only the options page is visible once it is shown; the bars tree on the other page is
    // hidden.
    EXPECT_TRUE(sheet.GetDlgItem(Sheet::IDC_LARGE_ICONS)->IsWindowVisible());
    EXPECT_FALSE(sheet.GetDlgItem(Sheet::IDC_BARS)->IsWindowVisible());
    ClickDlgButton(sheet.GetSafeHwnd(), Sheet::IDC_LARGE_ICONS);
    ClickDlgButton(sheet.GetSafeHwnd(), Sheet::IDC_KEYS_IN_TIPS);
  });
  EXPECT_EQ(frame->ToolBars().at(0)->iconSize(), QSize(32, 32));
  // Turning off keys in tips drops the shortcut from the tooltip, leaving just "New".
  EXPECT_EQ(frame->ToolAction(ID_FILE_NEW)->toolTip(), QStringLiteral("New"));
  Restart();
  EXPECT_EQ(frame->ToolBars().at(0)->iconSize(), QSize(32, 32));

  Customize([&](Sheet& sheet) {
    ASSERT_TRUE(sheet.SelectBarItem({1, 0}));
    ClickDlgButton(sheet.GetSafeHwnd(), Sheet::IDC_REMOVE);
    // Reset asks first: answering No leaves the removed button out, so the layout still differs
    // from the default; only Yes restores it.
    for (int answer : {IDNO, IDYES}) {
      dialoghook::Answer(answer);
      ClickDlgButton(sheet.GetSafeHwnd(), Sheet::IDC_RESET);
      EXPECT_EQ(sheet.Layout() == defaults, answer == IDYES);
    }
    // Reset also sets the options back, so the large-icons box that was checked earlier reads
    // unchecked again.
    EXPECT_EQ(sheet.Item<ButtonControl>(Sheet::IDC_LARGE_ICONS)->GetCheck(), BST_UNCHECKED);
  });
  EXPECT_TRUE(frame->CommandBars() == defaults);
  // The shortcut is back in the tooltip, so the default has keys in tips turned on.
  EXPECT_EQ(frame->ToolAction(ID_FILE_NEW)->toolTip(), QStringLiteral("New (Ctrl+N)"));
}

TEST_F(CustomizeTest, TheSheetRendersInEveryLanguageAndTheTabletLayout) {
  for (const shell_testing::RenderCase& c : shell_testing::RenderCases()) {
    const bool vietnamese = c.language == Language::Vietnamese;
    // The language is written to the profile before the app starts, because the app reads it while
    // it initialises.
    WriteProfileString(L"UI", L"Language", vietnamese ? L"VIETNAMESE" : L"EN");
    SetTabletLayout(c.tablet);
    std::unique_ptr<CRuvaApp> app =
        c.language == Language::Chinese ? std::make_unique<shell_testing::ChineseApp>() : std::make_unique<CRuvaApp>();
    ASSERT_TRUE(app->InitInstance({}));
    for (const char* page : {"commands", "options"}) {
      dialoghook::OnNextModal([&](Handle h) {
        auto* sheet = dynamic_cast<Sheet*>(FromHandle(h));
        ASSERT_NE(sheet, nullptr);
        // page is a plain character pointer, so it is compared through std::string and not by
        // address.
        if (page == std::string("options")) {
          sheet->ShowPage(1);
        } else {
          sheet->SelectCategory(5);  // Graph
          sheet->SelectOffered(2);
          sheet->SelectBarItem({0, 5, 1});
        }
        // Pending events are processed before measuring, so the texts and the screenshot reflect
        // the settled layout.
        testing_support::PumpEvents();
        testing_support::ExpectTextsFit(sheet->Widget(), std::string("customize_") + page);
        const QImage shot = sheet->Widget()->grab().toImage();
        EXPECT_TRUE(
            SaveImageFile(shot, testing_support::ScreenshotFolder() + "/customize_" + page + "_" + c.name + ".png"));
      });
      app->GetMainFrame()->Execute(ID_CUSTOMIZE);
    }
    // Each render case gets its own app instance, and that instance is shut down before the next
    // case starts.
    app->ExitInstance();
  }
  // The language and tablet layout are set back so that later tests start from English and the
  // normal layout.
  SetLanguage(Language::English);
  ResetTabletLayout();
}

}  // namespace
