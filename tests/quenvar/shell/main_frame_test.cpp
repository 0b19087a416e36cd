// The main window: the states of the collection commands over the collection state and the
// data, the placement kept between runs, the switch into special-experiment mode and back, the
// main view following page changes and routing pane commands, the saved resource servers it
// connects and stops, and renderings in every language and in the tablet layout (below the build
// tree, screenshots/, for a person to look at). The client manager itself is tested in
// tests/quenvar/fileclient/.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "platform/core/timers.h"
#include "platform/ui/application.h"
#include "platform/ui/display.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/image.h"
#include "quenvar/acquisition/collector.h"
#include "quenvar/acquisition/collector_discovery.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/acquisition/special_experiment_host.h"
#include "quenvar/acquisition/ui/sensor_status_bar.h"
#include "quenvar/app/quenvar_program.h"
#include "quenvar/experiments/ui/fixed_view.h"
#include "quenvar/experiments/ui/station_dlg.h"
#include "quenvar/fileclient/file_client_manager.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/page/dial_pane.h"
#include "quenvar/model/page/graph_pane.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/panes/page_window.h"
#include "quenvar/panes/pane_base.h"
#include "quenvar/shell/guidance_view.h"
#include "quenvar/shell/main_frame.h"
#include "quenvar/shell/ruva_app.h"
#include "quenvar/shell/ruva_doc.h"
#include "quenvar/shell/ruva_option_dlg.h"
#include "quenvar/shell/ruva_view.h"
#include "quenvar/shell/var_tree_option_dlg.h"
#include "tests/pellune/engine/engine_fixture.h"
#include "tests/quenvar/shell/shell_fixture.h"
#include "tests/support/test_support.h"

using namespace platform;

namespace {

using MainFrameTest = shell_testing::ProgramTest;

TEST_F(MainFrameTest, TheMainWindowRendersInEveryLanguageAndInTheTabletLayout) {
  shell_testing::RenderMainWindow("main_window");
}

TEST_F(MainFrameTest, CollectionCommandsFollowTheCollectionStateAndTheData) {
  Start();
  shell_testing::FakeEngine engine;
  TVarSet* defaults = doc->Document.VarSets.front();
  const std::vector<TVarColumn*> entered = defaults->VarColumns;  // X and Y
  TVarColumn* time = NewVarColumn(kTimeColumnId, true);
  time->ColumnVarMode = CVM_TIME;
  TVarColumn* sensor = NewVarColumn(0, true);
  sensor->ColumnVarMode = CVM_SENSOR;
  sensor->ColumnSensorChannelNumber = 0;
  constexpr CollectState kIdle = CollectState::Idle;
  constexpr CollectState kCollecting = CollectState::Collecting;
  struct Case {
    CollectState state;
    bool timeColumn;
    int recordMode;
    bool rows;
    bool start, record, clone, autoDetect, calibrate, save;
  } const cases[] = {
      {kIdle, false, 0, false, false, false, false, true, false, true},
      {kIdle, true, 0, false, true, false, false, true, true, true},
      {kIdle, true, 1, true, true, false, true, true, true, true},
      {kCollecting, true, 0, true, true, false, false, false, false, false},
      {kCollecting, true, 1, true, true, true, false, false, false, false},
      {CollectState::Replaying, true, 1, true, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("state " + std::to_string(static_cast<int>(c.state)) + " time " + std::to_string(c.timeColumn) +
                 " mode " + std::to_string(c.recordMode) + " rows " + std::to_string(c.rows));
    defaults->VarColumns = entered;
    if (c.timeColumn) defaults->VarColumns.insert(defaults->VarColumns.begin(), {time, sensor});
    sensor->Values = c.rows ? std::vector<double>{1, 2} : std::vector<double>{};
    doc->CollectState = c.state;
    doc->Document.CollectionOption.RecordMode = c.recordMode;
    doc->SetModifiedFlag(true);
    EXPECT_EQ(frame->QueryState(ID_START_COLLECTION).enabled, c.start);
    EXPECT_EQ(frame->QueryState(ID_RECORD_DATA).enabled, c.record);
    EXPECT_EQ(frame->QueryState(ID_CLONE_COLLECTED_DATA).enabled, c.clone);
    EXPECT_EQ(frame->QueryState(ID_CLEAR_COLLECTED_DATA).enabled, c.clone);
    EXPECT_EQ(frame->QueryState(ID_AUTO_DETECT_SENSORS).enabled, c.autoDetect);
    EXPECT_EQ(frame->QueryState(ID_CALIBRATE).enabled, c.calibrate);
    EXPECT_EQ(frame->QueryState(ID_ZERO).enabled, c.calibrate);
    EXPECT_EQ(frame->QueryState(ID_FILE_SAVE).enabled, c.save);
    EXPECT_EQ(frame->QueryState(ID_FILE_NEW).enabled, c.state == kIdle);
  }
  defaults->VarColumns.insert(defaults->VarColumns.begin(), {time, sensor});
  doc->CollectState = CollectState::Idle;

  // Start, with the button turning into Stop while collecting; Record Data keeps a sample.
  doc->Document.CollectionOption.RecordMode = 1;
  frame->Execute(ID_START_COLLECTION);
  EXPECT_EQ(doc->CollectState, CollectState::Collecting);
  frame->UpdateControlBars();
  EXPECT_EQ(frame->ToolAction(ID_START_COLLECTION)->text(), QStringLiteral("Stop Collection"));
  frame->Execute(ID_RECORD_DATA);
  frame->Execute(ID_START_COLLECTION);
  EXPECT_EQ(doc->CollectState, CollectState::Idle);
  frame->UpdateControlBars();
  EXPECT_EQ(frame->ToolAction(ID_START_COLLECTION)->text(), QStringLiteral("Start Collection"));
  EXPECT_EQ(engine.Take(), (std::vector<std::string>{"arm", "keep", "stop"}));

  // A sensor that is not plugged in: the start is refused with its message.
  sensor->ColumnSensorChannelNumber = -1;
  sensor->ColumnSensorHWID = 2;
  frame->Execute(ID_START_COLLECTION);
  EXPECT_EQ(doc->CollectState, CollectState::Idle);
  const std::vector<std::wstring> shown = Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind(L"Can not start Collection. \n\tNeed of ", 0), 0u) << shown[0];

  // Auto detection: switching it on rebuilds the sensor columns first.
  doc->m_bAutoDetect = false;
  frame->Execute(ID_AUTO_DETECT_SENSORS);
  EXPECT_TRUE(doc->m_bAutoDetect);
  EXPECT_TRUE(frame->QueryState(ID_AUTO_DETECT_SENSORS).checked);
  frame->Execute(ID_AUTO_DETECT_SENSORS);
  EXPECT_FALSE(doc->m_bAutoDetect);
  EXPECT_EQ(engine.Take(), std::vector<std::string>{"rebuild"});
  doc->SetModifiedFlag(false);
}

// File > Exit, the close box and a language change take one road: the question to save comes
// once, and the event loop the program runs in ends (Qt's own quit would ask every window again).
TEST_F(MainFrameTest, ExitTheCloseBoxAndALanguageChangeAskToSaveOnceAndEndTheProgram) {
  std::vector<std::vector<std::string>> started;
  SetProcessLauncher([&started](const std::string&, const std::vector<std::string>& arguments) {
    started.push_back(arguments);
    return true;
  });
  const struct {
    const char* road;
    std::function<void(CMainFrame*)> close;
    bool restarts;
  } roads[] = {
      {"File > Exit", [](CMainFrame* f) { f->Execute(ID_APP_EXIT); }, false},
      {"the close box", [](CMainFrame* f) { f->MainWindow()->close(); }, false},
      {"a language change", [](CMainFrame* f) { f->Execute(ID_LANGUAGE_VIETNAMESE); }, true},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    WriteProfileString(L"UI", L"Language", L"EN");
    Start();
    doc->SetModifiedFlag(true);
    dialoghook::Reset();
    if (road.restarts) dialoghook::Answer(IDOK);  // switch and restart
    dialoghook::Answer(IDNO);                     // do not save
    CMainFrame* closing = frame;
    QTimer::singleShot(0, [closing, &road] { road.close(closing); });
    EXPECT_EQ(testing_support::RunEventLoop(), 0) << "the program went on running";
    EXPECT_EQ(dialoghook::Shown().size(), road.restarts ? 2u : 1u);
    EXPECT_EQ(dialoghook::Pending(), 0u);
    started.clear();
    FinishProgram(std::move(instance), {});
    EXPECT_EQ(started.size(), road.restarts ? 1u : 0u);
  }
  SetProcessLauncher(nullptr);
}

// The offscreen screen is 800 by 800 pixels, so a frame is at most 800 wide there; its borders are
// 2 pixels wide, so the smallest window (620 high inside) has a frame 624 high.
TEST_F(MainFrameTest, AFirstStartShowsEveryToolBarButtonWithinTheWindow) {
  Start();
  testing_support::PumpEvents();
  QToolBar* bar = frame->ToolBars().front();
  for (QAction* action : bar->actions())
    if (!action->isSeparator())
      EXPECT_TRUE(bar->widgetForAction(action)->isVisibleTo(bar)) << action->text().toStdString();
}

TEST_F(MainFrameTest, ThePlacementComesBackAtTheNextStartAndTheWholeFrameStaysOnTheScreen) {
  WriteProfileString(L"MainFrame", L"NormalPosition", L"0,40,800,700");
  Start();
  testing_support::PumpEvents();
  EXPECT_EQ(frame->GetNormalRect(), (Rect{0, 40, 800, 700}));
  frame->SetNormalRect(Rect{0, 20, 800, 660});
  testing_support::PumpEvents();
  SendMessage(frame->GetSafeHwnd(), WM_CLOSE);
  EXPECT_EQ(GetProfileString(L"MainFrame", L"NormalPosition"), L"0,20,800,660");
  EXPECT_EQ(GetProfileInt(L"MainFrame", L"ShowState", -1), 0);
  FinishProgram(std::move(instance), {});

  Start();
  testing_support::PumpEvents();
  EXPECT_EQ(frame->GetNormalRect(), (Rect{0, 20, 800, 660}));
  frame->ShowMaximized();
  testing_support::PumpEvents();
  SendMessage(frame->GetSafeHwnd(), WM_CLOSE);
  EXPECT_EQ(GetProfileInt(L"MainFrame", L"ShowState", -1), 2);
  EXPECT_EQ(GetProfileString(L"MainFrame", L"NormalPosition"), L"0,20,800,660");
  FinishProgram(std::move(instance), {});

  Start();  // closed maximised, opened maximised
  EXPECT_TRUE(frame->IsMaximized());
  FinishProgram(std::move(instance), {});
  WriteProfileInt(L"MainFrame", L"ShowState", 0);

  // A frame partly off the screen comes back onto it whole; one that shows too little of itself,
  // or a damaged value, gives the first start's place (made as large as the window must be).
  const struct {
    const wchar_t* stored;
    Rect placed;
  } cases[] = {
      {L"300,500,1100,1200", {0, 100, 800, 800}}, {L"-500,-30,300,700", {0, 0, 800, 730}},
      {L"100,100,900,2000", {0, 0, 800, 800}},    {L"5000,5000,6000,5800", {0, 0, 800, 624}},
      {L"750,-600,1500,20", {0, 0, 800, 624}},    {L"left,top", {0, 0, 800, 624}},
  };
  for (const auto& c : cases) {
    WriteProfileString(L"MainFrame", L"NormalPosition", c.stored);
    Start();
    testing_support::PumpEvents();
    EXPECT_EQ(frame->GetNormalRect(), c.placed) << ToUtf8(c.stored);
    FinishProgram(std::move(instance), {});
  }
}

// The weather station's column in the default data set and the experiment's mode published: the
// frame shows the station.
CStationXDlg* EnterWeatherStation(CMainFrame* frame, CRuvaDoc* doc) {
  SendMessage(frame->GetSafeHwnd(), WM_TIMER, 1);  // the frame listens to the experiment from now
  TVarColumn* sensor = NewVarColumn(0, true);
  sensor->ColumnVarMode = CVM_SENSOR;
  sensor->ColumnSensorHWID = 78;
  sensor->VarObjectName = L"Weather";
  doc->Document.VarSets.front()->VarColumns.push_back(sensor);
  doc->Document.CollectionOption.RecordMode = 3;
  PublishChange(&doc->Document, BC_OPTIONS);
  return frame->GetHost() ? dynamic_cast<CStationXDlg*>(frame->GetHost()->GetDialog()) : nullptr;
}

TEST_F(MainFrameTest, ASpecialExperimentTakesTheWindowAndGivesItBack) {
  Start();
  EnterWeatherStation(frame, doc);
  ASSERT_NE(frame->GetHost(), nullptr);
  EXPECT_EQ(frame->GetHost()->SensorId(), 78);
  EXPECT_TRUE(frame->GetHost()->IsWindowVisible());
  EXPECT_FALSE(view->IsWindowVisible());
  EXPECT_FALSE(frame->ControlBarsVisible());
  EXPECT_FALSE(frame->MainWindow()->menuBar()->isVisible());
  EXPECT_EQ(GetWindowText(frame->GetSafeHwnd()), L"Weather Special Experiment  - Quenvar");
  PublishChange(&doc->Document, BC_OPTIONS);  // again: the same host, the same title
  EXPECT_EQ(GetWindowText(frame->GetSafeHwnd()), L"Weather Special Experiment  - Quenvar");
  // Another special sensor took over: its experiment takes the station's place.
  doc->Document.VarSets.front()->VarColumns.back()->ColumnSensorHWID = 47;
  PublishChange(&doc->Document, BC_OPTIONS);
  EXPECT_EQ(frame->GetHost()->SensorId(), 47);

  doc->Document.CollectionOption.RecordMode = 0;
  PublishChange(&doc->Document, BC_OPTIONS);
  EXPECT_EQ(frame->GetHost(), nullptr);
  EXPECT_TRUE(view->IsWindowVisible());
  EXPECT_TRUE(frame->ControlBarsVisible());
  EXPECT_EQ(GetWindowText(frame->GetSafeHwnd()), L"Untitled - Quenvar");
}

TEST_F(MainFrameTest, AnOptionsBroadcastWithinTheExperimentLeavesItRunningWithItsHistory) {
  Start();
  testclock::Enable(true);
  CStationXDlg* station = EnterWeatherStation(frame, doc);
  ASSERT_NE(station, nullptr);
  const std::uint8_t block[] = {0x66, 0x66, 0x00, 0x20, 0x40, 0xD2, 0x62};
  GetSpecialExperimentHost()->OnSensorPacket(1, sizeof block, block);
  testclock::Advance(6000);
  const std::size_t records = station->History().Size();
  ASSERT_GE(records, 3u);

  // A range chosen or the collection page saved publishes the options again.
  PublishChange(&doc->Document, BC_OPTIONS);
  ASSERT_NE(frame->GetHost(), nullptr);
  EXPECT_EQ(frame->GetHost()->GetDialog(), station);
  EXPECT_EQ(station->History().Size(), records);
  EXPECT_EQ(station->Input().Taken(), 1u);
  testclock::Advance(2000);
  EXPECT_EQ(station->History().Size(), records + 1);
  testclock::Enable(false);
}

TEST_F(MainFrameTest, TheExperimentsExitGivesThePagesBack) {
  Start();
  CStationXDlg* station = EnterWeatherStation(frame, doc);
  ASSERT_NE(station, nullptr);
  dialoghook::Answer(IDYES);
  // Escape runs the exit rule; the dialog's own handler ends the mode and the host that holds it.
  QTest::keyClick(station->Widget(), Qt::Key_Escape);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{L"Do you want to exit the current special experiment?"});
  EXPECT_EQ(frame->GetHost(), nullptr);
  EXPECT_EQ(GetSpecialExperimentHost(), nullptr);
  EXPECT_EQ(doc->Document.CollectionOption.RecordMode, 0);
  EXPECT_TRUE(view->IsWindowVisible());
  EXPECT_TRUE(frame->ControlBarsVisible());
  testing_support::PumpEvents();  // the host goes once the messages are through
}

TEST_F(MainFrameTest, AHostWithoutAnExperimentKeepsTheMenusAndKeysSoNewEndsTheMode) {
  const std::string folder = testing_support::MakeTempFolder("special");
  // Ways into special-experiment mode that leave the host without a dialog, and so without the
  // dialog's Exit.
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"a file saved in the mode without a sensor column",
       [&] {
         CRuvaDocModel model;
         model.Document.NewDocument();
         model.Document.CollectionOption.RecordMode = 3;
         const std::string path = folder + "/special.ruva";
         ASSERT_TRUE(model.Document.SaveExperiment(FromUtf8(path)));
         ASSERT_TRUE(theApp->OpenDocumentFile(FromUtf8(path)));
       }},
      {"a sensor the host has no experiment for",
       [&] {
         TVarColumn* sensor = NewVarColumn(0, true);
         sensor->ColumnVarMode = CVM_SENSOR;
         sensor->ColumnSensorHWID = 52;
         sensor->VarObjectName = L"Unknown";
         doc->Document.VarSets.front()->VarColumns.push_back(sensor);
         doc->Document.CollectionOption.RecordMode = 3;
         PublishChange(&doc->Document, BC_OPTIONS);
       }},
  };
  Start();
  SendMessage(frame->GetSafeHwnd(), WM_TIMER, 1);  // the frame listens to the experiment from now
  const auto press = [&](const char* key) {
    for (QAction* a : frame->MainWindow()->actions())
      if (a->shortcut() == QKeySequence(QString::fromLatin1(key))) a->trigger();
  };
  for (const auto& [name, enter] : ways) {
    SCOPED_TRACE(name);
    enter();
    ASSERT_NE(frame->GetHost(), nullptr);
    EXPECT_EQ(frame->GetHost()->GetDialog(), nullptr);
    EXPECT_FALSE(view->IsWindowVisible());
    EXPECT_TRUE(frame->ControlBarsVisible());
    EXPECT_TRUE(frame->MainWindow()->menuBar()->isVisible());

    dialoghook::Answer(IDNO);  // should New ask to save the experiment
    press("Ctrl+N");
    EXPECT_EQ(doc->Document.CollectionOption.RecordMode, 0);
    EXPECT_EQ(frame->GetHost(), nullptr);
    EXPECT_TRUE(view->IsWindowVisible());
    dialoghook::Reset();
    testing_support::PumpEvents();
  }

  // An experiment that comes to an empty host takes the bars away again.
  ways[1].second();
  ASSERT_TRUE(frame->ControlBarsVisible());
  doc->Document.VarSets.front()->VarColumns.back()->ColumnSensorHWID = 78;
  PublishChange(&doc->Document, BC_OPTIONS);
  ASSERT_NE(frame->GetHost()->GetDialog(), nullptr);
  EXPECT_FALSE(frame->ControlBarsVisible());
  EXPECT_FALSE(frame->MainWindow()->menuBar()->isVisible());
}

TEST_F(MainFrameTest, AnEmptyHostRendersUnderTheMenus) {
  shell_testing::RenderMainWindow("special_empty", [](CRuvaApp& app) {
    CMainFrame* main = app.GetMainFrame();
    CRuvaDoc* document = app.GetDocument();
    SendMessage(main->GetSafeHwnd(), WM_TIMER, 1);
    document->Document.CollectionOption.RecordMode = 3;
    PublishChange(&document->Document, BC_OPTIONS);
    ASSERT_NE(main->GetHost(), nullptr);
  });
}

TEST_F(MainFrameTest, ThePageWindowsFollowThePagesAndTheCurrentPage) {
  Start();
  const auto check = [&] {
    const auto& windows = view->PageWindows();
    ASSERT_EQ(windows.size(), doc->Document.PaneViews.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
      EXPECT_EQ(windows[i]->Page(), doc->Document.PaneViews[i]) << i;
      EXPECT_EQ(windows[i]->IsWindowVisible(), static_cast<int>(i) == doc->Document.SelectedViewIndex) << i;
    }
    EXPECT_EQ(view->ShownIndex(), doc->Document.SelectedViewIndex);
  };
  check();
  doc->AddPage(false, 0, 0, 1);
  doc->AddPage(false, 1, 0, 0);
  check();
  EXPECT_FALSE(frame->QueryState(ID_SHOW_PAGE1 + 3).enabled);
  EXPECT_TRUE(frame->QueryState(ID_SHOW_PAGE1 + 2).checked);
  const Handle last = view->PageWindows()[2]->GetSafeHwnd();
  doc->DeletePage(1);
  check();
  EXPECT_FALSE(IsWindow(last));
  frame->Execute(ID_SHOW_PAGE1);
  check();
  while (doc->Document.PaneViews.size() < 6) doc->AddPage(false, 0, 1, 0);
  frame->Execute(ID_SHOW_PAGE1 + 5);
  EXPECT_EQ(doc->Document.SelectedViewIndex, 5);
  check();

  // The guidance page hides the page and comes back to it.
  frame->Execute(ID_SHOW_GUIDE_PAGE);
  EXPECT_TRUE(view->GuidanceView()->IsWindowVisible());
  EXPECT_FALSE(view->GetCurrentPageWindow()->IsWindowVisible());
  EXPECT_FALSE(frame->QueryState(ID_SHOW_PAGE1 + 5).checked);
  frame->Execute(ID_SHOW_PAGE1 + 5);
  EXPECT_FALSE(view->GuidanceView()->IsWindowVisible());
  check();

  // New drops the pages and their windows with them.
  doc->SetModifiedFlag(false);
  frame->Execute(ID_FILE_NEW);
  check();
}

TEST_F(MainFrameTest, PaneCommandsGoToTheActivePaneOfTheirKindAndPageCommandsToThePage) {
  Start();
  CPaneView* page = view->GetCurrentPageWindow();
  ASSERT_NE(page, nullptr);
  CPaneBase* graph = page->GetActiveGraphPane();
  CPaneBase* table = page->GetActiveTablePane();
  ASSERT_NE(graph, nullptr);
  int fits = 0, copies = 0;
  graph->OnCommand(ID_LINEAR_FIT, [&] { ++fits; });
  table->OnCommand(ID_TABLE_COPY, [&] { ++copies; });
  SendMessage(table->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 0);  // the table has the focus now
  EXPECT_TRUE(frame->QueryState(ID_LINEAR_FIT).enabled);
  frame->Execute(ID_LINEAR_FIT);
  frame->Execute(ID_TABLE_COPY);
  EXPECT_EQ(fits, 1);
  EXPECT_EQ(copies, 1);
  doc->CollectState = CollectState::Collecting;  // fits wait for an idle document, copies do not
  EXPECT_FALSE(frame->QueryState(ID_LINEAR_FIT).enabled);
  frame->Execute(ID_LINEAR_FIT);
  frame->Execute(ID_TABLE_COPY);
  EXPECT_EQ(fits, 1);
  EXPECT_EQ(copies, 2);
  doc->CollectState = CollectState::Idle;

  // The guidance page hides the page, not its panes: they still take their commands.
  frame->Execute(ID_SHOW_GUIDE_PAGE);
  EXPECT_TRUE(frame->QueryState(ID_LINEAR_FIT).enabled);
  frame->Execute(ID_LINEAR_FIT);
  frame->Execute(ID_TABLE_COPY);
  EXPECT_EQ(fits, 2);
  EXPECT_EQ(copies, 3);
  frame->Execute(ID_SHOW_PAGE1);

  // On a page with a graph only, the commands of the other panes that are always offered stay
  // enabled and do nothing; those that need their pane are disabled.
  doc->AddPage(false, 0, 0, 1);
  for (const auto& [id, enabled] : std::vector<std::pair<unsigned, bool>>{{ID_TABLE_OPTIONS, true},
                                                                          {ID_EXPORT_EXCEL, true},
                                                                          {ID_METER_OPTIONS, true},
                                                                          {ID_TABLE_COPY, false},
                                                                          {ID_TABLE_STATISTICS, false},
                                                                          {ID_LINEAR_FIT, true}}) {
    EXPECT_EQ(frame->QueryState(id).enabled, enabled) << id;
  }
  for (unsigned id : {ID_TABLE_OPTIONS, ID_EXPORT_EXCEL, ID_METER_OPTIONS}) frame->Execute(id);
  EXPECT_TRUE(testing_support::TakeMessages().empty());
  doc->DeletePage(1);

  frame->Execute(ID_INSERT_METER);
  EXPECT_EQ(doc->GetSelectedPaneView()->DialPanes.size(), 2u);
  EXPECT_EQ(view->GetCurrentPageWindow()->PaneWindows(OT_DIALPANE).size(), 2u);
  SendMessage(view->GetCurrentPageWindow()->PaneWindows(OT_DIALPANE)[1]->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  frame->Execute(ID_DELETE_PANE);
  EXPECT_EQ(doc->GetSelectedPaneView()->DialPanes.size(), 1u);
  EXPECT_EQ(view->GetCurrentPageWindow()->PaneWindows(OT_DIALPANE).size(), 1u);
  doc->SetModifiedFlag(false);
}

TEST_F(MainFrameTest, ZeroActsOnTheFocusedMetersCalibratableSensorAndAnythingElseOpensTheDialog) {
  Start();
  shell_testing::FakeEngine engine;
  // A sensor whose first range can be calibrated, and one whose first range cannot.
  int calibrated = 0, fixed = 0;
  for (std::size_t id = 1; id < GetSensorSet().size(); ++id) {
    const bool can = GetSensorSet().at(id).Ranges.front().HasCalPoint1();
    int& found = can ? calibrated : fixed;
    if (!found) found = static_cast<int>(id);
  }
  ASSERT_TRUE(calibrated && fixed);
  TVarColumn* sensor = NewVarColumn(0, true);
  sensor->ColumnVarMode = CVM_SENSOR;
  sensor->ColumnSensorChannelNumber = 7;
  doc->Document.VarSets.front()->VarColumns.push_back(sensor);
  TDialPane* meter = doc->GetSelectedPaneView()->DialPanes.front();
  meter->DialComunID = sensor->ID;
  doc->GetSelectedPaneView()->SetFocusPane(meter->ID, false);

  // The calibration dialogs opened since the last call.
  const auto dialogs = [] {
    const auto shown = dialoghook::Shown();
    const auto n = std::count_if(shown.begin(), shown.end(),
                                 [](const ShownDialog& d) { return d.kind == "dialog" && d.text == L"378"; });
    dialoghook::Reset();
    return n;
  };
  struct Case {
    int hwid;
    int channel;
    bool active;  // the channel has a collector and a reading
    bool zeroed;
    int dialogs;
  } const cases[] = {{calibrated, 7, true, true, 0},
                     {calibrated, 7, false, true, 0},  // asked, changes nothing, and no dialog
                     {calibrated, -1, true, false, 1},
                     {fixed, 7, true, false, 1}};
  for (const Case& c : cases) {
    sensor->ColumnSensorHWID = c.hwid;
    sensor->ColumnSensorChannelNumber = c.channel;
    engine.zeroes = c.active;
    view->CalibrateOrZero(true);
    EXPECT_EQ(engine.Take(), c.zeroed ? std::vector<std::string>{"zero 7"} : std::vector<std::string>{}) << c.hwid;
    EXPECT_EQ(dialogs(), c.dialogs) << c.hwid;
  }
  sensor->ColumnSensorHWID = calibrated;
  sensor->ColumnSensorChannelNumber = 7;
  view->CalibrateOrZero(false);  // calibrating never zeroes
  EXPECT_TRUE(engine.Take().empty());
  EXPECT_EQ(dialogs(), 1);
}

TEST_F(MainFrameTest, ASensorColumnDraggedFromTheStatusBarOntoAGraphBecomesItsCurve) {
  Start();
  CSensorStatusBar* bar = view->StatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetRectInParent().bottom, view->GetClientRect().bottom);
  ObjectId made = 0;
  ASSERT_EQ(doc->AddSensorVar(3, made, -1), L"");
  const CSensorVarBtn* button = nullptr;
  for (const auto& b : bar->SensorButtons())
    if (b->ColumnId() == made) button = b.get();
  ASSERT_NE(button, nullptr);
  CPaneBase* graph = view->GetCurrentPageWindow()->GetActiveGraphPane();
  ASSERT_NE(graph, nullptr);
  // The desktop's drag loop needs a person: the drag's data is dropped on the graph as it would be.
  SetDragRunner([graph](QWidget*, const QMimeData& data) {
    QWidget* target = graph->Widget();
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
  });
  QWidget* w = button->Widget();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  QMouseEvent move(QEvent::MouseMove, QPointF(30, 5), w->mapToGlobal(QPointF(30, 5)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(w, &move);
  SetDragRunner(nullptr);
  const TGraphPane* model = doc->GetSelectedPaneView()->GraphPanes.front();
  EXPECT_EQ(std::count(model->PlotYColumnIDs.begin(), model->PlotYColumnIDs.end(), made), 1);
  doc->SetModifiedFlag(false);
}

TEST_F(MainFrameTest, TheDataCollectionCommandIsTheStatusBarsOptionsButton) {
  Start();
  int page = -1;
  for (int round = 0; round < 2; ++round) {
    dialoghook::OnNextModal([&](Handle h) {
      page = dynamic_cast<CRuvaOptionXDlg*>(FromHandle(h))->CurrentPage();
      ClickDlgButton(h, IDCLOSE);
    });
    if (round == 0)
      frame->Execute(ID_DATA_COLLECTION);
    else
      ClickDlgButton(view->StatusBar()->GetSafeHwnd(), CSensorStatusBar::IDC_OPTIONS);
    EXPECT_EQ(page, kCollectPage) << round;
    page = -1;
  }
}

TEST_F(MainFrameTest, AUserWhoMayNotOpenTheCollectorsIsToldWhichGroupToJoin) {
  Start();
  SendMessage(view->GetSafeHwnd(), WM_COLLECTOR_DRIVER_MISSING);
  const std::vector<std::wstring> shown = Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find(L"\"" + FromUtf8(SerialDeviceGroup()) + L"\""), std::wstring::npos) << shown[0];
}

TEST_F(MainFrameTest, TheOptionsCommandsAndTheTablesRequestOpenTheOptionsDialog) {
  Start();
  DeleteProfileKey(L"UI", L"VodOption_Type");
  const TVarColumn* y = doc->Document.VarSets.front()->VarColumns.back();
  struct Opened {
    int page = -1;
    ObjectId object = 0;
  } opened;
  const auto look = [&](Handle h) {
    const auto* dlg = dynamic_cast<CRuvaOptionXDlg*>(FromHandle(h));
    opened.page = dlg->CurrentPage();
    opened.object = dlg->VarTreePage() ? dlg->VarTreePage()->GetSelectedObjectId() : 0;
  };
  dialoghook::OnNextModal(look);
  frame->Execute(ID_DATA_BROWSER);
  EXPECT_EQ(opened.page, 2);
  EXPECT_EQ(opened.object, doc->Document.VarSets.front()->ID);  // no object: the first data set
  dialoghook::OnNextModal(look);
  frame->Execute(ID_SET_UP_SENSORS);
  EXPECT_EQ(opened.page, 0);
  dialoghook::OnNextModal(look);
  view->ShowDataOptions(y->ID);
  EXPECT_EQ(opened.page, 2);
  EXPECT_EQ(opened.object, y->ID);
  for (unsigned id : {ID_OPTIONS, ID_SET_UP_SENSORS, ID_DATA_COLLECTION, ID_DATA_BROWSER})
    EXPECT_TRUE(frame->QueryState(id).enabled) << id;
}

TEST_F(MainFrameTest, TheConnectionDialogShowsAtStartAndTheCollectorCommandsOpenTheirDialogs) {
  WriteProfileInt(L"UI", L"ConnectDlgAutoShow", 1);
  Start();
  const auto opened = [](const wchar_t* templateId) {
    const std::vector<ShownDialog>& shown = dialoghook::Shown();
    return std::count_if(shown.begin(), shown.end(),
                         [&](const ShownDialog& s) { return s.kind == "dialog" && s.text == templateId; });
  };
  EXPECT_TRUE(testing_support::PumpUntil([&] { return opened(L"197") == 1; }, 3000)) << "500 ms after the start";
  frame->Execute(ID_CONNECT_COLLECTOR);
  frame->Execute(ID_UPGRADE_COLLECTOR);
  EXPECT_EQ(opened(L"197"), 2);
  EXPECT_EQ(opened(L"774"), 1);
  for (CollectState state : {CollectState::Idle, CollectState::Collecting}) {
    doc->CollectState = state;
    EXPECT_EQ(frame->QueryState(ID_CONNECT_COLLECTOR).enabled, state == CollectState::Idle);
    EXPECT_TRUE(frame->QueryState(ID_UPGRADE_COLLECTOR).enabled);
  }
  doc->CollectState = CollectState::Idle;
}

// The frame connects the saved servers and takes their notices on its own timer; when it goes,
// the list is saved with what the servers reported, and every connection stops before the
// context ends (ending it would wait for ever on a connection still open).
TEST_F(MainFrameTest, TheSavedServersConnectWhileTheFrameRunsAndStopBeforeTheContextEndsWithIt) {
  const std::string data = testing_support::MakeTempFolder("server");
  TServer settings;
  settings.label = L"T1";
  settings.name = L"Physics lab";
  settings.rootpath = L"serverfiles";
  TFileServer server;
  const int port = engine_fixture::StartOnFreePorts(server, settings, data);
  ASSERT_NE(port, 0) << server.LastError();
  TFileClientManager& clients = TFileClientManager::Instance();
  const std::string list = clients.ListPath();
  TServer lab, nobody;
  lab.ipaddr = nobody.ipaddr = L"127.0.0.1";
  lab.port = port;
  nobody.port = 1;
  nobody.comment = L"nothing listens";
  MakeFolders(JoinPath(UserDataFolder(), "recvfiles"));
  ASSERT_TRUE(SaveServerList({lab, nobody}, Utf8ToWide(list)));

  Start();
  ASSERT_EQ(clients.SlotCount(), 2u);
  EXPECT_TRUE(testing_support::PumpUntil(
      [&] { return clients.GetClient(0)->connected == 1 && clients.GetClient(0)->Server().label == L"T1"; }));
  FinishProgram(std::move(instance), {});
  EXPECT_EQ(clients.SlotCount(), 0u);
  EXPECT_FALSE(clients.HasContext());
  std::vector<TServer> saved;
  ASSERT_TRUE(LoadServerList(saved, Utf8ToWide(list), false));
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].name, L"Physics lab");
  EXPECT_EQ(saved[1].comment, L"nothing listens");
  std::remove(list.c_str());
}

}  // namespace
