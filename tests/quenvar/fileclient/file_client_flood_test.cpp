// Servers whose message never ends, on the ports a client takes replies and notices from: frames
// flagged "more" without a last one, large or empty. Each floods a client while another client
// downloads from the real engine; the flooded connection is cut at its first message beyond
// what an honest server sends and made anew, the process's memory stays within a few MiB, and
// the download completes whole.
#include <atomic>
#include <thread>

#include "tests/pellune/engine/engine_fixture.h"
#include "tests/quenvar/fileclient/client_fixture.h"
#include "tools/fileshare_peer/zmtp_peer.h"

namespace {

using namespace engine_fixture;
using namespace client_fixture;
using Clock = std::chrono::steady_clock;

constexpr long kMaxGrowthKiB = 32 << 10;
// A flood lasts this long at least, so that an unbounded client would have taken in far more
// than the bound, and stops at the limit.
constexpr auto kFloodMin = std::chrono::seconds(2);
constexpr auto kFloodLimit = std::chrono::seconds(20);

struct FloodCase {
  const char* what;
  int offset;  // 0: the request port, 1: the notice port
  std::size_t frameSize;
};

void PrintTo(const FloodCase& flood, std::ostream* out) {
  *out << flood.what;
}

class ClientFloodTest : public EngineTest, public ::testing::WithParamInterface<FloodCase> {
 protected:
  TFileClient& NewClient(const std::string& folder, RecordingWindow& window) {
    TFileClientOptions options;
    options.dataFolder = base + "/" + folder;
    clients.push_back(std::make_unique<TFileClient>(clientContext.Get(), static_cast<int>(clients.size()), options));
    clients.back()->notifyWindow = window.GetSafeHwnd();
    return *clients.back();
  }

  RecordingWindow honestWindow;
  RecordingWindow floodedWindow;
  TZmqContext clientContext;
  std::vector<std::unique_ptr<TFileClient>> clients;  // stopped before their context goes
};

TEST_P(ClientFloodTest, AnUnendingMessageCutsTheConnectionAndHoldsFewMegabytesWhileADownloadCompletes) {
  const FloodCase& flood = GetParam();
  const std::string content = RandomBytes(8 << 20, 5);
  MakeFolder(store + "/Optics");
  MakeFile(store + "/Optics/lens.zov", content);
  Start();
  TFileClient& honest = NewClient("honest", honestWindow);
  ASSERT_TRUE(honest.Start(Entry(port)));
  ASSERT_TRUE(PumpClient(honest, [&] { return honest.root.FindFile(L"\\Optics\\lens.zov") != nullptr; }));

  const int hostilePort = FreePortBase();
  ASSERT_NE(hostilePort, 0);
  auto listener = std::make_unique<ZmtpListener>(hostilePort + flood.offset);
  ASSERT_NE(listener->port(), 0);
  TFileClient& flooded = NewClient("flooded", floodedWindow);
  ASSERT_TRUE(flooded.Start(Entry(hostilePort)));

  // The burst: on the request port a reply's delimiter first, as a REQ socket wants it.
  std::string burst;
  while (burst.size() < (1u << 20)) burst += ZmtpFrame(std::string(flood.frameSize, 'x'), true);
  std::atomic<bool> stop{false};
  std::atomic<int> connections{0};
  std::atomic<int> cut{0};
  std::thread flooder([&] {
    while (!stop) {
      const auto peer = listener->Accept(flood.offset == 0 ? "ROUTER" : "PUB", 500);
      if (!peer) continue;
      ++connections;
      if (flood.offset == 0) peer->Read(100);  // the client's first request
      bool sent = flood.offset == 0 ? peer->SendFrame("", true) : true;
      while (!stop && sent) sent = peer->Send(burst);
      if (!sent) ++cut;
    }
  });

  const long baseline = testing_support::HeldKiB();
  long peakGrowth = 0;
  const auto start = Clock::now();
  ASSERT_TRUE(honest.SendAddDownload(L"\\Optics\\lens.zov"));
  const auto done = [&] {
    flooded.DrainNotifications();
    peakGrowth = std::max(peakGrowth, testing_support::HeldKiB() - baseline);
    return honest.root.FindFile(L"\\Optics\\lens.zov")->state == kFileDownloaded && cut >= 2 &&
           Clock::now() - start >= kFloodMin;
  };
  const bool finished =
      PumpClient(honest, done, std::chrono::duration_cast<std::chrono::milliseconds>(kFloodLimit).count());
  stop = true;
  flooder.join();
  listener.reset();

  EXPECT_TRUE(finished) << "downloaded: " << honest.root.FindFile(L"\\Optics\\lens.zov")->state
                        << ", connections cut: " << cut;
  RecordProperty("peak_growth_kib", static_cast<int>(peakGrowth));
  EXPECT_LT(peakGrowth, kMaxGrowthKiB) << "held " << peakGrowth / 1024 << " MiB more";
  EXPECT_GE(connections, 2) << "the connection was not made anew";
  EXPECT_EQ(Sha256(Read(base + "/honest/recvfiles/T1/Optics/lens.zov")), Sha256(content));
  if (flood.offset == 0) {
    // The dialog showed the server connected, then not once it is gone.
    std::vector<long> states;
    for (const Posted& p : floodedWindow.posted) {
      if (p.message == WM_FILECLIENT_CONNECT_STATE) states.push_back(static_cast<long>(p.lParam));
    }
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states.front(), 1);
    EXPECT_TRUE(PumpClient(flooded, [&] { return flooded.connected == 0; }));
  }
}

INSTANTIATE_TEST_SUITE_P(, ClientFloodTest,
                         ::testing::Values(FloodCase{"RequestLargeFrames", 0, 60000},
                                           FloodCase{"RequestEmptyFrames", 0, 0},
                                           FloodCase{"NoticesLargeFrames", 1, 60000},
                                           FloodCase{"NoticesEmptyFrames", 1, 0}),
                         [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.what); });

}  // namespace
