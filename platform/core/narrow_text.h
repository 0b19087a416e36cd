#pragma once
// Narrow text as the experiment file and the resource server's wire carry it: UTF-8 to and from
// wide text, and signed 32-bit decimal integers. Classic locale always. Global names: the model
// and the file-share layer both call them as such.
#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 up to its first NUL to wide text; invalid sequences become U+FFFD.
std::wstring Utf8ToWide(const std::string& text);
// Wide text of its full length to UTF-8.
std::string WideToUtf8(const std::wstring& text);
// The system's narrow code page is UTF-8 here, so these are the UTF-8 conversions.
std::string WideToAnsi(const std::wstring& text);
std::wstring AnsiToWide(const std::string& text);

// Signed decimal text, "-" before a negative value, no blanks.
std::string IntToText(int value);
// The signed decimal integer at the start of the text after leading white space; 0 when the text
// does not begin with a number or the number does not fit 32 bits.
int TextToInt(const std::string& text);
// The same reading as scanf's "%d": true with the value and the position after its digits when
// the text begins (after white space) with a number that fits 32 bits; `value` is left alone
// otherwise.
bool ScanInt32(std::string_view text, int& value, std::size_t& end);
