/*
 * Turns narrow and wide text into each other and reads decimal integers. The ANSI forms pass
 * straight through to the UTF-8 routines, and TextToInt reads through ScanInt32.
 */
#include "platform/core/narrow_text.h"

#include <cstdint>
#include <cstring>

#include "platform/core/number_scan.h"
#include "platform/core/text.h"

std::wstring Utf8ToWide(const std::string& text) {
  // strlen stops at the first NUL, so "ab\0cd" converts only "ab".
  return platform::FromUtf8(std::string_view(text.data(), std::strlen(text.c_str())));
}

std::string WideToUtf8(const std::wstring& text) {
  return platform::ToUtf8(text);
}

std::string WideToAnsi(const std::wstring& text) {
  return WideToUtf8(text);
}

std::wstring AnsiToWide(const std::string& text) {
  return Utf8ToWide(text);
}

std::string IntToText(int value) {
  return std::to_string(value);
}

int TextToInt(const std::string& text) {
  int value = 0;
  std::size_t end = 0;
  return ScanInt32(text, value, end) ? value : 0;
}

bool ScanInt32(std::string_view text, int& value, std::size_t& end) {
  std::size_t p = 0;
  while (p < text.size() && platform::IsAsciiSpace(static_cast<unsigned char>(text[p]))) ++p;
  const bool negative = p < text.size() && text[p] == '-';
  if (p < text.size() && (text[p] == '-' || text[p] == '+')) ++p;
  const std::size_t digits = p;
  std::int64_t magnitude = 0;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
    magnitude = magnitude * 10 + (text[p] - '0');
    // Capping at 2147483648 inside the loop keeps the 64-bit sum from overflowing, however many
    // digits follow.
    if (magnitude > 2147483648LL) return false;
  }
  // A sign with no digits fails. The limit depends on the sign, so "-2147483648" is accepted and
  // "2147483648" is rejected.
  if (p == digits || magnitude > (negative ? 2147483648LL : 2147483647LL)) return false;
  value = static_cast<int>(negative ? -magnitude : magnitude);
  end = p;
  return true;
}
