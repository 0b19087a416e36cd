/*
 * Wraps raw ZeroMQ calls so that text travels as NUL-terminated frames: SendText appends the NUL
 * and retries a send interrupted by a signal, SendMsg sends a message's text form, and RecvString
 * receives one whole frame, drops it when too large, and keeps the text up to its first NUL.
 */
#include "shared/fileshare/fileshare_socket.h"

#include <zmq.h>

#include <cerrno>

#include "shared/fileshare/fileshare_msg.h"

bool SendText(void* socket, std::string_view text, int flags) {
  std::string frame(text);
  frame += '\0';
  for (;;) {
    const int sent = zmq_send(socket, frame.data(), frame.size(), flags);
    // A non-negative result is the byte count taken; anything short of the whole frame counts as
    // failure.
    if (sent >= 0) return static_cast<std::size_t>(sent) == frame.size();
    if (zmq_errno() != EINTR) return false;
  }
}

bool SendMsg(void* socket, const TMsg& msg, int flags) {
  return SendText(socket, msg.ToString(), flags);
}

bool RecvString(void* socket, std::string& text, std::size_t maxBytes) {
  zmq_msg_t msg;
  zmq_msg_init(&msg);
  int got;
  do {
    got = zmq_msg_recv(&msg, socket, 0);
  } while (got < 0 && zmq_errno() == EINTR);
  // A frame over maxBytes has still been received in full and is discarded here; on any failure
  // `text` is left as it was.
  const bool ok = got >= 0 && zmq_msg_size(&msg) <= maxBytes;
  if (ok) text.assign(FrameText(zmq_msg_data(&msg), zmq_msg_size(&msg)));
  zmq_msg_close(&msg);
  return ok;
}

void CloseSocketNoLinger(void* socket) {
  if (socket == nullptr) return;
  const int linger = 0;
  zmq_setsockopt(socket, ZMQ_LINGER, &linger, sizeof linger);
  zmq_close(socket);
}
