// The network search over loopback: probes per PCI adapter (at least one to a loopback address)
// to a range of 127.0.0.x addresses, simulated modules answering to the listener, which names them
// to its owner window, and the listener's stop. The adapters are a test's own; the search dialog
// is tested with the dialogs.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/window.h"
#include "quenvar/acquisition/collector_search.h"
#include "quenvar/acquisition/protocol/collector_frame.h"
#include "tests/support/test_support.h"
#include "tools/collector_sim/search_responder.h"

using namespace platform;

namespace {

// This adapter lister returns a fixed list and a chosen success flag, letting a test set the
// adapters and make the listing fail.
class FixedAdapters : public NetworkAdapterLister {
 public:
  explicit FixedAdapters(std::vector<NetworkAdapter> adapters, bool ok = true)
      : adapters_(std::move(adapters)), ok_(ok) {}
  bool List(std::vector<NetworkAdapter>* adapters) override {
    *adapters = adapters_;
    return ok_;
  }

 private:
  std::vector<NetworkAdapter> adapters_;
  bool ok_;
};

NetworkAdapter Adapter(const char* name, bool pci, std::uint8_t last) {
  NetworkAdapter a;
  a.name = name;
  a.pci = pci;
  a.hardwareAddress = {0x02, 0, 0, 0, 0, last};
  a.addresses.push_back({htonl(0x7F000001u), htonl(0xFF000000u)});
  return a;
}

std::uint32_t Loopback(int last) {
  return htonl(0x7F000000u | static_cast<std::uint32_t>(last));
}

struct FoundRecorder : MessageWindow {
  std::vector<std::uint32_t> found;
  LResult WindowProc(unsigned m, WParam w, LParam l) override {
    if (m == WM_COLLECTOR_FOUND) {
      // WParam carries the address of the module that answered.
      found.push_back(static_cast<std::uint32_t>(w));
      return 0;
    }
    return MessageWindow::WindowProc(m, w, l);
  }
};

class CollectorSearchTest : public ::testing::Test {
 protected:
  // Restoring the defaults keeps the adapters and ports from carrying over into later tests.
  void TearDown() override {
    SetNetworkAdapterLister(nullptr);
    SetCollectorSearchPorts(CollectorSearchPorts{});
  }

  // Modules on 127.0.0.first .. 127.0.0.last, all on one port of their own, answering to
  // `replyPort`; the search probes that port.
  void StartModules(int first, int last, std::uint16_t replyPort) {
    // The first module binds port 0 and so gets a free port, which the others then reuse on their
    // own addresses. If any of them fails, the set is dropped and the whole set is tried again, up
    // to five times.
    for (int attempt = 0; attempt < 5 && modules.empty(); ++attempt) {
      std::uint16_t port = 0;
      for (int i = first; i <= last; ++i) {
        auto module = std::make_unique<SearchResponder>();
        if (!module->Start("127.0.0." + std::to_string(i), port, replyPort)) {
          modules.clear();  // the port is someone else's on that address: another port
          break;
        }
        port = module->Port();
        modules.push_back(std::move(module));
      }
      modulePort = port;
    }
    ASSERT_FALSE(modules.empty());
  }

  int ReceivedInAll() const {
    int n = 0;
    for (const auto& m : modules) n += m->Received();
    return n;
  }

  FoundRecorder owner;
  std::vector<std::unique_ptr<SearchResponder>> modules;
  std::uint16_t modulePort = 0;
};

// eth0 and wlan0 are PCI while virbr0 is not, so each of the 11 addresses gets 2 probes, 22 in
// all. Each of the two answering modules answers both probes, giving 4 found messages.
TEST_F(CollectorSearchTest, ElevenAddressesGetOneProbePerPciAdapterAndTheModulesThatAnswerAreNamed) {
  SetNetworkAdapterLister(std::make_unique<FixedAdapters>(
      std::vector<NetworkAdapter>{Adapter("eth0", true, 1), Adapter("virbr0", false, 2), Adapter("wlan0", true, 3)}));
  SetCollectorSearchPorts(CollectorSearchPorts{0, 0});  // the probe port is set below
  // This search only provides the listener that modules reply to. Probing is done by a second
  // search made after the probe port is set.
  CollectorSearch listening;
  ASSERT_TRUE(listening.StartCollectorSearch(owner.GetSafeHwnd()));
  ASSERT_TRUE(testing_support::PumpUntil([&] { return listening.ListenPort() != 0; }));
  StartModules(2, 12, listening.ListenPort());
  for (std::size_t i = 0; i < modules.size(); ++i) modules[i]->SetSilent(i != 2 && i != 7);  // .4 and .9 answer

  SetCollectorSearchPorts(CollectorSearchPorts{modulePort, 0});
  CollectorSearch probing;  // takes the ports when made, as a dialog's search does
  ASSERT_TRUE(probing.ListPciAdapters());
  EXPECT_EQ(probing.HardwareAddresses().size(), 2u);
  EXPECT_EQ(probing.AdapterAddresses().size(), 2u);
  // Counting in host order steps the last octet from 2 to 12. Each address is converted back to
  // network order for the probe.
  for (std::uint32_t a = ntohl(Loopback(2)); a <= ntohl(Loopback(12)); ++a) EXPECT_TRUE(probing.ProbeAddress(htonl(a)));

  ASSERT_TRUE(testing_support::PumpUntil([&] { return ReceivedInAll() == 22 && owner.found.size() == 4; }));
  for (const auto& m : modules) EXPECT_EQ(m->Received(), 2);
  EXPECT_EQ(std::set<std::uint32_t>(owner.found.begin(), owner.found.end()),
            (std::set<std::uint32_t>{Loopback(4), Loopback(9)}));
}

// Only a non-PCI adapter is listed, so the search falls back to one probe to the loopback address.
TEST_F(CollectorSearchTest, WithoutAPciAdapterOnlyTheLoopbackIsAskedAndAFailedListingRunsNoSearch) {
  SetNetworkAdapterLister(std::make_unique<FixedAdapters>(std::vector<NetworkAdapter>{Adapter("lo", false, 0)}));
  StartModules(2, 2, 9);
  SetCollectorSearchPorts(CollectorSearchPorts{modulePort, 0});
  CollectorSearch search;
  ASSERT_TRUE(search.StartCollectorSearch(owner.GetSafeHwnd()));
  EXPECT_TRUE(search.HardwareAddresses().empty());
  EXPECT_EQ(search.ProbesFor(htonl(0xC0A80A01u)), 0u) << "a network address has no adapter to be asked from";
  EXPECT_EQ(search.ProbesFor(Loopback(2)), 1u);
  EXPECT_TRUE(search.ProbeAddress(Loopback(2)));
  EXPECT_TRUE(testing_support::PumpUntil([&] { return modules[0]->Received() == 1; }));

  SetNetworkAdapterLister(std::make_unique<FixedAdapters>(std::vector<NetworkAdapter>{}, false));
  CollectorSearch failing;
  // Because the adapter listing fails, no search starts and no probe is sent. The module's count
  // stays at 1.
  EXPECT_FALSE(failing.StartCollectorSearch(owner.GetSafeHwnd()));
  EXPECT_FALSE(failing.Running());
  EXPECT_EQ(modules[0]->Received(), 1);
}

TEST_F(CollectorSearchTest, StoppingEndsTheListenerAtOnceThoughItWaitsASecondAtATime) {
  SetNetworkAdapterLister(std::make_unique<FixedAdapters>(std::vector<NetworkAdapter>{Adapter("eth0", true, 1)}));
  SetCollectorSearchPorts(CollectorSearchPorts{9, 0});
  CollectorSearch search;
  ASSERT_TRUE(search.StartCollectorSearch(owner.GetSafeHwnd()));
  ASSERT_TRUE(testing_support::PumpUntil([&] { return search.ListenPort() != 0; }));
  // Starting a search that is already running still reports success.
  EXPECT_TRUE(search.StartCollectorSearch(owner.GetSafeHwnd()));  // already running
  const auto start = std::chrono::steady_clock::now();
  search.Stop();
  // Stop returns well within the listener's one-second wait.
  EXPECT_LT(testing_support::MsSince(start), 500);
  EXPECT_FALSE(search.Running());
  EXPECT_EQ(search.ListenPort(), 0);
}

TEST(CollectorSearchReply, OnlyAWholeIdentificationFrameOtherThanTheRequestCounts) {
  const CCommand request = CCommand::Make(CID_GETDEVINFO);
  // The request's 60 bytes are copied and marked with an info kind. The other cases each change
  // one thing: the frame id, the last byte, or the length cut to 59.
  std::vector<std::uint8_t> reply(request.GetBuffer(), request.GetBuffer() + 60);
  reply[kInfoKindAt] = 1;
  std::vector<std::uint8_t> option = reply;
  option[kFrameIdAt] = CID_OPTION;
  std::vector<std::uint8_t> unmarked = reply;
  unmarked[59] = 0;
  struct Case {
    std::vector<std::uint8_t> bytes;
    bool counts;
  } const cases[] = {
      {reply, true},
      {std::vector<std::uint8_t>(request.GetBuffer(), request.GetBuffer() + 60), false},  // its own request
      {option, false},
      {unmarked, false},
      {std::vector<std::uint8_t>(reply.begin(), reply.begin() + 59), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCollectorSearchReply(c.bytes.data(), c.bytes.size()), c.counts);
}

}  // namespace
