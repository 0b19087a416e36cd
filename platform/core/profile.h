#pragma once
// The program's profile settings: sections and keys of integers, strings and binary values, kept
// in an INI file in the profile folder.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

int GetProfileInt(const std::wstring& section, const std::wstring& key, int defaultValue);
bool WriteProfileInt(const std::wstring& section, const std::wstring& key, int value);
std::wstring GetProfileString(const std::wstring& section, const std::wstring& key,
                              const std::wstring& defaultValue = std::wstring());
bool WriteProfileString(const std::wstring& section, const std::wstring& key, const std::wstring& value);
// False (and `out` untouched) when the key is missing.
bool GetProfileBinary(const std::wstring& section, const std::wstring& key, std::vector<std::uint8_t>& out);
bool WriteProfileBinary(const std::wstring& section, const std::wstring& key, const std::vector<std::uint8_t>& value);
bool DeleteProfileKey(const std::wstring& section, const std::wstring& key);

// The file behind the settings; written at once after every change.
std::string ProfilePath();

}  // namespace platform
