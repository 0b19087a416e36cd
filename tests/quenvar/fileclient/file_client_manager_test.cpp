// The client manager: slots and their ids, the saved list of servers (written after every change,
// atomically, also before recvfiles/ exists; read back in slot order; damaged or overlong lists),
// the connections' notices taken for the window that listens, and its context ended only after
// every connection stopped. Connections themselves are file_client_test.cpp's; the main frame's
// use of the manager is main_frame_test.cpp's, a classroom under load classroom_test.cpp's.
#include <filesystem>

#include "quenvar/fileclient/file_client_manager.h"
#include "tests/pellune/engine/engine_fixture.h"
#include "tests/quenvar/fileclient/client_fixture.h"

namespace {

using namespace engine_fixture;
using namespace client_fixture;

// Copies the plain entry for `port` and sets its comment, which the tests use as a tag to find
// each server again in slot order and in the saved list.
TServer Server(int port, const std::wstring& comment) {
  TServer entry = Entry(port);
  entry.comment = comment;
  return entry;
}

// Each test gets a data folder under the engine fixture's base and collects the manager's log
// lines in `logged`, so a test can check how many lines were logged.
class ManagerTest : public EngineTest {
 protected:
  ManagerTest() : home(base + "/quenvar") {}

  // Each call builds fresh options. Every manager made from them shares `home` and appends to the
  // same `logged` vector.
  TFileClientManagerOptions Options() {
    TFileClientManagerOptions options;
    options.dataFolder = home;
    options.log = [this](const std::string& line) { logged.push_back(line); };
    return options;
  }
  std::string ListPath() const { return home + "/recvfiles/ServerList.kvo"; }
  // The comments of the saved list's servers, in the file's order.
  std::vector<std::wstring> SavedComments() const {
    // Reads the file through the same loader the manager uses, so the order returned is the file's
    // order, not the slots'.
    std::vector<TServer> list;
    LoadServerList(list, Utf8ToWide(ListPath()), false);
    std::vector<std::wstring> comments;
    for (const TServer& entry : list) comments.push_back(entry.comment);
    return comments;
  }
  // The folder is made here because this helper calls the free save function directly, without the
  // manager that would make it.
  void SaveList(const std::vector<TServer>& list) {
    platform::MakeFolders(home + "/recvfiles");
    ASSERT_TRUE(::SaveServerList(list, Utf8ToWide(ListPath())));
  }
  // On each round it polls every connection first, then delivers posted window messages, then
  // checks the condition. It gives up when PumpUntil does.
  bool PumpManager(TFileClientManager& manager, const std::function<bool()>& condition) {
    return testing_support::PumpUntil([&] {
      manager.PollAll();
      platform::PumpPostedMessages();
      return condition();
    });
  }

  std::string home;
  std::vector<std::string> logged;
  RecordingWindow window;
};

// Nothing listens on the port of these servers: a connection starts all the same.
const int kNobody = FreePortBase();

TEST_F(ManagerTest, IdsAreSlotsThatRemovedServersFreeAndTheListFollowsEveryChange) {
  TFileClientManager manager(Options());
  manager.SetNotifyWindow(window.GetSafeHwnd());
  // No recvfiles/ yet: the first server added is saved all the same.
  ASSERT_FALSE(platform::FolderExists(home + "/recvfiles"));
  // With an empty manager the ids come out as the next free slot each time: L"a" - L'a' is 0, then
  // 1, then 2.
  for (const wchar_t* name : {L"a", L"b", L"c"}) EXPECT_EQ(manager.AddClient(Server(kNobody, name)), name[0] - L'a');
  EXPECT_EQ(SavedComments(), (std::vector<std::wstring>{L"a", L"b", L"c"}));
  // Sent, not posted: the window has them before the call returns.
  ASSERT_EQ(window.Count(WM_FILECLIENT_SERVER_ADDED), 3u);
  // The third notice is the third server's, so its wParam is its slot id, 2.
  EXPECT_EQ(window.posted[2].wParam, 2u);

  manager.RemoveClient(1);
  EXPECT_EQ(manager.SlotCount(), 3u);
  EXPECT_EQ(manager.GetClient(1), nullptr);
  EXPECT_EQ(manager.GetClient(2)->id, 2);
  EXPECT_EQ(SavedComments(), (std::vector<std::wstring>{L"a", L"c"}));
  ASSERT_EQ(window.Count(WM_FILECLIENT_SERVER_REMOVED), 1u);
  EXPECT_EQ(window.posted.back().wParam, 1u);
  // The lowest free slot is taken again. Because the list is written in slot order, L"d" is saved
  // between L"a" and L"c".
  EXPECT_EQ(manager.AddClient(Server(kNobody, L"d")), 1);
  EXPECT_EQ(SavedComments(), (std::vector<std::wstring>{L"a", L"d", L"c"}));

  // Trace: slots are a, d, c. Removing 2 drops the last slot, so the count is 2. The ids -1, 2 and
  // 7 name no server, so nothing is removed and no notice is sent. Removing 0 leaves a hole in
  // front of d, and removing 1 trims both empty slots.
  manager.RemoveClient(2);
  EXPECT_EQ(manager.SlotCount(), 2u);
  for (int id : {-1, 2, 7}) manager.RemoveClient(id);  // no such server
  EXPECT_EQ(window.Count(WM_FILECLIENT_SERVER_REMOVED), 2u);
  manager.RemoveClient(0);
  EXPECT_EQ(manager.SlotCount(), 2u) << "a hole before the last server stays";
  manager.RemoveClient(1);
  EXPECT_EQ(manager.SlotCount(), 0u);
  EXPECT_TRUE(SavedComments().empty());
  EXPECT_TRUE(Exists(ListPath()));
}

TEST_F(ManagerTest, AnEleventhServerIsRefusedAndChangesNothing) {
  TFileClientManager manager(Options());
  // Fills every slot, and each add rewrites the list.
  for (int i = 0; i < kMaxUserServers; ++i) ASSERT_EQ(manager.AddClient(Server(kNobody, std::to_wstring(i))), i);
  const std::string saved = Read(ListPath());
  manager.SetNotifyWindow(window.GetSafeHwnd());
  ::unlink(ListPath().c_str());
  // The list file was deleted first, so any write made by the refused add would show up as the
  // file existing again.
  EXPECT_EQ(manager.AddClient(Server(kNobody, L"eleventh")), -1);
  EXPECT_EQ(manager.SlotCount(), static_cast<std::size_t>(kMaxUserServers));
  EXPECT_FALSE(Exists(ListPath())) << "the list was written";
  EXPECT_TRUE(window.posted.empty());
  // A hole is taken again.
  manager.RemoveClient(4);
  // Slot 4 is freed and filled again. The list is then rewritten with L"again" in place of L"4",
  // so it differs from the copy read earlier.
  EXPECT_EQ(manager.AddClient(Server(kNobody, L"again")), 4);
  EXPECT_EQ(manager.AddClient(Server(kNobody, L"eleventh")), -1);
  EXPECT_NE(Read(ListPath()), saved);
}

TEST_F(ManagerTest, TheNextStartNumbersTheSavedServersWithoutGapsAndTakesWhatTheyReported) {
  Start();
  {
    TFileClientManager first(Options());
    // Only this entry points at the running engine. The second has no listener, and the third has
    // an address no connection can use.
    first.AddClient(Server(port, L"lab"));
    first.AddClient(Server(kNobody, L"gone"));
    TServer bad = Server(5000, L"bad address");
    bad.ipaddr = L"no such;host";
    first.AddClient(bad);
    first.SetNotifyWindow(window.GetSafeHwnd());
    // The label comes from the server's own description, not from what was entered.
    ASSERT_TRUE(PumpManager(first, [&] { return first.GetClient(0)->Server().label == L"T1"; }));
    EXPECT_FALSE(first.GetClient(2)->IsStarted());
    first.RemoveClient(1);
    // Only slot 0 can connect, so every connect-state notice must carry its id, 0.
    ASSERT_TRUE(PumpManager(first, [&] { return window.Count(WM_FILECLIENT_CONNECT_STATE) > 0; }));
    for (const Posted& p : window.posted) {
      if (p.message == WM_FILECLIENT_CONNECT_STATE) {
        EXPECT_EQ(p.wParam, 0u);
      }
    }
  }
  std::vector<TServer> saved;
  ASSERT_TRUE(LoadServerList(saved, Utf8ToWide(ListPath()), false));
  ASSERT_EQ(saved.size(), 2u);
  // The entry keeps the label and name the server reported, and L"gone" is absent because it was
  // removed before the manager was destroyed.
  EXPECT_EQ(saved[0].label, L"T1");
  EXPECT_EQ(saved[0].name, L"Physics lab");
  EXPECT_EQ(saved[1].ipaddr, L"no such;host") << "a server that could not start is kept as entered";
  EXPECT_EQ(saved[1].port, 5000);

  // The two saved entries take slots 0 and 1, with no gap where L"gone" was. Only the reachable
  // one starts.
  TFileClientManager next(Options());
  ASSERT_TRUE(next.LoadServerList());
  ASSERT_EQ(next.SlotCount(), 2u);
  EXPECT_EQ(next.GetClient(1)->id, 1);
  EXPECT_TRUE(next.GetClient(0)->IsStarted());
  EXPECT_FALSE(next.GetClient(1)->IsStarted());
  next.SetNotifyWindow(window.GetSafeHwnd());
  EXPECT_EQ(next.GetClient(0)->notifyWindow, window.GetSafeHwnd());
  EXPECT_TRUE(PumpManager(next, [&] { return next.GetClient(0)->connected == 1; }));
  EXPECT_TRUE(logged.empty());
}

TEST_F(ManagerTest, EveryServerOfASavedListStartsUpToSixtyFourAndTheRestIsLogged) {
  struct Case {
    int saved;
    std::size_t started;
    bool logs;
  };
  // 12 saved entries all start. Of 70, the first 64 start and one log line names the full count.
  for (const Case c : {Case{12, 12, false}, Case{70, 64, true}}) {
    SCOPED_TRACE(c.saved);
    std::vector<TServer> list;
    for (int i = 0; i < c.saved; ++i) list.push_back(Server(kNobody, std::to_wstring(i)));
    SaveList(list);
    logged.clear();
    TFileClientManager manager(Options());
    ASSERT_TRUE(manager.LoadServerList());
    ASSERT_EQ(manager.SlotCount(), c.started);
    for (std::size_t i = 0; i < c.started; ++i) {
      EXPECT_TRUE(manager.GetClient(static_cast<int>(i))->IsStarted()) << i;
      EXPECT_EQ(manager.GetClient(static_cast<int>(i))->Server().comment, std::to_wstring(i));
    }
    ASSERT_EQ(logged.size(), c.logs ? 1u : 0u);
    if (c.logs) {
      EXPECT_NE(logged[0].find("70 servers"), std::string::npos) << logged[0];
    }
  }
}

TEST_F(ManagerTest, ASavedServerOnAPortNoServerCanUseLoadsUnstartedAndIsSavedBackAsItWas) {
  // A server listens on its port and the two above it.
  const struct {
    int port;
    bool started;
  } cases[] = {{4999, false}, {5000, true}, {65533, true}, {65534, false}, {65535, false}, {70000, false}};
  std::vector<TServer> list;
  for (const auto& c : cases) list.push_back(Server(c.port, std::to_wstring(c.port)));
  SaveList(list);
  const std::string saved = Read(ListPath());
  TFileClientManager manager(Options());
  ASSERT_TRUE(manager.LoadServerList());
  ASSERT_EQ(manager.SlotCount(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].port);
    const TFileClient* client = manager.GetClient(static_cast<int>(i));
    ASSERT_NE(client, nullptr) << "an entry is never lost";
    EXPECT_EQ(client->IsStarted(), cases[i].started);
    EXPECT_EQ(manager.ServerOf(static_cast<int>(i)).port, cases[i].port);
  }
  ASSERT_TRUE(manager.SaveServerList());
  // Every entry, started or not, is saved back byte for byte as it was read.
  EXPECT_EQ(Read(ListPath()), saved);
}

TEST_F(ManagerTest, ADamagedListStartsNoServerIsLoggedAndKeptAside) {
  struct Case {
    const char* what;
    std::string bytes;
    bool damaged;
  };
  const Case cases[] = {
      {"empty, as a list without servers is saved", "", false},
      {"not XML", "these are not the servers", true},
      {"cut short", "<server>\r\n    <label>T1</label>\r\n    <ipaddr>127.0", true},
      {"nested without end", std::string(100000, '<'), true},
      {"binary", std::string("\0\xff\x01<server>", 11), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink((ListPath() + ".bad").c_str());
    platform::MakeFolders(home + "/recvfiles");
    MakeFile(ListPath(), c.bytes);
    logged.clear();
    TFileClientManager manager(Options());
    EXPECT_FALSE(manager.LoadServerList());
    EXPECT_EQ(manager.SlotCount(), 0u);
    EXPECT_EQ(logged.size(), c.damaged ? 1u : 0u);
    EXPECT_EQ(Exists(ListPath() + ".bad"), c.damaged);
    if (c.damaged) {
      // The damaged bytes are moved aside unchanged, including embedded NUL and 0xff bytes.
      EXPECT_EQ(Read(ListPath() + ".bad"), c.bytes);
    }
    // After a failed load, saving writes a fresh, empty list over the damaged file.
    EXPECT_TRUE(manager.SaveServerList());
    EXPECT_TRUE(SavedComments().empty());
  }
  ::unlink(ListPath().c_str());
  logged.clear();
  TFileClientManager none(Options());
  EXPECT_FALSE(none.LoadServerList());
  EXPECT_TRUE(logged.empty()) << "no list yet is no damage";
}

TEST_F(ManagerTest, ASaveThatFailsLeavesTheOldListWhole) {
  TFileClientManager manager(Options());
  manager.AddClient(Server(kNobody, L"kept"));
  const std::string saved = Read(ListPath());
  // Under a 16-byte file size limit the new list cannot be written. The save reports failure, the
  // old file stays intact, and no leftover temporary file is found in the folder.
  EXPECT_FALSE(testing_support::WithFileSizeLimit(16, [&] { return manager.SaveServerList(); }));
  EXPECT_EQ(Read(ListPath()), saved);
  // The server is added all the same; the list is written at the next change.
  EXPECT_TRUE(testing_support::WithFileSizeLimit(16, [&] { return manager.AddClient(Server(kNobody, L"x")) == 1; }));
  EXPECT_EQ(Read(ListPath()), saved);
  EXPECT_EQ(FilesBelow(home + "/recvfiles"), std::vector<std::string>{"ServerList.kvo"}) << "a temporary file was left";
}

TEST_F(ManagerTest, ManagersInOneProcessKeepApartAndEndTheirContextOnlyAfterEveryConnectionStopped) {
  Start();
  // The thread count before any connection exists, which the end of the test must return to.
  const std::size_t threads = ThreadCount();
  TFileClientManager a(Options());
  TFileClientManagerOptions otherOptions = Options();
  otherOptions.dataFolder = base + "/other";
  TFileClientManager b(otherOptions);
  EXPECT_FALSE(a.HasContext()) << "a context is made only for a connection";
  // Both connections have id 0, which names their in-process endpoints.
  ASSERT_EQ(a.AddClient(Entry(port)), 0);
  ASSERT_EQ(b.AddClient(Entry(port)), 0);
  EXPECT_TRUE(a.GetClient(0)->IsStarted());
  EXPECT_TRUE(b.GetClient(0)->IsStarted());
  ASSERT_TRUE(PumpManager(a, [&] {
    b.PollAll();
    return a.GetClient(0)->connected == 1 && b.GetClient(0)->connected == 1;
  }));

  // Ending a's context stops its connection and empties its slots, while b, on its own context,
  // stays connected.
  a.EndContext();
  EXPECT_FALSE(a.HasContext());
  EXPECT_EQ(a.SlotCount(), 0u);
  EXPECT_EQ(b.GetClient(0)->connected, 1);
  // Stopping every connection does not end the context; only EndContext does, and then the thread
  // count falls back to the baseline.
  b.StopAll();
  EXPECT_TRUE(b.HasContext());
  b.EndContext();
  EXPECT_TRUE(testing_support::PumpUntil([&] { return ThreadCount() <= threads; }));
  // A manager ended can serve again, with a new context.
  ASSERT_EQ(a.AddClient(Entry(port)), 0);
  EXPECT_TRUE(a.HasContext());
  EXPECT_TRUE(PumpManager(a, [&] { return a.GetClient(0)->connected == 1; }));
}

}  // namespace
