#pragma once
// Plain TCP ends for the relay's tests, on loopback: a server that sends what a test wants and
// reads nothing, and a client that speaks SOCKS to the relay by hand and then does the same.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "quenvar/fileclient/server_relay.h"

// A listening socket on 127.0.0.1:`port` (0: one the system picks, stored in `port`); -1 when
// it cannot listen.
int Listen(int& port);
// The next connection within `timeoutMs`, or -1.
int AcceptWithin(int listener, int timeoutMs);
// The login that the sockets the relay routes send it (version, user name, password), as
// ZeroMQ was given it.
std::string SocksLogin(const ServerRelay& relay);
// SOCKS greetings as ZeroMQ sends them: offering a login (with a user name set), and none.
extern const std::string kGreetingWithLogin;
extern const std::string kGreetingWithoutLogin;
// A plain connection to 127.0.0.1:`port`, or to the relay; -1 when it could not be made.
int ConnectToPort(int port);
int ConnectToRelay(const ServerRelay& relay);
// How many connections wait for the relay to accept them (the kernel's count), or -1.
int WaitingToBeAccepted(const ServerRelay& relay);
// A connection to the relay that has sent `greeting` and, when the relay asked for it, `login`;
// -1 when the relay refused or said nothing within `timeoutMs`.
int SocksOpen(const ServerRelay& relay, const std::string& greeting, const std::string& login, int timeoutMs = 5000);
// What a ZeroMQ socket says to its proxy before its request, caught on its connection `fd` by
// playing the proxy: its greeting, and the login it sends when asked (empty when it offers none).
struct SocksHello {
  std::string greeting;
  std::string login;
};
SocksHello CatchHello(int fd, int timeoutMs = 5000);
// A connection through the relay to 127.0.0.1:`port`, once the relay has answered that it is
// connected; -1 when it refused or said nothing within `timeoutMs`.
int ConnectThrough(const ServerRelay& relay, int port, int timeoutMs = 5000);
// A ZeroMQ socket of `type` (linger 0, a receive time-out of 5 s; a SUB subscribed to all) that
// reaches `endpoint` through the relay; null when an option or the connect failed.
void* ZmqThroughRelay(void* context, const ServerRelay& relay, int type, const std::string& endpoint);
// Sends `bytes`, then `filler` again and again until the socket has taken nothing for `stallMs`:
// the relay has stopped reading and the kernel's buffers are full. False when the peer went.
bool SendUntilStalled(int fd, const std::string& bytes, char filler, int stallMs = 300);
// Ends a connection with a reset (an abortive close) rather than an orderly end.
void Reset(int fd);
// Whether the peer ends the connection within `timeoutMs`; what it sends meanwhile is dropped.
bool EndsWithin(int fd, int timeoutMs);
// The greeting a ZeroMQ server sends, and the header of one long frame of `size` bytes.
std::string ServerGreeting();
std::string LongFrameHeader(unsigned long long size);

// A resolver for the relay that the test holds back: after the first `quick` look-ups, each
// waits until the test opens the gate or `holdMs` pass, then answers 127.0.0.1, or fails when
// `found` is false. What it keeps is shared with the look-ups' threads, which may outlive the relay.
class HeldResolver {
 public:
  using Clock = std::chrono::steady_clock;

  HeldResolver(int quick, int holdMs, bool found = true);
  ServerRelay::Resolver Get() const;
  void Open();
  // Whether `count` look-ups have started (ended) within `timeoutMs`.
  bool Started(int count, int timeoutMs) const;
  bool Ended(int count, int timeoutMs) const;
  std::vector<Clock::time_point> Starts() const;
  std::vector<Clock::time_point> Ends() const;

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::vector<Clock::time_point> starts;
    std::vector<Clock::time_point> ends;
  };
  bool Counted(const std::vector<Clock::time_point> State::*times, int count, int timeoutMs) const;

  std::shared_ptr<State> state_ = std::make_shared<State>();
  int quick_;
  int holdMs_;
  bool found_;
};
