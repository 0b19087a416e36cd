// The server engine end to end on loopback: every request kind with real peers, notices, uploads
// cut short, start and stop. Hostile input is file_server_hostile_test.cpp's; bounds on time are
// file_server_timing_test.cpp's. Runs in UTC so tree times are known.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/pellune/engine/engine_fixture.h"

namespace {

using namespace engine_fixture;

constexpr std::time_t kT0 = 1714557600;  // 2024-05-01 10:00:00 UTC

// Adds to EngineTest a course layout with fixed write times, a way to ask on a fresh peer, tree
// requests and the reading of subscribers' notices; utc keeps the rendered times fixed while the
// fixture lives.
class FileServerTest : public EngineTest {
 protected:
  // \Optics (lens.zov 100000 bytes, notes.txt, Part 1\p.zov), \Heat (empty).
  void MakeCourses() {
    MakeFolder(store + "/Optics");
    MakeFolder(store + "/Optics/Part 1");
    MakeFolder(store + "/Heat");
    lens = RandomBytes(100000, 1);
    MakeFile(store + "/Optics/lens.zov", lens);
    MakeFile(store + "/Optics/notes.txt", "not an experiment");
    MakeFile(store + "/Optics/Part 1/p.zov", "p");
    // All creation comes before the first SetWriteTime: adding an entry to a folder updates that
    // folder's write time and would overwrite a time set earlier. Files go before their folders
    // and the store goes last, so each time set here is the one the tree reports.
    SetWriteTime(store + "/Optics/Part 1/p.zov", kT0 - 3 * 3600);
    SetWriteTime(store + "/Optics/Part 1", kT0 - 3 * 3600);
    SetWriteTime(store + "/Optics/lens.zov", kT0 - 2 * 3600);
    SetWriteTime(store + "/Optics", kT0 - 3600);
    SetWriteTime(store + "/Heat", kT0);
    SetWriteTime(store, kT0);
  }
  // Each call uses a new peer from Peer(). A failed exchange records a non-fatal failure and
  // returns an empty reply, so the comparison that follows fails too.
  std::string Ask(const TMsg& msg) {
    std::string reply;
    EXPECT_TRUE(Peer().Ask(msg, reply));
    return reply;
  }
  // An empty time asks for everything below name. The acks below echo range as "0,-1" and option
  // as "filepath".
  std::string DirAck(const std::wstring& name, const std::wstring& time) {
    TDirReq req;
    req.name = name;
    req.option = kDirOptionFile | kDirOptionPath;
    req.time = time;
    req.range[1] = -1;
    return Ask(req);
  }
  // The next notice, as text; empty when none comes.
  static std::string Notice(FileSharePeer& sub, int timeoutMs = 5000) {
    std::vector<std::string> frames;
    if (!sub.Receive(frames, timeoutMs) || frames.size() != 1) return {};
    return std::string(FrameText(frames[0].data(), frames[0].size()));
  }
  // A notice has the same shape as a request: zero codes and the name as its value.
  static std::string Pub(const char* name, const std::wstring& value) {
    return TStdMsg(name, 0, 0, 0, value).ToString();
  }
  // Hidden files anywhere in the store: temporary files of uploads, or the user's own.
  static std::vector<std::string> HiddenFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name[0] == '.') names.push_back(name);
    }
    return names;
  }

  UtcZone utc;
  // The original bytes of lens.zov, kept so a download can be compared with them after an upload
  // has replaced the file.
  std::string lens;
};

TEST_F(FileServerTest, DescribesItselfWithoutTellingWhereItsStoreLies) {
  Start();
  EXPECT_EQ(Ask(TMsg(kMsgGetServerInfoReq)),
            "<get_server_info_ack>\n"
            "    <server>\n"
            "        <label>T1</label>\n"
            "        <name>Physics lab</name>\n"
            "        <ipaddr></ipaddr>\n"
            "        <port>" +
                std::to_string(port) +
                "</port>\n"
                "        <rootpath></rootpath>\n"
                "        <comment>Room 4</comment>\n"
                "    </server>\n"
                "</get_server_info_ack>\n");
  // The server knows the real store path, but the info ack above leaves rootpath and ipaddr empty.
  EXPECT_EQ(server.StoragePath(), data + "/serverfiles/T1");
}

TEST_F(FileServerTest, AnswersTheTreeNewerThanTheAskersCopy) {
  MakeCourses();
  Start();
  // notes.txt is missing from the tree, and so are the empty times of nothing. Only the .zov files
  // are listed, each with the time set in MakeCourses.
  EXPECT_EQ(DirAck(L"", L""),
            "<dir_ack name=\"\" option=\"filepath\" time=\"\" range=\"0,-1\">\n"
            "    <path name=\"\" time=\"2024-05-01 10:00:00\">\n"
            "        <path name=\"Heat\" time=\"2024-05-01 10:00:00\" />\n"
            "        <path name=\"Optics\" time=\"2024-05-01 09:00:00\">\n"
            "            <path name=\"Part 1\" time=\"2024-05-01 07:00:00\">\n"
            "                <file name=\"p.zov\" size=\"1\" auth=\"TODO:\" time=\"2024-05-01 07:00:00\" />\n"
            "            </path>\n"
            "            <file name=\"lens.zov\" size=\"100000\" auth=\"TODO:\" time=\"2024-05-01 08:00:00\" />\n"
            "        </path>\n"
            "    </path>\n"
            "</dir_ack>\n");
  // Nothing newer than the root's own time, and a path the tree does not have: the request comes
  // back without a child.
  EXPECT_EQ(DirAck(L"", L"2024-05-01 10:00:00"),
            "<dir_ack name=\"\" option=\"filepath\" time=\"2024-05-01 10:00:00\" range=\"0,-1\" />\n");
  // An unknown path is echoed with no children, the same as a tree with nothing newer.
  EXPECT_EQ(DirAck(L"\\Nothing", L""), "<dir_ack name=\"\\Nothing\" option=\"filepath\" time=\"\" range=\"0,-1\" />\n");
  // A time earlier than Part 1's (three hours before kT0) brings back Part 1 and its file, rooted
  // at Part 1 and not at the store.
  EXPECT_EQ(DirAck(L"\\Optics\\Part 1", L"2024-05-01 06:00:00"),
            "<dir_ack name=\"\\Optics\\Part 1\" option=\"filepath\" time=\"2024-05-01 06:00:00\" range=\"0,-1\">\n"
            "    <path name=\"Part 1\" time=\"2024-05-01 07:00:00\">\n"
            "        <file name=\"p.zov\" size=\"1\" auth=\"TODO:\" time=\"2024-05-01 07:00:00\" />\n"
            "    </path>\n"
            "</dir_ack>\n");
  // Two files, p.zov and lens.zov. notes.txt is not counted, which agrees with the listing above.
  EXPECT_EQ(server.Stats().treeFiles, 2u);
}

TEST_F(FileServerTest, AnUnknownRequestIsAnsweredWithErrAckAndServingGoesOn) {
  Start();
  // A reply kind sent as a request is as unknown as a made-up name.
  EXPECT_EQ(Ask(TMsg("download_ack")), "<ERR_ACK />\n");
  EXPECT_EQ(Ask(TMsg("hello")), "<ERR_ACK />\n");
  EXPECT_TRUE(Answers());
}

TEST_F(FileServerTest, CoursesAreAddedAndRemovedOnDiskInTheTreeAndForEverySubscriber) {
  MakeCourses();
  Start();
  FileSharePeer& sub = Subscriber();
  FileSharePeer& other = Subscriber();
  const struct {
    const char* request;
    std::wstring name;
    int code;
  } cases[] = {
      {kMsgAddCourseReq, L"Mechanics", FS_OK},
      {kMsgAddCourseReq, L"Mechanics", FS_ERR_COURSE_EXISTS},
      {kMsgAddCourseReq, L"mechanics", FS_ERR_COURSE_EXISTS},  // a Windows store could not hold both
      {kMsgAddCourseReq, L"a:b", FS_ERR_BAD_NAME},
      {kMsgDelCourseReq, L"Optics", FS_ERR_COURSE_NOT_EMPTY},
      {kMsgDelCourseReq, L"Heat", FS_OK},
      {kMsgDelCourseReq, L"Heat", FS_ERR_COURSE_NOT_FOUND},
  };
  // The cases depend on their order: the second Mechanics fails because the first made it, and the
  // second Heat fails because the first removed it.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.request) + " " + WideToUtf8(c.name));
    // The last three characters of the request name are swapped, so a name ending in req yields
    // the matching ack here and the matching pub below.
    const std::string ack = std::string(c.request).replace(std::string(c.request).size() - 3, 3, "ack");
    EXPECT_EQ(Ask(TStdMsg(c.request, 0, 0, 0, c.name)), TStdMsg(ack, c.code, 0, 0, c.name).ToString());
    if (c.code == FS_OK) {
      const std::string pub = std::string(c.request).replace(std::string(c.request).size() - 3, 3, "pub");
      EXPECT_EQ(Notice(sub), Pub(pub.c_str(), c.name));
      EXPECT_EQ(Notice(other), Pub(pub.c_str(), c.name));
    } else {
      // After a refusal, sub must hear nothing within 100 ms. Any stray notice would also shift
      // the Notice checks of later cases.
      EXPECT_EQ(Notice(sub, 100), "");
    }
  }
  EXPECT_TRUE(platform::FolderExists(store + "/Mechanics"));
  EXPECT_FALSE(Exists(store + "/Heat"));
  const std::string tree = DirAck(L"", L"");
  EXPECT_NE(tree.find("<path name=\"Mechanics\""), std::string::npos);
  EXPECT_EQ(tree.find("Heat"), std::string::npos);
  ExpectOutsideUntouched();
}

TEST_F(FileServerTest, AClassSubscribingAtOnceIsLetInWhole) {
  // More than are let in at once: the rest wait at their handshake, and nobody is turned away.
  constexpr int kPupils = 40;
  Start();
  std::vector<FileSharePeer*> pupils;
  for (int i = 0; i < kPupils; ++i) pupils.push_back(&Peer(ZMQ_SUB, 1));
  FileSharePeer& teacher = Peer();
  std::vector<bool> heard(kPupils, false);
  EXPECT_TRUE(testing_support::PumpUntil(
      [&] {
        std::string reply;
        // The add and the delete run again on every pass, so a pupil whose handshake finished late
        // still hears a later round. The replies are not checked, and heard stays true once set.
        teacher.Ask(TStdMsg(kMsgAddCourseReq, 0, 0, 0, L"Roll call"), reply);
        teacher.Ask(TStdMsg(kMsgDelCourseReq, 0, 0, 0, L"Roll call"), reply);
        std::vector<std::string> frames;
        for (int i = 0; i < kPupils; ++i) {
          while (pupils[i]->Receive(frames, 0)) heard[i] = true;
        }
        return std::count(heard.begin(), heard.end(), true) == kPupils;
      },
      10000))
      << std::count(heard.begin(), heard.end(), true) << " of " << kPupils << " heard the notices";
}

TEST_F(FileServerTest, FilesAreDeletedOnDiskInTheTreeAndForEverySubscriber) {
  MakeCourses();
  Start();
  FileSharePeer& sub = Subscriber();
  EXPECT_EQ(Ask(TStdMsg(kMsgDeleteFileReq, 0, 0, 0, L"\\Optics\\lens.zov")),
            TStdMsg(kMsgDeleteFileAck, FS_OK, 0, 0, L"\\Optics\\lens.zov").ToString());
  EXPECT_EQ(Notice(sub), Pub(kMsgDeleteFilePub, L"\\Optics\\lens.zov"));
  EXPECT_FALSE(Exists(store + "/Optics/lens.zov"));
  EXPECT_EQ(DirAck(L"", L"").find("lens.zov"), std::string::npos);
  EXPECT_EQ(Ask(TStdMsg(kMsgDeleteFileReq, 0, 0, 0, L"\\Optics\\lens.zov")),
            TStdMsg(kMsgDeleteFileAck, FS_ERR_FILE_NOT_FOUND, 0, 0, L"\\Optics\\lens.zov").ToString());
  // The failed second delete announces nothing.
  EXPECT_EQ(Notice(sub, 100), "");
}

TEST_F(FileServerTest, DownloadsComeWholeByChunksWhateverTheSize) {
  MakeFolder(store + "/Sizes");
  const std::size_t sizes[] = {0, 1, 65535, 65536, 65537, 100000, 131072, 5 << 20};
  // Each file's seed is its size, so the expected bytes can be generated again for the check.
  for (std::size_t size : sizes) MakeFile(store + "/Sizes/" + std::to_string(size) + ".zov", RandomBytes(size, size));
  Start();
  FileSharePeer& peer = Peer();
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::uint64_t before = server.Stats().requests;
    std::string bytes;
    ASSERT_TRUE(peer.Download(L"\\Sizes\\" + Utf8ToWide(std::to_string(size)) + L".zov", bytes));
    EXPECT_EQ(Sha256(bytes), Sha256(RandomBytes(size, static_cast<unsigned>(size))));
    // One request per started chunk plus one. For example, a file of exactly kChunkSize bytes
    // takes two requests and an empty file takes one.
    EXPECT_EQ(server.Stats().requests - before, size / kChunkSize + 1);
  }
  // Every file was read to its end, so none is left open.
  EXPECT_EQ(server.Stats().openReads, 0u);
}

TEST_F(FileServerTest, AFileThatCannotBeReadIsAnsweredAsAnEmptyOne) {
  MakeCourses();
  Start();
  TFileBlock block;
  block.filename = L"\\Optics\\missing.zov";
  std::vector<std::string> reply;
  ASSERT_TRUE(Peer().Exchange({TextFrame(BlockMsgText(kMsgDownloadReq, block))}, reply));
  ASSERT_EQ(reply.size(), 2u);
  // A file that cannot be read gets an ack that echoes the request and an empty data frame, and
  // the attempt counts as refused.
  EXPECT_EQ(std::string(FrameText(reply[0].data(), reply[0].size())), BlockMsgText(kMsgDownloadAck, block));
  EXPECT_EQ(reply[1], "");
  EXPECT_EQ(server.Stats().refused, 1u);
}

TEST_F(FileServerTest, UploadsAreStoredListedAndAnnouncedOnce) {
  MakeCourses();
  Start();
  FileSharePeer& sub = Subscriber();
  const std::string rootTime = "2024-05-01 10:00:00";
  const std::size_t sizes[] = {0, 100, 65536, 65537, 200000};
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::wstring path = L"\\Optics\\up" + Utf8ToWide(std::to_string(size)) + L".zov";
    const std::string bytes = RandomBytes(size, static_cast<unsigned>(size) + 7);
    const std::uint64_t before = server.Stats().requests;
    EXPECT_TRUE(Peer().Upload(path, bytes));
    // Uploads follow the same count as downloads: size / kChunkSize + 1 requests.
    EXPECT_EQ(server.Stats().requests - before, size / kChunkSize + 1);
    EXPECT_EQ(Sha256(Read(store + "/Optics/up" + std::to_string(size) + ".zov")), Sha256(bytes));
    EXPECT_EQ(Notice(sub), Pub(kMsgUploadPub, path));
    EXPECT_EQ(Notice(sub, 100), "");  // once, after the last chunk
    // What a subscriber then asks for brings only what is new.
    const std::string fresh = DirAck(L"", Utf8ToWide(rootTime));
    // path.substr(8) drops the 8 characters of "\Optics\", leaving the bare file name the tree
    // lists.
    EXPECT_NE(fresh.find("name=\"" + WideToUtf8(path.substr(8)) + "\" size=\"" + std::to_string(size) + "\""),
              std::string::npos);
    EXPECT_EQ(fresh.find("lens.zov"), std::string::npos);
  }
  // No temporary upload file is left behind.
  EXPECT_TRUE(HiddenFiles(store).empty());
  EXPECT_EQ(server.Stats().openWrites, 0u);
}

TEST_F(FileServerTest, AFileReplacedUnderItsNameIsStoredWithItsNewSizeButNotAnnounced) {
  MakeCourses();
  Start();
  FileSharePeer& sub = Subscriber();
  const std::string bytes = RandomBytes(70000, 3);
  // Uploading over an existing name sends no notice, but the tree asked since the root's time
  // shows the new size.
  EXPECT_TRUE(Peer().Upload(L"\\Optics\\lens.zov", bytes));
  EXPECT_EQ(Read(store + "/Optics/lens.zov"), bytes);
  EXPECT_EQ(Notice(sub, 200), "");
  const std::string tree = DirAck(L"", L"2024-05-01 10:00:00");
  EXPECT_NE(tree.find("<file name=\"lens.zov\" size=\"70000\""), std::string::npos);
}

TEST_F(FileServerTest, DownloadsThatStartAfterAnUploadReadTheNewFileAndThoseUnderWayFinishTheOld) {
  MakeCourses();
  const std::wstring path = L"\\Optics\\lens.zov";
  const std::string fresh = RandomBytes(150000, 4);
  Start();
  // Two downloads under way when the upload replaces the file: one goes on, one starts again.
  FileSharePeer& goingOn = Peer();
  FileSharePeer& startingAgain = Peer();
  std::string first, chunk, rest;
  bool last = false;
  ASSERT_TRUE(goingOn.DownloadChunk(path, 0, first, last));
  // startingAgain's chunk 0 is thrown away; it downloads the whole file again later.
  ASSERT_TRUE(startingAgain.DownloadChunk(path, 0, chunk, last));
  ASSERT_TRUE(Peer().Upload(path, fresh));

  FileSharePeer& late = Peer();
  std::string lateFirst;
  ASSERT_TRUE(late.DownloadChunk(path, 0, lateFirst, last));
  // goingOn began before the upload, so chunks from 1 onward still come from the old file, and
  // first + rest must equal the original lens.
  ASSERT_TRUE(goingOn.DownloadFrom(path, 1, rest));
  EXPECT_EQ(Sha256(first + rest), Sha256(lens));
  // late began after the upload, so it reads the new file.
  ASSERT_TRUE(late.DownloadFrom(path, 1, rest));
  EXPECT_EQ(Sha256(lateFirst + rest), Sha256(fresh));
  std::string whole;
  ASSERT_TRUE(startingAgain.Download(path, whole));
  EXPECT_EQ(Sha256(whole), Sha256(fresh));
  ASSERT_TRUE(Peer().Download(path, whole));
  EXPECT_EQ(Sha256(whole), Sha256(fresh));
  // Nobody reads the old file any more.
  EXPECT_EQ(server.Stats().openReads, 0u);
}

TEST_F(FileServerTest, AnUploadCutShortLeavesNothingOnceItsPeerIsGone) {
  MakeCourses();
  // With the test clock on, Advance moves the server's idle timer without waiting. 2500 ms is past
  // idleCloseMs (2000), so the open upload is closed.
  platform::testclock::Enable(true);
  TServerOptions options;
  options.idleCloseMs = 2000;
  Start(options);
  FileSharePeer& peer = Peer();
  const std::string bytes = RandomBytes(4 * kChunkSize + 10, 5);
  EXPECT_TRUE(peer.Upload(L"\\Optics\\half.zov", bytes, 2));
  // While the cut-short upload is open it holds one write and one hidden temporary file.
  EXPECT_EQ(server.Stats().openWrites, 1u);
  EXPECT_EQ(HiddenFiles(store).size(), 1u);
  platform::testclock::Advance(2500);
  EXPECT_TRUE(testing_support::PumpUntil([&] { return server.Stats().openWrites == 0; }));
  // The clock is turned off again before the checks, once the server has closed the write.
  platform::testclock::Enable(false);
  EXPECT_FALSE(Exists(store + "/Optics/half.zov"));
  EXPECT_TRUE(HiddenFiles(store).empty());
  // Its next chunk finds no upload to continue.
  TFileBlock block;
  block.filename = L"\\Optics\\half.zov";
  block.index = 2;
  block.csize = kChunkSize;
  const std::wstring source = L"half.zov";
  std::vector<std::string> reply;
  ASSERT_TRUE(peer.Exchange(
      {TextFrame(BlockMsgText(kMsgUploadReq, block, &source)), bytes.substr(2 * kChunkSize, kChunkSize)}, reply));
  // The expected ack is the request with csize 0, which is how an upload refusal looks.
  block.csize = 0;
  EXPECT_EQ(std::string(FrameText(reply[0].data(), reply[0].size())), BlockMsgText(kMsgUploadAck, block, &source));
  EXPECT_FALSE(Exists(store + "/Optics/half.zov"));
}

TEST_F(FileServerTest, AStopDuringAnUploadLeavesNothingAndTheNextStartRemovesWhatAKilledServerLeft) {
  MakeCourses();
  Start();
  EXPECT_TRUE(Peer().Upload(L"\\Optics\\half.zov", RandomBytes(3 * kChunkSize, 9), 1));
  // Stop itself discards the open upload's temporary file.
  EXPECT_TRUE(server.Stop());
  EXPECT_TRUE(HiddenFiles(store).empty());
  EXPECT_FALSE(Exists(store + "/Optics/half.zov"));
  // What a server killed mid-upload leaves behind, beside a hidden file of the user's own.
  MakeFile(store + "/Optics/.lens.zov.part-0a1b2c3d", "half");
  MakeFile(store + "/Optics/.keep", "mine");
  Start();
  EXPECT_TRUE(Answers());
  // Only the planted part file is removed at start. The user's .keep stays, as the next check
  // shows.
  EXPECT_EQ(server.Stats().tempFilesRemoved, 1u);
  EXPECT_EQ(HiddenFiles(store), std::vector<std::string>{".keep"});
}

TEST_F(FileServerTest, AnUploadOfANameAnotherPeerIsUploadingIsRefused) {
  MakeCourses();
  Start();
  FileSharePeer& first = Peer();
  FileSharePeer& second = Peer();
  const std::string a = RandomBytes(3 * kChunkSize, 1);
  const std::string b = RandomBytes(3 * kChunkSize, 2);
  EXPECT_TRUE(first.Upload(L"\\Optics\\same.zov", a, 1));
  // first holds the name while its upload is open, so second is refused. first's full upload that
  // follows then stores its own content.
  EXPECT_FALSE(second.Upload(L"\\Optics\\same.zov", b));
  EXPECT_TRUE(first.Upload(L"\\Optics\\same.zov", a));
  EXPECT_EQ(Read(store + "/Optics/same.zov"), a);
}

TEST_F(FileServerTest, StartsAndStopsAHundredTimesOnTheSamePorts) {
  Start();
  for (int cycle = 0; cycle < 100; ++cycle) {
    SCOPED_TRACE(cycle);
    ASSERT_TRUE(server.Stop());
    // A second Stop without a Start in between returns false.
    EXPECT_FALSE(server.Stop());
    ASSERT_TRUE(server.Start(Running(), data, Loopback())) << server.LastError();
    // The peer is local to the loop, so its socket is closed before the next Stop.
    FileSharePeer peer(context, Endpoint(), ZMQ_REQ);
    ASSERT_TRUE(Answers(peer));
  }
}

TEST_F(FileServerTest, ASecondServerOnTheSamePortsFailsCleanlyAndTheFirstServesOn) {
  Start();
  EXPECT_TRUE(Answers());
  // Counts the process's threads from /proc/self/task.
  const auto threads = [] { return std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}); };
  const auto before = threads();
  for (int offset : {0, 1, 2}) {
    // Whichever of the three ports another server holds, the start fails and leaves nothing bound
    // and no thread behind.
    SCOPED_TRACE(offset);
    TFileServer second;
    TServer shifted = Running();
    // The second server's three ports start offset below port, so they overlap the running
    // server's ports by three, two or one (offsets 0, 1 and 2).
    shifted.port = port - offset;
    EXPECT_FALSE(second.Start(shifted, data, Loopback()));
    EXPECT_FALSE(second.IsRunning());
    EXPECT_FALSE(second.LastError().empty());
    EXPECT_FALSE(second.Stop());
  }
  // Polled, because a thread may end only after Start has returned.
  EXPECT_TRUE(testing_support::PumpUntil([&] { return threads() <= before; }, 2000)) << threads() << " " << before;
  EXPECT_TRUE(Answers());
}

TEST_F(FileServerTest, AStoreThatCannotBeMadeFailsTheStartAndLeavesThePortsFree) {
  MakeFile(base + "/file", "x");
  TServer blocked = settings;
  // rootpath names a regular file, so the store folder cannot be made under it.
  blocked.rootpath = Utf8ToWide(base + "/file");
  const int free = FreePortBase();
  blocked.port = free;
  EXPECT_FALSE(server.Start(blocked, data, Loopback()));
  EXPECT_FALSE(server.IsRunning());
  TServer bad = settings;
  bad.port = free;
  bad.label = L"..";
  EXPECT_FALSE(server.Start(bad, data, Loopback()));
  bad.label = L"T1";
  // With base 65534, the third port would be 65536, which is past the largest port number.
  for (const int port : {4999, 65534}) {
    bad.port = port;
    EXPECT_FALSE(server.Start(bad, data, Loopback())) << port;
  }
  settings.port = free;
  // This start succeeds, so the failed starts above left the port free.
  EXPECT_TRUE(server.Start(settings, data, Loopback())) << server.LastError();
}

TEST_F(FileServerTest, TheRootPathIsBelowTheDataFolderUnlessAbsolute) {
  TServer s;
  s.label = L"{A-1}";
  s.rootpath = L"serverfiles";
  // A relative rootpath goes under the data folder, and the label is appended in every case.
  EXPECT_EQ(StoragePathOf(s, "/data/Pellune"), "/data/Pellune/serverfiles/{A-1}");
  s.rootpath = L"/srv/courses";
  EXPECT_EQ(StoragePathOf(s, "/data/Pellune"), "/srv/courses/{A-1}");
  // Backslashes in a relative rootpath become path separators.
  s.rootpath = L"store\\2024";
  EXPECT_EQ(StoragePathOf(s, "/data/Pellune"), "/data/Pellune/store/2024/{A-1}");
}

TEST_F(FileServerTest, ASignalDoesNotEndTheServer) {
  struct sigaction action {};
  action.sa_handler = [](int) {};  // no SA_RESTART: waits return EINTR
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
  Start();
  // Only the server thread (and the library's own, which block signals) may take it now.
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  // Blocking the signal on this thread leaves the server thread to take every signal, and each
  // signal is followed by a request that must be answered.
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &usr1, nullptr), 0);
  for (int i = 0; i < 50; ++i) {
    ::kill(::getpid(), SIGUSR1);
    ASSERT_TRUE(Answers()) << i;
  }
  ::pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
  ::sigaction(SIGUSR1, &previous, nullptr);
  // After 50 interrupted waits, the server still reports that it is serving.
  EXPECT_TRUE(server.Stats().serving);
}

TEST_F(FileServerTest, ThirtyClientsDownloadAndUploadAtOnceAndEveryFileArrivesWhole) {
  constexpr int kClients = 30;
  MakeFolder(store + "/Class");
  const std::string shared = RandomBytes(3 << 20, 100);
  MakeFile(store + "/Class/shared.zov", shared);
  for (int i = 0; i < kClients; ++i)
    MakeFile(store + "/Class/own" + std::to_string(i) + ".zov", RandomBytes((1 << 20) + i, i));
  Start();
  std::atomic<int> failures{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    // Each thread has its own REQ peer. The download and upload seeds differ (i against 1000 + i),
    // so an upload cannot match a downloaded file by chance.
    clients.emplace_back([&, i] {
      FileSharePeer peer(context, Endpoint(), ZMQ_REQ);
      std::string bytes;
      const std::wstring n = Utf8ToWide(std::to_string(i));
      if (!peer.Download(L"\\Class\\shared.zov", bytes) || Sha256(bytes) != Sha256(shared)) ++failures;
      if (!peer.Download(L"\\Class\\own" + n + L".zov", bytes) ||
          Sha256(bytes) != Sha256(RandomBytes((1 << 20) + i, i)))
        ++failures;
      if (!peer.Upload(L"\\Class\\up" + n + L".zov", RandomBytes(kChunkSize * 5 + i, 1000 + i))) ++failures;
    });
  }
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(failures, 0);
  for (int i = 0; i < kClients; ++i) {
    EXPECT_EQ(Sha256(Read(store + "/Class/up" + std::to_string(i) + ".zov")),
              Sha256(RandomBytes(kChunkSize * 5 + i, 1000 + i)))
        << i;
  }
  // With every transfer finished, nothing stays open and nothing was refused.
  EXPECT_EQ(server.Stats().openReads, 0u);
  EXPECT_EQ(server.Stats().openWrites, 0u);
  EXPECT_EQ(server.Stats().refused, 0u);
}

}  // namespace
