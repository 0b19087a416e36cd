#pragma once
// Texts on ZeroMQ sockets, for both programs: every text frame ends in a NUL, and a received frame
// is read whole (never cut to a fixed buffer) and taken as text up to its first NUL.
#include <string>
#include <string_view>

class TMsg;

// Sends the text and its NUL as one frame (flags such as ZMQ_SNDMORE pass through); true when
// the whole frame was taken. An interrupted send is retried.
bool SendText(void* socket, std::string_view text, int flags = 0);
bool SendMsg(void* socket, const TMsg& msg, int flags = 0);

// Blocking receive of one frame as text; false when the receive fails (the socket's time-out,
// its closing, or a frame larger than `maxBytes`, which is then dropped). The default admits the
// largest course tree a client accepts from a server.
bool RecvString(void* socket, std::string& text, std::size_t maxBytes = 64 << 20);

// Sets the socket's linger period to 0 and closes it; a null socket is passed over.
void CloseSocketNoLinger(void* socket);
