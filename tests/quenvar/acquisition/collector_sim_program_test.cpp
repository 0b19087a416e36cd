// The collector simulator as a program: started as a person would, it serves a network collector on
// loopback and a USB collector on the pseudo-terminal it names, and collector windows stream from
// both. The simulator's protocol is tested through the collector window's own tests.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <QProcess>
#include <QRegularExpression>

#include "tests/quenvar/acquisition/collector_fixture.h"

using namespace collector_test;
using testing_support::PumpUntil;

namespace {

TEST(CollectorSimProgram, ServesTheCollectorsItsCommandLineNames) {
  QProcess program;
  program.start(QStringLiteral(COLLECTOR_SIM_PROGRAM),
                {"--signal", "1=1234", "tcp@0:3", "--kind", "2", "pty:0,3", "--bogus"});
  ASSERT_TRUE(program.waitForFinished(5000));
  EXPECT_EQ(program.exitCode(), 2) << "an unknown argument is refused";

  program.start(QStringLiteral(COLLECTOR_SIM_PROGRAM), {"--signal", "1=1234", "tcp@0:3", "--kind", "2", "pty:0,3"});
  ASSERT_TRUE(program.waitForStarted(5000));
  QString printed;
  const QRegularExpression tcp(R"(collector 1: sensors 3,0,0,0 on 127\.0\.0\.1:(\d+)\n)");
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
  overTheLink.OpenNetworkLink(htonl(INADDR_LOOPBACK), tcp.match(printed).captured(1).toInt());
  constexpr int kPort = 777;
  ASSERT_TRUE(platform::PortRegistry::Instance().Register(kPort, pty.match(printed).captured(1).toStdString()));
  overThePort.OpenCollector(kPort, kPortFrames);
  ASSERT_TRUE(PumpUntil([&] { return network.samples.size() >= 50 && usb.samples.size() >= 50; }));
  EXPECT_EQ(network.samples.back().raw, 1234);
  EXPECT_EQ(usb.samples.back().raw, 2048);
  EXPECT_EQ(overThePort.CollectorKindName(), L"Sorvel");
  ASSERT_TRUE(PumpUntil([&] {
    program.waitForReadyRead(10);
    printed += QString::fromUtf8(program.readAllStandardOutput());
    return printed.contains("collector 2: streaming");
  })) << printed.toStdString();

  overThePort.OpenCollector(-1, kPortFrames);
  platform::PortRegistry::Instance().Unregister(kPort);
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(5000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
