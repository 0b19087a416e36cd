/*
 * Reads texts, and objects handed between threads, from the client's pairs without blocking, and
 * sends a hand-over as two frames. TryRecvTextOrFrame keeps reading until a frame fits or nothing
 * waits, and drops whatever follows in a message. SendMark must come first and SendLastFrame next,
 * so that both frames form one message.
 */
#include "quenvar/fileclient/pair_text.h"

#include <cerrno>
#include <cstring>

#include "shared/fileshare/fileshare_msg.h"

int TryRecvText(void* socket, std::string& text, std::size_t maxBytes) {
  zmq_msg_t frame;
  // An empty mark matches no frame, so `frame` only ever comes back empty, and closing it here
  // frees nothing.
  const int got = pair_detail::TryRecvTextOrFrame(socket, text, maxBytes, {}, frame);
  zmq_msg_close(&frame);
  return got;
}

void DropRestOfMessage(void* socket) {
  int more = 1;
  while (more != 0) {
    zmq_msg_t msg;
    zmq_msg_init(&msg);
    // Stops once nothing more waits or the receive fails.
    if (zmq_msg_recv(&msg, socket, ZMQ_DONTWAIT) < 0) {
      zmq_msg_close(&msg);
      return;
    }
    more = zmq_msg_more(&msg);
    zmq_msg_close(&msg);
  }
}

namespace pair_detail {

bool SendMark(void* socket, std::string_view mark) {
  for (;;) {
    if (zmq_send(socket, mark.data(), mark.size(), ZMQ_SNDMORE) >= 0) return true;
    if (zmq_errno() != EINTR) return false;
  }
}

bool SendLastFrame(void* socket, zmq_msg_t& frame) {
  for (;;) {
    // The rest of a message that has begun is always taken.
    if (zmq_msg_send(&frame, socket, 0) >= 0) return true;
    if (zmq_errno() != EINTR) break;
  }
  zmq_msg_close(&frame);
  return false;
}

int TryRecvTextOrFrame(void* socket, std::string& text, std::size_t maxBytes, std::string_view mark, zmq_msg_t& frame) {
  zmq_msg_init(&frame);
  // A frame larger than maxBytes is skipped and the loop reads on, so when only oversized frames
  // were waiting the result is 0.
  for (;;) {
    zmq_msg_t msg;
    zmq_msg_init(&msg);
    const int got = zmq_msg_recv(&msg, socket, ZMQ_DONTWAIT);
    if (got < 0) {
      const int error = zmq_errno();
      zmq_msg_close(&msg);
      if (error == EINTR) continue;
      return error == EAGAIN ? 0 : -1;
    }
    const bool more = zmq_msg_more(&msg) != 0;
    const std::size_t size = zmq_msg_size(&msg);
    // The mark counts only when more frames follow; a lone frame with the mark's bytes is read as
    // ordinary text.
    const bool marked =
        more && !mark.empty() && size == mark.size() && std::memcmp(zmq_msg_data(&msg), mark.data(), size) == 0;
    const bool fits = size <= maxBytes;
    if (marked) {
      text.clear();
    } else if (fits) {
      text.assign(FrameText(zmq_msg_data(&msg), size));
    }
    zmq_msg_close(&msg);
    if (marked) {
      // The rest of a message is there once its first frame is.
      const bool last = zmq_msg_recv(&frame, socket, ZMQ_DONTWAIT) >= 0 && zmq_msg_more(&frame) == 0;
      if (!last) {
        zmq_msg_close(&frame);
        zmq_msg_init(&frame);
        DropRestOfMessage(socket);
      }
      return 1;
    }
    if (more) DropRestOfMessage(socket);
    if (fits) return 1;
  }
}

}  // namespace pair_detail
