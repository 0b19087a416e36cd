// The GUI side of a connection on its own: what each notice, reply and server notice does to the
// connection's state and course tree and which window messages it posts, with texts handed to
// the dispatch directly (no client thread, no server). Texts from a real or a hostile server
// arriving through the client thread are file_client_test.cpp's and file_client_hostile_test.cpp's.
#include <atomic>
#include <thread>

#include "platform/core/paths.h"
#include "platform/core/timers.h"
#include "quenvar/fileclient/dir_ack.h"
#include "tests/quenvar/fileclient/client_fixture.h"
#include "tests/shared/fileshare/store_fixture.h"

namespace {

using namespace client_fixture;
using namespace store_fixture;

std::string Nty(const char* name, int errorcode, int value1, int value2 = 0, const std::wstring& value = {}) {
  return TStdMsg(name, errorcode, value1, value2, value).ToString();
}

// Root 10:00 > A 10:00 (a.ruva, b.ruva, c.ruva, 10 bytes each), B 10:00.
const std::string kTree =
    "<path name=\"\" time=\"2024-05-01 10:00:00\">"
    "<path name=\"A\" time=\"2024-05-01 10:00:00\">"
    "<file name=\"a.ruva\" size=\"10\" auth=\"TODO:\" time=\"2024-05-01 10:00:00\" />"
    "<file name=\"b.ruva\" size=\"10\" auth=\"TODO:\" time=\"2024-05-01 10:00:00\" />"
    "<file name=\"c.ruva\" size=\"10\" auth=\"TODO:\" time=\"2024-05-01 10:00:00\" />"
    "</path><path name=\"B\" time=\"2024-05-01 10:00:00\" /></path>";

class NoticesTest : public ::testing::Test {
 protected:
  NoticesTest() : data(testing_support::MakeTempFolder("notices")), client(context.Get(), 3, Options(data)) {
    client.notifyWindow = window.GetSafeHwnd();
  }
  static TFileClientOptions Options(const std::string& folder) {
    TFileClientOptions options;
    options.dataFolder = folder;
    return options;
  }
  // Handles the texts and delivers what they posted.
  void Handle(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) client.HandleNotification(text);
    platform::PumpPostedMessages();
  }
  std::size_t Taken(unsigned message) {
    const std::size_t n = window.Count(message);
    window.posted.clear();
    return n;
  }
  TFileItem* Item(const wchar_t* path) { return client.root.FindFile(path); }

  std::string data;
  TZmqContext context;
  RecordingWindow window;
  TFileClient client;
};

TEST_F(NoticesTest, DownloadNoticesSetTheEntrysStateAndOnlyCompletionsAreThrottled) {
  Handle({DirAck("", kTree)});
  window.posted.clear();
  platform::testclock::Enable(true);
  platform::testclock::Advance(5000);
  TFileItem* a = Item(L"\\A\\a.ruva");
  TFileItem* b = Item(L"\\A\\b.ruva");
  TFileItem* c = Item(L"\\A\\c.ruva");

  Handle({Nty(kMsgDownloadNty, 0, -1, 0, L"\\A\\a.ruva")});
  EXPECT_EQ(a->state, kFileQueued);
  EXPECT_EQ(a->localSize, -1);
  Handle({Nty(kMsgDownloadNty, 0, 4, 0, L"\\A\\a.ruva")});
  EXPECT_EQ(a->state, kFileDownloading);
  ASSERT_EQ(window.posted.size(), 2u);
  EXPECT_EQ(window.posted[1].message, WM_FILECLIENT_DOWNLOAD);
  EXPECT_EQ(window.posted[1].wParam, 3u);
  EXPECT_EQ(window.posted[1].lParam, reinterpret_cast<platform::LParam>(a));
  window.posted.clear();

  // Two files done within a second: both are downloaded, only the first is told.
  Handle({Nty(kMsgDownloadNty, 0, 10, 0, L"\\A\\a.ruva"), Nty(kMsgDownloadNty, 0, 10, 0, L"\\A\\b.ruva")});
  EXPECT_EQ(a->state, kFileDownloaded);
  EXPECT_EQ(b->state, kFileDownloaded);
  EXPECT_EQ(b->localSize, 10);
  EXPECT_EQ(Taken(WM_FILECLIENT_DOWNLOAD), 1u);
  // Queued and failed files are told at once all the same.
  Handle({Nty(kMsgDownloadNty, 0, -1, 0, L"\\A\\c.ruva"), Nty(kMsgDownloadNty, 1, 0, 0, L"\\A\\c.ruva")});
  EXPECT_EQ(c->state, kFileNotDownloaded);
  EXPECT_EQ(c->localSize, 0);
  EXPECT_EQ(Taken(WM_FILECLIENT_DOWNLOAD), 2u);
  platform::testclock::Advance(999);
  Handle({Nty(kMsgDownloadNty, 0, 10, 0, L"\\A\\c.ruva")});
  EXPECT_EQ(Taken(WM_FILECLIENT_DOWNLOAD), 0u);
  platform::testclock::Advance(1);
  Handle({Nty(kMsgDownloadNty, 0, 10, 0, L"\\A\\c.ruva")});
  EXPECT_EQ(Taken(WM_FILECLIENT_DOWNLOAD), 1u);
  // A file the tree does not list is passed over.
  Handle({Nty(kMsgDownloadNty, 0, 10, 0, L"\\A\\gone.ruva")});
  EXPECT_TRUE(window.posted.empty());
  platform::testclock::Enable(false);
}

TEST_F(NoticesTest, ConnectionNoticesKeepTheirFieldsAndUploadNoticesWaitForAnUpload) {
  Handle({Nty(kMsgConnectStateNty, 0, 0), Nty(kMsgConnectStateNty, 0, 0)});
  EXPECT_EQ(client.connected, 1);
  ASSERT_EQ(window.posted.size(), 1u);
  EXPECT_EQ(window.posted[0].message, WM_FILECLIENT_CONNECT_STATE);
  EXPECT_EQ(window.posted[0].lParam, 1);
  window.posted.clear();
  Handle({Nty(kMsgConnectStateNty, 1, 0)});
  EXPECT_EQ(client.connected, 0);
  EXPECT_EQ(window.posted.back().lParam, 0);
  window.posted.clear();

  // Upload notices count only for the upload asked for last (file_client_test.cpp): before any,
  // none does.
  Handle({Nty(kMsgUploadNty, 0, kUploadDone, 100), Nty(kMsgUploadNty, 0, kUploadDone, 100, L"0")});
  EXPECT_EQ(client.uploadState, 0);
  EXPECT_EQ(client.uploadPercent, 0);
  EXPECT_TRUE(window.posted.empty());

  // Nothing happens without a window, nor for a text that is no notice.
  client.notifyWindow = 0;
  Handle({Nty(kMsgConnectStateNty, 0, 0), "", "<", "STOP_ACK", TMsg(kMsgStopAck).ToString()});
  EXPECT_EQ(client.connected, 1);
  EXPECT_TRUE(window.posted.empty());
}

TEST_F(NoticesTest, TakesOnlyALabelThatCanNameAFolderAndOnlyAPrintableName) {
  EXPECT_EQ(client.LocalFolder(), L"");
  const char* labels[] = {"", "..", ".", "../../x", "a/b", "/abs", "a\\b", "C:", "x\x01y", "con", "trailing."};
  for (const char* label : labels) {
    Handle({ServerInfo(label, "Lab")});
    EXPECT_EQ(client.LocalFolder(), L"") << label;
  }
  EXPECT_EQ(client.Server().name, L"Lab");
  EXPECT_EQ(Taken(WM_FILECLIENT_SERVER_INFO), 1u);

  Handle({ServerInfo("T1", "Lab"), ServerInfo("T1", "Lab")});
  EXPECT_EQ(client.LocalFolder(), Utf8ToWide(data + "/recvfiles/T1"));
  EXPECT_EQ(Taken(WM_FILECLIENT_SERVER_INFO), 1u);
  for (const char* label : labels) Handle({ServerInfo(label, "Lab")});
  EXPECT_EQ(client.Server().label, L"T1");
  Handle({ServerInfo("T1", "Bell\x07"), ServerInfo("T1", std::string(300, 'n'))});
  EXPECT_EQ(client.Server().name, L"Lab");
  EXPECT_EQ(Taken(WM_FILECLIENT_SERVER_INFO), 0u);
  // A description that is none changes nothing.
  Handle({"<get_server_info_ack><nothing /></get_server_info_ack>", "<get_server_info_ack />"});
  EXPECT_EQ(client.Server().label, L"T1");
}

TEST_F(NoticesTest, TheLabelIsReadWholeWhileTheServerReplacesIt) {
  // The client thread reads the local folder whenever a download begins.
  const std::wstring one = Utf8ToWide(data + "/recvfiles/L1");
  const std::wstring two = Utf8ToWide(data + "/recvfiles/Label-two-is-longer-than-the-first");
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      const std::wstring folder = client.LocalFolder();
      if (!folder.empty() && folder != one && folder != two) ++torn;
    }
  });
  for (int i = 0; i < 2000; ++i)
    client.HandleNotification(ServerInfo(i % 2 == 0 ? "L1" : "Label-two-is-longer-than-the-first"));
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}

TEST_F(NoticesTest, ADirAckFillsTheTreeWithItsLocalStatesAndOneForAnUnknownNodeIsAnError) {
  Handle({ServerInfo("T1", "Lab")});
  platform::MakeFolders(data + "/recvfiles/T1/A");
  MakeFile(data + "/recvfiles/T1/A/a.ruva", "0123456789");
  window.posted.clear();

  Handle({DirAck("", kTree)});
  EXPECT_EQ(client.root.time, L"2024-05-01 10:00:00");
  EXPECT_EQ(Item(L"\\A\\a.ruva")->state, kFileDownloaded);
  EXPECT_EQ(Item(L"\\A\\b.ruva")->state, kFileNotDownloaded);
  EXPECT_NE(client.root.FindNode(L"\\B"), nullptr);
  EXPECT_EQ(Taken(WM_FILECLIENT_LIST_CHANGED), 1u);

  Handle({DirAck("", ""), "<dir_ack name=\"\" />"});
  EXPECT_TRUE(window.posted.empty());
  Handle({DirAck("\\Nowhere", "<path name=\"Nowhere\" time=\"2024-05-01 11:00:00\" />")});
  ASSERT_EQ(window.posted.size(), 1u);
  EXPECT_EQ(window.posted[0].message, WM_FILECLIENT_ERROR);
  EXPECT_EQ(window.posted[0].lParam, FS_ERR_PATH_NOT_FOUND);
  window.posted.clear();

  // A course answered on its own merges into that course, its copies checked in its folder.
  MakeFile(data + "/recvfiles/T1/A/new.ruva", "12");
  Handle({DirAck("\\A",
                 "<path name=\"A\" time=\"2024-05-01 11:00:00\"><file name=\"new.ruva\" size=\"2\" auth=\"\" "
                 "time=\"2024-05-01 11:00:00\" /></path>")});
  ASSERT_NE(Item(L"\\A\\new.ruva"), nullptr);
  EXPECT_EQ(Item(L"\\A\\new.ruva")->state, kFileDownloaded);
  EXPECT_EQ(Taken(WM_FILECLIENT_LIST_CHANGED), 1u);
}

TEST_F(NoticesTest, ATreeGrowsNoLargerThanItsRoomAndTakesTheFirstEntriesOfAReplyTooLargeForIt) {
  std::string many = "<path name=\"\" time=\"2024-05-01 10:00:00\">";
  for (int i = 0; i < 20; ++i) {
    many += "<file name=\"f" + std::to_string(i) + ".ruva\" size=\"1\" auth=\"\" time=\"2024-05-01 10:00:00\" />";
  }
  many += "</path>";
  for (const std::size_t room : {8, 2}) {
    TDirNode root;
    EXPECT_EQ(MergeDirAck(root, DirAck("", many), "", room), DirAckResult::Merged);
    EXPECT_EQ(root.CountEntries(), room);
    EXPECT_NE(root.FindFile(L"\\f" + std::to_wstring(room - 1) + L".ruva"), nullptr);
  }
}

TEST_F(NoticesTest, ServerRepliesBecomeErrorsAndServerNoticesEditTheTree) {
  Handle({DirAck("", kTree)});
  window.posted.clear();
  Handle({Nty(kMsgAddCourseAck, FS_ERR_COURSE_EXISTS, 0, 0, L"A"), Nty(kMsgDelCourseAck, 0, 0, 0, L"A"),
          Nty(kMsgDeleteFileAck, FS_ERR_FILE_NOT_FOUND, 0, 0, L"\\A\\x")});
  ASSERT_EQ(window.posted.size(), 2u);
  EXPECT_EQ(window.posted[0].lParam, FS_ERR_COURSE_EXISTS);
  EXPECT_EQ(window.posted[1].lParam, FS_ERR_FILE_NOT_FOUND);
  window.posted.clear();

  Handle({Nty(kMsgDeleteFilePub, 0, 0, 0, L"\\A\\b.ruva")});
  EXPECT_EQ(Item(L"\\A\\b.ruva"), nullptr);
  EXPECT_NE(Item(L"\\A\\a.ruva"), nullptr);
  Handle({Nty(kMsgDelCoursePub, 0, 0, 0, L"B")});
  EXPECT_EQ(client.root.FindNode(L"\\B"), nullptr);
  EXPECT_EQ(Taken(WM_FILECLIENT_LIST_CHANGED), 2u);
  // Notices of what the tree does not hold change nothing and tell nothing.
  Handle({Nty(kMsgDelCoursePub, 0, 0, 0, L"Z"), Nty(kMsgDeleteFilePub, 0, 0, 0, L"\\..\\x"),
          Nty(kMsgAddCoursePub, 0, 0, 0, L"New"), Nty(kMsgUploadPub, 0, 0, 0, L"\\A\\n.ruva")});
  EXPECT_TRUE(window.posted.empty());
}

}  // namespace
