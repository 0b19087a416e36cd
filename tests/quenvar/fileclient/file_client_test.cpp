// The resource-server client against the real server engine on loopback: connecting, listing,
// downloads and uploads of every size checked by SHA-256, course and file management with the
// notices that follow, a server that stops mid-download, failed writes, start and stop. Hostile
// servers are file_client_hostile_test.cpp's; the notice dispatch alone is
// file_client_notices_test.cpp's.
#include <sys/stat.h>

#include <filesystem>

#include "shared/fileshare/chunk_file.h"
#include "tests/pellune/engine/engine_fixture.h"
#include "tests/quenvar/fileclient/client_fixture.h"

namespace {

using namespace engine_fixture;
using namespace client_fixture;

constexpr std::time_t kOld = 1714557600;  // 2024-05-01

class FileClientTest : public EngineTest {
 protected:
  FileClientTest() : home(base + "/quenvar") {}

  // Starts the server on a store whose folders are older than anything a test does: tree times
  // are whole seconds, and a change in the very second of the client's copy would not be newer.
  void StartServer() {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(store)) {
      if (entry.is_directory()) SetWriteTime(entry.path().string(), kOld);
    }
    SetWriteTime(store, kOld);
    Start();
  }
  TFileClient& NewClient(TFileClientOptions options = {}) {
    options.dataFolder = home;
    clients.push_back(std::make_unique<TFileClient>(context_.Get(), static_cast<int>(clients.size()), options));
    return *clients.back();
  }
  // Returns once `client` hears the server's notices: a connection's subscription joins a moment
  // after it connects, and a notice sent before is lost. A course another peer adds and the client
  // then lists proves it.
  void AwaitNotices(TFileClient& client) {
    std::string reply;
    for (int n = 0; n < 50; ++n) {
      const std::wstring probe = L"probe" + std::to_wstring(n);
      ASSERT_TRUE(Peer().Ask(TStdMsg(kMsgAddCourseReq, 0, 0, 0, probe), reply));
      if (PumpClient(
              client, [&] { return client.root.FindNode(L"\\" + probe) != nullptr; }, 500))
        return;
    }
    FAIL() << "the client never heard the server's notices";
  }
  // Started, connected, described and holding the server's whole tree.
  TFileClient& Connected(TFileClientOptions options = {}) {
    TFileClient& client = NewClient(options);
    client.notifyWindow = window.GetSafeHwnd();
    EXPECT_TRUE(client.Start(Entry(port)));
    EXPECT_TRUE(PumpClient(client, [&] { return client.connected == 1 && !client.root.time.empty(); }));
    return client;
  }
  // Where a file of the server's tree is kept on this side.
  std::string Local(const std::wstring& path) const {
    std::string relative = WideToUtf8(path);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return home + "/recvfiles/T1" + relative;
  }
  std::string Stored(const std::wstring& path) const {
    std::string relative = WideToUtf8(path);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return store + relative;
  }
  // Downloads of `client` until `done`, checking on every notice that no entry is shown
  // downloaded before its whole file lies under its name.
  bool DownloadUntil(TFileClient& client, const std::vector<std::wstring>& paths, const std::function<bool()>& done) {
    bool honest = true;
    const bool finished = PumpClient(client, [&] {
      for (const std::wstring& path : paths) {
        const TFileItem* item = client.root.FindFile(path);
        struct stat st {};
        if (item != nullptr && item->state == kFileDownloaded &&
            (::stat(Local(path).c_str(), &st) != 0 || st.st_size != item->size)) {
          honest = false;
        }
      }
      return done();
    });
    EXPECT_TRUE(honest) << "an entry was shown downloaded before its file was whole";
    return finished && honest;
  }
  int State(TFileClient& client, const std::wstring& path) {
    const TFileItem* item = client.root.FindFile(path);
    return item != nullptr ? item->state : -1;
  }

  std::string home;
  RecordingWindow window;
  TZmqContext context_;
  std::vector<std::unique_ptr<TFileClient>> clients;  // stopped before their context goes
};

TEST_F(FileClientTest, ConnectsTakesTheServersDescriptionAndListsItsCoursesWithTheLocalCopies) {
  MakeFolder(store + "/Optics");
  MakeFolder(store + "/Optics/Part 1");
  MakeFolder(store + "/Heat");
  const std::string lens = RandomBytes(100000, 1);
  MakeFile(store + "/Optics/lens.ruva", lens);
  MakeFile(store + "/Optics/Part 1/p.zov", "p");
  platform::MakeFolders(home + "/recvfiles/T1/Optics/Part 1");
  MakeFile(Local(L"\\Optics\\lens.ruva"), lens);
  MakeFile(Local(L"\\Optics\\Part 1\\p.zov"), "pp");  // not the server's size
  StartServer();

  TFileClient& client = Connected();
  EXPECT_EQ(client.Server().label, L"T1");
  EXPECT_EQ(client.Server().name, L"Physics lab");
  EXPECT_EQ(client.LocalFolder(), Utf8ToWide(home + "/recvfiles/T1"));
  ASSERT_NE(client.root.FindNode(L"\\Heat"), nullptr);
  const TFileItem* copy = client.root.FindFile(L"\\Optics\\lens.ruva");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->size, 100000);
  EXPECT_EQ(copy->localSize, 100000);
  EXPECT_EQ(copy->state, kFileDownloaded);
  const TFileItem* other = client.root.FindFile(L"\\Optics\\Part 1\\p.zov");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->localSize, 2);
  EXPECT_EQ(other->state, kFileNotDownloaded);
  PumpClient(client, [&] { return window.Count(WM_FILECLIENT_LIST_CHANGED) > 0; });
  EXPECT_EQ(window.Count(WM_FILECLIENT_CONNECT_STATE), 1u);
  EXPECT_EQ(window.Count(WM_FILECLIENT_SERVER_INFO), 1u);
  EXPECT_EQ(window.Count(WM_FILECLIENT_ERROR), 0u);
  for (const Posted& p : window.posted) EXPECT_EQ(p.wParam, 0u);
}

TEST_F(FileClientTest, DownloadsFilesOfEverySizeWholeAndShowsThemDownloadedOnlyOnceComplete) {
  const std::vector<std::size_t> sizes = {0, 1, 65535, 65536, 65537, 3 * 65536};
  MakeFolder(store + "/Sizes");
  std::vector<std::wstring> paths;
  std::vector<std::string> contents;
  for (std::size_t size : sizes) {
    paths.push_back(L"\\Sizes\\f" + std::to_wstring(size) + L".ruva");
    contents.push_back(RandomBytes(size, static_cast<unsigned>(size)));
    MakeFile(Stored(paths.back()), contents.back());
  }
  StartServer();
  TFileClient& client = Connected();

  for (const std::wstring& path : paths) ASSERT_TRUE(client.SendAddDownload(path));
  ASSERT_TRUE(DownloadUntil(client, paths, [&] {
    return std::all_of(paths.begin(), paths.end(), [&](const auto& p) { return State(client, p) == kFileDownloaded; });
  }));
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE(sizes[i]);
    EXPECT_EQ(Sha256(Read(Local(paths[i]))), Sha256(contents[i]));
    EXPECT_EQ(client.root.FindFile(paths[i])->localSize, static_cast<std::int64_t>(sizes[i]));
  }
  // Nothing else is left: no temporary file of any of them.
  EXPECT_EQ(FilesBelow(home + "/recvfiles/T1/Sizes").size(), sizes.size());
  EXPECT_GT(window.Count(WM_FILECLIENT_DOWNLOAD), 0u);
  ExpectOutsideUntouched();
}

TEST_F(FileClientTest, UploadsFilesOfEverySizeTellsTheEndAndClosesTheSource) {
  const std::vector<std::size_t> sizes = {0, 1, 65535, 65536, 65537, 3 * 65536};
  MakeFolder(store + "/Up");
  MakeFolder(base + "/mine");
  StartServer();
  TFileClient& client = Connected();
  AwaitNotices(client);

  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string source = base + "/mine/u" + std::to_string(size) + ".ruva";
    const std::string bytes = RandomBytes(size, static_cast<unsigned>(size) + 7);
    MakeFile(source, bytes);
    const std::wstring path = L"\\Up\\u" + std::to_wstring(size) + L".ruva";
    ASSERT_TRUE(client.SendStartUpload(Utf8ToWide(source), path));
    ASSERT_TRUE(PumpClient(client, [&] { return client.uploadState > kUploadRunning; }));
    EXPECT_EQ(client.uploadState, kUploadDone);
    EXPECT_EQ(client.uploadPercent, 100);
    EXPECT_EQ(Sha256(Read(Stored(path))), Sha256(bytes));
    EXPECT_FALSE(HoldsOpen(source));
    // The server tells of the new file, and the tree fetches it.
    ASSERT_TRUE(PumpClient(client, [&] { return client.root.FindFile(path) != nullptr; }));
    EXPECT_EQ(client.root.FindFile(path)->size, static_cast<std::int64_t>(size));
  }
}

TEST_F(FileClientTest, AnUploadRefusedWhileAnotherRunsIsNeverTakenForTheOthersEnd) {
  MakeFolder(store + "/Up");
  MakeFile(base + "/first.ruva", RandomBytes(1 << 20, 3));
  MakeFile(base + "/second.ruva", "second");
  StartServer();
  TFileClient& client = Connected();
  AwaitNotices(client);

  ASSERT_TRUE(client.SendStartUpload(Utf8ToWide(base + "/first.ruva"), L"\\Up\\first.ruva"));
  ASSERT_TRUE(client.SendStartUpload(Utf8ToWide(base + "/second.ruva"), L"\\Up\\second.ruva"));
  // The first one's end comes after the second's refusal, and before the tree lists its file.
  ASSERT_TRUE(PumpClient(client, [&] { return client.root.FindFile(L"\\Up\\first.ruva") != nullptr; }));
  EXPECT_EQ(client.uploadState, kUploadNotSent);
  EXPECT_EQ(client.root.FindFile(L"\\Up\\second.ruva"), nullptr);
}

TEST_F(FileClientTest, ManagesCoursesAndFilesAndEveryClientFollowsTheServersNotices) {
  MakeFolder(store + "/Optics");
  MakeFile(store + "/Optics/lens.zov", "lens");
  StartServer();
  TFileClient& teacher = Connected();
  TFileClient& pupil = Connected();
  AwaitNotices(teacher);
  AwaitNotices(pupil);
  const auto both = [&](const std::function<bool(TFileClient&)>& holds) {
    return PumpClient(teacher, [&] {
      pupil.DrainNotifications();
      return holds(teacher) && holds(pupil);
    });
  };

  ASSERT_TRUE(teacher.SendAddCourse(L"Waves"));
  EXPECT_TRUE(both([](TFileClient& c) { return c.root.FindNode(L"\\Waves") != nullptr; }));
  ASSERT_TRUE(teacher.SendAddCourse(L"Waves"));
  EXPECT_TRUE(PumpClient(teacher, [&] { return window.Count(WM_FILECLIENT_ERROR) == 1; }));
  EXPECT_EQ(window.posted.back().lParam, FS_ERR_COURSE_EXISTS);
  ASSERT_TRUE(teacher.SendDelCourse(L"Optics"));  // not empty
  EXPECT_TRUE(PumpClient(teacher, [&] { return window.Count(WM_FILECLIENT_ERROR) == 2; }));
  EXPECT_EQ(window.posted.back().lParam, FS_ERR_COURSE_NOT_EMPTY);

  ASSERT_TRUE(teacher.SendDeleteFile(L"\\Optics\\lens.zov"));
  EXPECT_TRUE(both([](TFileClient& c) { return c.root.FindFile(L"\\Optics\\lens.zov") == nullptr; }));
  ASSERT_TRUE(teacher.SendDelCourse(L"Waves"));
  EXPECT_TRUE(both([](TFileClient& c) { return c.root.FindNode(L"\\Waves") == nullptr; }));
  EXPECT_FALSE(Exists(store + "/Waves"));
  EXPECT_EQ(window.Count(WM_FILECLIENT_ERROR), 2u);
}

TEST_F(FileClientTest, AServerStoppedMidDownloadLeavesNothingAndADownloadAfterItsReturnGoesThrough) {
  MakeFolder(store + "/Big");
  // The thread stops for the GUI only at its second progress notice, tens of milliseconds in,
  // whenever this thread gets to stop the server: the file is far more than arrives by then even
  // with this thread held up and nothing slowing the transfer.
  MakeFile(store + "/Big/big.ruva", std::string(512 * 65536, 'b'));
  const std::string small = RandomBytes(1000, 4);
  MakeFile(store + "/Big/small.ruva", small);
  StartServer();
  TFileClientOptions options;
  options.noticeQueue = 1;  // the thread waits for the GUI after its first notices
  options.replyTimeoutMs = 3000;
  TFileClient& client = Connected(options);

  const std::uint64_t before = server.Stats().requests;
  ASSERT_TRUE(client.SendAddDownload(L"\\Big\\big.ruva"));
  ASSERT_TRUE(testing_support::PumpUntil([&] { return server.Stats().requests >= before + 3; }));
  server.Stop();
  EXPECT_TRUE(DownloadUntil(client, {L"\\Big\\big.ruva"}, [&] {
    return State(client, L"\\Big\\big.ruva") == kFileNotDownloaded && client.connected == 0;
  }));
  EXPECT_FALSE(Exists(Local(L"\\Big\\big.ruva")));
  EXPECT_TRUE(FilesBelow(home + "/recvfiles/T1/Big").empty());

  ASSERT_TRUE(server.Start(Running(), data, Loopback())) << server.LastError();
  // The tree is listed afresh with the server's description.
  ASSERT_TRUE(PumpClient(client, [&] { return client.connected == 1 && State(client, L"\\Big\\small.ruva") >= 0; }));
  ASSERT_TRUE(client.SendAddDownload(L"\\Big\\small.ruva"));
  ASSERT_TRUE(DownloadUntil(client, {L"\\Big\\small.ruva"},
                            [&] { return State(client, L"\\Big\\small.ruva") == kFileDownloaded; }));
  EXPECT_EQ(Read(Local(L"\\Big\\small.ruva")), small);
}

TEST_F(FileClientTest, AFileThatCannotBeStoredWholeIsNeverShownDownloadedAndLeavesTheOldCopyAlone) {
  struct Case {
    const char* what;
    std::function<void(const std::string& stored)> afterListing;
    bool writeFails;
  };
  const Case cases[] = {
      {"missing on the server", [](const std::string& stored) { ::unlink(stored.c_str()); }, false},
      {"shorter than listed", [](const std::string& stored) { ASSERT_EQ(::truncate(stored.c_str(), 70000), 0); },
       false},
      {"longer than listed", [](const std::string& stored) { ASSERT_EQ(::truncate(stored.c_str(), 140000), 0); },
       false},
      {"not writable here", [](const std::string&) {}, true},
  };
  MakeFolder(store + "/C");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    MakeFile(store + "/C/f" + std::to_string(i) + ".ruva", RandomBytes(100000, static_cast<unsigned>(i)));
  }
  platform::MakeFolders(home + "/recvfiles/T1/C");
  const std::string old = "an old copy";
  MakeFile(home + "/recvfiles/T1/C/f3.ruva", old);
  StartServer();
  TFileClient& client = Connected();

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::wstring path = L"\\C\\f" + std::to_wstring(i) + L".ruva";
    cases[i].afterListing(Stored(path));
    const auto download = [&] {
      return client.SendAddDownload(path) && DownloadUntil(client, {path}, [&] {
               return window.Count(WM_FILECLIENT_DOWNLOAD) > 0 &&
                      client.root.FindFile(path)->state == kFileNotDownloaded &&
                      window.posted.back().message == WM_FILECLIENT_DOWNLOAD;
             });
    };
    window.posted.clear();
    EXPECT_TRUE(cases[i].writeFails ? testing_support::WithFileSizeLimit(30000, download) : download());
    EXPECT_EQ(client.root.FindFile(path)->localSize, 0);
  }
  EXPECT_EQ(FilesBelow(home + "/recvfiles/T1/C"), std::vector<std::string>{"f3.ruva"});
  EXPECT_EQ(Read(home + "/recvfiles/T1/C/f3.ruva"), old);
}

TEST_F(FileClientTest, DownloadsAndUploadsWhileEveryBlockOfTheBufferPoolIsLent) {
  MakeFolder(store + "/P");
  const std::string bytes = RandomBytes(3 * 65536 + 5, 9);
  MakeFile(store + "/P/p.ruva", bytes);
  MakeFile(base + "/up.ruva", bytes);
  StartServer();
  TBufferPool& pool = TBufferPool::Instance();
  ASSERT_TRUE(pool.Init(2, 327680));
  std::vector<char*> lent;
  while (char* block = pool.Take()) lent.push_back(block);
  TFileClient& client = Connected();

  ASSERT_TRUE(client.SendAddDownload(L"\\P\\p.ruva"));
  ASSERT_TRUE(
      DownloadUntil(client, {L"\\P\\p.ruva"}, [&] { return State(client, L"\\P\\p.ruva") == kFileDownloaded; }));
  EXPECT_EQ(Sha256(Read(Local(L"\\P\\p.ruva"))), Sha256(bytes));
  ASSERT_TRUE(client.SendStartUpload(Utf8ToWide(base + "/up.ruva"), L"\\P\\up.ruva"));
  ASSERT_TRUE(PumpClient(client, [&] { return client.uploadState > kUploadRunning; }));
  EXPECT_EQ(client.uploadState, kUploadDone);
  EXPECT_EQ(Sha256(Read(store + "/P/up.ruva")), Sha256(bytes));
  for (char* block : lent) pool.Give(block);
  pool.Free();
}

TEST_F(FileClientTest, OneDrainTakesEveryNoticeThatWaits) {
  constexpr int kFiles = 30;
  MakeFolder(store + "/D");
  std::vector<std::wstring> paths;
  for (int i = 0; i < kFiles; ++i) {
    paths.push_back(L"\\D\\d" + std::to_wstring(i) + L".ruva");
    MakeFile(Stored(paths.back()), "small");
  }
  StartServer();
  TFileClient& client = Connected();

  const std::uint64_t before = server.Stats().requests;
  for (const std::wstring& path : paths) ASSERT_TRUE(client.SendAddDownload(path));
  // Every file comes in while nobody takes a notice: each was told done before the next was
  // asked for (and most were told queued before).
  ASSERT_TRUE(testing_support::PumpUntil([&] { return server.Stats().requests >= before + kFiles; }));
  std::size_t taken = 0;
  ASSERT_TRUE(testing_support::PumpUntil([&] { return (taken = client.DrainNotifications()) > 0; }));
  EXPECT_GE(taken, static_cast<std::size_t>(kFiles - 1));
  PumpClient(client, [&] { return State(client, paths.back()) == kFileDownloaded; });
  for (const std::wstring& path : paths) EXPECT_EQ(State(client, path), kFileDownloaded);
}

// A tree of as many folders as a copy may hold, all newer than anything the engine has.
std::string FullHostileTree() {
  std::string tree = "<path name=\"\" time=\"2030-01-01 00:00:00\">";
  for (int i = 0; i < 100000; ++i) tree += "<path name=\"h" + std::to_string(i) + "\" time=\"2030-01-01 00:00:00\" />";
  return tree + "</path>";
}

TEST_F(FileClientTest, ATreeFilledByAHostileServerGivesWayToTheHonestServerOfTheNextConnection) {
  MakeFolder(store + "/Optics");
  MakeFile(store + "/Optics/lens.ruva", "lens");
  const std::string hostile = FullHostileTree();
  const struct Case {
    const char* what;
    bool relay;  // the hostile server stays and passes requests to the engine after a lost reply
  } cases[] = {{"the server goes and the engine takes its port", false},
               {"a reply never comes and the same server then relays the engine", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TZmqContext fakeContext;
    auto fake = std::make_unique<FakeServer>(fakeContext.Get());
    ASSERT_NE(fake->port, 0);
    TFileClientOptions options;
    options.replyTimeoutMs = 3000;  // the lost reply's; a loaded machine still answers the rest in time
    TFileClient& client = NewClient(options);
    client.notifyWindow = window.GetSafeHwnd();
    ASSERT_TRUE(client.Start(Entry(fake->port)));
    Heard heard;
    ASSERT_TRUE(fake->Next(client, heard));
    ASSERT_EQ(heard.Name(), kMsgGetServerInfoReq);
    fake->ReplyText(heard, ServerInfo("T1"));
    ASSERT_TRUE(fake->Next(client, heard));
    ASSERT_EQ(heard.Name(), kMsgDirReq);
    fake->ReplyText(heard, DirAck("", hostile));
    ASSERT_TRUE(PumpClient(
        client, [&] { return client.root.nodes.size() == 100000; }, 60000));

    if (c.relay) {
      StartServer();
      // The tree asked for again is never answered; the socket made anew is relayed.
      ASSERT_TRUE(client.SendDirReq(client.root.time));
      ASSERT_TRUE(fake->Next(client, heard));
      const std::string lost = heard.identity;
      FileSharePeer& engine = Peer();
      ASSERT_TRUE(fake->Serve(
          client,
          [&](const Heard& h) {
            std::vector<std::string> reply;
            if (h.identity != lost && engine.Exchange(h.frames, reply)) fake->Reply(h, reply);
          },
          [&] { return client.root.FindNode(L"\\Optics") != nullptr; }, 60000));
    } else {
      const int hostilePort = fake->port;
      fake.reset();
      ASSERT_TRUE(PumpClient(client, [&] { return client.connected == 0; }));
      settings.port = hostilePort;
      ASSERT_TRUE(server.Start(settings, data, Loopback())) << server.LastError();
      port = hostilePort;
      ASSERT_TRUE(PumpClient(
          client, [&] { return client.root.FindNode(L"\\Optics") != nullptr; }, 60000));
    }
    EXPECT_EQ(client.root.CountEntries(), 2u);
    EXPECT_NE(client.root.FindFile(L"\\Optics\\lens.ruva"), nullptr);
    client.Stop();
    server.Stop();
  }
}

TEST_F(FileClientTest, StartsOnlyWhatCanRunAndStopsEveryThreadItStarted) {
  TFileClient& idle = NewClient();
  EXPECT_FALSE(idle.Stop());
  EXPECT_EQ(idle.DrainNotifications(), 0u);
  EXPECT_FALSE(idle.SendDirReq(L""));
  for (const TServer& entry : {Entry(0), Entry(65534), Entry(70000)}) EXPECT_FALSE(idle.Start(entry));
  for (const wchar_t* address : {L"", L"bad host", L"a;b", L"-x", L"host:1", L"[::1]"}) {
    TServer entry = Entry(5000);
    entry.ipaddr = address;
    EXPECT_FALSE(idle.Start(entry)) << WideToUtf8(address);
  }

  // Nothing listens yet: the connection starts all the same and connects once the server does.
  port = FreePortBase();
  ASSERT_NE(port, 0);
  TFileClient& early = NewClient();
  early.notifyWindow = window.GetSafeHwnd();
  ASSERT_TRUE(early.Start(Entry(port)));
  early.DrainNotifications();
  EXPECT_EQ(early.connected, 0);
  ASSERT_TRUE(server.Start(Running(), data, Loopback())) << server.LastError();
  EXPECT_TRUE(PumpClient(early, [&] { return early.connected == 1 && !early.LocalFolder().empty(); }));

  // A second connection with the same id in the same context cannot have its endpoint, and
  // starts nothing.
  TZmqContext shared;
  TFileClient first(shared.Get(), 7, {});
  TFileClient second(shared.Get(), 7, {});
  ASSERT_TRUE(first.Start(Entry(port)));
  const std::size_t running = ThreadCount();
  EXPECT_FALSE(second.Start(Entry(port)));
  EXPECT_EQ(ThreadCount(), running);
  // A connection of another manager (another context) may use the same id.
  TZmqContext other;
  TFileClient elsewhere(other.Get(), 7, {});
  ASSERT_TRUE(elsewhere.Start(Entry(port)));
  EXPECT_TRUE(PumpClient(elsewhere, [&] { return elsewhere.connected == 1; }));

  // Each stop ends the connection's three threads: its own, the transfer and the relay.
  for (TFileClient* client : {&first, &elsewhere, &early}) {
    const std::size_t before = ThreadCount();
    EXPECT_TRUE(client->Stop());
    EXPECT_FALSE(client->Stop());
    EXPECT_TRUE(testing_support::PumpUntil([&] { return ThreadCount() == before - 3; }))
        << ThreadCount() << " threads, " << before << " before";
  }
}

}  // namespace
