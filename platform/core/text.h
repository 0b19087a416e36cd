#pragma once
// Wide text and UTF-8. Invalid sequences become U+FFFD; nothing here depends on the locale.
#include <string>
#include <string_view>

namespace platform {

std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

}  // namespace platform
