#pragma once
// Texts on the client's in-process pairs, read without waiting, and objects handed from one
// thread to the other beside a text.
#include <zmq.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The next frame as text (up to its first NUL), when one is waiting: 1; none waiting: 0; the
// socket failed: -1. Frames larger than `maxBytes` are dropped (and give 0 when no other waits).
int TryRecvText(void* socket, std::string& text, std::size_t maxBytes);
// Receives and drops the rest of a message whose frame had more to follow.
void DropRestOfMessage(void* socket);

namespace pair_detail {

// The queue that carries the frame synchronises out of sight of ThreadSanitizer (the library is
// not built with it); the flag makes the hand-over one it sees: whoever takes or deletes the
// object reads, with acquire, what the sender wrote, with release, once the object was whole.
template <class T>
struct Held {
  std::atomic<bool> sent{false};
  std::unique_ptr<T> object;

  std::unique_ptr<T> Take() { return sent.load(std::memory_order_acquire) ? std::move(object) : nullptr; }
};

template <class T>
void DeleteHeld(void* data, void*) {
  auto* held = static_cast<Held<T>*>(data);
  held->Take();
  delete held;
}

// Sends the frame of a message that has begun; the frame is closed, and what it holds deleted,
// when it could not be sent.
bool SendLastFrame(void* socket, zmq_msg_t& frame);
// TryRecvText for a message that may carry an object frame after its text, which lands in
// `frame` (left empty when none came).
int TryRecvTextAndFrame(void* socket, std::string& text, std::size_t maxBytes, zmq_msg_t& frame);

}  // namespace pair_detail

// Sends `object` after the text frame already sent with ZMQ_SNDMORE, in a frame that holds the
// object itself: nothing is copied, and a frame dropped unread deletes it. Only for in-process
// pairs, between threads that agree on the object's type.
template <class T>
bool SendObjectFrame(void* socket, std::unique_ptr<T> object) {
  auto* held = new pair_detail::Held<T>;
  held->object = std::move(object);
  held->sent.store(true, std::memory_order_release);
  zmq_msg_t frame;
  if (zmq_msg_init_data(&frame, held, sizeof *held, &pair_detail::DeleteHeld<T>, nullptr) != 0) {
    delete held;
    return false;
  }
  return pair_detail::SendLastFrame(socket, frame);
}

// As TryRecvText; the object sent after the text with SendObjectFrame lands in `object`, which is
// left empty when the message had none.
template <class T>
int TryRecvTextAndObject(void* socket, std::string& text, std::size_t maxBytes, std::unique_ptr<T>& object) {
  object.reset();
  zmq_msg_t frame;
  const int got = pair_detail::TryRecvTextAndFrame(socket, text, maxBytes, frame);
  if (got > 0 && zmq_msg_size(&frame) == sizeof(pair_detail::Held<T>)) {
    object = static_cast<pair_detail::Held<T>*>(zmq_msg_data(&frame))->Take();
  }
  zmq_msg_close(&frame);
  return got;
}
