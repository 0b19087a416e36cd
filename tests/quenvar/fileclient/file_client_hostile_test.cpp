// The client against servers that do not play fair, built from raw sockets in the test: labels
// and names that are no folder names, trees too deep or too large, replies that answer another
// request, an upload echo that names another local file, a reply that never comes, a source
// that shrinks, and the download queue after refusals. Whatever they send, nothing is written
// outside recvfiles/<label> and no local file is read but the one chosen. A real server is
// file_client_test.cpp's.
#include <unistd.h>

#include "tests/quenvar/fileclient/client_fixture.h"
#include "tests/shared/fileshare/store_fixture.h"

namespace {

using namespace client_fixture;
using namespace store_fixture;

std::string FileEntry(const std::string& name, std::int64_t size) {
  return "<file name=\"" + name + "\" size=\"" + std::to_string(size) + "\" auth=\"\" time=\"2024-05-01 10:00:00\" />";
}

// Root > C (a.ruva, b.ruva, c.ruva of 10 bytes, big.ruva of 3 chunks and 10 bytes).
const std::string kTree =
    "<path name=\"\" time=\"2024-05-01 10:00:00\"><path name=\"C\" time=\"2024-05-01 10:00:00\">" +
    FileEntry("a.ruva", 10) + FileEntry("b.ruva", 10) + FileEntry("c.ruva", 10) +
    FileEntry("big.ruva", 3 * 65536 + 10) + "</path></path>";

TFileBlock BlockOf(const Heard& heard) {
  TFileBlock block;
  ReadBlock(heard.Text(), block);
  return block;
}

std::string Ack(const char* name, const std::wstring& path, int index, int csize, const std::wstring* src = nullptr) {
  TFileBlock block;
  block.filename = path;
  block.index = index;
  block.csize = csize;
  return TextFrame(BlockMsgText(name, block, src));
}

class HostileTest : public ::testing::Test {
 protected:
  HostileTest()
      : base(testing_support::MakeTempFolder("hostile")), home(base + "/quenvar"), server(serverContext.Get()) {
    MakeFolder(base + "/outside");
    MakeFile(base + "/canary.txt", "canary");
    MakeFile(base + "/outside/secret.txt", "secret");
  }
  ~HostileTest() override {
    clients.clear();
    EXPECT_EQ(Read(base + "/canary.txt"), "canary");
    EXPECT_EQ(Read(base + "/outside/secret.txt"), "secret");
  }

  // A started connection that has its description (with `label`) and `tree` from the server.
  TFileClient& Introduced(const std::string& label, const std::string& tree, TFileClientOptions options = {}) {
    options.dataFolder = home;
    clients.push_back(std::make_unique<TFileClient>(clientContext.Get(), static_cast<int>(clients.size()), options));
    TFileClient& client = *clients.back();
    client.notifyWindow = window.GetSafeHwnd();
    EXPECT_TRUE(client.Start(Entry(server.port)));
    Heard heard;
    EXPECT_TRUE(server.Next(client, heard));
    EXPECT_EQ(heard.Name(), kMsgGetServerInfoReq);
    server.ReplyText(heard, ServerInfo(label));
    EXPECT_TRUE(server.Next(client, heard));
    EXPECT_EQ(heard.Name(), kMsgDirReq);
    server.ReplyText(heard, DirAck("", tree));
    EXPECT_TRUE(PumpClient(client, [&] { return !client.root.time.empty(); }));
    return client;
  }
  // The next request, which must be a download of `path` at chunk `index`.
  Heard ExpectDownload(TFileClient& client, const std::wstring& path, int index = 0) {
    Heard heard;
    EXPECT_TRUE(server.Next(client, heard));
    EXPECT_EQ(heard.Name(), kMsgDownloadReq);
    EXPECT_EQ(BlockOf(heard).filename, path);
    EXPECT_EQ(BlockOf(heard).index, index);
    return heard;
  }
  // Answers the next request, a tree request, with `node`, and makes sure the reply was handled.
  void AnswerTree(TFileClient& client, const std::string& node) {
    ASSERT_TRUE(client.SendDirReq(client.root.time));
    Heard heard;
    ASSERT_TRUE(server.Next(client, heard));
    ASSERT_EQ(heard.Name(), kMsgDirReq);
    server.ReplyText(heard, DirAck("", node));
    ASSERT_TRUE(client.SendDirReq(client.root.time));
    ASSERT_TRUE(server.Next(client, heard));
    server.ReplyText(heard, DirAck("", ""));
    client.DrainNotifications();
  }
  static int State(TFileClient& client, const std::wstring& path) {
    const TFileItem* item = client.root.FindFile(path);
    return item != nullptr ? item->state : -1;
  }

  std::string base;
  std::string home;
  TZmqContext serverContext;
  TZmqContext clientContext;
  FakeServer server;
  RecordingWindow window;
  std::vector<std::unique_ptr<TFileClient>> clients;
};

TEST_F(HostileTest, ALabelThatCanNameNoFolderHereRefusesDownloadsAndWritesNothing) {
  for (const char* label : {"..", "../../x", "/abs", "a/b", "a\\b", "", "x\x01y", "NUL"}) {
    SCOPED_TRACE(label);
    TFileClient& client = Introduced(label, kTree);
    EXPECT_EQ(client.LocalFolder(), L"");
    ASSERT_TRUE(client.SendAddDownload(L"\\C\\a.ruva"));
    EXPECT_TRUE(PumpClient(client, [&] { return window.Count(WM_FILECLIENT_DOWNLOAD) > 0; }));
    EXPECT_EQ(State(client, L"\\C\\a.ruva"), kFileNotDownloaded);
    // Nothing was asked for: the next request is the one sent now.
    ASSERT_TRUE(client.SendDirReq(L""));
    Heard heard;
    ASSERT_TRUE(server.Next(client, heard));
    EXPECT_EQ(heard.Name(), kMsgDirReq);
    server.ReplyText(heard, DirAck("", ""));
    window.posted.clear();
    clients.back()->Stop();
  }
  EXPECT_FALSE(Exists(home));
}

TEST_F(HostileTest, TreesWithUnsafeNamesOrBeyondTheBoundsKeepOnlyWhatIsSafe) {
  TFileClientOptions options;
  options.maxTreeEntries = 1000;
  TFileClient& client = Introduced("T1", "<path name=\"\" time=\"2024-05-01 09:00:00\" />", options);

  std::string unsafe = "<path name=\"\" time=\"2024-05-01 10:00:00\">";
  for (const char* name : {"..", "a/b", "/etc", "C:\\x", "x&#1;y", "."}) {
    unsafe += std::string("<path name=\"") + name + "\" time=\"t\">" + FileEntry("in.ruva", 1) + "</path>";
    unsafe += FileEntry(name, 1);
  }
  unsafe += FileEntry("..", 1) + FileEntry("../../canary.txt", 6) + FileEntry("\\..\\x", 1);
  unsafe += "<path name=\"Good\" time=\"t\">" + FileEntry("ok.ruva", 5) + "</path>";
  std::string deep;
  for (int i = 0; i < 100; ++i) deep += "<path name=\"d" + std::to_string(i) + "\" time=\"t\">";
  for (int i = 0; i < 100; ++i) deep += "</path>";
  // Deeper than any path: the reply is not read at all.
  AnswerTree(client, unsafe + deep + "</path>");
  EXPECT_EQ(client.root.CountEntries(), 0u);
  AnswerTree(client, unsafe + "</path>");
  ASSERT_NE(client.root.FindFile(L"\\Good\\ok.ruva"), nullptr);
  EXPECT_EQ(client.root.CountEntries(), 2u);

  // Many times more entries than a tree may hold: the first so many are taken.
  std::string many = "<path name=\"\" time=\"2024-05-01 11:00:00\"><path name=\"H\" time=\"2024-05-01 11:00:00\">";
  for (int i = 0; i < 5000; ++i) many += FileEntry("h" + std::to_string(i) + ".ruva", 1);
  AnswerTree(client, many + "</path></path>");
  EXPECT_EQ(client.root.CountEntries(), 1000u);
  EXPECT_NE(client.root.FindFile(L"\\H\\h996.ruva"), nullptr);

  // A reply larger than any tree drops the connection; a new one asks who the server is.
  ASSERT_TRUE(client.SendDirReq(L""));
  Heard heard;
  ASSERT_TRUE(server.Next(client, heard));
  const std::string first = heard.identity;
  server.ReplyText(heard, DirAck("", std::string(17 << 20, ' ')));
  ASSERT_TRUE(server.Next(client, heard));
  EXPECT_NE(heard.identity, first);
  EXPECT_EQ(heard.Name(), kMsgGetServerInfoReq);
  server.ReplyText(heard, ServerInfo("T1"));
  // The description starts the tree afresh, and it is asked for whole.
  ASSERT_TRUE(server.Serve(
      client,
      [&](const Heard& h) {
        server.ReplyText(h, h.Name() == kMsgDirReq ? DirAck("", unsafe + "</path>") : ServerInfo("T1"));
      },
      [&] { return client.root.CountEntries() == 2 && client.root.FindFile(L"\\Good\\ok.ruva") != nullptr; }));

  // The one safe file downloads into its course's folder, and only there.
  ASSERT_TRUE(client.SendAddDownload(L"\\Good\\ok.ruva"));
  ASSERT_TRUE(server.Serve(
      client,
      [&](const Heard& h) {
        if (h.Name() == kMsgDownloadReq) {
          server.Reply(h, {Ack(kMsgDownloadAck, L"\\Good\\ok.ruva", 0, 5), "12345"});
        } else {
          server.ReplyText(h, h.Name() == kMsgDirReq ? DirAck("", unsafe + "</path>") : ServerInfo("T1"));
        }
      },
      [&] { return State(client, L"\\Good\\ok.ruva") == kFileDownloaded; }));
  EXPECT_EQ(FilesBelow(home), std::vector<std::string>{"recvfiles/T1/Good/ok.ruva"});
}

TEST_F(HostileTest, AReplyIsReadIntoTheRoomItsTreeHasLeftAndARemovalLeavesMore) {
  TFileClientOptions options;
  options.maxTreeEntries = 10;
  const auto course = [](const std::string& name, int files, const std::string& time) {
    std::string node = "<path name=\"\" time=\"" + time + "\"><path name=\"" + name + "\" time=\"" + time + "\">";
    for (int i = 0; i < files; ++i) node += FileEntry(name + std::to_string(i) + ".ruva", 1);
    return node + "</path></path>";
  };
  TFileClient& client = Introduced("T1", course("A", 9, "2024-05-01 09:00:00"), options);
  EXPECT_EQ(client.root.CountEntries(), 10u);
  AnswerTree(client, course("B", 3, "2024-05-01 10:00:00"));
  EXPECT_EQ(client.root.FindNode(L"\\B"), nullptr);
  // The server removes a course: what it held is room for the next reply.
  client.HandleNotification(TStdMsg(kMsgDelCoursePub, 0, 0, 0, L"A").ToString());
  AnswerTree(client, course("B", 3, "2024-05-01 11:00:00"));
  ASSERT_NE(client.root.FindNode(L"\\B"), nullptr);
  EXPECT_EQ(client.root.CountEntries(), 4u);
}

TEST_F(HostileTest, ADownloadReplyThatAnswersAnythingElseFailsAndWritesNothing) {
  const std::wstring path = L"\\C\\a.ruva";
  const struct {
    const char* what;
    std::vector<std::string> frames;
  } replies[] = {
      {"another file's name", {Ack(kMsgDownloadAck, L"\\..\\..\\canary.txt", 0, 10), std::string(10, 'x')}},
      {"another course", {Ack(kMsgDownloadAck, L"\\C\\b.ruva", 0, 10), std::string(10, 'x')}},
      {"another chunk", {Ack(kMsgDownloadAck, path, 5, 10), std::string(10, 'x')}},
      {"more bytes than sent", {Ack(kMsgDownloadAck, path, 0, 70000), std::string(10, 'x')}},
      {"fewer bytes than said", {Ack(kMsgDownloadAck, path, 0, 10), std::string(4, 'x')}},
      {"fewer bytes than listed", {Ack(kMsgDownloadAck, path, 0, 4), std::string(4, 'x')}},
      {"more bytes than listed", {Ack(kMsgDownloadAck, path, 0, 65536), std::string(65536, 'x')}},
      {"an empty file for a missing one", {Ack(kMsgDownloadAck, path, 0, 0), ""}},
      {"no chunk", {Ack(kMsgDownloadAck, path, 0, 10)}},
      {"an error", {TextFrame(TMsg(kMsgErrAck).ToString())}},
      {"another reply", {TextFrame(DirAck("", ""))}},
  };
  TFileClient& client = Introduced("T1", kTree);
  for (const auto& reply : replies) {
    SCOPED_TRACE(reply.what);
    window.posted.clear();
    ASSERT_TRUE(client.SendAddDownload(path));
    server.Reply(ExpectDownload(client, path), reply.frames);
    EXPECT_TRUE(PumpClient(client, [&] { return window.Count(WM_FILECLIENT_DOWNLOAD) > 0; }));
    EXPECT_EQ(State(client, path), kFileNotDownloaded);
    EXPECT_TRUE(FilesBelow(home).empty());
  }
  ASSERT_TRUE(client.SendAddDownload(path));
  server.Reply(ExpectDownload(client, path), {Ack(kMsgDownloadAck, path, 0, 10), "0123456789"});
  ASSERT_TRUE(PumpClient(client, [&] { return State(client, path) == kFileDownloaded; }));
  EXPECT_EQ(Read(home + "/recvfiles/T1/C/a.ruva"), "0123456789");
}

TEST_F(HostileTest, AnUploadReadsOnlyTheChosenFileWhateverTheServerEchoes) {
  TFileClient& client = Introduced("T1", kTree);
  MakeFolder(base + "/mine");
  const std::string source = base + "/mine/src.ruva";
  std::string bytes(3 * 65536 + 10, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  MakeFile(source, bytes);
  const std::wstring destination = L"\\C\\up.ruva";
  const std::wstring canary = Utf8ToWide(base + "/canary.txt");
  ASSERT_TRUE(client.SendStartUpload(Utf8ToWide(source), destination));

  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    Heard heard;
    ASSERT_TRUE(server.Next(client, heard));
    ASSERT_EQ(heard.Name(), kMsgUploadReq);
    ASSERT_EQ(heard.frames.size(), 2u);
    pugi::xml_document doc;
    const pugi::xml_node request = ParseXmlElement(doc, heard.Text());
    EXPECT_EQ(Utf8ToWide(platform::ElementText(request.child("srcfile"))), Utf8ToWide(source));
    EXPECT_EQ(BlockOf(heard).filename, destination);
    EXPECT_EQ(BlockOf(heard).index, index);
    EXPECT_EQ(heard.frames[1], bytes.substr(static_cast<std::size_t>(index) * 65536, 65536));
    // The echo names the canary as the source, and at last another destination.
    server.Reply(heard, {Ack(kMsgUploadAck, index < 2 ? destination : L"\\C\\other.ruva", index, 65536, &canary)});
  }
  ASSERT_TRUE(PumpClient(client, [&] { return client.uploadState > kUploadRunning; }));
  EXPECT_EQ(client.uploadState, kUploadServerFailed);
  EXPECT_FALSE(HoldsOpen(source));
}

TEST_F(HostileTest, AnUploadWhoseSourceShrinksSaysItCouldNotBeReadAndSendsNoMore) {
  TFileClient& client = Introduced("T1", kTree);
  MakeFolder(base + "/mine");
  const std::string source = base + "/mine/src.ruva";
  MakeFile(source, std::string(3 * 65536, 's'));
  ASSERT_TRUE(client.SendStartUpload(Utf8ToWide(source), L"\\C\\up.ruva"));
  Heard heard;
  ASSERT_TRUE(server.Next(client, heard));
  ASSERT_EQ(heard.Name(), kMsgUploadReq);
  ASSERT_EQ(::truncate(source.c_str(), 10), 0);
  server.Reply(heard, {Ack(kMsgUploadAck, L"\\C\\up.ruva", 0, 65536)});
  ASSERT_TRUE(PumpClient(client, [&] { return client.uploadState > kUploadRunning; }));
  EXPECT_EQ(client.uploadState, kUploadReadFailed);
  ASSERT_TRUE(client.SendDirReq(L""));
  ASSERT_TRUE(server.Next(client, heard));
  EXPECT_EQ(heard.Name(), kMsgDirReq);
}

TEST_F(HostileTest, AnExactMultipleOfTheChunkSizeUploadedIsDoneWhenTheEmptyLastChunkIsEchoedEmpty) {
  TFileClient& client = Introduced("T1", kTree);
  MakeFolder(base + "/mine");
  const std::string source = base + "/mine/src.ruva";
  MakeFile(source, std::string(65536, 'e'));
  ASSERT_TRUE(client.SendStartUpload(Utf8ToWide(source), L"\\C\\up.ruva"));
  for (int index = 0; index < 2; ++index) {
    Heard heard;
    ASSERT_TRUE(server.Next(client, heard));
    ASSERT_EQ(heard.Name(), kMsgUploadReq);
    EXPECT_EQ(heard.frames[1].size(), index == 0 ? 65536u : 0u);
    server.Reply(heard, {Ack(kMsgUploadAck, L"\\C\\up.ruva", index, index == 0 ? 65536 : 0)});
  }
  ASSERT_TRUE(PumpClient(client, [&] { return client.uploadState > kUploadRunning; }));
  EXPECT_EQ(client.uploadState, kUploadDone);
  EXPECT_EQ(client.uploadPercent, 100);
}

TEST_F(HostileTest, AReplyThatNeverComesRemakesTheSocketFailsTheRequestAndAsksAgain) {
  TFileClientOptions options;
  options.replyTimeoutMs = 300;
  TFileClient& client = Introduced("T1", kTree, options);
  ASSERT_TRUE(client.SendAddDownload(L"\\C\\a.ruva"));
  ASSERT_TRUE(client.SendAddDownload(L"\\C\\b.ruva"));
  const Heard lost = ExpectDownload(client, L"\\C\\a.ruva");
  ASSERT_TRUE(PumpClient(client, [&] { return State(client, L"\\C\\a.ruva") == kFileNotDownloaded; }));

  // A new socket (a new peer to the server) asks who the server is, lists the tree afresh, and
  // the queue goes on. The label changes meanwhile, read by the client thread as the GUI
  // replaces it; the copy goes below either.
  bool askedAgain = false;
  const auto stored = [&](const char* label) { return Exists(home + "/recvfiles/" + label + "/C/b.ruva"); };
  ASSERT_TRUE(server.Serve(
      client,
      [&](const Heard& heard) {
        EXPECT_NE(heard.identity, lost.identity);
        if (heard.Name() == kMsgGetServerInfoReq) {
          askedAgain = true;
          server.ReplyText(heard, ServerInfo("T2"));
        } else if (heard.Name() == kMsgDirReq) {
          server.ReplyText(heard, DirAck("", kTree));
        } else if (heard.Name() == kMsgDownloadReq) {
          EXPECT_EQ(BlockOf(heard).filename, L"\\C\\b.ruva");
          server.Reply(heard, {Ack(kMsgDownloadAck, L"\\C\\b.ruva", 0, 10), "0123456789"});
        }
      },
      [&] { return stored("T1") || stored("T2"); }));
  EXPECT_TRUE(askedAgain);
  const std::vector<std::string> files = FilesBelow(home + "/recvfiles");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0] == "T1/C/b.ruva" || files[0] == "T2/C/b.ruva") << files[0];
}

TEST_F(HostileTest, TheQueueMovesOnAfterADownloadThatCouldNotStartAndAfterAnError) {
  TFileClient& client = Introduced("T1", kTree);
  // The socket is busy with another request when the first download is queued.
  ASSERT_TRUE(client.SendDirReq(L""));
  Heard held;
  ASSERT_TRUE(server.Next(client, held));
  ASSERT_EQ(held.Name(), kMsgDirReq);
  ASSERT_TRUE(client.SendAddDownload(L"\\C\\a.ruva"));
  ASSERT_TRUE(client.SendAddDownload(L"\\C\\b.ruva"));
  ASSERT_TRUE(client.SendAddDownload(L"\\C\\b.ruva"));  // queued already: nothing more
  ASSERT_TRUE(PumpClient(client, [&] {
    return State(client, L"\\C\\a.ruva") == kFileQueued && State(client, L"\\C\\b.ruva") == kFileQueued;
  }));
  server.ReplyText(held, DirAck("", ""));
  server.ReplyText(ExpectDownload(client, L"\\C\\a.ruva"), TMsg(kMsgErrAck).ToString());
  server.Reply(ExpectDownload(client, L"\\C\\b.ruva"), {Ack(kMsgDownloadAck, L"\\C\\b.ruva", 0, 10), "abcdefghij"});
  ASSERT_TRUE(PumpClient(client, [&] { return State(client, L"\\C\\b.ruva") == kFileDownloaded; }));
  EXPECT_EQ(State(client, L"\\C\\a.ruva"), kFileNotDownloaded);
  EXPECT_EQ(FilesBelow(home), std::vector<std::string>{"recvfiles/T1/C/b.ruva"});
  // Each file was told queued once, then failed or done.
  EXPECT_EQ(window.Count(WM_FILECLIENT_DOWNLOAD), 4u);
}

}  // namespace
