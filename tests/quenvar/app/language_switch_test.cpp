// A language switch in the middle of work: the program asks to save the experiment, closes by its
// own road and starts again in the new language on the experiment's file, the values as they were.
// The language commands and the restart alone are tests/quenvar/shell/ruva_app_test.cpp's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QToolBar>

#include <cmath>

#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/ui/application.h"
#include "tests/quenvar/app/end_to_end_fixture.h"

using namespace platform;
using testing_support::PumpUntil;

namespace {

class LanguageSwitchTest : public end_to_end::EndToEndTest {
 protected:
  // What the program would start: its executable with these arguments.
  std::vector<std::pair<std::string, std::vector<std::string>>> started;
  void CatchRestart() {
    SetProcessLauncher([this](const std::string& program, const std::vector<std::string>& arguments) {
      started.emplace_back(program, arguments);
      return true;
    });
  }
  // Records a second of readings by time.
  void Record() {
    TCollectionOption o = Options();
    o.RecordMode = RM_TIME;
    o.DeltaT = 0.1;
    o.MaxDuration = 1;
    ASSERT_TRUE(doc->SetCollectionOption(o));
    Run(ID_START_COLLECTION);
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_EQ(Time()->GetCellCount(), 11);
  }
};

TEST_F(LanguageSwitchTest, TheProgramStartsAgainInVietnameseOnTheExperimentItWasAskedToSave) {
  Start();
  Plug(end_to_end::Sensors({3, 0, 0, 0}));
  ASSERT_TRUE(WaitForSensorColumns({3}));
  Record();
  const std::vector<double> recorded = SensorColumns().front()->Values;
  CatchRestart();
  const std::string path = folder + "/lesson.ruva";
  dialoghook::Answer(IDOK);                  // switch and restart
  dialoghook::Answer(IDYES);                 // save the changes to Untitled
  dialoghook::Answer(IDOK, FromUtf8(path));  // as this file
  Run(ID_LANGUAGE_VIETNAMESE);
  const Handle window = frame->GetSafeHwnd();
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
  EXPECT_EQ(dialoghook::Pending(), 0u);
  EXPECT_TRUE(started.empty()) << "nothing starts before the exit work is done";
  Finish();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].first, QCoreApplication::applicationFilePath().toStdString());
  ASSERT_EQ(started[0].second, std::vector<std::string>{path});

  // The program as the restart starts it.
  StartWith(started[0].second);
  EXPECT_EQ(CurrentLanguage(), Language::Vietnamese);
  EXPECT_EQ(GetWindowText(frame->GetSafeHwnd()), L"lesson.ruva - Quenvar");
  EXPECT_EQ(frame->MainWindow()->findChild<QToolBar*>()->windowTitle().toStdWString(), LoadString(230));
  EXPECT_NE(LoadString(230), L"Standard Toolbar");
  ASSERT_EQ(SensorColumns().size(), 1u);
  ASSERT_EQ(SensorColumns().front()->Values.size(), recorded.size());
  for (std::size_t r = 0; r < recorded.size(); ++r)
    EXPECT_NEAR(SensorColumns().front()->Values[r], recorded[r], 1e-4 * std::fabs(recorded[r])) << r;
}

TEST_F(LanguageSwitchTest, AnExperimentOpenedFromAFileIsTheOneTheProgramStartsAgainOn) {
  const std::string first = folder + "/first.ruva";
  const std::string second = folder + "/second.ruva";
  StartWith({});
  dialoghook::Answer(IDOK, FromUtf8(first));
  Run(ID_FILE_SAVE_AS);
  dialoghook::Answer(IDOK, FromUtf8(second));
  Run(ID_FILE_SAVE_AS);
  Finish();
  StartWith({first});  // the program was started on one file and opens another
  dialoghook::Answer(IDOK, FromUtf8(second));
  Run(ID_FILE_OPEN);
  EXPECT_EQ(doc->GetPathName(), FromUtf8(second));
  CatchRestart();
  dialoghook::Answer(IDOK);
  Run(ID_LANGUAGE_VIETNAMESE);
  const Handle window = frame->GetSafeHwnd();
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
  platform::FinishProgram(std::move(instance), {first});
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].second, std::vector<std::string>{second});
}

}  // namespace
