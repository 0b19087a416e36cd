/*
 * Validates names and wire paths: CheckName applies the byte, character and device-name rules to
 * one UTF-8 name, the wide overloads refuse an embedded NUL before converting, and SplitWirePath
 * cuts a path at each backslash and checks every piece, so a path is valid only when each of its
 * names is.
 */
#include "shared/fileshare/safe_name.h"

#include <cstring>

#include "platform/core/narrow_text.h"
#include "platform/core/text.h"

namespace {

bool IsReservedDeviceName(std::string_view name) {
  // Only the part before the first dot counts, so "con.txt" and "Com1.tar.gz" are reserved as
  // well.
  const std::string_view base = name.substr(0, name.find('.'));
  std::string upper(base);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) && upper[3] >= '1' &&
         upper[3] <= '9';
}

}  // namespace

NameCheck CheckName(std::string_view name) {
  // Length is checked first, so an overlong name is reported as TooLong even when its characters
  // are also bad.
  if (name.size() > kMaxNameBytes) return NameCheck::TooLong;
  if (name.empty() || name == "." || name == ".." || !platform::IsUtf8(name)) return NameCheck::BadCharacters;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr) return NameCheck::BadCharacters;
    // Tested against the previous byte, so "a  b" is refused while single blanks pass.
    if (c == ' ' && i > 0 && name[i - 1] == ' ') return NameCheck::BadCharacters;
  }
  if (name.back() == '.' || name.back() == ' ' || IsReservedDeviceName(name)) return NameCheck::BadCharacters;
  return NameCheck::Ok;
}

bool IsValidName(std::string_view utf8) {
  return CheckName(utf8) == NameCheck::Ok;
}

bool IsValidName(const std::wstring& name) {
  return name.find(L'\0') == std::wstring::npos && IsValidName(WideToUtf8(name));
}

bool SplitWirePath(const std::wstring& path, std::vector<std::string>& names) {
  names.clear();
  if (path.find(L'\0') != std::wstring::npos) return false;
  const std::string utf8 = WideToUtf8(path);
  if (utf8.size() < 2 || utf8.size() > kMaxWirePathBytes || utf8[0] != '\\') return false;
  std::size_t start = 1;
  for (;;) {
    const std::size_t end = utf8.find('\\', start);
    // When no backslash follows, end is npos and substr takes the rest; an empty piece, from a
    // doubled or trailing backslash, fails the name check.
    const std::string_view name = std::string_view(utf8).substr(start, end - start);
    // A ninth name fails here before it is added, and `names` is emptied on every failure.
    if (!IsValidName(name) || names.size() == kMaxWirePathNames) {
      names.clear();
      return false;
    }
    names.emplace_back(name);
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

bool IsValidWirePath(const std::wstring& path) {
  std::vector<std::string> names;
  return SplitWirePath(path, names);
}
