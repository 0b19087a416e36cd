/*
 * Sends the identification request by UDP and listens on a worker thread for modules' answers,
 * posting each sender's address to the owner window. The search ports live in a process-wide
 * struct guarded by a mutex. Each CollectorSearch copies that struct when it is built, so
 * SetCollectorSearchPorts must come before construction. StartCollectorSearch first lists the PCI
 * adapters, whose count sets how many probes ProbeAddress sends, and then starts Listen. Stop
 * raises the thread's stop flag and the wake event, so the listener leaves its poll early.
 */
#include "quenvar/acquisition/collector_search.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/core/unique_fd.h"
#include "platform/core/window.h"
#include "quenvar/acquisition/protocol/collector_frame.h"

namespace {

// Guards g_ports between the thread that sets the ports and any thread that constructs a search.
std::mutex g_portsMutex;
CollectorSearchPorts g_ports;

// The listener looks at its stop flag at least this often.
constexpr int kListenWaitMs = 1000;
// recvfrom truncates longer datagrams to this size; the reply check then rejects them because
// their length differs from a frame's.
constexpr std::size_t kDatagramBytes = 1024;

sockaddr_in Ipv4(std::uint32_t address, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  a.sin_port = htons(port);
  return a;
}

}  // namespace

void SetCollectorSearchPorts(const CollectorSearchPorts& ports) {
  std::lock_guard<std::mutex> lock(g_portsMutex);
  g_ports = ports;
}

CollectorSearchPorts GetCollectorSearchPorts() {
  std::lock_guard<std::mutex> lock(g_portsMutex);
  return g_ports;
}

bool IsCollectorSearchReply(const std::uint8_t* data, std::size_t length) {
  // Rejects a datagram whose length is not exactly one frame, that is not a frame, or that carries
  // another id.
  if (length != kCollectorFrameSize || !IsCollectorFrameAt(data) || data[kFrameIdAt] != CID_GETDEVINFO) return false;
  const CCommand request = CCommand::Make(CID_GETDEVINFO);
  // A byte-for-byte copy of the request is not counted as an answer.
  return std::memcmp(data, request.GetBuffer(), kCollectorFrameSize) != 0;
}

CollectorSearch::CollectorSearch() : ports_(GetCollectorSearchPorts()) {}

CollectorSearch::~CollectorSearch() {
  Stop();
}

bool CollectorSearch::ListPciAdapters() {
  // Both lists are cleared first, so a failed listing leaves them empty rather than stale.
  hardwareAddresses_.clear();
  adapterAddresses_.clear();
  std::vector<platform::NetworkAdapter> adapters;
  if (!platform::ListNetworkAdapters(&adapters)) return false;
  for (const platform::NetworkAdapter& adapter : adapters) {
    if (!adapter.pci) continue;
    hardwareAddresses_.push_back(adapter.hardwareAddress);
    // Addresses are appended adapter by adapter; non-PCI adapters contribute neither a hardware
    // address nor addresses.
    adapterAddresses_.insert(adapterAddresses_.end(), adapter.addresses.begin(), adapter.addresses.end());
  }
  return true;
}

bool CollectorSearch::StartCollectorSearch(platform::Handle owner) {
  // A second start keeps the first owner and adapter lists.
  if (running_) return true;
  owner_ = owner;
  if (!ListPciAdapters()) return false;
  // Clears any wake left set by an earlier Stop before the new listener polls on it.
  wake_.Reset();
  running_ = listener_.Start([this](platform::WorkerThread& self) { Listen(self); });
  return running_;
}

void CollectorSearch::Stop() {
  if (!running_) return;
  listener_.RequestStop();
  // The wake lets poll return before its 1000 ms timeout, and Stop waits up to twice that for the
  // thread.
  wake_.Set();
  listener_.Stop(2 * kListenWaitMs);
  running_ = false;
}

std::size_t CollectorSearch::ProbesFor(std::uint32_t address) const {
  // The computer itself is no adapter's: a module simulated on its loopback is asked once even
  // where the computer has no PCI adapter.
  const bool loopback = (ntohl(address) >> 24) == 127;
  return loopback ? std::max<std::size_t>(1, hardwareAddresses_.size()) : hardwareAddresses_.size();
}

bool CollectorSearch::ProbeAddress(std::uint32_t address) {
  const CCommand request = CCommand::Make(CID_GETDEVINFO);
  const sockaddr_in to = Ipv4(address, ports_.probe);
  bool sent = false;
  for (std::size_t i = ProbesFor(address); i > 0; --i) {
    // Each probe uses a fresh socket that UniqueFd closes at the end of the iteration. A socket
    // that cannot be created just skips that probe.
    platform::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) continue;
    const ssize_t n = ::sendto(fd.Get(), request.GetBuffer(), kCollectorFrameSize, MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&to), sizeof to);
    // A short or failed send does not count as sent.
    sent |= n == static_cast<ssize_t>(kCollectorFrameSize);
  }
  return sent;
}

void CollectorSearch::Listen(platform::WorkerThread& self) {
  platform::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) return;
  const int on = 1;
  // Any setup failure ends the listener silently, leaving boundPort_ at 0.
  if (::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return;
  const sockaddr_in any = Ipv4(htonl(INADDR_ANY), ports_.listen);
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return;
  sockaddr_in bound{};
  socklen_t boundLength = sizeof bound;
  // With listen port 0 the kernel picks the port, and getsockname reads it back for ListenPort.
  if (::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&bound), &boundLength) == 0)
    boundPort_ = ntohs(bound.sin_port);

  std::uint8_t datagram[kDatagramBytes];
  while (!self.StopRequested()) {
    pollfd p[2] = {{fd.Get(), POLLIN, 0}, {wake_.fd(), POLLIN, 0}};
    // A timeout, a poll error or a wake alone goes back to check the stop flag.
    if (::poll(p, 2, kListenWaitMs) <= 0 || !(p[0].revents & POLLIN)) continue;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n =
        ::recvfrom(fd.Get(), datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n > 0 && IsCollectorSearchReply(datagram, static_cast<std::size_t>(n)))
      platform::PostMessage(owner_, WM_COLLECTOR_FOUND, from.sin_addr.s_addr, 0);
  }
  // After the listener exits, ListenPort reads 0 again.
  boundPort_ = 0;
}
