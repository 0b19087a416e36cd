/*
 * Copies RTF bytes in one pass, turning '<' and '>' into '[' and ']' and dropping NUL bytes, while
 * control words and escaped characters pass through untouched. The raw bytes of a \binN control
 * word are written instead as lowercase hex between two spaces, so no byte of picture data is
 * replaced or dropped.
 */
#include "platform/core/rtf_filter.h"

#include <algorithm>

namespace platform::rtf {

namespace {
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
}  // namespace

std::string FilterAngleBrackets(std::string_view in, bool* converted) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(in.size());
  bool changed = false;
  size_t i = 0;
  while (i < in.size()) {
    const char c = in[i];
    // A control word is the backslash, its letters, an optional '-' and digits; it is copied
    // whole, so its parameter is never filtered as text.
    if (c == '\\' && i + 1 < in.size() && IsLetter(in[i + 1])) {
      size_t j = i + 1;
      while (j < in.size() && IsLetter(in[j])) ++j;
      const std::string_view word = in.substr(i + 1, j - i - 1);
      size_t k = j;
      if (k < in.size() && in[k] == '-') ++k;
      unsigned long long n = 0;
      while (k < in.size() && IsDigit(in[k])) {
        // n stops growing once it reaches 2^40, so a long run of digits cannot overflow; the count
        // is then capped by the input that remains.
        if (n < (1ULL << 40)) n = n * 10 + static_cast<unsigned>(in[k] - '0');
        ++k;
      }
      // in[j] != '-' together with k > j means the word has digits and no minus; "\bin-5" is
      // copied as an ordinary control word.
      if (word == "bin" && k > j && in[j] != '-') {
        // One space after the number is the delimiter, not data, and is consumed.
        if (k < in.size() && in[k] == ' ') ++k;
        // "\bin3 AB" with only two bytes left gives count 2 and writes " 4142 ".
        const size_t count = static_cast<size_t>(std::min<unsigned long long>(n, in.size() - k));
        out += ' ';
        for (size_t b = 0; b < count; ++b) {
          const auto v = static_cast<unsigned char>(in[k + b]);
          out += kHex[v >> 4];
          out += kHex[v & 15];
        }
        out += ' ';
        i = k + count;
        continue;
      }
      out.append(in.substr(i, k - i));
      i = k;
      continue;
    }
    // Escapes such as "\{" or "\\" are copied as a pair, so their second byte is not filtered. A
    // backslash before '<', '>' or NUL, or at the very end, falls through: it is copied alone, and
    // the next byte is handled on its own.
    if (c == '\\' && i + 1 < in.size() && in[i + 1] != '<' && in[i + 1] != '>' && in[i + 1] != 0) {
      out.append(in.substr(i, 2));
      i += 2;
      continue;
    }
    if (c == '<') {
      out += '[';
      changed = true;
    } else if (c == '>') {
      out += ']';
      changed = true;
    } else if (c != 0) {
      out += c;
    }
    ++i;
  }
  // Set only for bracket replacements; dropped NULs and hex re-encoding do not count as a change.
  if (converted) *converted = changed;
  return out;
}

}  // namespace platform::rtf
