// Every command of the menus and the tool bar that is enabled, given in each state a teacher
// meets (a new experiment, recorded data, a collection running, a replay), with every dialog it
// opens cancelled: the program goes on, no command runs while it is disabled, and the sanitizers
// see nothing. What each command does is the other tests' concern.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/text.h"
#include "platform/ui/application.h"
#include "quenvar/panes/command_ids.h"
#include "tests/quenvar/app/end_to_end_fixture.h"

using namespace platform;
using testing_support::PumpUntil;

namespace {

// Every command of the menus, the tool bar and the pane menus but those that end the program or
// start it again, and those that start or stop a collection (the states are the test's).
const std::vector<unsigned>& Commands() {
  static const std::vector<unsigned> commands = {
      ID_FILE_NEW,
      ID_FILE_OPEN,
      ID_FILE_SAVE,
      ID_FILE_SAVE_AS,
      ID_RECORD_DATA,
      ID_CLONE_COLLECTED_DATA,
      ID_CLEAR_COLLECTED_DATA,
      ID_OPTIONS,
      ID_AUTO_DETECT_SENSORS,
      ID_SET_UP_SENSORS,
      ID_DATA_COLLECTION,
      ID_DATA_BROWSER,
      ID_HELP_CONTENTS,
      ID_APP_ABOUT,
      ID_ONLINE_FILES,
      ID_CONNECT_COLLECTOR,
      ID_UPGRADE_COLLECTOR,
      ID_CUSTOMIZE,
      ID_EXPORT_REPORT,
      ID_CALIBRATE,
      ID_ZERO,
      ID_REPLAY,
      ID_INSERT_GRAPH,
      ID_INSERT_METER,
      ID_INSERT_TABLE,
      ID_AUTO_ARRANGE,
      ID_GRAPH_OPTIONS,
      ID_LINEAR_FIT,
      ID_CURVE_FIT,
      ID_TABLE_OPTIONS,
      ID_EXPORT_EXCEL,
      ID_METER_OPTIONS,
      ID_CLONE_PANE,
      ID_ZOOM_IN,
      ID_ZOOM_OUT,
      ID_AUTOSCALE,
      ID_GUIDE_EDIT,
      ID_GUIDE_IMPORT,
      ID_GUIDE_EXPORT,
      ID_GUIDE_COPY,
      ID_TABLE_COPY,
      ID_TABLE_PASTE,
      ID_TABLE_CUT,
      ID_INSERT_CELLS,
      ID_DELETE_CELLS,
      ID_CLEAR_CELLS,
      ID_SORT_ASCENDING,
      ID_SORT_DESCENDING,
      ID_TABLE_STATISTICS,
      ID_INTEGRAL,
      ID_EXAMINE,
      ID_TANGENT,
      ID_GRAPH_STATISTICS,
      ID_ADD_CALLOUT,
      ID_SHOW_PAGE1,
      ID_SHOW_PAGE1 + 1,
      ID_ADD_PAGE,
      ID_EXPORT_PICTURE,
      ID_SHOW_GUIDE_PAGE,
      ID_DELETE_PANE,
      ID_DELETE_PAGE,
  };
  return commands;
}

class EveryCommandTest : public end_to_end::EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    SetDesktopOpener([](const std::string&) { return true; });
  }
  void TearDown() override {
    SetDesktopOpener(nullptr);
    EndToEndTest::TearDown();
  }
  // Gives every enabled command with every dialog cancelled, or with `accept` every message box
  // and dialog answered OK (or Yes) and every file dialog given a file in the test's folder.
  void GiveEveryEnabledCommand(const char* state, bool accept = false) {
    int given = 0;
    for (unsigned id : Commands()) {
      SCOPED_TRACE(std::string(state) + ", command " + std::to_string(id));
      if (!frame->QueryState(id).enabled) continue;
      dialoghook::Reset();
      if (accept) {
        const std::wstring file = FromUtf8(folder + "/c" + std::to_string(id) + ".ruva");
        for (int answer : {IDYES, IDOK, IDOK}) dialoghook::Answer(answer, file);
        dialoghook::OnNextModal([](Handle dialog) { ClickDlgButton(dialog, IDOK); });
      }
      ++given;
      frame->Execute(id);
      PumpUntil([] { return false; }, 20);
      ASSERT_TRUE(IsWindow(frame->GetSafeHwnd()));
      ASSERT_EQ(doc, theApp->GetDocument());
    }
    dialoghook::Reset();  // what no dialog took
    EXPECT_GT(given, 10) << state;
  }
};

TEST_F(EveryCommandTest, EveryEnabledCommandInEveryStateLeavesTheProgramWhole) {
  Start();
  PtyCollector& device = Plug(end_to_end::Sensors({3, 5, 0, 0}));
  ASSERT_TRUE(WaitForSensorColumns({3, 5}));
  device.With([](CollectorCore& c) { return c.SetSignal(0, 1000, 1), 0; });
  GiveEveryEnabledCommand("a new experiment");

  RecordByTimeOnThePage(20, 1);
  Run(ID_START_COLLECTION);
  ASSERT_TRUE(WaitUntilIdle());
  GiveEveryEnabledCommand("recorded");

  RecordByTimeOnThePage(10, 60);
  Run(ID_START_COLLECTION);
  ASSERT_TRUE(PumpUntil([] { return Engine().Started(); }));
  GiveEveryEnabledCommand("collecting");
  if (doc->CollectState == CollectState::Collecting) Run(ID_STOP_COLLECTION);
  ASSERT_EQ(doc->CollectState, CollectState::Idle);
  ASSERT_GT(Time()->GetCellCount(), 0);

  Run(ID_REPLAY);
  GiveEveryEnabledCommand("replaying");
  dialoghook::Reset();
  if (doc->CollectState == CollectState::Replaying) Run(ID_REPLAY);
  GiveEveryEnabledCommand("recorded, accepting", true);

  ASSERT_TRUE(WaitForSensorColumns({3, 5}));
  RecordByTimeOnThePage(10, 60);
  Run(ID_START_COLLECTION);
  ASSERT_TRUE(PumpUntil([] { return Engine().Started(); }));
  GiveEveryEnabledCommand("collecting, accepting", true);
}

}  // namespace
