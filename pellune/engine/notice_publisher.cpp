#include "pellune/engine/notice_publisher.h"

#include <zmq.h>

#include <cerrno>
#include <system_error>

#include "shared/fileshare/fileshare_socket.h"

namespace {

// Subscriptions taken in a row before the notices waiting are sent on.
constexpr int kSubscriptionBurst = 64;

}  // namespace

NoticePublisher::NoticePublisher(std::atomic<std::uint64_t>& published) : published_(published) {}

NoticePublisher::~NoticePublisher() {
  Stop();
}

bool NoticePublisher::Start(void* context, void* publisher, PeerGuard& guard, int watch) {
  if (thread_.joinable() || !stop_.Valid()) return false;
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
  CloseSocketNoLinger(in_);
  CloseSocketNoLinger(out_);
  in_ = out_ = nullptr;
  publisher_ = nullptr;
}

void NoticePublisher::Run() {
  zmq_pollitem_t items[] = {
      {out_, 0, ZMQ_POLLIN, 0}, {publisher_, 0, ZMQ_POLLIN, 0}, {nullptr, stop_.fd(), ZMQ_POLLIN, 0}};
  while (!stop_.IsSet()) {
    if (zmq_poll(items, 3, -1) < 0 && zmq_errno() != EINTR) break;
    for (;;) {
      zmq_msg_t notice;
      zmq_msg_init(&notice);
      if (zmq_msg_recv(&notice, out_, ZMQ_DONTWAIT) < 0) {
        zmq_msg_close(&notice);
        break;
      }
      if (zmq_msg_send(&notice, publisher_, ZMQ_DONTWAIT) >= 0) {
        ++published_;
      } else {
        zmq_msg_close(&notice);
      }
    }
    TakeSubscriptions();
  }
}

// Each subscription is answered with the one every peer gets: everything.
void NoticePublisher::TakeSubscriptions() {
  for (int taken = 0; taken < kSubscriptionBurst; ++taken) {
    zmq_msg_t frame;
    zmq_msg_init(&frame);
    if (zmq_msg_recv(&frame, publisher_, ZMQ_DONTWAIT) < 0) {
      zmq_msg_close(&frame);
      return;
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
}
