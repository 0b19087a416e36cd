#include "quenvar/fileclient/zmtp_check.h"

#include <algorithm>

namespace {

constexpr std::size_t kGreetingSize = 64;
constexpr std::size_t kSignatureEnd = 9;  // 0xff, eight bytes of padding, then 0x7f
constexpr std::size_t kMajorVersion = 10;
constexpr unsigned char kMore = 1;
constexpr unsigned char kLong = 2;
constexpr unsigned char kCommand = 4;

}  // namespace

bool ZmtpCheck::StartBody() {
  if ((flags_ & kCommand) != 0) {
    if (size_ > limits_.maxCommandBytes) {
      fault_ = Fault::CommandTooLarge;
      return false;
    }
  } else {
    if (frames_ + 1 > limits_.maxFrames) {
      fault_ = Fault::TooManyFrames;
      return false;
    }
    // messageBytes_ never passes the limit, so the difference cannot wrap.
    if (size_ > limits_.maxMessageBytes - messageBytes_) {
      fault_ = Fault::MessageTooLarge;
      return false;
    }
    ++frames_;
    messageBytes_ += size_;
  }
  bodyLeft_ = size_;
  state_ = State::Body;
  return true;
}

std::size_t ZmtpCheck::Feed(const unsigned char* data, std::size_t size) {
  std::size_t at = 0;
  while (at < size && fault_ == Fault::None) {
    switch (state_) {
      case State::Greeting: {
        const unsigned char c = data[at];
        const std::size_t i = greetingSeen_;
        // Older versions of the protocol and anything else are no server of ours.
        if ((i == 0 && c != 0xff) || (i == kSignatureEnd && c != 0x7f) || (i == kMajorVersion && c < 3)) {
          fault_ = Fault::NotZmtp3;
          return at;
        }
        ++at;
        if (++greetingSeen_ == kGreetingSize) state_ = State::Flags;
        break;
      }
      case State::Flags:
        flags_ = data[at++];
        size_ = 0;
        sizeBytesLeft_ = (flags_ & kLong) != 0 ? 8 : 1;
        state_ = State::Size;
        break;
      case State::Size:
        size_ = size_ << 8 | data[at++];
        if (--sizeBytesLeft_ > 0) break;
        // The frame's header is whole: whether it may come is known before any of its body.
        if (!StartBody()) return at;
        if (bodyLeft_ > 0) break;
        [[fallthrough]];
      case State::Body: {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(bodyLeft_, size - at));
        at += take;
        bodyLeft_ -= take;
        if (bodyLeft_ > 0) break;
        if ((flags_ & kCommand) == 0 && (flags_ & kMore) == 0) {
          ++messages_;
          frames_ = 0;
          messageBytes_ = 0;
        }
        state_ = State::Flags;
        break;
      }
    }
  }
  return at;
}
