#pragma once
// Texts on the client's in-process pairs, read without waiting.
#include <cstddef>
#include <string>

// The next frame as text (up to its first NUL), when one is waiting: 1; none waiting: 0; the
// socket failed: -1. Frames larger than `maxBytes` are dropped (and give 0 when no other waits).
int TryRecvText(void* socket, std::string& text, std::size_t maxBytes);
// Receives and drops the rest of a message whose frame had more to follow.
void DropRestOfMessage(void* socket);
