/*
 * Converts between wide text and UTF-8 by hand, replacing anything that is not a Unicode scalar
 * value with U+FFFD in either direction; case folding is left to QString. IsUtf8 checks
 * well-formedness by a round trip, since any replaced, truncated or overlong sequence reads back
 * as different bytes.
 */
#include "platform/core/text.h"

#include <QString>

#include <cwctype>

namespace platform {

std::string ToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    auto c = static_cast<char32_t>(wc);
    // Each wchar_t is taken as one code point, so a lone surrogate half or a value past 0x10FFFF
    // cannot be encoded and becomes U+FFFD (bytes EF BF BD).
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Four bytes for U+10000 and up: U+1F600 gives F0 9F 98 80.
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::wstring FromUtf8(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out += static_cast<wchar_t>(b);
      ++i;
      continue;
    }
    int len = 0;
    char32_t c = 0;
    char32_t min = 0;
    if ((b & 0xE0) == 0xC0) {
      len = 2, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, c = b & 0x07, min = 0x10000;
    }
    int k = 1;
    if (len > 0) {
      // Takes at most len - 1 continuation bytes (form 10xxxxxx), stopping early at the end of
      // input or at any other byte; k then counts the lead byte plus those taken.
      for (; k < len && i + k < n && (p[i + k] & 0xC0) == 0x80; ++k) c = (c << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms are refused by `min`: "C0 80" decodes to 0, below 0x80, so it yields one
    // U+FFFD for both bytes. A cut sequence such as "E2 82 41" yields U+FFFD for "E2 82", and 'A'
    // is then read on its own.
    if (len == 0 || k < len || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += L'\xFFFD';
      i += (len == 0) ? 1 : k;  // skip the lead byte and the continuation bytes it claimed
      continue;
    }
    out += static_cast<wchar_t>(c);
    i += len;
  }
  return out;
}

bool IsUtf8(std::string_view text) {
  return ToUtf8(FromUtf8(text)) == text;
}

std::wstring FoldCase(std::wstring_view text) {
  return QString::fromStdWString(std::wstring(text)).toCaseFolded().toStdWString();
}

std::wstring TrimBlanks(std::wstring_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && std::iswspace(static_cast<wint_t>(text[first]))) ++first;
  while (last > first && std::iswspace(static_cast<wint_t>(text[last - 1]))) --last;
  return std::wstring(text.substr(first, last - first));
}

}  // namespace platform
