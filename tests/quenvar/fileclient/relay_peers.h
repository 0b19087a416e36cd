#pragma once
// Plain TCP ends for the relay's tests, on loopback: a server that sends what a test wants and
// reads nothing, and a client that speaks SOCKS to the relay by hand and then does the same.
#include <string>

class ServerRelay;

// A listening socket on 127.0.0.1:`port` (0: one the system picks, stored in `port`); -1 when
// it cannot listen.
int Listen(int& port);
// The next connection within `timeoutMs`, or -1.
int AcceptWithin(int listener, int timeoutMs);
// A connection through the relay to 127.0.0.1:`port`, once the relay has answered that it is
// connected; -1 when it refused or said nothing within `timeoutMs`.
int ConnectThrough(const ServerRelay& relay, int port, int timeoutMs = 5000);
// Sends `bytes`, then `filler` again and again until the socket has taken nothing for `stallMs`:
// the relay has stopped reading and the kernel's buffers are full. False when the peer went.
bool SendUntilStalled(int fd, const std::string& bytes, char filler, int stallMs = 300);
// Ends a connection with a reset (an abortive close) rather than an orderly end.
void Reset(int fd);
// Whether the peer ends the connection within `timeoutMs`; what it sends meanwhile is dropped.
bool EndsWithin(int fd, int timeoutMs);
// The greeting a ZeroMQ server sends, and the header of one long frame of `size` bytes.
std::string ServerGreeting();
std::string LongFrameHeader(unsigned long long size);
