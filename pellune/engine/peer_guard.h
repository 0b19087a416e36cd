#pragma once
// Bounds what a peer can make ZeroMQ hold for it on a server's sockets.
//
// ZeroMQ hands a multipart message over only once its last frame has come and keeps every frame
// until then: ZMQ_MAXMSGSIZE bounds one frame and the receive high-water mark counts whole
// messages, so a message that never ends grows without bound. A publisher keeps every
// subscription a peer sends for as long as the peer stays, even when it applies none of them. No
// socket option bounds either, so the guard watches the TCP connections themselves: what the
// kernel has handed to ZeroMQ for a connection, less the frames the server has taken from it, is
// what ZeroMQ holds for that peer. A peer holding more than its budget is cut off, as are the
// largest while all of a socket's peers together hold more than its total; ZeroMQ then frees what
// it held, and the peer may connect again.
//
// Bytes are counted as they are on the wire. ZeroMQ spends up to 64 bytes on a frame of two, so a
// peer can make it hold up to 32 times its budget in memory, and no more.
//
// The monitor names a connection by ZeroMQ's descriptor number, which ZeroMQ closes when the
// connection ends and the process may reuse at once. So the guard never acts on that number: it
// takes a descriptor of its own (a dup) as soon as it learns of a connection, keeps it only once
// the order of the monitor's events proves it is of that connection, and reads, arms and cuts
// only through it. Where the order proves nothing (the connection's end came before its start),
// the dup is kept only while it is a connection of the socket's port that ZeroMQ's number still
// names; so an end heard alone never leaves a later connection on its number unwatched.
#include <sys/socket.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/wake_event.h"

class PeerGuard {
 public:
  struct Budget {
    std::uint64_t perPeer = 0;  // bytes on the wire held for one connection
    std::uint64_t total = 0;    // for all of the socket's connections together
    // All a peer sends counts, read or not: what the server takes from the socket stays held (a
    // publisher's subscriptions), and a peer that sends more than the budget is cut off before
    // ZeroMQ has read it.
    bool countsAll = false;
    // A connection that brought something in is looked at again after this long at the most;
    // 0 looks at every arrival. A peer flooding loopback adds about a megabyte a millisecond.
    std::uint64_t lookEveryMs = 4;
  };

  // Every peer cut off is counted in `dropped`.
  explicit PeerGuard(std::atomic<std::uint64_t>& dropped);
  ~PeerGuard();
  PeerGuard(const PeerGuard&) = delete;
  PeerGuard& operator=(const PeerGuard&) = delete;

  // Watches the TCP connections `socket` accepts from now on; called on the socket's own thread
  // before the socket binds (the guard learns of a connection from its start alone, so one accepted
  // before would never be watched) and before Start. The number it returns (-1 on failure) names
  // the socket to Delivered.
  int Watch(void* context, void* socket, const Budget& budget);
  bool Start();
  // Stops watching; called on the sockets' thread before they close.
  void Stop();

  // A frame taken from watched socket `socket`, that came by ZeroMQ's descriptor `number` (its
  // ZMQ_SRCFD). The number may be stale: the frame's connection may have ended, and the number be
  // another's of the same socket by now. So a credit only ever lowers what a connection is judged
  // to hold, and for a socket whose budget counts all a peer sends, it only makes the guard look
  // at once (through its own descriptor) at the connection the number names now. A stale credit
  // is thus lost, or lowers a newer peer's count by a frame; it never cuts a peer.
  void Delivered(int socket, int number, std::size_t frameSize);
  // The bytes a frame of `size` takes on the wire.
  static std::uint64_t WireSize(std::size_t size) { return size + (size > 255 ? 9 : 2); }

 private:
  struct Watched {
    void* socket = nullptr;
    void* monitor = nullptr;  // our end of the socket's event monitor
    Budget budget;
  };
  // A connection as the monitor names it: the watched socket and ZeroMQ's descriptor number.
  using Key = std::uint64_t;
  static Key KeyOf(int socket, int number) {
    return (static_cast<Key>(static_cast<std::uint32_t>(socket)) << 32) | static_cast<std::uint32_t>(number);
  }
  enum class Stage {
    Heard,    // accepted; no descriptor of our own yet
    Proving,  // dup taken; ours once the monitor, read again, has not ended the connection (or,
              // for one whose end came first, once ZeroMQ's number is seen to name the same file)
    Watched,  // `fd` is the connection's
  };
  struct Connection {
    int socket = 0;
    int number = -1;  // ZeroMQ's descriptor
    int fd = -1;      // ours; -1 when none could be had
    Stage stage = Stage::Heard;
    sockaddr_storage local{};
    sockaddr_storage peer{};
    int port = -1;  // the local port the monitor named
    // Its end was heard before its start: its descriptor is kept only while ZeroMQ's number names
    // the same file (`device`, `inode`), which ZeroMQ closes right after an end.
    bool ended = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t received = 0;   // from the peer, at the last look
    std::uint64_t taken = 0;      // of that, read by ZeroMQ from the kernel
    std::uint64_t delivered = 0;  // credited, for a budget that counts what is held
    std::uint64_t lastLookMs = 0;
    bool due = true;
    bool dropped = false;
  };

  struct PendingCredit {
    int socket;
    int number;
    std::uint64_t bytes;
  };

  void Run();
  void AddDelivered(int socket, int number, std::uint64_t bytes);
  void TakeCredits();
  void ReadEvents();
  void ReadEvents(Watched& watched, int index);
  void Accepted(int socket, int number, int port);
  void Disconnected(int socket, int number);
  bool Owned(Connection& c);
  bool OwnDescriptor(int number) const;
  static bool HeldByNumber(const Connection& c);
  void LetGoOfEnded();
  std::unordered_map<Key, Connection>::iterator Forget(std::unordered_map<Key, Connection>::iterator it);
  bool Measure(Connection& c);
  void Look(Connection& c, std::uint64_t nowMs);
  void Drop(Connection& c);
  void EnforceTotals();
  std::uint64_t Held(const Connection& c) const;
  std::uint64_t LookEveryMs(const Connection& c) const {
    return watched_[static_cast<std::size_t>(c.socket)].budget.lookEveryMs;
  }
  int NextLookMs(std::uint64_t nowMs) const;

  std::vector<Watched> watched_;
  std::unordered_map<Key, Connection> connections_;
  // Ends heard before their start: events of one number come in pairs, but an I/O thread may
  // report the end before the listener, on another, reports the start. The next start of the
  // number is then watched as one that has ended.
  std::unordered_set<Key> endedFirst_;
  std::mutex mutex_;
  // Credits handed over and not yet taken; `creditLock_` is held for a push or a swap, never
  // for a system call.
  std::mutex creditLock_;
  std::vector<PendingCredit> credits_;
  std::vector<PendingCredit> taking_;
  int epoll_ = -1;
  platform::WakeEvent stop_;
  std::thread thread_;
  std::uint64_t lastSweepMs_ = 0;
  std::atomic<std::uint64_t>& dropped_;
};
