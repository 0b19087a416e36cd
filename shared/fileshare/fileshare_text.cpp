#include "shared/fileshare/fileshare_text.h"

#include <cstdint>
#include <cstring>

#include "platform/core/number_scan.h"
#include "platform/core/text.h"

std::wstring Utf8ToWide(const std::string& text) {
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
  const auto scanned = platform::ScanInteger(text);
  if (!scanned.found || scanned.overflow) return 0;
  if (scanned.negative) {
    if (scanned.magnitude > 2147483648u) return 0;
    return static_cast<int>(-static_cast<std::int64_t>(scanned.magnitude));
  }
  if (scanned.magnitude > 2147483647u) return 0;
  return static_cast<int>(scanned.magnitude);
}
