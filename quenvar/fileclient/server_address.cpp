/*
 * Checks a server address by its characters alone, without any look-up, and builds the ZeroMQ TCP
 * endpoint from an address and a port.
 */
#include "quenvar/fileclient/server_address.h"

#include "platform/core/narrow_text.h"

namespace {

bool IsHexDigit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

bool IsHostName(const std::wstring& address) {
  // A leading "-" or "." is refused; letters, digits, dots and hyphens are otherwise taken in any
  // order.
  if (address.empty() || address.size() > 253 || address.front() == L'-' || address.front() == L'.') return false;
  for (const wchar_t c : address) {
    const bool ok =
        (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' || c == L'-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool IsIpv6Literal(const std::wstring& address) {
  // The colon is required, so a dotted IPv4 literal or a bare hexadecimal word is checked as a
  // host name; "::1" passes.
  if (address.size() < 2 || address.size() > 45 || address.find(L':') == std::wstring::npos) return false;
  for (const wchar_t c : address) {
    if (!IsHexDigit(c) && c != L':' && c != L'.') return false;
  }
  return true;
}

bool IsServerAddress(const std::wstring& address) {
  return IsHostName(address) || IsIpv6Literal(address);
}

std::string ServerEndpoint(const std::wstring& address, int port) {
  if (!IsServerAddress(address) || port < 1 || port > 65535) return {};
  const std::string host = WideToUtf8(address);
  return "tcp://" + (IsIpv6Literal(address) ? "[" + host + "]" : host) + ":" + std::to_string(port);
}
