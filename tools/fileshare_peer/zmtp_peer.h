#pragma once
// A peer that speaks ZeroMQ's wire protocol by hand over a plain TCP socket (ZMTP 3.0, no
// security), for what no ZeroMQ socket sends: a message whose last frame never comes, floods of
// subscriptions without a subscription set of its own to keep. It connects to a server, or
// plays the server on a connection a ZmtpListener accepted. Loopback only.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

// Reads exactly `size` bytes from a socket into `bytes`; false when the deadline passes first or
// the connection ends.
bool ReadExactly(int fd, std::string& bytes, std::size_t size, std::chrono::steady_clock::time_point deadline);

// One frame on the wire: flags, size (one byte, or eight for a long body) and body.
std::string ZmtpFrame(const std::string& body, bool more, bool command = false);

class ZmtpPeer {
 public:
  // Connects to 127.0.0.1:`port` and greets as a socket of `socketType` ("REQ", "SUB", ...),
  // waiting for the server's greeting; Connected() tells whether the handshake passed.
  ZmtpPeer(int port, const std::string& socketType, int timeoutMs = 5000);
  // Greets on an accepted connection, which it then owns.
  struct Accepted {
    int fd;
  };
  ZmtpPeer(Accepted accepted, const std::string& socketType, int timeoutMs = 5000);
  ~ZmtpPeer();
  ZmtpPeer(const ZmtpPeer&) = delete;
  ZmtpPeer& operator=(const ZmtpPeer&) = delete;

  bool Connected() const { return fd_ >= 0; }
  // Bytes as they are; false once the server has dropped the connection, or when it took nothing
  // for the time-out. Whatever the server sends meanwhile is read and thrown away.
  bool Send(const std::string& bytes);
  bool SendFrame(const std::string& body, bool more) { return Send(ZmtpFrame(body, more)); }
  // Whatever the server sent within `timeoutMs`, as it came (frames and all).
  std::string Read(int timeoutMs);
  // Whether the server has closed the connection within `timeoutMs`; what it sent is dropped.
  bool Dropped(int timeoutMs) {
    Read(timeoutMs);
    return !Connected();
  }

 private:
  bool Handshake(const std::string& socketType);
  // During the handshake what the server sends is its greeting, to be read, not thrown away.
  bool Write(const std::string& bytes, bool discardIncoming);
  bool ReadExactly(std::string& bytes, std::size_t size);
  void Close();

  int fd_ = -1;
  int timeoutMs_;
};

// Listens on 127.0.0.1 for ZeroMQ sockets to play a server to.
class ZmtpListener {
 public:
  // On `port`, or on one the system picks for 0; port() is 0 when it cannot listen.
  explicit ZmtpListener(int port = 0);
  ~ZmtpListener();
  ZmtpListener(const ZmtpListener&) = delete;
  ZmtpListener& operator=(const ZmtpListener&) = delete;

  int port() const { return port_; }
  // The next connection within `timeoutMs`, greeted as a socket of `socketType`; null when none
  // came or its handshake failed.
  std::unique_ptr<ZmtpPeer> Accept(const std::string& socketType, int timeoutMs = 5000);

 private:
  int fd_ = -1;
  int port_ = 0;
};
