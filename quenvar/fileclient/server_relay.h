#pragma once
// Stands between a client's ZeroMQ sockets and one server, so that what the server sends can be
// judged a frame at a time (zmtp_check.h) before ZeroMQ buffers it.
//
// The sockets reach the server through ZeroMQ's SOCKS5 support (ZMQ_SOCKS_PROXY), with this
// relay as the proxy on loopback: it connects on their behalf to the server's host at the ports
// it was given, passes what the client sends as it is, and passes what the server sends only
// while it keeps to its port's limits. At the first byte beyond them the connection is cut, and
// ZeroMQ connects again after its reconnect interval, as after any lost connection.
//
// ZeroMQ (4.3) mishandles a SOCKS connection that fails before its reply: it forgets to drop the
// descriptor it stopped polling, and closing the socket later aborts the process. So the relay
// never fails a connection during SOCKS: while the server cannot be reached it tries again and
// ZeroMQ waits; only connections ZeroMQ itself closes, or that relay data already, are closed.
// A server's name is looked up anew for each try, on a thread of its own that nothing waits for,
// one look-up at a time and the next a while after the last ended.
//
// Any local process may connect to the relay, and it holds only a few connections. So it relays
// only for sockets that log in (SOCKS user name and password) with the secret it draws at each
// start and gives the client's sockets (Route); a connection that has not logged in within half
// a second is closed, and a wrong login at once.
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/wake_event.h"
#include "quenvar/fileclient/zmtp_check.h"

class ServerRelay {
 public:
  struct Target {
    int port = 0;
    ZmtpLimits limits;
    bool keepAlive = false;  // TCP keep-alive to the server, to notice a silent loss
  };

  // Finds the address of a server's name (its port is the relay's to set); false when it cannot.
  // It runs on a thread of its own that nothing waits for, so it may take as long as it likes and
  // outlive the relay: it must own whatever it uses.
  using Resolver = std::function<bool(const std::string& name, sockaddr_storage& address)>;
  // As ZeroMQ itself resolves a name without ZMQ_IPV6.
  static bool ResolveName(const std::string& name, sockaddr_storage& address);

  explicit ServerRelay(Resolver resolve = ResolveName);
  ~ServerRelay();
  ServerRelay(const ServerRelay&) = delete;
  ServerRelay& operator=(const ServerRelay&) = delete;

  // Listens on loopback and starts the relay's thread. Only `host` (as the sockets name it in
  // their endpoints) and the targets' ports are relayed to; anything else asked is refused.
  bool Start(const std::string& host, std::vector<Target> targets);
  // Ends the thread and every connection; called once the sockets that use the relay are closed.
  // A relay stopped may be started again, on a port of its own.
  void Stop();

  // Where the relay listens: "127.0.0.1:<port>".
  std::string ProxyAddress() const;
  // Makes a ZeroMQ socket reach its server through the relay: the proxy's address, and the
  // secret login without which the relay closes a connection. False when ZeroMQ refused one.
  bool Route(void* socket) const;
  // Connections cut because the server broke its limits.
  std::uint64_t Cuts() const { return cuts_.load(); }

 private:
  class Buffer;
  struct Pair;
  struct Lookup;

  void Run();
  void Accept();
  void OnEvent(Pair& pair, bool upstream, std::uint32_t events);
  void ReadSocks(Pair& pair);
  void Refuse(Pair& pair, unsigned char version, unsigned char status);
  static bool LoggedIn(const Pair& pair);
  void Expire();
  void Connect(Pair& pair);
  void Dial(Pair& pair);
  void Look();
  void Resolved();
  void DropLookup();
  void Connected(Pair& pair);
  void Relay(Pair& pair, bool fromUpstream);
  void End(Pair& pair, bool fromUpstream);
  bool Flush(Pair& pair, bool toUpstream);
  void Watch(Pair& pair);
  void Close(Pair& pair);
  void Retry();

  const Resolver resolve_;
  std::string password_;
  std::string login_;  // as the sockets send it: version, user name, password
  std::string host_;
  std::string hostBytes_;  // of a literal address; empty for a name
  std::vector<Target> targets_;
  int listener_ = -1;
  int port_ = 0;
  int epoll_ = -1;
  platform::WakeEvent stop_;
  std::thread thread_;
  std::map<std::uint64_t, std::unique_ptr<Pair>> pairs_;
  std::uint64_t nextId_ = 1;
  bool accepting_ = true;
  bool stopping_ = false;
  std::shared_ptr<Lookup> lookup_;  // the one under way
  std::chrono::steady_clock::time_point lookupEnded_;
  std::atomic<std::uint64_t> cuts_{0};
};
