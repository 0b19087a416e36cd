// The collector simulator as a program: started as a person would, it names the sensors it
// simulates, serves a network collector on loopback (where the network search finds it) and a USB
// collector on the pseudo-terminal it names, and collector windows stream from both. The
// simulator's protocol is tested through the collector window's own tests.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <QProcess>
#include <QRegularExpression>

#include "platform/devices/network_adapters.h"
#include "quenvar/acquisition/collector_search.h"
#include "tests/quenvar/acquisition/collector_fixture.h"

using namespace collector_test;
using testing_support::PumpUntil;

namespace {

// Reads what the program prints until `done` holds for it.
bool ReadUntil(QProcess& program, QString& printed, const std::function<bool(const QString&)>& done) {
  // Each pass waits up to 10 ms for output and adds it to `printed`, so earlier lines are kept.
  // `done` is then checked against the whole text, because a line may arrive split across two
  // reads.
  return PumpUntil([&] {
    program.waitForReadyRead(10);
    printed += QString::fromUtf8(program.readAllStandardOutput());
    return done(printed);
  });
}

// A computer without network adapters: the search asks the loopback only.
class NoAdapters : public platform::NetworkAdapterLister {
 public:
  // Reports success with an empty list, so the only addresses the search sees are the ones the
  // test probes itself.
  bool List(std::vector<platform::NetworkAdapter>* adapters) override {
    adapters->clear();
    return true;
  }
};

// A message window that keeps the wParam of each WM_COLLECTOR_FOUND message it receives. Every
// other message goes to the base window procedure.
struct FoundRecorder : platform::MessageWindow {
  std::vector<std::uint32_t> found;  // network order
  platform::LResult WindowProc(unsigned m, platform::WParam w, platform::LParam l) override {
    if (m != WM_COLLECTOR_FOUND) return MessageWindow::WindowProc(m, w, l);
    // The found address travels in wParam; cutting it to 32 bits keeps it as the network-order
    // IPv4 value the test compares with htonl results.
    found.push_back(static_cast<std::uint32_t>(w));
    return 0;
  }
};

// The help must list each simulated sensor id, right-aligned and followed by its name. The regex
// checks that no listed line starts with id 42.
TEST(CollectorSimProgram, ItsHelpNamesTheSensorIdsItSimulates) {
  QProcess program;
  program.start(QStringLiteral(COLLECTOR_SIM_PROGRAM), {"--help"});
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitCode(), 0);
  const QString help = QString::fromUtf8(program.readAllStandardOutput());
  for (const char* line : {"    3  Voltage Sensor\n", "    5  Temperature\n", "    1  Current Sensor\n"})
    EXPECT_TRUE(help.contains(QString::fromUtf8(line))) << line << help.toStdString();
  EXPECT_FALSE(help.contains(QRegularExpression(R"(\n +42  )"))) << "a photogate sends no readings of its own";
}

TEST(CollectorSimProgram, ServesTheCollectorsItsCommandLineNames) {
  QProcess program;
  program.start(QStringLiteral(COLLECTOR_SIM_PROGRAM),
                {"--signal", "1=1234", "tcp@0:3", "--kind", "2", "pty:0,3", "--bogus"});
  ASSERT_TRUE(program.waitForFinished(5000));
  EXPECT_EQ(program.exitCode(), 2) << "an unknown argument is refused";

  // The same line without --bogus: a network collector with sensor 3 on input 1 and signal 1234,
  // and a USB collector of kind 2 with sensor 3 on input 2, as the printed lines must show.
  program.start(QStringLiteral(COLLECTOR_SIM_PROGRAM), {"--signal", "1=1234", "tcp@0:3", "--kind", "2", "pty:0,3"});
  ASSERT_TRUE(program.waitForStarted(5000));
  QString printed;
  const QRegularExpression tcp(R"(collector 1: sensors 3,0,0,0 on 127\.0\.0\.2:(\d+)\n)");
  const QRegularExpression pty(R"(collector 2: sensors 0,3,0,0 on (\S+)\n)");
  ASSERT_TRUE(PumpUntil([&] {
    program.waitForReadyRead(10);
    printed += QString::fromUtf8(program.readAllStandardOutput());
    return tcp.match(printed).hasMatch() && pty.match(printed).hasMatch();
  })) << printed.toStdString();

  EngineSpy engine;
  InputRecorder network, usb;
  CCollector overTheLink(&engine, 0, &engine), overThePort(&engine, 1, &engine);
  overTheLink.SetInput(0, &network);
  overThePort.SetInput(1, &usb);
  overTheLink.OpenNetworkLink(htonl(0x7F000002u), tcp.match(printed).captured(1).toInt());
  constexpr int kPort = 777;
  // Registering the pseudo-terminal path under a number lets OpenCollector open it like a numbered
  // serial port. The number is unregistered at the end.
  ASSERT_TRUE(platform::PortRegistry::Instance().Register(kPort, pty.match(printed).captured(1).toStdString()));
  overThePort.OpenCollector(kPort, kPortFrames);
  // Fifty samples on each side means the values checked below come from a running stream, not the
  // first packet.
  ASSERT_TRUE(PumpUntil([&] { return network.samples.size() >= 50 && usb.samples.size() >= 50; }));
  EXPECT_EQ(network.samples.back().raw, 1234);
  EXPECT_EQ(usb.samples.back().raw, 2048);
  // The --kind 2 given for the USB collector shows up as the kind name the window reports.
  EXPECT_EQ(overThePort.CollectorKindName(), L"Sorvel");
  ASSERT_TRUE(PumpUntil([&] {
    program.waitForReadyRead(10);
    printed += QString::fromUtf8(program.readAllStandardOutput());
    return printed.contains("collector 2: streaming");
  })) << printed.toStdString();

  // Port -1 closes the window's port before its registry entry is removed.
  overThePort.OpenCollector(-1, kPortFrames);
  platform::PortRegistry::Instance().Unregister(kPort);
  // QProcess::terminate sends SIGTERM. A normal exit with code 0 shows the simulator handles the
  // signal and exits by itself.
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(5000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
}

TEST(CollectorSimProgram, TheNetworkSearchFindsItsModuleOnLoopbackAndTheLinkReachesIt) {
  QProcess program;
  // With --search-port 0 the simulator picks the UDP port it answers searches on; the test reads
  // it back from the output.
  program.start(QStringLiteral(COLLECTOR_SIM_PROGRAM), {"--search-port", "0", "--signal", "1=777", "tcp@0:3"});
  ASSERT_TRUE(program.waitForStarted(5000));
  QString printed;
  const QRegularExpression tcp(R"(collector 1: sensors 3,0,0,0 on 127\.0\.0\.2:(\d+)\n)");
  const QRegularExpression search(R"(127\.0\.0\.2 answers the network search on UDP port (\d+)\n)");
  ASSERT_TRUE(ReadUntil(program, printed, [&](const QString& p) {
    return tcp.match(p).hasMatch() && search.match(p).hasMatch();
  })) << printed.toStdString();

  // The search as the connection dialog runs it, on the simulator's port (8890 for both, as a
  // real module has it), asking three loopback addresses: its own computer's, the module's and
  // one where nothing answers.
  platform::SetNetworkAdapterLister(std::make_unique<NoAdapters>());
  const auto port = static_cast<std::uint16_t>(search.match(printed).captured(1).toInt());
  SetCollectorSearchPorts(CollectorSearchPorts{port, port});
  FoundRecorder owner;
  {
    CollectorSearch searching;
    ASSERT_TRUE(searching.StartCollectorSearch(owner.GetSafeHwnd()));
    // Probing starts only once the search listens on that port, so the answer cannot arrive before
    // anyone listens.
    ASSERT_TRUE(PumpUntil([&] { return searching.ListenPort() == port; }));
    for (std::uint32_t a = 0x7F000001u; a <= 0x7F000003u; ++a) EXPECT_TRUE(searching.ProbeAddress(htonl(a)));
    ASSERT_TRUE(PumpUntil([&] { return !owner.found.empty(); }));
  }
  SetCollectorSearchPorts(CollectorSearchPorts{});
  platform::SetNetworkAdapterLister(nullptr);
  // Exactly one entry: the two silent addresses add nothing, and the module is reported once.
  EXPECT_EQ(owner.found, std::vector<std::uint32_t>{htonl(0x7F000002u)});

  EngineSpy engine;
  InputRecorder network;
  CCollector collector(&engine, 0, &engine);
  collector.SetInput(0, &network);
  // The found address goes straight to the link, so the search result is usable as it stands.
  collector.OpenNetworkLink(owner.found.front(), tcp.match(printed).captured(1).toInt());
  ASSERT_TRUE(PumpUntil([&] { return network.samples.size() >= 20; }));
  EXPECT_EQ(network.samples.back().raw, 777);
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(5000));
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
