// Command-bar layouts: their saved form read back as written, damaged or foreign forms refused
// whole, edits by path, and a frame building its bars from a layout with the keys its own. The
// customisation sheet a person uses is tried in Quenvar's shell tests, on the program's template.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "platform/ui/command_bars.h"
#include "platform/ui/frame_window.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace platform;

namespace {

constexpr unsigned ID_NEW = 57600, ID_SAVE = 57603, ID_POINTS = 32800, ID_ZOOM_IN = 32801, ID_ZOOM_OUT = 32802;
constexpr unsigned kPointsMenu = 102;  // the sub-menu's string id

class CommandBarsTest : public ui_testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetMenuFolder(testing_support::TestData("platform/ui/menus"));
    menu = LoadMenuResource(141).value_or(std::vector<MenuItem>{});
    ASSERT_EQ(menu.size(), 2u);
    catalog = CommandCatalog::FromMenu(menu);
    defaults.menuBar = menu;
    CommandBar tools{"main", L"Tools", {catalog.Item(ID_NEW), catalog.Item(ID_ZOOM_IN)}};
    defaults.toolBars = {tools};
  }
  static MenuItem Separator() {
    MenuItem s;
    s.separator = true;
    return s;
  }
  std::vector<MenuItem> menu;
  CommandCatalog catalog;
  CommandBarLayout defaults;
};

TEST_F(CommandBarsTest, TheCatalogueIsTheDefaultMenusCommandsByMenu) {
  EXPECT_EQ(catalog.categories, (std::vector<std::wstring>{L"&File", L"&View"}));
  std::vector<std::pair<unsigned, int>> commands;
  for (const CommandInfo& c : catalog.commands) commands.emplace_back(c.id, c.category);
  EXPECT_EQ(commands, (std::vector<std::pair<unsigned, int>>{
                          {ID_NEW, 0}, {ID_SAVE, 0}, {ID_POINTS, 0}, {ID_ZOOM_IN, 1}, {ID_ZOOM_OUT, 1}}));
  EXPECT_EQ(catalog.Item(ID_NEW).key, "Ctrl+N");
  EXPECT_EQ(catalog.builtInMenus.size(), 3u) << "File, its Points menu, View";
  ASSERT_NE(catalog.FindBuiltInMenu(kPointsMenu), nullptr);
  EXPECT_EQ(catalog.FindBuiltInMenu(kPointsMenu)->children.size(), 1u);
  EXPECT_EQ(catalog.FindBuiltInMenu(9999), nullptr);
}

TEST_F(CommandBarsTest, ALayoutReadsBackAsItWasWritten) {
  CommandBarLayout layout = defaults;
  MenuItem mine;
  mine.text = L"Mine \"quoted\" \\ and tab\tend";
  mine.children = {catalog.Item(ID_SAVE), Separator(), catalog.builtInMenus[1]};
  layout.menuBar.push_back(mine);
  layout.toolBars[0].items.push_back(Separator());
  layout.toolBars[0].items.push_back(layout.menuBar[1]);  // a menu on the tool bar
  layout.options = CommandBarOptions{true, false, false};
  const std::optional<CommandBarLayout> read = CommandBarsFromText(CommandBarsToText(layout), catalog, defaults);
  ASSERT_TRUE(read.has_value());
  mine.text = L"Mine \"quoted\" \\ and tab end";  // a name stays on one line
  layout.menuBar.back() = mine;
  EXPECT_TRUE(*read == layout) << CommandBarsToText(*read);
  EXPECT_EQ(read->toolBars[0].title, L"Tools");
  EXPECT_EQ(read->menuBar[0].children[0].key, "Ctrl+N") << "texts and keys are the catalogue's";

  // Kept in the profile under a name, and the default where nothing is kept; the default is kept
  // as nothing.
  EXPECT_TRUE(LoadCommandBars(L"Bars", catalog, defaults) == defaults);
  ASSERT_TRUE(SaveCommandBars(L"Bars", *read, defaults));
  EXPECT_TRUE(LoadCommandBars(L"Bars", catalog, defaults) == *read);
  ASSERT_TRUE(SaveCommandBars(L"Bars", defaults, defaults));
  EXPECT_EQ(GetProfileString(L"Bars", L"Layout"), L"");
}

TEST_F(CommandBarsTest, ADamagedOrForeignLayoutIsRefusedWhole) {
  const std::string good = CommandBarsToText(defaults);
  ASSERT_TRUE(CommandBarsFromText(good, catalog, defaults).has_value());
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  std::string deep = "commandbars 1\noptions\nmenubar\n";
  for (int i = 0; i < 9; ++i) deep += "popup \"m\"\n";
  for (int i = 0; i < 10; ++i) deep += "end\n";
  deep += "toolbar main\nend\n";
  struct Case {
    const char* what;
    std::string text;
  } const cases[] = {
      {"empty", ""},
      {"garbage", "\x89PNG\r\n\x1a\n\xff\xfe"},
      {"another version", replaced("commandbars 1", "commandbars 2")},
      {"an unknown command", replaced("item 57600", "item 40000")},
      {"a command id out of range", replaced("item 57600", "item 99999999999")},
      {"a menu that no longer exists", replaced("popup @", "popup @9")},
      {"a nameless menu", replaced("popup \"&View\"", "popup \"\"")},
      {"an unknown tool bar", replaced("toolbar main", "toolbar other")},
      {"a tool bar missing", good.substr(0, good.find("toolbar main"))},
      {"a tool bar twice", good + "toolbar main\nend\n"},
      {"no end", good.substr(0, good.rfind("end"))},
      {"an unknown option", replaced("tips=1", "sparkles=1")},
      {"an option out of range", replaced("tips=1", "tips=7")},
      {"an unknown line", replaced("separator", "button 5")},
      {"an open quote", replaced("\"&View\"", "\"&View")},
      {"menus too deep", deep},
      {"too long", good + std::string(300 * 1024, '#')},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(CommandBarsFromText(c.text, catalog, defaults, &error).has_value()) << c.what;
    WriteProfileString(L"Bars", L"Layout", FromUtf8(c.text));
    EXPECT_TRUE(LoadCommandBars(L"Bars", catalog, defaults) == defaults) << c.what;
  }
}

TEST_F(CommandBarsTest, ItemsGoInComeOutAndMoveByPath) {
  CommandBarLayout layout = defaults;  // menu bar: File (New, Save, -, Points menu), View (Zoom in, out)
  EXPECT_EQ(ItemAt(layout, {0, 0, 1})->id, ID_SAVE);
  EXPECT_EQ(ItemAt(layout, {0, 0, 3, 0})->id, ID_POINTS);
  EXPECT_EQ(ItemsAt(layout, {0, 0, 0}), nullptr) << "a command holds no items";
  EXPECT_EQ(ItemAt(layout, {2, 0}), nullptr) << "no such bar";

  EXPECT_TRUE(InsertBarItem(layout, {1, 2}, catalog.Item(ID_SAVE)));  // at the end of the tool bar
  EXPECT_FALSE(InsertBarItem(layout, {1, 4}, catalog.Item(ID_SAVE)));
  EXPECT_EQ(RemoveBarItem(layout, {1, 0})->id, ID_NEW);
  EXPECT_FALSE(RemoveBarItem(layout, {1, 5}).has_value());

  struct Case {
    BarPath from, to;
    std::optional<BarPath> landed;
  } const cases[] = {
      {{0, 1, 0}, {0, 0, 0}, BarPath{0, 0, 0}},        // Zoom in to the top of File
      {{0, 0, 0}, {0, 0, 3}, BarPath{0, 0, 2}},        // down its own list: the place comes one up
      {{0, 0, 1}, {0, 0, 3, 0}, BarPath{0, 0, 2, 0}},  // into a later sibling menu
      {{0, 0}, {0, 0, 2}, std::nullopt},               // a menu into itself
      {{0, 0}, {1, 1}, BarPath{1, 1}},                 // a menu onto the tool bar
      {{1, 0}, {0, 0}, BarPath{0, 0}},                 // a command onto the menu bar
  };
  for (const Case& c : cases) {
    CommandBarLayout moved = defaults;
    const MenuItem* item = ItemAt(moved, c.from);
    ASSERT_NE(item, nullptr);
    const MenuItem copy = *item;
    const std::optional<BarPath> landed = MoveBarItem(moved, c.from, c.to);
    EXPECT_EQ(landed, c.landed);
    if (!landed) {
      EXPECT_TRUE(moved == defaults);
      continue;
    }
    EXPECT_EQ(ItemAt(moved, *landed)->id, copy.id);
    EXPECT_EQ(ItemAt(moved, *landed)->textId, copy.textId);
  }
}

TEST_F(CommandBarsTest, AFrameBuildsItsBarsFromALayoutAndHoldsTheKeys) {
  FrameWindow frame;
  int saves = 0, news = 0;
  frame.OnCommand(ID_SAVE, [&] { ++saves; });
  frame.OnCommand(ID_NEW, [&] { ++news; });
  bool canSave = true;
  frame.OnUpdateCommand(ID_SAVE, [&](CommandUI& ui) { ui.Enable(canSave); });
  catalog.hidden = {ID_ZOOM_OUT};
  frame.SetCommandCatalog(catalog);

  CommandBarLayout layout = defaults;
  RemoveBarItem(layout, {0, 0, 1});  // Save: on no bar now
  layout.toolBars[0].items.push_back(catalog.builtInMenus[2]);
  layout.options.largeIcons = true;
  frame.ApplyCommandBars(layout);
  QMainWindow* w = frame.MainWindow();
  QMenu* file = w->menuBar()->actions()[0]->menu();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->actions()[0]->text(), QStringLiteral("&New\tCtrl+N")) << "a menu shows the key";
  EXPECT_TRUE(file->actions()[0]->shortcut().isEmpty()) << "the frame holds it";
  QMenu* view = w->menuBar()->actions()[1]->menu();
  ASSERT_EQ(view->actions().size(), 1) << "the hidden command is not shown";
  ASSERT_EQ(frame.ToolBars().size(), 1u);
  QToolBar* tools = frame.ToolBars()[0];
  EXPECT_EQ(tools->iconSize(), QSize(32, 32));
  EXPECT_EQ(frame.ToolAction(ID_NEW)->toolTip(), QStringLiteral("New (Ctrl+N)"));
  EXPECT_NE(tools->actions().back()->menu(), nullptr) << "a menu on the tool bar drops down";

  // The keys work whatever menu holds their command, and only while it is enabled and the bars show.
  const auto press = [&](const char* key) {
    for (QAction* a : w->actions())
      if (a->shortcut() == QKeySequence(QString::fromLatin1(key))) a->trigger();
  };
  press("Ctrl+S");
  canSave = false;
  press("Ctrl+S");
  frame.ShowControlBars(false);
  press("Ctrl+N");
  frame.ShowControlBars(true);
  press("Ctrl+N");
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(news, 1);
  // Pressed for real, a key reaches its command although the command's button is on a tool bar
  // too: a second action holding the key would leave it to neither.
  w->show();
  QApplication::setActiveWindow(w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  QTest::keyClick(w, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(news, 2);
  for (QAction* a : w->findChildren<QAction*>())
    if (!w->actions().contains(a)) EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();

  // Applied again: the bars are made anew, and the tips lose their keys.
  layout.options = CommandBarOptions{false, true, false};
  frame.ApplyCommandBars(layout);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(w->findChildren<QToolBar*>().size(), 1);
  EXPECT_EQ(frame.ToolBars()[0]->iconSize(), QSize(24, 24));
  EXPECT_EQ(frame.ToolAction(ID_NEW)->toolTip(), QStringLiteral("New"));
  frame.DestroyWindow();
}

}  // namespace
