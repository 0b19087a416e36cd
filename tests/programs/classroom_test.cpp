// A lesson from start to end: the resource server's engine serving a course on loopback, the
// teacher's Quenvar recording an experiment from a simulated collector, saving it and uploading it
// through its own saved server list; three pupils downloading it, opening their copies, recording
// from collectors of their own, saving and uploading; the teacher's Quenvar, started again,
// listing, fetching and opening the three results. Many pupils at once and the faults of a lesson
// are tests/quenvar/fileclient/classroom_test.cpp's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "quenvar/fileclient/file_client_manager.h"
#include "tests/pellune/engine/engine_fixture.h"
#include "tests/quenvar/app/end_to_end_fixture.h"
#include "tests/quenvar/fileclient/client_fixture.h"

using namespace platform;
using store_fixture::Read;
using testing_support::PumpUntil;

namespace {

constexpr int kVoltageSensor = 3;
constexpr wchar_t kLesson[] = L"\\Physics\\lesson.ruva";

// A pupil's machine: its own data folder and its own connection to the server, listened to as
// its resource-server dialog listens.
struct Pupil {
  Pupil(const std::string& folder, int port) : home(folder) {
    TFileClientManagerOptions options;
    options.dataFolder = home;
    options.client.replyTimeoutMs = 5000;
    manager = std::make_unique<TFileClientManager>(options);
    manager->SetNotifyWindow(window.GetSafeHwnd());
    client = manager->GetClient(manager->AddClient(client_fixture::Entry(port)));
  }
  std::string home;
  client_fixture::RecordingWindow window;
  std::unique_ptr<TFileClientManager> manager;
  TFileClient* client = nullptr;
};

// Where a connection keeps its copy of a file of the server.
std::string LocalCopy(const TFileClient& client, const std::wstring& serverPath) {
  std::string relative = ToUtf8(serverPath);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return ToUtf8(client.LocalFolder()) + relative;
}

bool Listed(TFileClient& client, const std::wstring& path) {
  return client.connected == 1 && client.root.FindFile(path) != nullptr;
}

// Values as the file keeps them: six significant digits.
void ExpectSameRows(const std::vector<double>& actual, const std::vector<double>& expected, const char* what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t r = 0; r < actual.size(); ++r)
    EXPECT_NEAR(actual[r], expected[r], 1e-5 * std::max(1.0, std::fabs(expected[r]))) << what << ", row " << r;
}

class ClassroomTest : public end_to_end::EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    settings.name = L"Physics lab";
    settings.label = L"T1";
    settings.rootpath = L"serverfiles";
    const std::string data = folder + "/server";
    store = StoragePathOf(settings, data);
    ASSERT_TRUE(MakeFolders(store + "/Physics"));
    port = engine_fixture::StartOnFreePorts(server, settings, data);
    ASSERT_NE(port, 0) << server.LastError();
  }
  void TearDown() override {
    pupils.clear();
    EndToEndTest::TearDown();
    server.Stop();
  }

  TVarColumn* Voltage() {
    for (TVarColumn* column : SensorColumns())
      if (column->ColumnSensorHWID == kVoltageSensor) return column;
    return nullptr;
  }
  std::vector<double> VoltageRows() {
    TVarColumn* volts = Voltage();
    return volts ? std::vector<double>(volts->Values.begin(), volts->Values.end()) : std::vector<double>();
  }
  // A collection as the document's options say, from the press of Start to its own end.
  void Record() {
    Run(ID_START_COLLECTION);
    EXPECT_TRUE(Messages().empty());
    ASSERT_TRUE(PumpUntil([&] { return doc->CollectState == CollectState::Collecting; }));
    ASSERT_TRUE(WaitUntilIdle());
  }
  void SaveAs(const std::string& path) {
    dialoghook::Answer(IDOK, FromUtf8(path));
    Run(ID_FILE_SAVE_AS);
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(doc->IsModified());
  }
  // Pumps the pupils' connections too: their programs' frames would.
  bool PumpAll(const std::function<bool()>& condition, int timeoutMs = 20000) {
    return PumpUntil(
        [&] {
          for (auto& pupil : pupils) pupil->manager->PollAll();
          return condition();
        },
        timeoutMs);
  }
  bool Upload(TFileClient& client, const std::string& local, const std::wstring& serverPath) {
    return client.SendStartUpload(FromUtf8(local), serverPath) &&
           PumpAll([&] { return client.uploadState >= kUploadDone; }) && client.uploadState == kUploadDone;
  }
  bool Download(TFileClient& client, const std::wstring& serverPath) {
    const auto state = [&] {
      const TFileItem* item = client.root.FindFile(serverPath);
      return item ? item->state : -1;
    };
    return PumpAll([&] { return Listed(client, serverPath); }) && client.SendAddDownload(serverPath) &&
           PumpAll([&] { return state() == kFileDownloaded; });
  }

  TServer settings;
  TFileServer server;
  std::string store;
  int port = 0;
  std::vector<std::unique_ptr<Pupil>> pupils;
};

TEST_F(ClassroomTest, TheTeachersExperimentReachesThreePupilsWhoseOwnRecordingsComeBackToTheTeacher) {
  // The teacher records a rising voltage for a second, ten rows a second, and saves it.
  Start();
  PtyCollector& bench = Plug(end_to_end::Sensors({kVoltageSensor, 0, 0, 0}));
  ASSERT_TRUE(WaitForSensorColumns({kVoltageSensor}));
  bench.With([](CollectorCore& c) { return c.SetSignal(0, 500, 1), 0; });
  RecordByTimeOnThePage(10, 1, false);
  Record();
  const std::vector<double> teacherRows = VoltageRows();
  ASSERT_EQ(teacherRows.size(), 11u);
  ASSERT_LT(teacherRows.front(), teacherRows.back()) << "the voltage rose";
  ASSERT_TRUE(MakeFolders(folder + "/teacher"));
  const std::string lesson = folder + "/teacher/lesson.ruva";
  SaveAs(lesson);

  // The server added to the teacher's list, and the experiment uploaded into the course.
  TFileClientManager& clients = TFileClientManager::Instance();
  const int id = clients.AddClient(client_fixture::Entry(port));
  ASSERT_GE(id, 0);
  TFileClient& teacher = *clients.GetClient(id);
  ASSERT_TRUE(PumpUntil([&] { return teacher.connected == 1 && !teacher.LocalFolder().empty(); }, 20000));
  ASSERT_TRUE(Upload(teacher, lesson, kLesson));
  EXPECT_EQ(Read(store + "/Physics/lesson.ruva"), Read(lesson));
  Finish();
  Unplug(bench);

  // Each pupil: the lesson fetched and opened, the teacher's rows in it; a recording from the
  // pupil's own collector, held at a voltage of its own, in place of them; saved and uploaded.
  const int levels[] = {800, 1600, 2400};
  std::vector<std::vector<double>> pupilRows;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("pupil " + std::to_string(i + 1));
    pupils.push_back(std::make_unique<Pupil>(folder + "/pupil" + std::to_string(i + 1), port));
    Pupil& pupil = *pupils.back();
    ASSERT_TRUE(Download(*pupil.client, kLesson));
    const std::string copy = LocalCopy(*pupil.client, kLesson);
    EXPECT_EQ(Read(copy), Read(lesson));

    StartWith({copy});
    ExpectSameRows(VoltageRows(), teacherRows, "the pupil's copy");
    EXPECT_EQ(Options().RecordMode, RM_TIME);
    EXPECT_DOUBLE_EQ(Options().DeltaT, 0.1);
    PtyCollector& own = Plug(end_to_end::Sensors({kVoltageSensor, 0, 0, 0}));
    own.With([&](CollectorCore& c) { return c.SetSignal(0, levels[i], 0), 0; });
    ASSERT_TRUE(WaitForSensorColumns({kVoltageSensor}));
    Record();
    const std::vector<double> rows = VoltageRows();
    ASSERT_EQ(rows.size(), 11u);
    const auto [low, high] = std::minmax_element(rows.begin(), rows.end());
    EXPECT_LT(*high - *low, 0.05) << "a steady voltage";
    EXPECT_GT(std::fabs(rows.front() - teacherRows.front()), 0.1) << "not the teacher's rows";
    if (i > 0) {
      EXPECT_GT(rows.front() - pupilRows.back().front(), 0.1) << "the pupil's own voltage";
    }
    pupilRows.push_back(rows);

    const std::string result = pupil.home + "/mine.ruva";
    SaveAs(result);
    const std::wstring name = L"\\Physics\\pupil" + std::to_wstring(i + 1) + L".ruva";
    ASSERT_TRUE(Upload(*pupil.client, result, name));
    Finish();
    Unplug(own);
  }

  // The teacher's Quenvar started again connects to the server of its saved list, lists the three
  // results beside the lesson, fetches them and opens each.
  Start();
  ASSERT_GE(clients.SlotCount(), 1u);
  TFileClient& again = *clients.GetClient(0);
  client_fixture::RecordingWindow resources;  // the teacher's resource-server dialog, open
  clients.SetNotifyWindow(resources.GetSafeHwnd());
  ASSERT_TRUE(PumpUntil([&] { return again.connected == 1; }, 20000));
  ASSERT_TRUE(again.SendDirReq(L""));
  const std::vector<std::wstring> results = {L"\\Physics\\pupil1.ruva", L"\\Physics\\pupil2.ruva",
                                             L"\\Physics\\pupil3.ruva"};
  ASSERT_TRUE(PumpUntil(
      [&] {
        return Listed(again, kLesson) &&
               std::all_of(results.begin(), results.end(), [&](const std::wstring& r) { return Listed(again, r); });
      },
      20000));
  EXPECT_EQ(client_fixture::FilesBelow(store),
            (std::vector<std::string>{"Physics/lesson.ruva", "Physics/pupil1.ruva", "Physics/pupil2.ruva",
                                      "Physics/pupil3.ruva"}));
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE("pupil " + std::to_string(i + 1));
    EXPECT_EQ(again.root.FindFile(results[i])->size,
              static_cast<std::int64_t>(Read(pupils[i]->home + "/mine.ruva").size()));
    ASSERT_TRUE(Download(again, results[i]));
    ASSERT_TRUE(theApp->OpenDocumentFile(FromUtf8(LocalCopy(again, results[i]))));
    doc = theApp->GetDocument();
    EXPECT_EQ(doc->GetTitle(), L"pupil" + std::to_wstring(i + 1) + L".ruva");
    ExpectSameRows(VoltageRows(), pupilRows[i], "the pupil's result");
  }
  clients.SetNotifyWindow(0);
}

}  // namespace
