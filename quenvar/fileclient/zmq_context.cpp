/*
 * Owns one ZeroMQ context; the destructor retries termination while a signal interrupts it.
 */
#include "quenvar/fileclient/zmq_context.h"

#include <zmq.h>

#include <cerrno>

TZmqContext::TZmqContext() : context_(zmq_ctx_new()) {}

TZmqContext::~TZmqContext() {
  while (context_ != nullptr && zmq_ctx_term(context_) != 0 && zmq_errno() == EINTR) {
  }
}
