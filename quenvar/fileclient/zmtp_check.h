#pragma once
// Follows what a server sends down one ZeroMQ connection (ZMTP 3) frame by frame, so that a
// message can be judged before ZeroMQ has buffered it.
//
// ZeroMQ hands a message over only when its last frame has come and keeps every frame until
// then; ZMQ_MAXMSGSIZE bounds a frame, not a message, and even empty frames cost it memory. So
// the client looks at the stream itself: a message of more frames or bytes than its socket ever
// receives from an honest server, or an oversized command, ends the connection at the first
// byte beyond the limit.
#include <cstddef>
#include <cstdint>

struct ZmtpLimits {
  std::uint32_t maxFrames = 1;           // of one message, the envelope included
  std::uint64_t maxMessageBytes = 0;     // the bodies of one message's frames together
  std::uint64_t maxCommandBytes = 4096;  // READY, PING, ... carry a few properties
};

class ZmtpCheck {
 public:
  enum class Fault { None, NotZmtp3, CommandTooLarge, TooManyFrames, MessageTooLarge };

  explicit ZmtpCheck(const ZmtpLimits& limits) : limits_(limits) {}

  // Takes `size` more bytes of the stream and returns how many of them may go on: all of them,
  // or those before the first byte that breaks a limit (then `fault()` tells which). A refused
  // frame's header passes: ZeroMQ bounds a frame by ZMQ_MAXMSGSIZE, and the cut ends it.
  std::size_t Feed(const unsigned char* data, std::size_t size);

  Fault fault() const { return fault_; }
  // Messages whose last frame has passed.
  std::uint64_t messages() const { return messages_; }

 private:
  enum class State { Greeting, Flags, Size, Body };

  bool StartBody();

  ZmtpLimits limits_;
  Fault fault_ = Fault::None;
  State state_ = State::Greeting;
  std::size_t greetingSeen_ = 0;
  unsigned char flags_ = 0;
  int sizeBytesLeft_ = 0;
  std::uint64_t size_ = 0;
  std::uint64_t bodyLeft_ = 0;
  std::uint32_t frames_ = 0;        // of the message under way
  std::uint64_t messageBytes_ = 0;  // of the message under way
  std::uint64_t messages_ = 0;
};
