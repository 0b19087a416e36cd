#include "quenvar/fileclient/pair_text.h"

#include <zmq.h>

#include <cerrno>

#include "shared/fileshare/fileshare_msg.h"

int TryRecvText(void* socket, std::string& text, std::size_t maxBytes) {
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
    const bool fits = zmq_msg_size(&msg) <= maxBytes;
    if (fits) text.assign(FrameText(zmq_msg_data(&msg), zmq_msg_size(&msg)));
    zmq_msg_close(&msg);
    if (more) DropRestOfMessage(socket);
    if (fits) return 1;
  }
}

void DropRestOfMessage(void* socket) {
  int more = 1;
  while (more != 0) {
    zmq_msg_t msg;
    zmq_msg_init(&msg);
    if (zmq_msg_recv(&msg, socket, ZMQ_DONTWAIT) < 0) {
      zmq_msg_close(&msg);
      return;
    }
    more = zmq_msg_more(&msg);
    zmq_msg_close(&msg);
  }
}
