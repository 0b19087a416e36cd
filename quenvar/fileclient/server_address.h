#pragma once
// Where a server entry's address leads: the address comes from the user or from the saved list of
// servers, a file anyone may have edited, so only an IPv4 or IPv6 literal or a host name is taken.
#include <string>

// A host name of letters, digits, "." and "-" (at most 253), or an IPv6 literal of hexadecimal
// digits, ":" and "." (at most 45).
bool IsServerAddress(const std::wstring& address);
bool IsIpv6Literal(const std::wstring& address);
// "tcp://address:port" (an IPv6 literal in brackets); empty when the address is none or the port
// no TCP port. It names each of a server's three ports, so a server port's own limit is
// IsServerPort's, checked where a connection starts.
std::string ServerEndpoint(const std::wstring& address, int port);
