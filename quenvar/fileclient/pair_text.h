#pragma once
// Texts on the client's in-process pairs, read without waiting, and objects handed from one
// thread to the other in messages of their own.
#include <zmq.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// The next frame as text (up to its first NUL), when one is waiting: 1; none waiting: 0; the
// socket failed: -1. Frames larger than `maxBytes` are dropped (and give 0 when no other waits).
// The rest of a message of more frames is dropped unread.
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

template <class T>
struct TypeTag {
  static constexpr char tag = 0;
};

// The first frame of a message that hands an object of type T over: a NUL, then the address of
// a tag of T. A text's frame is the text and then its NUL, so no text's is this one (the empty
// text's is the NUL alone), nor is another type's mark. Only such a message's second frame is
// ever taken for an object.
template <class T>
std::string_view Mark() {
  static const auto mark = [] {
    std::array<char, 1 + sizeof(void*)> bytes{};
    const void* tag = &TypeTag<T>::tag;
    std::memcpy(bytes.data() + 1, &tag, sizeof tag);
    return bytes;
  }();
  return {mark.data(), mark.size()};
}

// Begins a message with `mark`; false (zmq_errno tells why) when it could not be sent.
bool SendMark(void* socket, std::string_view mark);
// Sends the frame of a message that has begun; the frame is closed, and what it holds deleted,
// when it could not be sent.
bool SendLastFrame(void* socket, zmq_msg_t& frame);
// TryRecvText for a message that may hand an object over: when its first frame is `mark` (never
// when that is empty) and one frame follows it, that frame lands in `frame` and `text` is left
// empty; else `frame` is left empty.
int TryRecvTextOrFrame(void* socket, std::string& text, std::size_t maxBytes, std::string_view mark, zmq_msg_t& frame);

}  // namespace pair_detail

// Hands `object` to the thread at the other end in a message of its own, in a frame that holds
// the object itself: nothing is copied, and a frame dropped unread deletes it. False, with
// `object` kept, when the message could not begin (zmq_errno tells why); false, with it deleted,
// when the socket failed after. Only for in-process pairs, between threads that agree on T.
template <class T>
bool SendObject(void* socket, std::unique_ptr<T>& object) {
  if (!pair_detail::SendMark(socket, pair_detail::Mark<T>())) return false;
  auto* held = new pair_detail::Held<T>;
  held->object = std::move(object);
  held->sent.store(true, std::memory_order_release);
  zmq_msg_t frame;
  if (zmq_msg_init_data(&frame, held, sizeof *held, &pair_detail::DeleteHeld<T>, nullptr) != 0) {
    // The message has begun: it ends empty, and is taken for no object.
    delete held;
    zmq_msg_init(&frame);
    pair_detail::SendLastFrame(socket, frame);
    return false;
  }
  return pair_detail::SendLastFrame(socket, frame);
}

// As TryRecvText; the object of a message sent with SendObject lands in `object` (the text is
// then empty), which is left empty for every other message.
template <class T>
int TryRecvTextAndObject(void* socket, std::string& text, std::size_t maxBytes, std::unique_ptr<T>& object) {
  object.reset();
  zmq_msg_t frame;
  const int got = pair_detail::TryRecvTextOrFrame(socket, text, maxBytes, pair_detail::Mark<T>(), frame);
  if (got > 0 && zmq_msg_size(&frame) == sizeof(pair_detail::Held<T>)) {
    object = static_cast<pair_detail::Held<T>*>(zmq_msg_data(&frame))->Take();
  }
  zmq_msg_close(&frame);
  return got;
}
