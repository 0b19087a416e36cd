// Hostile input against a real engine: malformed frames, broken framing, paths that reach for
// files outside the store, impossible chunks, bad course and file names, floods. After each input
// the server must still answer a fresh peer, and nothing outside the store may change.
#include <dirent.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/pellune/engine/engine_fixture.h"
#include "tests/pellune/engine/knocking_peers.h"
#include "tools/fileshare_peer/zmtp_peer.h"

namespace {

using namespace engine_fixture;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasuresMemory = false;  // the sanitizer keeps freed memory in quarantine
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMeasuresMemory = false;
#else
constexpr bool kMeasuresMemory = true;
#endif
#else
constexpr bool kMeasuresMemory = true;
#endif

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

class FileServerHostileTest : public EngineTest {
 protected:
  FileServerHostileTest() {
    MakeFolder(store + "/Optics");
    MakeFile(store + "/Optics/lens.zov", RandomBytes(100000, 1));
    MakeFolder(store + "/Heat");
    ::symlink((base + "/canary.txt").c_str(), (store + "/Optics/link.zov").c_str());
    ::symlink((base + "/outside").c_str(), (store + "/Outside").c_str());
    MakeFolder(store + "/NotListed..");  // a folder no peer could name, so not in the tree
  }
  void TearDown() override {
    ExpectOutsideUntouched();
    EXPECT_TRUE(Exists(store + "/Optics/lens.zov"));
    EXPECT_FALSE(Exists(base + "/x"));
    EXPECT_FALSE(Exists(data + "/serverfiles/x"));
  }
  // The whole reply to frames sent by a REQ peer, which then asks again on the same socket.
  std::vector<std::string> Reply(FileSharePeer& peer, const std::vector<std::string>& frames) {
    std::vector<std::string> reply;
    EXPECT_TRUE(peer.Exchange(frames, reply));
    EXPECT_TRUE(Answers(peer)) << "the same peer is answered next";
    EXPECT_TRUE(Answers()) << "a fresh peer is answered";
    return reply;
  }
  static std::string Text(const std::string& frame) { return std::string(FrameText(frame.data(), frame.size())); }
  std::string Download(const TFileBlock& block) { return BlockMsgText(kMsgDownloadReq, block); }
  std::string UploadText(const TFileBlock& block) {
    const std::wstring source = L"C:\\lab\\x.zov";
    return BlockMsgText(kMsgUploadReq, block, &source);
  }
  // What the server answers: the request under the ack's name, its csize "0" when refused.
  std::string UploadAck(TFileBlock block, bool stored = false) {
    if (!stored) block.csize = 0;
    const std::wstring source = L"C:\\lab\\x.zov";
    return BlockMsgText(kMsgUploadAck, block, &source);
  }
};

TEST_F(FileServerHostileTest, FramesThatAreNoRequestAreAnsweredWithErrAck) {
  Start();
  const std::string nested = [] {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "<a>";
    return "<get_server_info_req>" + text;
  }();
  const std::vector<std::string> frames = {
      "",
      "<get_server_info_req />\n",  // no NUL
      TextFrame("abc"),
      TextFrame("<"),
      TextFrame("<" + std::string(600, 'a') + " />"),
      TextFrame("<get_server_info_req"),
      TextFrame(nested),
      TextFrame("<dir_req name=\"\" time=\"\"><a><b></dir_req>"),
      TextFrame(std::string(17 << 10, ' ') + "<get_server_info_req />"),
  };
  for (const std::string& frame : frames) {
    SCOPED_TRACE(frame.substr(0, 40));
    FileSharePeer& peer = Peer();
    EXPECT_EQ(Reply(peer, {frame}), std::vector<std::string>{TextFrame("<ERR_ACK />\n")});
  }
}

TEST_F(FileServerHostileTest, AFrameLargerThanAnyRequestDropsItsPeer) {
  Start();
  FileSharePeer& peer = Peer();
  std::vector<std::string> reply;
  EXPECT_TRUE(peer.Send({std::string(200 << 10, 'x')}));
  EXPECT_FALSE(peer.Receive(reply, 300));
  EXPECT_TRUE(Answers());
}

TEST_F(FileServerHostileTest, ARequestWithTheWrongNumberOfFramesIsAnsweredOnceAndNothingIsUsed) {
  Start();
  TFileBlock block;
  block.filename = L"\\Optics\\lens.zov";
  FileSharePeer& peer = Peer();
  EXPECT_EQ(Reply(peer, {TextFrame(Download(block)), "x", "y"}), std::vector<std::string>{TextFrame("<ERR_ACK />\n")});
  EXPECT_EQ(Reply(peer, {TextFrame(TMsg(kMsgGetServerInfoReq).ToString()), ""}),
            std::vector<std::string>{TextFrame("<ERR_ACK />\n")});
  block.filename = L"\\Optics\\new.zov";
  block.csize = 1;
  for (const std::vector<std::string>& frames : std::vector<std::vector<std::string>>{
           {TextFrame(UploadText(block))}, {TextFrame(UploadText(block)), "a", "b"}}) {
    EXPECT_EQ(Reply(peer, frames), std::vector<std::string>{TextFrame(UploadAck(block))});
  }
  EXPECT_FALSE(Exists(store + "/Optics/new.zov"));
  // A message without the REQ envelope cannot be answered and is dropped.
  FileSharePeer& dealer = Peer(ZMQ_DEALER);
  std::vector<std::string> reply;
  EXPECT_TRUE(dealer.Send({TextFrame(TMsg(kMsgGetServerInfoReq).ToString())}));
  EXPECT_FALSE(dealer.Receive(reply, 300));
  EXPECT_TRUE(Answers());
  EXPECT_EQ(server.Stats().unframed, 1u);
}

TEST_F(FileServerHostileTest, AnUploadThatCannotStartIsRefusedWithAChunkSizeOfZero) {
  Start();
  const struct {
    const char* request;
    const char* ack;
  } cases[] = {
      {"<upload_req />", "<upload_ack>\n    <csize>0</csize>\n</upload_ack>\n"},
      {"<upload_req><srcfile>C:\\x.zov</srcfile></upload_req>",
       "<upload_ack>\n    <srcfile>C:\\x.zov</srcfile>\n    <csize>0</csize>\n</upload_ack>\n"},
      {"<upload_req><csize /></upload_req>", "<upload_ack>\n    <csize>0</csize>\n</upload_ack>\n"},
  };
  FileSharePeer& peer = Peer();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(Reply(peer, {TextFrame(c.request), "x"}), std::vector<std::string>{TextFrame(c.ack)});
  }
}

TEST_F(FileServerHostileTest, DownloadsReachNothingOutsideTheStore) {
  Start();
  const std::wstring paths[] = {L"\\..\\..\\canary.txt", L"/etc/passwd", L"\\C:\\x", L"\\Optics\\..\\..\\canary.txt",
                                // read up to its NUL, as every peer reads a text
                                std::wstring(L"\\..\\canary.txt\0\\Optics\\lens.zov", 31), L"\\Optics/../x",
                                L"\\Optics\\link.zov", L"\\Outside\\secret.txt", L"\\Optics", L"", L"\\"};
  FileSharePeer& peer = Peer();
  for (const std::wstring& path : paths) {
    SCOPED_TRACE(WideToUtf8(path));
    TFileBlock block;
    block.filename = path;
    const std::vector<std::string> reply = Reply(peer, {TextFrame(Download(block))});
    ASSERT_EQ(reply.size(), 2u);
    EXPECT_EQ(Text(reply[0]), BlockMsgText(kMsgDownloadAck, block));
    EXPECT_EQ(reply[1], "");
  }
}

TEST_F(FileServerHostileTest, ImpossibleChunksAreRefusedOrPastTheEnd) {
  Start();
  const struct {
    int index;
    int bsize;
  } chunks[] = {{0, 1000000000}, {0, 0}, {0, -1}, {-1, 65536}, {2147483647, 65536}, {3, 65536}};
  FileSharePeer& peer = Peer();
  for (const auto& c : chunks) {
    SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.bsize));
    TFileBlock block;
    block.filename = L"\\Optics\\lens.zov";
    block.index = c.index;
    block.bsize = c.bsize;
    const std::vector<std::string> reply = Reply(peer, {TextFrame(Download(block))});
    ASSERT_EQ(reply.size(), 2u);
    TFileBlock got;
    ASSERT_TRUE(ReadBlock(Text(reply[0]), got));
    EXPECT_LE(got.csize, 0);
    EXPECT_EQ(reply[1], "");
  }
}

TEST_F(FileServerHostileTest, UploadsThatCannotBeStoredLeaveNothingAndAnnounceNothing) {
  TServerOptions options;
  options.maxFileSize = 3 * kChunkSize;
  Start(options);
  FileSharePeer& sub = Subscriber();
  FileSharePeer& peer = Peer();
  const struct {
    std::wstring path;
    int index;
    int csize;
    std::string data;
  } uploads[] = {
      {L"\\..\\x", 0, 1, "x"},
      {L"\\Optics\\..\\..\\x", 0, 1, "x"},
      {L"\\Mechanics\\x.zov", 0, 1, "x"},  // a course the tree does not have
      {L"\\NotListed..\\x.zov", 0, 1, "x"},
      {L"\\Outside\\x.zov", 0, 1, "x"},
      {L"\\Optics\\link.zov", 0, 1, "x"},  // replaces the link, never writes through it
      {L"\\Optics\\x.zov", 0, 1000000, std::string(10, 'x')},
      {L"\\Optics\\x.zov", 0, -5, ""},
      {L"\\Optics\\x.zov", 0, 5, "abc"},
      {L"\\Optics\\x.zov", 5, 1, "x"},
      {L"\\Optics", 0, 1, "x"},
  };
  for (const auto& u : uploads) {
    SCOPED_TRACE(WideToUtf8(u.path) + " " + std::to_string(u.csize));
    TFileBlock block;
    block.filename = u.path;
    block.index = u.index;
    block.csize = u.csize;
    const std::vector<std::string> reply = Reply(peer, {TextFrame(UploadText(block)), u.data});
    // Stored under a link's name, the file replaces the link; the canary it named is untouched.
    const bool stored = u.path == L"\\Optics\\link.zov";
    EXPECT_EQ(reply, std::vector<std::string>{TextFrame(UploadAck(block, stored))});
  }
  // A file that would grow to the limit.
  EXPECT_FALSE(peer.Upload(L"\\Optics\\big.zov", RandomBytes(3 * kChunkSize, 4)));
  EXPECT_FALSE(Exists(store + "/Optics/big.zov"));
  EXPECT_FALSE(Exists(store + "/Optics/x.zov"));
  EXPECT_FALSE(Exists(store + "/Mechanics"));
  EXPECT_FALSE(Exists(base + "/outside/x.zov"));
  std::vector<std::string> notice;
  EXPECT_TRUE(sub.Receive(notice, 1000));  // the link's name, replaced by a file of its own
  EXPECT_FALSE(sub.Receive(notice, 200));
  EXPECT_EQ(server.Stats().openWrites, 0u);
}

TEST_F(FileServerHostileTest, BadCourseAndFileNamesChangeNothing) {
  Start();
  const struct {
    const char* request;
    std::wstring value;
    int code;
  } cases[] = {
      {kMsgAddCourseReq, L"..", FS_ERR_BAD_NAME},
      {kMsgAddCourseReq, L"a\\b", FS_ERR_BAD_NAME},
      {kMsgAddCourseReq, L"a/b", FS_ERR_BAD_NAME},
      {kMsgAddCourseReq, L"", FS_ERR_BAD_NAME},
      {kMsgAddCourseReq, L"CON", FS_ERR_BAD_NAME},
      {kMsgAddCourseReq, L"x.", FS_ERR_BAD_NAME},
      {kMsgAddCourseReq, std::wstring(300, L'a'), FS_ERR_NAME_TOO_LONG},
      {kMsgAddCourseReq, L"..\\..\\x", FS_ERR_BAD_NAME},
      {kMsgDelCourseReq, L"", FS_ERR_COURSE_NOT_FOUND},
      {kMsgDelCourseReq, L".", FS_ERR_COURSE_NOT_FOUND},
      {kMsgDelCourseReq, L"..", FS_ERR_COURSE_NOT_FOUND},
      {kMsgDelCourseReq, L"..\\T1", FS_ERR_COURSE_NOT_FOUND},
      {kMsgDelCourseReq, L"Outside", FS_ERR_COURSE_NOT_FOUND},
      {kMsgDeleteFileReq, L"", FS_ERR_FILE_NOT_FOUND},
      {kMsgDeleteFileReq, L"\\", FS_ERR_FILE_NOT_FOUND},
      {kMsgDeleteFileReq, L"\\Optics", FS_ERR_FILE_IN_USE},
      {kMsgDeleteFileReq, L"\\..\\..\\canary.txt", FS_ERR_FILE_NOT_FOUND},
      {kMsgDeleteFileReq, L"\\Outside\\secret.txt", FS_ERR_FILE_NOT_FOUND},
  };
  FileSharePeer& peer = Peer();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.request) + " " + WideToUtf8(c.value).substr(0, 20));
    const std::vector<std::string> reply = Reply(peer, {TextFrame(TStdMsg(c.request, 0, 0, 0, c.value).ToString())});
    ASSERT_EQ(reply.size(), 1u);
    pugi::xml_document doc;
    TStdMsg ack;
    ack.FromXml(ParseXmlElement(doc, Text(reply[0])));
    EXPECT_EQ(ack.errorcode, c.code);
  }
  EXPECT_TRUE(platform::FolderExists(store));
  EXPECT_TRUE(platform::FolderExists(store + "/Heat"));
  EXPECT_TRUE(platform::FolderExists(store + "/Optics"));
}

TEST_F(FileServerHostileTest, APeerThatPipelinesWithoutReadingCostsBoundedMemory) {
  MakeSparseFile(store + "/Optics/huge.zov", 64 << 20);
  Start();
  const long before = ResidentKiB();
  constexpr int kPipelined = 10000;
  std::atomic<bool> sent{false};
  std::atomic<bool> done{false};
  std::thread flood([&] {
    FileSharePeer dealer(context, Endpoint(), ZMQ_DEALER, 1);
    TFileBlock block;
    block.filename = L"\\Optics\\huge.zov";
    for (int i = 0; i < kPipelined; ++i) {
      block.index = i % 1000;
      dealer.Send({"", TextFrame(Download(block))});
    }
    sent = true;
    // Connected, never reading, until the probes are done.
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  long worstProbeMs = 0;
  FileSharePeer& probe = Peer();
  const auto served = [&] { return server.Stats().requests + server.Stats().dropped; };
  for (std::uint64_t answered = 0; !sent || served() < kPipelined + answered; ++answered) {
    const auto start = std::chrono::steady_clock::now();
    if (!Answers(probe)) {
      ADD_FAILURE() << "probe " << answered << " lost";
      break;
    }
    worstProbeMs = std::max(worstProbeMs, testing_support::MsSince(start));
  }
  done = true;
  flood.join();
  // Most answers to the peer that never reads were dropped, not queued.
  EXPECT_GT(server.Stats().dropped, kPipelined / 2u);
  std::printf("pipelined downloads: %llu dropped, worst probe %ld ms, resident growth %ld KiB\n",
              static_cast<unsigned long long>(server.Stats().dropped.load()), worstProbeMs, ResidentKiB() - before);
  if (kMeasuresMemory) {
    EXPECT_LT(ResidentKiB() - before, 50 << 10);
  }
}

TEST_F(FileServerHostileTest, TheCountsStartAfreshWithEachStart) {
  Start();
  constexpr std::uint64_t kPipelined = 300;
  {
    // 300 answers of 64 KiB to a peer that never reads: more than its queues and sockets hold.
    FileSharePeer dealer(context, Endpoint(), ZMQ_DEALER, 1);
    TFileBlock block;
    block.filename = L"\\Optics\\lens.zov";
    for (std::uint64_t i = 0; i < kPipelined; ++i) ASSERT_TRUE(dealer.Send({"", TextFrame(Download(block))}));
    ASSERT_TRUE(testing_support::PumpUntil(
        [&] { return server.Stats().requests + server.Stats().dropped == kPipelined; }, 10000));
  }
  EXPECT_GT(server.Stats().dropped, 0u);
  ASSERT_TRUE(server.Stop());
  ASSERT_TRUE(server.Start(Running(), data, Loopback())) << server.LastError();
  EXPECT_EQ(server.Stats().requests, 0u);
  EXPECT_EQ(server.Stats().dropped, 0u);
}

TEST_F(FileServerHostileTest, MessagesToTheTransferPortDropTheirPeer) {
  Start();
  const long before = ResidentKiB();
  const std::string mebibyte(1 << 20, 'x');
  for (int i = 0; i < 100; ++i) {
    FileSharePeer peer(context, Endpoint(2), ZMQ_REQ);
    std::vector<std::string> reply;
    ASSERT_TRUE(peer.Send({mebibyte}));
    EXPECT_FALSE(peer.Receive(reply, i == 0 ? 200 : 0));
  }
  EXPECT_TRUE(Answers());
  if (kMeasuresMemory) {
    EXPECT_LT(ResidentKiB() - before, 50 << 10);
  }
}

// What a peer sends to each port to make the server hold it: a message that never ends, in frames
// the socket takes (a larger one would have ZeroMQ drop the peer itself), up to `limit` bytes.
struct Unending {
  int offset;
  const char* type;
  std::size_t frameSize;
  std::uint64_t limit;  // far beyond the port's budget
};
// (The transfer port takes no frame at all, not even the one a handshake sends: ZeroMQ drops every
// peer there before its first message.)
constexpr Unending kUnending[] = {{0, "REQ", 64 << 10, 64ull << 20}, {1, "SUB", 200, 4ull << 20}};

// Whether the server cut `peer` before it had sent all it may.
bool CutWhileUnending(ZmtpPeer& peer, const Unending& u) {
  std::string frames;
  while (frames.size() < (64 << 10)) frames += ZmtpFrame(std::string(u.frameSize, 'x'), true);
  std::uint64_t sent = 0;
  if (peer.SendFrame("", true)) {
    while (sent < u.limit && peer.Send(frames)) sent += frames.size();
  }
  return !peer.Connected() || peer.Dropped(2000);
}

// Pupils' clients retry while the server restarts, and connect as soon as a port listens. Of the
// connections made while it starts, half go at once and half stay and send a message that never
// ends; then new peers come (the process gives them the numbers of those gone) and do the same.
// Every one of them is cut. Whether a connection can come before the server watches is a race, so
// the server starts again and again.
TEST_F(FileServerHostileTest, ConnectionsMadeWhileTheServerStartsLeaveNoPeerUnwatched) {
  port = FreePortBase();
  ASSERT_NE(port, 0);
  constexpr int kRounds = 30;
  constexpr int kEarly = 4;  // per port
  constexpr int kLater = 4;
  // Every peer sends at once, so that a round takes as long as one cut.
  const auto cutAll = [](const std::function<void(const Unending&, int)>& peer, int count) {
    std::vector<std::thread> peers;
    for (const Unending& u : kUnending) {
      for (int i = 0; i < count; ++i) peers.emplace_back(peer, u, i);
    }
    for (std::thread& t : peers) t.join();
  };
  for (int round = 0; round < kRounds && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::atomic<bool> starting{true};
    std::unique_ptr<ZmtpPeer> early[2][kEarly];
    std::atomic<int> connected{0};
    std::atomic<int> uncut[2] = {};
    std::vector<std::thread> connecting;
    for (const Unending& u : kUnending) {
      for (int i = 0; i < kEarly; ++i) {
        connecting.emplace_back([&, u, i] {
          while (starting) {
            auto peer = std::make_unique<ZmtpPeer>(port + u.offset, u.type);
            if (!peer->Connected()) continue;
            early[u.offset][i] = std::move(peer);
            ++connected;
            return;
          }
        });
      }
    }
    const bool started = server.Start(Running(), data, Loopback());
    EXPECT_TRUE(testing_support::PumpUntil([&] { return connected == 2 * kEarly; }, 10000));
    starting = false;
    for (std::thread& t : connecting) t.join();
    ASSERT_TRUE(started) << server.LastError();
    ASSERT_EQ(connected, 2 * kEarly);
    cutAll(
        [&](const Unending& u, int i) {
          if (i % 2 == 0) {
            early[u.offset][i].reset();
          } else if (!CutWhileUnending(*early[u.offset][i], u)) {
            ++uncut[0];
          }
        },
        kEarly);
    for (auto& peers : early) {
      for (auto& peer : peers) peer.reset();
    }
    cutAll(
        [&](const Unending& u, int) {
          ZmtpPeer peer(port + u.offset, u.type);
          if (!peer.Connected() || !CutWhileUnending(peer, u)) ++uncut[1];
        },
        kLater);
    EXPECT_EQ(uncut[0], 0) << "peers that stayed from the start were never cut";
    EXPECT_EQ(uncut[1], 0) << "peers after those of the start were never cut";
    EXPECT_TRUE(Answers());
    peers.clear();
    ASSERT_TRUE(server.Stop());
  }
}

// The descriptors the process has open.
int OpenDescriptors() {
  int count = 0;
  if (DIR* folder = ::opendir("/proc/self/fd")) {
    while (const dirent* item = ::readdir(folder)) count += item->d_name[0] != '.';
    ::closedir(folder);
  }
  return count - 1;  // the folder's own
}

// Peers knock at every port the whole time, also while the server starts and stops: connections
// reset at once and others held, so that the guard has connections to watch, ends heard before
// starts and numbers reused at every stop. Every start serves, and the stops leave no descriptor
// behind (the guard's own among them).
TEST_F(FileServerHostileTest, RestartsWhilePeersKnockLeaveNoDescriptorBehind) {
  Start();
  EXPECT_TRUE(Answers());
  ASSERT_TRUE(server.Stop());
  peers.clear();
  const int before = OpenDescriptors();
  {
    KnockingPeers knocking({port, port + 1, port + 2}, 1, 2);
    ASSERT_TRUE(knocking.Running());
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      ASSERT_TRUE(server.Start(Running(), data, Loopback())) << server.LastError();
      EXPECT_TRUE(Answers());
      peers.clear();
      ASSERT_TRUE(server.Stop());
    }
    EXPECT_TRUE(knocking.Stop());
  }
  // ZeroMQ's reaper closes a peer's sockets a moment after the peer goes.
  EXPECT_TRUE(testing_support::PumpUntil([&] { return OpenDescriptors() <= before; }, 5000))
      << OpenDescriptors() << " open, " << before << " before";
}

}  // namespace
