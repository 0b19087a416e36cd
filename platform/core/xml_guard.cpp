#include "platform/core/xml_guard.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

namespace {

// The character classes of TinyXML's UTF-8 mode: bytes from 127 up count as letters.
bool IsWhiteSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r';
}
bool IsAlpha(unsigned char c) {
  return c < 127 ? std::isalpha(c) != 0 : true;
}
bool IsAlphaNum(unsigned char c) {
  return c < 127 ? std::isalnum(c) != 0 : true;
}

class Walker {
 public:
  Walker(std::string_view text, const XmlGuardLimits& limits) : text_(text), limits_(limits) {}

  int Run() {
    SkipWhiteSpace();
    while (More()) {
      if (At() != '<') break;  // the parser stops at text outside every element
      if (!Node()) return -1;
      SkipWhiteSpace();
    }
    return deepest_;
  }

 private:
  bool More() const { return p_ < text_.size(); }
  char At(std::size_t ahead = 0) const { return p_ + ahead < text_.size() ? text_[p_ + ahead] : '\0'; }
  bool StartsWith(const char* tag, bool ignoreCase = false) const {
    const std::size_t n = std::strlen(tag);
    if (text_.size() - p_ < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      const char a = text_[p_ + i];
      const char b = tag[i];
      if (ignoreCase ? std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b))
                     : a != b)
        return false;
    }
    return true;
  }

  // White space, byte-order marks and the two non-characters U+FFFE and U+FFFF.
  void SkipWhiteSpace() {
    while (More()) {
      const auto b0 = static_cast<unsigned char>(At());
      const auto b1 = static_cast<unsigned char>(At(1));
      const auto b2 = static_cast<unsigned char>(At(2));
      if (b0 == 0xEF && ((b1 == 0xBB && b2 == 0xBF) || (b1 == 0xBF && (b2 == 0xBE || b2 == 0xBF)))) {
        p_ += 3;
      } else if (IsWhiteSpace(At())) {
        ++p_;
      } else {
        break;
      }
    }
  }

  bool ReadName(std::string_view* name) {
    const std::size_t start = p_;
    if (!More() || !(IsAlpha(static_cast<unsigned char>(At())) || At() == '_')) return false;
    while (More()) {
      const char c = At();
      if (!(IsAlphaNum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':')) break;
      ++p_;
    }
    if (name) *name = text_.substr(start, p_ - start);
    return true;
  }

  // One character of text as the parser steps over it: white space byte by byte in element
  // text, a UTF-8 sequence by the length its first byte claims (whatever follows), an entity
  // whose numeric form reaches back from the next ';' to the nearest 'x' or '#' and so may
  // swallow markup. False where the parser would fail.
  bool StepChar(bool elementText) {
    const auto c = static_cast<unsigned char>(At());
    if (elementText && IsWhiteSpace(At())) {
      ++p_;
      return true;
    }
    const std::size_t length = c < 0xC2 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 1;
    if (length > 1) {
      if (p_ + length > text_.size()) return false;
      p_ += length;
      return true;
    }
    if (c == '&' && At(1) == '#' && At(2) != '\0') {
      const bool hex = At(2) == 'x';
      const std::size_t from = p_ + (hex ? 3 : 2);
      if (hex && At(3) == '\0') return false;
      const std::size_t semicolon = text_.find(';', from);
      if (semicolon == std::string_view::npos) return false;
      const char stop = hex ? 'x' : '#';
      for (std::size_t q = semicolon - 1; text_[q] != stop; --q) {
        const char d = text_[q];
        const bool digit = d >= '0' && d <= '9';
        const bool hexDigit = (d >= 'a' && d <= 'f') || (d >= 'A' && d <= 'F');
        if (!(digit || (hex && hexDigit))) return false;
      }
      p_ = semicolon + 1;
      return true;
    }
    ++p_;
    return true;
  }

  // Text up to `end`, which is consumed; false when the text ends first.
  bool ReadTextTo(char end, bool elementText) {
    while (More() && At() != end) {
      if (!StepChar(elementText)) return false;
    }
    if (!More()) return false;
    ++p_;
    return true;
  }

  bool Attribute() {
    SkipWhiteSpace();
    if (!ReadName(nullptr)) return false;
    SkipWhiteSpace();
    if (At() != '=') return false;
    ++p_;
    SkipWhiteSpace();
    const char quote = At();
    if (quote == '\'' || quote == '"') {
      ++p_;
      return ReadTextTo(quote, false);
    }
    while (More() && !IsWhiteSpace(At()) && At() != '/' && At() != '>') {
      if (At() == '\'' || At() == '"') return false;
      ++p_;
    }
    return More();
  }

  bool Declaration() {
    p_ += 5;  // "<?xml"
    while (More()) {
      if (At() == '>') {
        ++p_;
        return true;
      }
      SkipWhiteSpace();
      if (StartsWith("version", true) || StartsWith("encoding", true) || StartsWith("standalone", true)) {
        if (!Attribute()) return false;
      } else {
        while (More() && At() != '>' && !IsWhiteSpace(At())) ++p_;
      }
    }
    return false;
  }

  // Comments, CDATA sections and unknown nodes are read byte by byte up to their end.
  bool SkipPast(const char* end, std::size_t from) {
    const std::size_t at = text_.find(end, from);
    if (at == std::string_view::npos) {
      p_ = text_.size();
      return true;
    }
    p_ = at + std::strlen(end);
    return true;
  }

  // One node at the current '<'; an element is read with all it holds.
  bool Node() {
    if (StartsWith("<?xml", true)) return Declaration();
    if (StartsWith("<!--")) return SkipPast("-->", p_ + 4);
    if (StartsWith("<![CDATA[")) {
      SkipPast("]]>", p_ + 9);
      return true;
    }
    const auto next = static_cast<unsigned char>(At(1));
    if (StartsWith("<!") || !(IsAlpha(next) || next == '_')) return SkipPast(">", p_ + 1);
    return Element();
  }

  bool Element() {
    std::vector<std::string_view> open;
    if (!StartTag(open)) return false;
    while (!open.empty()) {
      SkipWhiteSpace();
      if (!More()) return false;
      if (At() != '<') {
        if (!ReadTextTo('<', true)) return false;
        --p_;  // the '<' starts the next node
        continue;
      }
      if (StartsWith("</")) {
        p_ += 2;
        const std::string_view name = open.back();
        if (text_.compare(p_, name.size(), name) != 0) return false;
        p_ += name.size();
        SkipWhiteSpace();
        if (At() != '>') return false;
        ++p_;
        open.pop_back();
        continue;
      }
      if (StartsWith("<?xml", true) || StartsWith("<!") ||
          !(IsAlpha(static_cast<unsigned char>(At(1))) || At(1) == '_')) {
        if (!Node()) return false;
        continue;
      }
      if (!StartTag(open)) return false;
    }
    return true;
  }

  // Reads a start tag; an element with content is pushed onto `open`.
  bool StartTag(std::vector<std::string_view>& open) {
    ++p_;
    SkipWhiteSpace();
    std::string_view name;
    if (!ReadName(&name)) return false;
    const int depth = static_cast<int>(open.size()) + 1;
    if (depth > limits_.maxDepth) return false;
    if (depth > deepest_) deepest_ = depth;
    int attributes = 0;
    while (More()) {
      SkipWhiteSpace();
      if (!More()) return false;
      if (At() == '/') {
        if (At(1) != '>') return false;
        p_ += 2;
        return true;
      }
      if (At() == '>') {
        ++p_;
        open.push_back(name);
        return true;
      }
      if (++attributes > limits_.maxAttributes) return false;
      if (!Attribute()) return false;
    }
    return false;
  }

  std::string_view text_;
  XmlGuardLimits limits_;
  std::size_t p_ = 0;
  int deepest_ = 0;
};

}  // namespace

int XmlNestingDepth(std::string_view text, const XmlGuardLimits& limits) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  return Walker(text, limits).Run();
}

}  // namespace platform
