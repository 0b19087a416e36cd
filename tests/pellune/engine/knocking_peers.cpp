// Peers knocking at ports on loopback from a process of their own, so that a number the server's
// process frees is taken again by the server alone: connections reset as soon as they are made
// (ZeroMQ may then report their end before their start) and connections greeted and held a while.
// It knocks until its standard input closes.
//
//   knocking_peers <resetting threads> <holding threads> <port>...  (threads per port)
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "tools/fileshare_peer/zmtp_peer.h"

namespace {

void Reset(int port, const std::atomic<bool>& stop) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  while (!stop) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) continue;
    ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // A connection the listener's queue has no room for is given up rather than waited for.
    pollfd item{fd, POLLOUT, 0};
    ::poll(&item, 1, 20);
    const linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
  }
}

void Hold(int port, const std::atomic<bool>& stop) {
  while (!stop) {
    ZmtpPeer peer(port, "DEALER", 2000);
    peer.Read(100);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int p = 3; p < argc; ++p) {
    const int port = std::atoi(argv[p]);
    for (int i = std::atoi(argv[1]); i > 0; --i) threads.emplace_back([&stop, port] { Reset(port, stop); });
    for (int i = std::atoi(argv[2]); i > 0; --i) threads.emplace_back([&stop, port] { Hold(port, stop); });
  }
  char c;
  while (::read(STDIN_FILENO, &c, 1) > 0) {
  }
  stop = true;
  for (std::thread& thread : threads) thread.join();
  return 0;
}
