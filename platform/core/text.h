#pragma once
// Wide text and UTF-8. Invalid sequences become U+FFFD; nothing here depends on the locale but
// the blanks TrimBlanks removes.
#include <string>
#include <string_view>

namespace platform {

std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);
// True when the bytes are well-formed UTF-8 (they read back unchanged).
bool IsUtf8(std::string_view text);
// Unicode case folding, the same whatever the locale: for comparing names without case.
std::wstring FoldCase(std::wstring_view text);
// The text without the blanks at either end (the blanks iswspace names), as typed names and
// numbers are read.
std::wstring TrimBlanks(std::wstring_view text);

}  // namespace platform
