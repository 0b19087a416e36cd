/*
 * Splits a resource line into words, marking which ones were quoted, and reads words as bounded
 * decimal integers or as text references. ResourceLines runs the splitting over a whole text and
 * counts lines so that Fail can name the line. Next passes over lines with no words, and lines
 * whose first unquoted word starts with '#', and it stops on an open quote after setting the
 * error.
 */
#include "platform/ui/resource_line.h"

#include <cctype>
#include <cstdlib>

#include "platform/core/text.h"

namespace platform {

bool SplitResourceWords(const std::string& line, std::vector<std::string>* words, std::vector<bool>* quoted) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    std::string word;
    const bool q = line[i] == '"';
    if (q) {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        // Only t is translated; any other escaped character, a quote or backslash included, is
        // kept as it is. A backslash ending the line is kept literally, and the quote then stays
        // open.
        if (c == '\\' && i < line.size()) {
          const char e = line[i++];
          word += e == 't' ? '\t' : e;
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          word += c;
        }
      }
      if (!closed) return false;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
    }
    // An empty quoted word "" is still pushed, so words and quoted always grow together and keep
    // the same length.
    words->push_back(word);
    quoted->push_back(q);
  }
  return true;
}

bool ReadResourceInt(const std::string& word, long min, long max, long* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 10);
  // strtol skips leading blanks and takes a sign, so " -3" passes when min allows it; any trailing
  // character leaves end short of the terminator and fails.
  if (*end != '\0' || v < min || v > max) return false;
  *value = v;
  return true;
}

bool ReadResourceText(const std::string& word, bool quoted, bool allowNone, unsigned* id, std::wstring* text) {
  *id = 0;
  text->clear();
  if (quoted) {
    *text = FromUtf8(word);
    return true;
  }
  if (allowNone && word == "-") return true;
  long v = 0;
  // A lone "@" falls through to false, and "@0" fails because ids start at 1.
  if (word.size() > 1 && word[0] == '@') {
    if (!ReadResourceInt(word.substr(1), 1, 0xFFFFFF, &v)) return false;
    *id = static_cast<unsigned>(v);
    return true;
  }
  return false;
}

bool ResourceLines::Next() {
  std::string line;
  while (std::getline(in_, line)) {
    ++number_;
    words_.clear();
    quoted_.clear();
    if (!SplitResourceWords(line, &words_, &quoted_)) return Fail("open quote");
    // A quoted first word such as "#x" is a word, not a comment.
    if (!words_.empty() && (quoted_[0] || words_[0][0] != '#')) return true;
  }
  return false;
}

bool ResourceLines::Fail(const std::string& why) {
  failed_ = true;
  if (error_) *error_ = "line " + std::to_string(number_) + ": " + why;
  return false;
}

}  // namespace platform
