#pragma once
// The line syntax shared by dialog templates and menu resources: blank-separated words, quoted
// words keeping blanks (\" \\ and \t escape), texts as @<string id> or "literal".
#include <string>
#include <vector>

namespace platform {

// False on an open quote.
bool SplitResourceWords(const std::string& line, std::vector<std::string>* words, std::vector<bool>* quoted);
// A text word: @id (id set, text empty), a quoted literal, or '-' (none) when `allowNone`.
bool ReadResourceText(const std::string& word, bool quoted, bool allowNone, unsigned* id, std::wstring* text);

}  // namespace platform
