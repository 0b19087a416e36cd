// A classroom: thirty pupils, each with a client manager and ZeroMQ context of its own, against
// one server engine on loopback, all downloading the same files while two upload; and the faults
// of a lesson: the server killed mid-transfer and started again, a pupil killed mid-upload (each
// in a process of its own, fileshare_node). What one connection does alone is
// file_client_test.cpp's; the manager's slots and list are file_client_manager_test.cpp's.
#include <signal.h>

#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's own allocator counts what it holds (its header is not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "quenvar/fileclient/file_client_manager.h"
#include "tests/pellune/engine/engine_fixture.h"
#include "tests/quenvar/fileclient/client_fixture.h"

namespace {

using namespace engine_fixture;
using namespace client_fixture;
using Clock = std::chrono::steady_clock;

// Bytes the process holds on its heap now (what was freed and only waits in a sanitizer's
// quarantine is not held).
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Short enough for a test to wait out, long enough for a loaded machine's slowest answer.
constexpr int kReplyTimeoutMs = 3000;

// One pupil's Quenvar: a manager, its connection to the server, and its own data folder.
struct Pupil {
  Pupil(const std::string& folder, int port) : home(folder) {
    TFileClientManagerOptions options;
    options.dataFolder = home;
    options.client.replyTimeoutMs = kReplyTimeoutMs;
    manager = std::make_unique<TFileClientManager>(options);
    manager->SetNotifyWindow(window.GetSafeHwnd());
    client = manager->GetClient(manager->AddClient(Entry(port)));
  }
  int State(const std::wstring& path) const {
    const TFileItem* item = client->root.FindFile(path);
    return item != nullptr ? item->state : -1;
  }
  std::string Local(const std::wstring& path) const {
    std::string relative = WideToUtf8(path);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return home + "/recvfiles/T1" + relative;
  }
  // Every file below recvfiles/T1: complete downloads only, never a temporary one.
  std::vector<std::string> Files() const { return FilesBelow(home + "/recvfiles/T1"); }

  std::string home;
  RecordingWindow window;  // the pupil's resource-server dialog
  std::unique_ptr<TFileClientManager> manager;
  TFileClient* client = nullptr;
  Clock::time_point finished{};
};

class ClassroomTest : public EngineTest {
 protected:
  ~ClassroomTest() override {
    pupils.clear();  // before the server goes
    for (auto& node : nodes) {
      node->closeWriteChannel();
      if (!node->waitForFinished(10000)) node->kill();
      node->waitForFinished(5000);
    }
  }

  void AddPupils(int count, int serverPort, const std::string& group = "pupil") {
    for (int i = 0; i < count; ++i) {
      const std::string home = base + "/" + group + std::to_string(pupils.size());
      pupils.push_back(std::make_unique<Pupil>(home, serverPort));
    }
  }
  // The main frames' timers: every pupil's notices taken, the window's messages delivered.
  bool PumpAll(const std::function<bool()>& condition, int timeoutMs = 30000) {
    return testing_support::PumpUntil(
        [&] {
          for (auto& pupil : pupils) pupil->manager->PollAll();
          platform::PumpPostedMessages();
          return condition();
        },
        timeoutMs);
  }
  bool Every(const std::function<bool(Pupil&)>& holds) {
    return std::all_of(pupils.begin(), pupils.end(), [&](auto& pupil) { return holds(*pupil); });
  }
  // Connected, described and holding `path` in its tree.
  bool AllListing(const std::wstring& path) {
    return PumpAll([&] {
      return Every([&](Pupil& p) { return p.client->connected == 1 && p.client->root.FindFile(path) != nullptr; });
    });
  }
  // Asks every pupil's whole tree again and waits for the answers.
  bool AllAskedAgain() {
    for (auto& pupil : pupils) {
      pupil->window.posted.clear();
      if (!pupil->client->SendDirReq(L"")) return false;
    }
    return PumpAll([&] { return Every([](Pupil& p) { return p.window.Count(WM_FILECLIENT_LIST_CHANGED) > 0; }); });
  }
  std::size_t Errors() {
    std::size_t errors = 0;
    for (auto& pupil : pupils) errors += pupil->window.Count(WM_FILECLIENT_ERROR);
    return errors;
  }

  // fileshare_node in a process of its own; the first line it printed.
  QProcess& Node(const QStringList& arguments, std::string& said) {
    nodes.push_back(std::make_unique<QProcess>());
    QProcess& node = *nodes.back();
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start(QStringLiteral(FILESHARE_NODE), arguments);
    QByteArray printed;
    const bool spoke = testing_support::PumpUntil(
        [&] {
          node.waitForReadyRead(10);
          printed += node.readAllStandardOutput();
          return printed.contains('\n') || node.state() == QProcess::NotRunning;
        },
        30000);
    said = spoke ? printed.left(printed.indexOf('\n')).toStdString() : std::string();
    return node;
  }
  // Kills a node at once, as a power cut or a crash would.
  static void Kill(QProcess& node) {
    ::kill(static_cast<pid_t>(node.processId()), SIGKILL);
    EXPECT_TRUE(node.waitForFinished(10000));
  }

  std::vector<std::unique_ptr<Pupil>> pupils;
  std::vector<std::unique_ptr<QProcess>> nodes;
};

TEST_F(ClassroomTest, ThirtyPupilsGetEveryFileWholeAndAboutAsSoonAsEachOtherWhileTwoUpload) {
  constexpr int kPupils = 30;
  constexpr std::size_t kFileSize = 4 << 20;
  const std::vector<std::wstring> lesson = {L"\\Class\\a.ruva", L"\\Class\\b.ruva", L"\\Class\\c.ruva"};
  MakeFolder(store + "/Class");
  std::vector<QByteArray> sums;
  for (std::size_t i = 0; i < lesson.size(); ++i) {
    const std::string bytes = RandomBytes(kFileSize + i * 1000, static_cast<unsigned>(i));
    sums.push_back(Sha256(bytes));
    MakeFile(store + "/Class/" + "abc"[i] + ".ruva", bytes);
  }
  std::vector<std::string> uploads;
  for (int i = 0; i < 2; ++i) {
    uploads.push_back(RandomBytes(kFileSize + 7 * i, 100 + i));
    MakeFile(base + "/up" + std::to_string(i) + ".ruva", uploads.back());
  }
  Start();
  AddPupils(kPupils, port);
  ASSERT_TRUE(AllListing(lesson.back()));

  const std::size_t heapBefore = HeapInUse();
  std::size_t heapPeak = heapBefore;
  const Clock::time_point start = Clock::now();
  for (auto& pupil : pupils) {
    for (const std::wstring& path : lesson) ASSERT_TRUE(pupil->client->SendAddDownload(path));
  }
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(pupils[i]->client->SendStartUpload(Utf8ToWide(base + "/up" + std::to_string(i) + ".ruva"),
                                                   L"\\Class\\up" + std::to_wstring(i) + L".ruva"));
  }
  const auto done = [&](Pupil& p) {
    return std::all_of(lesson.begin(), lesson.end(), [&](const std::wstring& f) { return p.State(f) == 3; }) &&
           (&p != pupils[0].get() && &p != pupils[1].get() ? true : p.client->uploadState == kUploadDone);
  };
  ASSERT_TRUE(PumpAll(
      [&] {
        heapPeak = std::max(heapPeak, HeapInUse());
        const Clock::time_point now = Clock::now();
        for (auto& pupil : pupils) {
          if (pupil->finished == Clock::time_point{} && done(*pupil)) pupil->finished = now;
        }
        return Every([](Pupil& p) { return p.finished != Clock::time_point{}; });
      },
      300000));

  Clock::duration fastest = Clock::duration::max(), slowest{};
  for (auto& pupil : pupils) {
    fastest = std::min(fastest, pupil->finished - start);
    slowest = std::max(slowest, pupil->finished - start);
  }
  const double moved = static_cast<double>(kPupils * lesson.size() * kFileSize + 2 * kFileSize);
  std::printf("classroom: fastest %.2f s, slowest %.2f s (%.2fx), %.0f MB/s together; heap %+.1f MiB at most\n",
              Seconds(fastest), Seconds(slowest), Seconds(slowest) / Seconds(fastest), moved / Seconds(slowest) / 1e6,
              (static_cast<double>(heapPeak) - static_cast<double>(heapBefore)) / (1 << 20));
  EXPECT_LE(Seconds(slowest), 3 * Seconds(fastest));
  // Every chunk of every pupil passed through this process: what it holds must not grow with them.
  EXPECT_LT(heapPeak - std::min(heapPeak, heapBefore), std::size_t{64} << 20);

  for (std::size_t i = 0; i < pupils.size(); ++i) {
    for (std::size_t f = 0; f < lesson.size(); ++f)
      EXPECT_EQ(Sha256(Read(pupils[i]->Local(lesson[f]))), sums[f]) << "pupil " << i << ", file " << f;
    EXPECT_EQ(pupils[i]->Files(), (std::vector<std::string>{"Class/a.ruva", "Class/b.ruva", "Class/c.ruva"})) << i;
  }
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(Sha256(Read(store + "/Class/up" + std::to_string(i) + ".ruva")), Sha256(uploads[i]));
  // Every pupil heard of both uploads and lists them whole.
  EXPECT_TRUE(PumpAll([&] {
    return Every([&](Pupil& p) {
      const TFileItem* up0 = p.client->root.FindFile(L"\\Class\\up0.ruva");
      const TFileItem* up1 = p.client->root.FindFile(L"\\Class\\up1.ruva");
      return up0 != nullptr && up1 != nullptr && up0->size == static_cast<std::int64_t>(uploads[0].size()) &&
             up1->size == static_cast<std::int64_t>(uploads[1].size());
    });
  }));
  EXPECT_TRUE(
      testing_support::PumpUntil([&] { return server.Stats().openReads == 0 && server.Stats().openWrites == 0; }));
  EXPECT_EQ(server.Stats().refused, 0u);
  EXPECT_EQ(Errors(), 0u);
}

// A server that dies closes its connections; one that hangs (or whose machine went off) leaves
// them open, and only the reply time-out ends what was under way.
TEST_F(ClassroomTest, AServerKilledOrHungMidTransferLeavesNoPartFileAnywhereAndEveryPupilComesBackByItself) {
  const std::string big = RandomBytes(16 << 20, 1);
  const std::string small = RandomBytes(70000, 2);
  MakeFolder(store + "/Class");
  MakeFile(store + "/Class/big.ruva", big);
  MakeFile(store + "/Class/small.ruva", small);
  MakeFile(base + "/up.ruva", big);
  const struct {
    const char* how;
    bool hangsFirst;
  } cases[] = {{"killed", false}, {"hung, then killed", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    ::unlink((store + "/Class/up.ruva").c_str());
    std::string said;
    QProcess* node = &Node({"server", QString::fromStdString(data), "0"}, said);
    ASSERT_EQ(said.rfind("serving ", 0), 0u) << said;
    const int nodePort = std::stoi(said.substr(8));
    pupils.clear();
    AddPupils(4, nodePort, c.how);
    ASSERT_TRUE(AllListing(L"\\Class\\big.ruva"));

    // Three pupils download the big file while the fourth uploads one as big.
    Pupil& uploader = *pupils[3];
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(pupils[i]->client->SendAddDownload(L"\\Class\\big.ruva"));
    ASSERT_TRUE(uploader.client->SendStartUpload(Utf8ToWide(base + "/up.ruva"), L"\\Class\\up.ruva"));
    ASSERT_TRUE(PumpAll([&] {
      return uploader.client->uploadPercent > 0 &&
             Every([&](Pupil& p) { return &p == &uploader || p.State(L"\\Class\\big.ruva") == kFileDownloading; });
    }));
    if (c.hangsFirst)
      ::kill(static_cast<pid_t>(node->processId()), SIGSTOP);
    else
      Kill(*node);
    const Clock::time_point gone = Clock::now();
    // Each ends what it was doing: a download that got all its bytes in time is whole, any other
    // leaves nothing; the upload is told failed.
    ASSERT_TRUE(PumpAll(
        [&] {
          return uploader.client->uploadState == kUploadServerFailed && Every([&](Pupil& p) {
                   const int state = p.State(L"\\Class\\big.ruva");
                   return (c.hangsFirst || p.client->connected == 0) &&
                          (state == kFileNotDownloaded || state == kFileDownloaded);
                 });
        },
        kReplyTimeoutMs + 2000));
    std::printf("server %s: every pupil ended its transfer after %.0f ms\n", c.how,
                Seconds(Clock::now() - gone) * 1000);
    if (c.hangsFirst) Kill(*node);
    int interrupted = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      if (pupils[i]->State(L"\\Class\\big.ruva") == kFileDownloaded) {
        EXPECT_EQ(Sha256(Read(pupils[i]->Local(L"\\Class\\big.ruva"))), Sha256(big)) << i;
      } else {
        ++interrupted;
        EXPECT_TRUE(pupils[i]->Files().empty()) << i;
      }
    }
    EXPECT_GT(interrupted, 0) << "the server went after every transfer had ended";

    // Started again on the same ports: what it was receiving is gone, and every pupil is back.
    node = &Node({"server", QString::fromStdString(data), QString::number(nodePort)}, said);
    ASSERT_EQ(said, "serving " + std::to_string(nodePort));
    const Clock::time_point restarted = Clock::now();
    ASSERT_TRUE(PumpAll([&] { return Every([](Pupil& p) { return p.client->connected == 1; }); }, kReplyTimeoutMs));
    std::printf("server started again: every pupil connected after %.0f ms\n",
                Seconds(Clock::now() - restarted) * 1000);
    ASSERT_TRUE(AllAskedAgain());
    // Each connection made starts its copy of the tree afresh: the courses are listed again.
    ASSERT_TRUE(PumpAll(
        [&] { return Every([](Pupil& p) { return p.client->root.FindFile(L"\\Class\\small.ruva") != nullptr; }); },
        kReplyTimeoutMs));
    EXPECT_EQ(FilesBelow(store), (std::vector<std::string>{"Class/big.ruva", "Class/small.ruva"}));
    for (auto& pupil : pupils) {
      EXPECT_EQ(pupil->client->root.FindFile(L"\\Class\\up.ruva"), nullptr);
      ASSERT_TRUE(pupil->client->SendAddDownload(L"\\Class\\small.ruva"));
    }
    ASSERT_TRUE(uploader.client->SendStartUpload(Utf8ToWide(base + "/up.ruva"), L"\\Class\\up.ruva"));
    const auto states = [&] {
      std::string text = "upload " + std::to_string(uploader.client->uploadState) + ", downloads";
      for (auto& pupil : pupils) text += " " + std::to_string(pupil->State(L"\\Class\\small.ruva"));
      return text;
    };
    ASSERT_TRUE(PumpAll([&] {
      return uploader.client->uploadState == kUploadDone &&
             Every([](Pupil& p) { return p.State(L"\\Class\\small.ruva") == kFileDownloaded; });
    })) << states();
    for (auto& pupil : pupils) EXPECT_EQ(Read(pupil->Local(L"\\Class\\small.ruva")), small);
    EXPECT_EQ(Sha256(Read(store + "/Class/up.ruva")), Sha256(big));
    pupils.clear();
    node->closeWriteChannel();
    EXPECT_TRUE(node->waitForFinished(10000));
  }
}

TEST_F(ClassroomTest, APupilKilledMidUploadLeavesNoPartFileAnywhereAndTheOthersCarryOn) {
  const std::string shared = RandomBytes(4 << 20, 3);
  MakeFolder(store + "/Class");
  MakeFile(store + "/Class/shared.ruva", shared);
  MakeFile(base + "/up.ruva", RandomBytes(4 << 20, 4));
  TServerOptions options;
  options.idleCloseMs = 500;  // an upload nobody continues is given up after this
  Start(options);
  AddPupils(3, port);
  ASSERT_TRUE(AllListing(L"\\Class\\shared.ruva"));

  std::string said;
  QProcess& node = Node({"upload", QString::fromStdString(base + "/killed"), QString::number(port),
                         QString::fromStdString(base + "/up.ruva"), "\\Class\\up.ruva"},
                        said);
  ASSERT_EQ(said, "uploading");
  ASSERT_TRUE(testing_support::PumpUntil([&] { return server.Stats().openWrites == 1; }));
  for (auto& pupil : pupils) ASSERT_TRUE(pupil->client->SendAddDownload(L"\\Class\\shared.ruva"));
  Kill(node);

  ASSERT_TRUE(PumpAll([&] {
    return server.Stats().openWrites == 0 &&
           Every([](Pupil& p) { return p.State(L"\\Class\\shared.ruva") == kFileDownloaded; });
  }));
  for (auto& pupil : pupils) {
    EXPECT_EQ(Sha256(Read(pupil->Local(L"\\Class\\shared.ruva"))), Sha256(shared));
    EXPECT_EQ(pupil->Files(), std::vector<std::string>{"Class/shared.ruva"});
  }
  EXPECT_EQ(FilesBelow(store), std::vector<std::string>{"Class/shared.ruva"});
  EXPECT_EQ(FilesBelow(base + "/killed/recvfiles"), std::vector<std::string>{"ServerList.kvo"});
  ASSERT_TRUE(AllAskedAgain());
  for (auto& pupil : pupils) EXPECT_EQ(pupil->client->root.FindFile(L"\\Class\\up.ruva"), nullptr);
  EXPECT_EQ(Errors(), 0u);
}

}  // namespace
