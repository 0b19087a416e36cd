#pragma once
// The one check of names and paths that come from the network, or from a store edited by hand,
// for both programs.
//
// A name (a course, folder or file) is 1 to 255 bytes of valid UTF-8; not "." or ".."; without
// \ / : * ? " < > | or control characters; without a trailing dot or blank; not a device name
// Windows reserves (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an extension); and without two
// blanks in a row, which TinyXML reads as one in the element texts that carry paths. So every
// name in a store is one a Windows peer could store and every peer can ask for.
//
// A wire path is "\" followed by names joined by "\", at most 8 names and 1024 bytes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kMaxNameBytes = 255;
inline constexpr std::size_t kMaxWirePathNames = 8;
inline constexpr std::size_t kMaxWirePathBytes = 1024;

enum class NameCheck { Ok, BadCharacters, TooLong };

NameCheck CheckName(std::string_view utf8);
bool IsValidName(std::string_view utf8);
bool IsValidName(const std::wstring& name);

// The names of a wire path (UTF-8), or false when it is not one (the empty path included).
bool SplitWirePath(const std::wstring& path, std::vector<std::string>& names);
bool IsValidWirePath(const std::wstring& path);
