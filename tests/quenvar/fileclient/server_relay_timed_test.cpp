// What the relay costs while it has nothing to do, measured on the process's CPU clock.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "quenvar/fileclient/server_relay.h"
#include "tests/quenvar/fileclient/relay_peers.h"

namespace {

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One end fills the queue toward the other, which reads nothing, and is then reset: the relay
// ends the other side and goes back to sleep.
TEST(RelayCpu, AResetWhileTheQueueTowardThePeerIsFullEndsThePairAndCostsNothing) {
  for (const bool serverResets : {true, false}) {
    SCOPED_TRACE(serverResets ? "the server resets" : "the client resets");
    int port = 0;
    const int listener = Listen(port);
    ASSERT_GE(listener, 0);
    ServerRelay relay;
    ASSERT_TRUE(relay.Start("127.0.0.1", {{port, {1, 1ull << 40}, false}}));
    const int client = ConnectThrough(relay, port);
    const int server = AcceptWithin(listener, 5000);
    ASSERT_GE(client, 0);
    ASSERT_GE(server, 0);
    const int sender = serverResets ? server : client;
    const int other = serverResets ? client : server;
    ASSERT_TRUE(SendUntilStalled(sender, serverResets ? ServerGreeting() + LongFrameHeader(1ull << 40) : "", 'x'));
    Reset(sender);
    // A measurement window with this thread asleep, not a wait for something to happen.
    const double before = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_LT(ProcessCpuSeconds() - before, 0.2);
    EXPECT_TRUE(EndsWithin(other, 5000));
    ::close(other);
    ::close(listener);
    relay.Stop();
  }
}

}  // namespace
