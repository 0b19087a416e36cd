#pragma once
// Text forms of the file-share layer alone: 64-bit sizes and GUIDs. Classic locale always. Its
// UTF-8 and 32-bit integer text is the platform's (platform/core/narrow_text.h).
#include <cstdint>
#include <string>

// 64-bit forms, for file sizes: written as signed decimal text; read as the leading decimal
// integer, 0 when there is none or it does not fit 64 bits.
std::string Int64ToText(std::int64_t value);
std::int64_t TextToInt64(const std::string& text);

// A new random GUID, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with capital hexadecimal digits;
// empty when the system gives no random bytes.
std::string NewGuidText();
