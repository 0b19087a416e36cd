#pragma once
// The line syntax shared by dialog templates and menu resources: blank-separated words, quoted
// words keeping blanks (\" \\ and \t escape), texts as @<string id> or "literal".
#include <sstream>
#include <string>
#include <vector>

namespace platform {

// False on an open quote.
bool SplitResourceWords(const std::string& line, std::vector<std::string>* words, std::vector<bool>* quoted);
// A whole word as a decimal integer within [min, max]; false for an empty word or anything else.
bool ReadResourceInt(const std::string& word, long min, long max, long* value);
// A text word: @id (id set, text empty), a quoted literal, or '-' (none) when `allowNone`.
bool ReadResourceText(const std::string& word, bool quoted, bool allowNone, unsigned* id, std::wstring* text);

// A resource text line by line, blank lines and "#" comments passed over; errors name the line.
class ResourceLines {
 public:
  ResourceLines(const std::string& utf8, std::string* error) : in_(utf8), error_(error) {}
  // Reads the next line with words; false at the end, or on an open quote (then Failed).
  bool Next();
  const std::vector<std::string>& Words() const { return words_; }
  const std::vector<bool>& Quoted() const { return quoted_; }
  bool Failed() const { return failed_; }
  // Sets the error to "line <n>: <why>" and answers false.
  bool Fail(const std::string& why);

 private:
  std::istringstream in_;
  std::string* error_;
  int number_ = 0;
  bool failed_ = false;
  std::vector<std::string> words_;
  std::vector<bool> quoted_;
};

}  // namespace platform
