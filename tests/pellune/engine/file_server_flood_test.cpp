// Peers that would make the engine hold memory without bound: a subscriber sending thousands of
// distinct subscriptions and reconnecting as fast as it is dropped, and peers whose message never
// ends, each while a well-behaved client downloads, asks and is timed. Malformed requests, paths
// and chunk shapes are left to file_server_hostile_test.cpp.
#include <atomic>
#include <functional>
#include <ostream>
#include <thread>

#include "tests/pellune/engine/engine_fixture.h"
#include "tools/fileshare_peer/zmtp_peer.h"

namespace {

using namespace engine_fixture;

constexpr long kMaxGrowthKiB = 32 << 10;
constexpr long kMaxAnswerMs = 1000;
// A flood lasts this long at least, so that the server has taken in what was sent before the
// memory is last looked at, and no longer than the limit: one the server cannot stand fails the
// test instead of the machine.
constexpr long kFloodMinMs = 1000;
constexpr long kFloodLimitMs = 20000;

// What the well-behaved client saw while a hostile peer was at work.
struct Seen {
  int downloads = 0;
  long slowestAnswerMs = 0;
  long peakGrowthKiB = 0;
};

class FileServerFloodTest : public EngineTest {
 protected:
  FileServerFloodTest() : content(RandomBytes(2 << 20, 7)) {
    MakeFolder(store + "/Optics");
    MakeFile(store + "/Optics/lens.zov", content);
  }

  // Downloads, asks and checks, so that the memory measured later is the flood's alone.
  void WarmUp() {
    Seen seen;
    Download(Peer(), seen);
    Probe(Peer(), seen);
    baselineKiB = testing_support::HeldKiB();
  }

  // Downloads the file again and again, timing every answer and sampling the memory, until
  // `done` holds and the flood has lasted long enough, or too long.
  Seen ServeWhile(const std::function<bool()>& done) {
    Seen seen;
    FileSharePeer& client = Peer();
    FileSharePeer& prober = Peer();
    const auto start = std::chrono::steady_clock::now();
    while (seen.downloads == 0 || !done() || testing_support::MsSince(start) < kFloodMinMs) {
      if (testing_support::MsSince(start) > kFloodLimitMs) {
        ADD_FAILURE() << "the flood did not end";
        break;
      }
      if (!Download(client, seen) || !Probe(prober, seen)) break;
    }
    return seen;
  }

  bool Download(FileSharePeer& client, Seen& seen) {
    std::string bytes;
    bool last = false;
    for (int index = 0; !last; ++index) {
      std::string chunk;
      const auto asked = std::chrono::steady_clock::now();
      if (!client.DownloadChunk(L"\\Optics\\lens.zov", index, chunk, last)) {
        ADD_FAILURE() << "chunk " << index << " unanswered";
        return false;
      }
      seen.slowestAnswerMs = std::max(seen.slowestAnswerMs, testing_support::MsSince(asked));
      bytes += chunk;
      if (index % 8 == 0) Sample(seen);
    }
    EXPECT_EQ(Sha256(bytes), Sha256(content));
    ++seen.downloads;
    return true;
  }

  // A course made and removed: two answers and two notices.
  bool Probe(FileSharePeer& prober, Seen& seen) {
    for (const char* request : {kMsgAddCourseReq, kMsgDelCourseReq}) {
      std::string reply;
      const auto asked = std::chrono::steady_clock::now();
      if (!prober.Ask(TStdMsg(request, 0, 0, 0, L"Probe"), reply)) {
        ADD_FAILURE() << request << " unanswered";
        return false;
      }
      seen.slowestAnswerMs = std::max(seen.slowestAnswerMs, testing_support::MsSince(asked));
    }
    return true;
  }

  void Sample(Seen& seen) const {
    seen.peakGrowthKiB = std::max(seen.peakGrowthKiB, testing_support::HeldKiB() - baselineKiB);
  }

  void ExpectBounded(const Seen& seen, const char* flood) const {
    std::printf("%s: %d downloads, slowest answer %ld ms, peak growth %ld KiB, %llu peers dropped\n", flood,
                seen.downloads, seen.slowestAnswerMs, seen.peakGrowthKiB,
                static_cast<unsigned long long>(server.Stats().peersDropped.load()));
    EXPECT_GE(seen.downloads, 1);
    EXPECT_LT(seen.slowestAnswerMs, kMaxAnswerMs);
    EXPECT_LT(seen.peakGrowthKiB, kMaxGrowthKiB);
  }

  // Whether `sub` hears the notice of a course added now.
  bool HearsNotices(FileSharePeer& sub) {
    std::string reply;
    if (!Peer().Ask(TStdMsg(kMsgAddCourseReq, 0, 0, 0, L"After"), reply)) return false;
    std::vector<std::string> frames;
    const auto start = std::chrono::steady_clock::now();
    while (testing_support::MsSince(start) < 10000) {
      if (sub.Receive(frames, 100) && frames.size() == 1 && frames[0].find("After") != std::string::npos) return true;
    }
    return false;
  }

  const std::string content;
  long baselineKiB = 0;
};

TEST_F(FileServerFloodTest, ASubscriberSendingThousandsOfSubscriptionsCostsBoundedMemory) {
  Start();
  FileSharePeer& sub = Subscriber();
  WarmUp();
  constexpr int kSubscriptions = 20000;
  constexpr int kBatch = 16;
  std::atomic<bool> finished{false};
  std::atomic<bool> stop{false};
  std::atomic<bool> newcomerIn{false};
  // Goes on until a subscriber that came meanwhile has been let in too.
  std::thread hostile([&] {
    std::unique_ptr<ZmtpPeer> peer;
    for (int sent = 0; (sent < kSubscriptions || !newcomerIn) && !stop;) {
      if (peer == nullptr || !peer->Connected()) {
        peer = std::make_unique<ZmtpPeer>(port + 1, "SUB", 1000);
        continue;
      }
      // Distinct from their first bytes on, so that nothing of them can be shared.
      std::string batch;
      for (int i = sent; i < sent + kBatch; ++i) {
        const std::string number = std::to_string(i);
        batch += ZmtpFrame('\x01' + number + std::string(249 - number.size(), 'a' + i % 26), false);
      }
      if (peer->Send(batch)) sent += kBatch;
    }
    finished = !stop;
  });
  // From the same address as the flood, as a pupil behind the same router would be.
  FileSharePeer& newcomer = Peer(ZMQ_SUB, 1);
  const Seen seen = ServeWhile([&] {
    std::vector<std::string> notice;
    if (!newcomerIn && newcomer.Receive(notice, 0)) newcomerIn = true;
    return finished.load();
  });
  stop = true;
  hostile.join();
  EXPECT_TRUE(finished) << "the subscriptions were not all sent, or the newcomer never heard a notice";
  ExpectBounded(seen, "subscriptions");
  EXPECT_TRUE(HearsNotices(sub)) << "a subscriber connected all along still hears every notice";
}

TEST_F(FileServerFloodTest, ASubscriberHearsEveryNoticeWhateverItSubscribedTo) {
  Start();
  ZmtpPeer narrow(port + 1, "SUB");
  ASSERT_TRUE(narrow.Connected());
  ASSERT_TRUE(narrow.SendFrame("\x01zzz", false));
  FileSharePeer& prober = Peer();
  Seen seen;
  std::string heard;
  EXPECT_TRUE(testing_support::PumpUntil(
      [&] {
        Probe(prober, seen);
        heard += narrow.Read(50);
        return heard.find("<add_course_pub") != std::string::npos;
      },
      5000));
}

struct Unending {
  const char* name;
  std::size_t frameSize;
  std::uint64_t bytes;  // on the wire, over every connection
};

std::ostream& operator<<(std::ostream& out, const Unending& u) {
  return out << u.name;
}

class UnendingMessageTest : public FileServerFloodTest, public ::testing::WithParamInterface<Unending> {};

TEST_P(UnendingMessageTest, APeerWhoseMessageNeverEndsIsDroppedAndCostsBoundedMemory) {
  const Unending u = GetParam();
  Start();
  WarmUp();
  std::atomic<std::uint64_t> sent{0};
  std::atomic<int> connections{0};
  std::atomic<bool> stop{false};
  std::thread hostile([&] {
    std::string frames;
    while (frames.size() < (256 << 10)) frames += ZmtpFrame(std::string(u.frameSize, 'x'), true);
    std::unique_ptr<ZmtpPeer> peer;
    while (sent < u.bytes && !stop) {
      if (peer == nullptr || !peer->Connected()) {
        peer = std::make_unique<ZmtpPeer>(port, "REQ", 1000);
        ++connections;
        peer->SendFrame("", true);  // the envelope's delimiter: a request begins
        continue;
      }
      if (peer->Send(frames)) sent += frames.size();
    }
  });
  const Seen seen = ServeWhile([&] { return sent >= u.bytes; });
  stop = true;
  hostile.join();
  ExpectBounded(seen, u.name);
  EXPECT_GT(connections.load(), 1) << "the peer was never dropped";
}

INSTANTIATE_TEST_SUITE_P(Frames, UnendingMessageTest,
                         ::testing::Values(Unending{"large frames", 127 << 10, 96ull << 20},
                                           // each costs ZeroMQ far more than its two bytes on the wire
                                           Unending{"empty frames", 0, 8ull << 20}),
                         [](const auto& info) { return info.param.frameSize == 0 ? "Empty" : "Large"; });

TEST_F(FileServerFloodTest, AnUnendingMessageToAnyPortDropsItsPeer) {
  Start();
  const struct {
    int offset;
    const char* type;
  } ports[] = {{0, "REQ"}, {1, "SUB"}, {2, "REQ"}};
  std::string frames;
  while (frames.size() < (64 << 10)) frames += ZmtpFrame("", true);
  for (const auto& p : ports) {
    SCOPED_TRACE(p.offset);
    ZmtpPeer peer(port + p.offset, p.type, 1000);
    const auto start = std::chrono::steady_clock::now();
    while (peer.Send(frames) && testing_support::MsSince(start) < 10000) {
    }
    EXPECT_FALSE(peer.Connected());
  }
  EXPECT_TRUE(Answers());
}

TEST_F(FileServerFloodTest, PeersEachWithinTheirBudgetAreDroppedOnceTogetherTheyHoldTooMuch) {
  Start();
  // 224 KiB unfinished each: alone within a peer's budget (256 KiB), 24 of them well over the
  // total (4 MiB, which 18 of them fit).
  constexpr int kPeers = 24;
  std::string frames;
  while (frames.size() < (224 << 10)) frames += ZmtpFrame(std::string(32 << 10, 'x'), true);
  std::vector<std::unique_ptr<ZmtpPeer>> hostile;
  for (int i = 0; i < kPeers; ++i) {
    hostile.push_back(std::make_unique<ZmtpPeer>(port, "REQ"));
    ASSERT_TRUE(hostile.back()->SendFrame("", true));
    hostile.back()->Send(frames);
  }
  const auto dropped = [&] {
    int count = 0;
    for (auto& peer : hostile) count += peer->Dropped(0) ? 1 : 0;
    return count;
  };
  EXPECT_TRUE(testing_support::PumpUntil([&] { return dropped() >= kPeers - 18; }, 5000)) << dropped();
  EXPECT_LT(dropped(), kPeers) << "the cap drops the largest, not everyone";
  EXPECT_TRUE(Answers());
}

}  // namespace
