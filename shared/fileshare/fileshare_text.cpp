/*
 * Converts 64-bit integers to and from decimal text, and makes version-4 GUID text from bytes read
 * with getrandom.
 */
#include "shared/fileshare/fileshare_text.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/core/number_scan.h"

std::string Int64ToText(std::int64_t value) {
  return std::to_string(value);
}

std::int64_t TextToInt64(const std::string& text) {
  const auto scanned = platform::ScanInteger(text);
  // Text without a number, or with one too large for 64 bits, reads as 0, so a 0 result cannot
  // tell failure from a real zero.
  if (!scanned.found || scanned.overflow) return 0;
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(INT64_MAX);
  if (scanned.negative) {
    // The negative range reaches one further than the positive: a magnitude of 9223372036854775808
    // becomes INT64_MIN, which negating an int64_t cannot produce.
    if (scanned.magnitude > kMax + 1) return 0;
    return scanned.magnitude == kMax + 1 ? INT64_MIN : -static_cast<std::int64_t>(scanned.magnitude);
  }
  if (scanned.magnitude > kMax) return 0;
  return static_cast<std::int64_t>(scanned.magnitude);
}

std::string NewGuidText() {
  unsigned char b[16];
  std::size_t got = 0;
  while (got < sizeof b) {
    const ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
    // getrandom may return fewer bytes than asked, so the loop keeps filling; only an interruption
    // is retried, and any other failure gives empty text.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    got += static_cast<std::size_t>(n);
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // the standard variant
  char text[40];
  std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}
