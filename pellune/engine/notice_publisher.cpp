#include "pellune/engine/notice_publisher.h"

#include <zmq.h>

#include <cerrno>
#include <iterator>
#include <system_error>
#include <vector>

#include "shared/fileshare/fileshare_socket.h"

namespace {

// Subscriptions taken in a row before the notices waiting are sent on.
constexpr int kSubscriptionBurst = 64;
// At most this many handshakes complete within kAdmitWindow: what a crowd of new peers can bring
// in before the thread has seen any of it. A classroom reconnecting at once waits a moment.
constexpr std::size_t kAdmitBurst = 16;
constexpr auto kAdmitWindow = std::chrono::milliseconds(100);

// The frames of one message; none when nothing waits.
std::vector<std::string> ReceiveMessage(void* socket) {
  std::vector<std::string> frames;
  for (bool more = true; more;) {
    zmq_msg_t frame;
    zmq_msg_init(&frame);
    if (zmq_msg_recv(&frame, socket, frames.empty() ? ZMQ_DONTWAIT : 0) < 0) {
      zmq_msg_close(&frame);
      break;
    }
    frames.emplace_back(static_cast<const char*>(zmq_msg_data(&frame)), zmq_msg_size(&frame));
    more = zmq_msg_more(&frame) != 0;
    zmq_msg_close(&frame);
  }
  return frames;
}

}  // namespace

NoticePublisher::NoticePublisher(std::atomic<std::uint64_t>& published) : published_(published) {}

NoticePublisher::~NoticePublisher() {
  Stop();
}

bool NoticePublisher::AnswerHandshakes(void* context, void* publisher) {
  // The NULL mechanism asks the handler only for a socket with a domain.
  static const char kDomain[] = "notices";
  const int mandatory = 1;  // an answer to a handshake that has ended fails, and lets in nobody
  handler_ = zmq_socket(context, ZMQ_ROUTER);
  if (handler_ == nullptr || zmq_setsockopt(handler_, ZMQ_ROUTER_MANDATORY, &mandatory, sizeof mandatory) != 0 ||
      zmq_bind(handler_, "inproc://zeromq.zap.01") != 0 ||
      zmq_setsockopt(publisher, ZMQ_ZAP_DOMAIN, kDomain, sizeof kDomain - 1) != 0) {
    CloseSocketNoLinger(handler_);
    handler_ = nullptr;
    return false;
  }
  return true;
}

bool NoticePublisher::Start(void* context, void* publisher, PeerGuard& guard, int watch) {
  if (thread_.joinable() || !stop_.Valid() || handler_ == nullptr) return false;
  const std::string endpoint = "inproc://notices." + std::to_string(reinterpret_cast<std::uintptr_t>(this));
  in_ = zmq_socket(context, ZMQ_PAIR);
  out_ = zmq_socket(context, ZMQ_PAIR);
  if (in_ == nullptr || out_ == nullptr || zmq_bind(in_, endpoint.c_str()) != 0 ||
      zmq_connect(out_, endpoint.c_str()) != 0) {
    Stop();
    return false;
  }
  publisher_ = publisher;
  guard_ = &guard;
  watch_ = watch;
  messageStarts_ = true;
  waiting_.clear();
  admitted_.clear();
  stop_.Reset();
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    Stop();
    return false;
  }
  return true;
}

bool NoticePublisher::Publish(const std::string& frame) {
  return in_ != nullptr && zmq_send(in_, frame.data(), frame.size(), ZMQ_DONTWAIT) == static_cast<int>(frame.size());
}

void NoticePublisher::Stop() {
  stop_.Set();
  if (thread_.joinable()) thread_.join();
  for (void** socket : {&in_, &out_, &handler_}) {
    CloseSocketNoLinger(*socket);
    *socket = nullptr;
  }
  publisher_ = nullptr;
}

void NoticePublisher::Run() {
  zmq_pollitem_t items[] = {{out_, 0, ZMQ_POLLIN, 0},
                            {publisher_, 0, ZMQ_POLLIN, 0},
                            {handler_, 0, ZMQ_POLLIN, 0},
                            {nullptr, stop_.fd(), ZMQ_POLLIN, 0}};
  while (!stop_.IsSet()) {
    // A poll of the publisher does what ZeroMQ has for it until nothing more comes.
    if (zmq_poll(items, 4, NextAdmissionMs(Clock::now())) < 0 && zmq_errno() != EINTR) break;
    ForwardNotices();
    const bool caughtUp = TakeSubscriptions();
    ReadHandshakes();
    if (caughtUp) AdmitOne(Clock::now());
  }
}

void NoticePublisher::ForwardNotices() {
  for (;;) {
    zmq_msg_t notice;
    zmq_msg_init(&notice);
    if (zmq_msg_recv(&notice, out_, ZMQ_DONTWAIT) < 0) {
      zmq_msg_close(&notice);
      return;
    }
    if (zmq_msg_send(&notice, publisher_, ZMQ_DONTWAIT) >= 0) {
      ++published_;
    } else {
      zmq_msg_close(&notice);
    }
  }
}

// Each subscription is answered with the one every peer gets: everything.
bool NoticePublisher::TakeSubscriptions() {
  for (int taken = 0; taken < kSubscriptionBurst; ++taken) {
    zmq_msg_t frame;
    zmq_msg_init(&frame);
    if (zmq_msg_recv(&frame, publisher_, ZMQ_DONTWAIT) < 0) {
      zmq_msg_close(&frame);
      return true;
    }
    const std::size_t size = zmq_msg_size(&frame);
    guard_->Delivered(watch_, zmq_msg_get(&frame, ZMQ_SRCFD), size);
    // A subscription is the first frame of a message and starts with 1 (0 cancels one).
    if (messageStarts_ && size > 0 && *static_cast<const unsigned char*>(zmq_msg_data(&frame)) == 1) {
      zmq_setsockopt(publisher_, ZMQ_SUBSCRIBE, "", 0);
    }
    messageStarts_ = zmq_msg_more(&frame) == 0;
    zmq_msg_close(&frame);
  }
  return false;
}

// A handshake asks with: version, request id, domain, address, identity, mechanism (and the
// credentials, of which the NULL mechanism has none).
void NoticePublisher::ReadHandshakes() {
  for (;;) {
    std::vector<std::string> frames = ReceiveMessage(handler_);
    if (frames.empty()) return;
    if (frames.size() >= 4 && frames[1].empty() && frames[2] == "1.0") {
      waiting_.push_back({std::move(frames[0]), std::move(frames[3])});
    }
  }
}

int NoticePublisher::NextAdmissionMs(Clock::time_point now) {
  while (!admitted_.empty() && now - admitted_.front() >= kAdmitWindow) admitted_.pop_front();
  if (waiting_.empty()) return -1;
  if (admitted_.size() < kAdmitBurst) return 0;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(admitted_.front() + kAdmitWindow - now);
  return static_cast<int>(wait.count());
}

void NoticePublisher::AdmitOne(Clock::time_point now) {
  if (NextAdmissionMs(now) != 0) return;
  while (!waiting_.empty()) {
    const Handshake next = std::move(waiting_.front());
    waiting_.pop_front();
    const std::string answer[] = {next.route, "", "1.0", next.id, "200", "OK", "", ""};
    if (zmq_send(handler_, answer[0].data(), answer[0].size(), ZMQ_SNDMORE | ZMQ_DONTWAIT) < 0) continue;
    for (std::size_t i = 1; i < std::size(answer); ++i) {
      zmq_send(handler_, answer[i].data(), answer[i].size(),
               (i + 1 < std::size(answer) ? ZMQ_SNDMORE : 0) | ZMQ_DONTWAIT);
    }
    admitted_.push_back(now);
    return;
  }
}
