// The connection and search dialogs by control id over a real collection engine: the link
// settings shown, written to the profile and applied once on OK, the port and address refusals,
// the start-up switch, the search over loopback with modules answering, the chosen address
// handed back and the listener gone when the search closes; renderings. The search's sockets and
// the engine's linking have their own tests.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/profile.h"
#include "platform/core/unique_fd.h"
#include "platform/ui/controls.h"
#include "platform/ui/ip_address_control.h"
#include "quenvar/acquisition/collector_search.h"
#include "quenvar/acquisition/ui/connect_collector_dlg.h"
#include "tests/quenvar/acquisition/ui/acquisition_dialog_fixture.h"
#include "tools/collector_sim/search_responder.h"

using namespace platform;
using dialog_test::Text;
using testing_support::PumpEvents;
using testing_support::PumpUntil;

namespace {

const std::uint32_t kLoopback = 0x7F000001u;  // host order

// Adapters none and ports free unless a test says: a search never binds the real port here.
class ConnectDialogTest : public dialog_test::AcquisitionDialogTest {
 protected:
  void SetUp() override {
    AcquisitionDialogTest::SetUp();
    struct NoAdapters : NetworkAdapterLister {
      bool List(std::vector<NetworkAdapter>* adapters) override {
        adapters->clear();
        return true;
      }
    };
    SetNetworkAdapterLister(std::make_unique<NoAdapters>());
    SetCollectorSearchPorts(CollectorSearchPorts{9, 0});
  }
  void TearDown() override {
    SetNetworkAdapterLister(nullptr);
    SetCollectorSearchPorts(CollectorSearchPorts{});
    AcquisitionDialogTest::TearDown();
  }
  static void Check(Handle dialog, int id, bool on) {
    SendMessage(GetDlgItem(dialog, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED);
  }
  static bool Checked(Handle dialog, int id) { return SendMessage(GetDlgItem(dialog, id), BM_GETCHECK) == BST_CHECKED; }
  static void SetAddress(Handle dialog, int id, std::uint32_t address) {
    SendMessage(GetDlgItem(dialog, id), IPM_SETADDRESS, 0, static_cast<LParam>(address));
  }
  static std::uint32_t Address(Handle dialog, int id) {
    std::uint32_t address = 0;
    SendMessage(GetDlgItem(dialog, id), IPM_GETADDRESS, 0, reinterpret_cast<LParam>(&address));
    return address;
  }
  // Runs the connection dialog with `action`; answers how it ended.
  int RunConnect(const std::function<void(Handle)>& action) {
    CConnectCollectorDlg dialog(*engine);
    dialoghook::OnNextModal(action);
    return dialog.DoModal();
  }
};

// The module serves sensor 3; the engine must first have started discovery before the dialog can
// link it.
TEST_F(ConnectDialogTest, OkWritesTheNetworkTargetAndTheEngineLinksToItOnce) {
  TcpCollector module(dialog_test::Collector({3, 0, 0, 0}));
  ASSERT_TRUE(module.Start());
  ASSERT_TRUE(PumpUntil([&] { return engine->Discovery() != nullptr; }));
  WriteProfileInt(L"Collector", L"port", 1);  // to see it written again

  // Before anything is touched the dialog shows its defaults: USB checked, network unchecked, the
  // loopback address and port 8899. Only the network box and the port are changed before OK.
  const int result = RunConnect([&](Handle d) {
    EXPECT_TRUE(Checked(d, IDC_CONNECT_USB));
    EXPECT_FALSE(Checked(d, IDC_CONNECT_NETWORK));
    EXPECT_EQ(Address(d, IDC_CONNECT_ADDRESS), kLoopback);
    EXPECT_EQ(Text(d, IDC_CONNECT_PORT), L"8899");
    EXPECT_EQ(Text(d, IDC_CONNECT_DEFAULT_ADDRESS), L"(default 192.168.10.1)");
    Check(d, IDC_CONNECT_NETWORK, true);
    SetDlgItemText(d, IDC_CONNECT_PORT, std::to_wstring(module.Port()));
    ClickDlgButton(d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  // The address is stored in network byte order, cast to int, while the control works in host
  // order. That is why htonl sits between them.
  EXPECT_EQ(GetProfileInt(L"Collector", L"ipaddr", 0), static_cast<int>(htonl(kLoopback)));
  EXPECT_EQ(GetProfileInt(L"Collector", L"port", 0), module.Port());
  EXPECT_EQ(GetProfileInt(L"Collector", L"connect_usb", 0), 1);
  EXPECT_EQ(GetProfileInt(L"Collector", L"connect_wifi", 0), 1);
  EXPECT_EQ(engine->NetworkSwitch(), 1);
  EXPECT_EQ(engine->NetworkPort(), module.Port());
  // Linking runs after the dialog has closed, so the test pumps events until one collector is
  // linked and its sensor 3 is listed.
  ASSERT_TRUE(PumpUntil([&] { return engine->ConnectedCollectorCount() == 1 && SensorIds() == std::vector<int>{3}; }));

  // The same settings confirmed again: written again, and the link is left as it is.
  WriteProfileInt(L"Collector", L"connect_usb", 7);
  // This second OK keeps every setting unchanged. The profile is written again, which overwrites
  // the sentinel 7, but the module still counts only one connection, so the engine did not relink.
  EXPECT_EQ(RunConnect([](Handle d) { ClickDlgButton(d, IDOK); }), IDOK);
  EXPECT_EQ(GetProfileInt(L"Collector", L"connect_usb", 0), 1);
  PumpEvents();
  EXPECT_EQ(module.Connections(), 1);
  EXPECT_EQ(engine->ConnectedCollectorCount(), 1);
}

TEST_F(ConnectDialogTest, BadPortsAndNoAddressKeepTheDialogOpenAndStoreNothing) {
  // When message is null, the refusal comes without any message box: port 100 passes the range
  // check and address 0 passes the port check, but both are still refused.
  struct Case {
    const wchar_t* port;
    std::uint32_t address;
    const wchar_t* message;  // null: none
  } const cases[] = {
      {L"100", kLoopback, nullptr},  // passes the range check, still refused
      {L"8899", 0, nullptr},
      {L"99", kLoopback, L"Please enter an integer between 100 and 65535."},
      {L"65536", kLoopback, L"Please enter an integer between 100 and 65535."},
      {L"4294967397", kLoopback, L"Please enter an integer between 100 and 65535."},
      {L"-8899", kLoopback, L"Please enter a positive integer."},
      {L"88 99", kLoopback, L"Please enter a positive integer."},
      {L"", kLoopback, L"Please enter a positive integer."},
  };
  for (const Case& c : cases) {
    // Narrows the wide port text char by char, so the failure trace shows which case failed. The
    // port strings here are all ASCII.
    SCOPED_TRACE(std::string(c.port, c.port + std::wcslen(c.port)));
    // The sentinel 7 shows that a refused OK writes no profile value.
    WriteProfileInt(L"Collector", L"connect_wifi", 7);
    const auto before = engine->NetworkPort();
    int selectionEnd = -1;
    const int result = RunConnect([&](Handle d) {
      Check(d, IDC_CONNECT_NETWORK, true);
      SetAddress(d, IDC_CONNECT_ADDRESS, c.address);
      SetDlgItemText(d, IDC_CONNECT_PORT, c.port);
      ClickDlgButton(d, IDOK);
      // After a refusal with a message, the whole port text should be selected: start 0 and end
      // equal to its length. Any other start is recorded as -1 so the check fails.
      unsigned start = 0, end = 0;
      SendMessage(GetDlgItem(d, IDC_CONNECT_PORT), EM_GETSEL, reinterpret_cast<WParam>(&start),
                  reinterpret_cast<LParam>(&end));
      selectionEnd = start == 0 ? static_cast<int>(end) : -1;
    });
    // The action never closes the dialog, so IDCANCEL is the expected result, which shows the
    // refused OK did not end it.
    EXPECT_EQ(result, IDCANCEL) << "the dialog stayed open";
    const std::vector<std::wstring> shown = Messages();
    if (c.message) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], c.message);
      EXPECT_EQ(selectionEnd, static_cast<int>(std::wcslen(c.port))) << "the port is selected for a new one";
    } else {
      EXPECT_TRUE(shown.empty());
    }
    EXPECT_EQ(GetProfileInt(L"Collector", L"connect_wifi", 0), 7);
    // The engine keeps its network switch off and its old port, because nothing was applied.
    EXPECT_EQ(engine->NetworkSwitch(), 0);
    EXPECT_EQ(engine->NetworkPort(), before);
  }
}

TEST_F(ConnectDialogTest, TheStartupBoxIsWrittenAtOnceEvenWhenTheDialogIsCancelled) {
  // Runs from both stored values. The click flips the box, and the profile must change while the
  // dialog is still open and stay changed after Cancel.
  for (int stored : {1, 0}) {
    WriteProfileInt(L"UI", L"ConnectDlgAutoShow", stored);
    EXPECT_EQ(RunConnect([&](Handle d) {
                EXPECT_EQ(Checked(d, IDC_CONNECT_STARTUP), stored == 1);
                ClickDlgButton(d, IDC_CONNECT_STARTUP);
                EXPECT_EQ(GetProfileInt(L"UI", L"ConnectDlgAutoShow", -1), 1 - stored);
                ClickDlgButton(d, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(GetProfileInt(L"UI", L"ConnectDlgAutoShow", -1), 1 - stored);
  }
}

// Modules on 127.0.0.2 .. 127.0.0.6 sharing one port, which the search probes.
class SearchDialogTest : public ConnectDialogTest {
 protected:
  void SetUp() override {
    ConnectDialogTest::SetUp();
    NetworkAdapter card;
    card.name = "eth0";
    card.pci = true;
    card.hardwareAddress = {0x02, 0, 0, 0, 0, 1};
    struct OneCard : NetworkAdapterLister {
      NetworkAdapter card;
      bool List(std::vector<NetworkAdapter>* adapters) override {
        *adapters = {card};
        return true;
      }
    };
    auto lister = std::make_unique<OneCard>();
    lister->card = card;
    SetNetworkAdapterLister(std::move(lister));
    for (int attempt = 0; attempt < 5 && modules.empty(); ++attempt) {
      std::uint16_t port = 0;
      for (int i = 2; i <= 6; ++i) {
        auto module = std::make_unique<SearchResponder>();
        if (!module->Start("127.0.0." + std::to_string(i), port, 0)) {
          modules.clear();
          break;
        }
        port = module->Port();
        modules.push_back(std::move(module));
      }
      // The search is pointed at the responders' shared port, so probes reach them rather than the
      // real port.
      SetCollectorSearchPorts(CollectorSearchPorts{port, 0});
    }
    ASSERT_FALSE(modules.empty());
    // Module i listens on 127.0.0.(i+2), so indices 1 and 3 are the two that answer.
    for (std::size_t i = 0; i < modules.size(); ++i) modules[i]->SetSilent(i != 1 && i != 3);  // .3 and .5 answer
  }
  // Counts the probes that all responders have received, including the silent ones.
  int Received() const {
    int n = 0;
    for (const auto& m : modules) n += m->Received();
    return n;
  }
  std::vector<std::unique_ptr<SearchResponder>> modules;
};

TEST_F(SearchDialogTest, TheModulesThatAnswerAreListedAndTheChosenOneGoesToTheConnectionDialog) {
  std::uint16_t listenPort = 0;
  const int result = RunConnect([&](Handle connect) {
    Check(connect, IDC_CONNECT_NETWORK, false);
    dialoghook::OnNextModal([&](Handle search) {
      // The cast reaches the dialog object, which exposes the search and its listener port; the
      // listener port is not visible through control ids.
      auto* dialog = dynamic_cast<CConnectSearchXDlg*>(FromHandle(search));
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(Text(search, IDC_SEARCH_FIRST), L"192.168.10.1");
      EXPECT_EQ(Text(search, IDC_SEARCH_LAST), L"192.168.10.11");
      // The listener binds asynchronously. Until it has a port, responders would not know where to
      // reply.
      ASSERT_TRUE(PumpUntil([&] { return dialog->Search()->ListenPort() != 0; }));
      listenPort = dialog->Search()->ListenPort();
      for (const auto& m : modules) m->SetReplyPort(listenPort);

      // A range that runs backwards probes nothing; then 127.0.0.2 to 127.0.0.6.
      SetAddress(search, IDC_SEARCH_FIRST, kLoopback + 5);
      SetAddress(search, IDC_SEARCH_LAST, kLoopback + 1);
      ClickDlgButton(search, IDC_SEARCH_PROBE);
      SetAddress(search, IDC_SEARCH_FIRST, kLoopback + 1);
      SetAddress(search, IDC_SEARCH_LAST, kLoopback + 5);
      ClickDlgButton(search, IDC_SEARCH_PROBE);
      ClickDlgButton(search, IDC_SEARCH_PROBE);  // a second round lists nobody twice
      auto* found = dialog->Item<ListBoxControl>(IDC_SEARCH_FOUND);
      // Expects 10 probes, five modules times two rounds, which also proves the backwards range
      // sent none. Only .3 and .5 answer, and the second round must not add them again.
      ASSERT_TRUE(PumpUntil([&] { return Received() == 10 && found->GetCount() == 2; }));
      // One more pump lets any late duplicate arrive before the count is checked again.
      PumpEvents();
      EXPECT_EQ(found->GetCount(), 2);
      std::vector<std::wstring> listed{found->GetText(0), found->GetText(1)};
      std::sort(listed.begin(), listed.end());
      EXPECT_EQ(listed, (std::vector<std::wstring>{L"127.0.0.3", L"127.0.0.5"}));
      found->SetCurSel(found->GetText(0) == L"127.0.0.5" ? 0 : 1);
      ClickDlgButton(search, IDOK);
      // Closing with OK releases the search and its sockets.
      EXPECT_EQ(dialog->Search(), nullptr);
    });
    ClickDlgButton(connect, IDC_CONNECT_SEARCH);
    EXPECT_EQ(Address(connect, IDC_CONNECT_ADDRESS), kLoopback + 4);
    EXPECT_TRUE(Checked(connect, IDC_CONNECT_NETWORK));
    ClickDlgButton(connect, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  // Each module saw exactly the two good rounds; the backwards range reached none of them.
  for (const auto& m : modules) EXPECT_EQ(m->Received(), 2);
  EXPECT_EQ(engine->NetworkSwitch(), 0) << "cancelled: nothing applied";

  // The listener's socket is gone with the dialog: its port may be taken without sharing.
  ASSERT_NE(listenPort, 0);
  // A plain bind with no address reuse succeeds only if no other socket still holds the port.
  UniqueFd fd(::socket(AF_INET, SOCK_DGRAM, 0));
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(listenPort);
  EXPECT_EQ(::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
}

TEST_F(SearchDialogTest, OnlyProbedAddressesThatAnswerAreListedAndNoMoreThanTheListHolds) {
  RunConnect([&](Handle connect) {
    dialoghook::OnNextModal([&](Handle search) {
      auto* dialog = dynamic_cast<CConnectSearchXDlg*>(FromHandle(search));
      ASSERT_TRUE(PumpUntil([&] { return dialog->Search()->ListenPort() != 0; }));
      const std::uint16_t listenPort = dialog->Search()->ListenPort();
      for (const auto& m : modules) m->SetReplyPort(listenPort);
      auto* found = dialog->Item<ListBoxControl>(IDC_SEARCH_FOUND);

      // A host that was never asked sends an answer first; then 127.0.0.2 .. 127.0.0.4 are
      // probed, of which .3 answers, after the stranger.
      UniqueFd stranger(::socket(AF_INET, SOCK_DGRAM, 0));
      sockaddr_in from{};
      from.sin_family = AF_INET;
      from.sin_addr.s_addr = htonl(kLoopback + 8);
      ASSERT_EQ(::bind(stranger.Get(), reinterpret_cast<const sockaddr*>(&from), sizeof from), 0);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = htonl(kLoopback);
      to.sin_port = htons(listenPort);
      // The stranger's payload is the same kind of device-info frame a module would send. Only its
      // source address is wrong.
      const SimBytes answer = SimFrameBytes(CID_GETDEVINFO, 1);
      ASSERT_EQ(
          ::sendto(stranger.Get(), answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
          static_cast<ssize_t>(answer.size()));
      SetAddress(search, IDC_SEARCH_FIRST, kLoopback + 1);
      SetAddress(search, IDC_SEARCH_LAST, kLoopback + 3);
      ClickDlgButton(search, IDC_SEARCH_PROBE);
      ASSERT_TRUE(PumpUntil([&] { return found->GetCount() == 1; }));
      PumpEvents();
      EXPECT_EQ(found->GetCount(), 1);
      EXPECT_EQ(found->GetText(0), L"127.0.0.3");

      // 300 addresses probed (loopback beyond 127.0.0.255, where nothing listens), all answering
      // as the listener tells it: the list stops at its size.
      const std::uint32_t first = kLoopback + 0x100;
      SetAddress(search, IDC_SEARCH_FIRST, first);
      SetAddress(search, IDC_SEARCH_LAST, first + 299);
      ClickDlgButton(search, IDC_SEARCH_PROBE);
      // Posts a found message for each of the 300 probed addresses in network order, as the
      // listener would. This fills the list without needing real responders.
      for (std::uint32_t a = first; a < first + 300; ++a) PostMessage(search, WM_COLLECTOR_FOUND, htonl(a), 0);
      PumpEvents();
      EXPECT_EQ(found->GetCount(), kMaxSearchFound);
      EXPECT_EQ(found->GetText(kMaxSearchFound - 1), L"127.0.1.255") << "the first 255 of them beside .3";
      ClickDlgButton(search, IDCANCEL);
    });
    ClickDlgButton(connect, IDC_CONNECT_SEARCH);
    ClickDlgButton(connect, IDCANCEL);
  });
}

TEST_F(SearchDialogTest, ARangeTooLongIsRefusedAndCancelHandsNothingBack) {
  const int result = RunConnect([&](Handle connect) {
    const std::uint32_t before = Address(connect, IDC_CONNECT_ADDRESS);
    dialoghook::OnNextModal([&](Handle search) {
      SetAddress(search, IDC_SEARCH_FIRST, kLoopback);
      // From kLoopback to kLoopback + kMaxSearchAddresses inclusive is one address more than the
      // limit.
      SetAddress(search, IDC_SEARCH_LAST, kLoopback + kMaxSearchAddresses);
      ClickDlgButton(search, IDC_SEARCH_PROBE);
      EXPECT_EQ(Messages(), std::vector<std::wstring>{L"Search at most 65536 addresses at a time."});
      ClickDlgButton(search, IDCANCEL);
    });
    ClickDlgButton(connect, IDC_CONNECT_SEARCH);
    // Cancelling the search leaves the connection dialog's address as it was.
    EXPECT_EQ(Address(connect, IDC_CONNECT_ADDRESS), before);
    ClickDlgButton(connect, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  // The refused range sent no probes to any responder.
  EXPECT_EQ(Received(), 0);
}

TEST_F(ConnectDialogTest, BothDialogsRenderInEveryLanguageAndTheTabletLayout) {
  for (const testing_support::RenderCase& c : testing_support::RenderCases()) {
    SetLanguage(c.language);
    SetTabletLayout(c.tablet);
    RunConnect([&](Handle connect) {
      dialog_test::Render(connect, std::string("connect_collector_") + c.name);
      dialoghook::OnNextModal([&](Handle search) {
        // Adds one row so that the rendering also shows a filled entry in the found list.
        SendMessage(GetDlgItem(search, IDC_SEARCH_FOUND), LB_ADDSTRING, 0, reinterpret_cast<LParam>(L"192.168.4.1"));
        dialog_test::Render(search, std::string("connect_search_") + c.name);
      });
      ClickDlgButton(connect, IDC_CONNECT_SEARCH);
    });
  }
}

}  // namespace
