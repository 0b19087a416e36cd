/*
 * Turns the logger's configuration text into one LoggerInfo per section. ParseLogConfig walks the
 * text line by line and keeps a pointer to the section it is filling. It hands each value to the
 * small helpers above it: Trim and Lower normalise text, while ParseFlag, ParseDecimal and
 * ParseLevel convert values. Problems go to the caller's warn callback as messages built by the
 * two warning helpers; a bad line is skipped, and parsing goes on.
 */
#include "quenvar/model/log/logger_config.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// The result is an empty view when every character is in chars, so a blank line or "[]" gives an
// empty key or name.
std::string_view Trim(std::string_view s, std::string_view chars) {
  const auto first = s.find_first_not_of(chars);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(chars);
  return s.substr(first, last - first + 1);
}

// Only ASCII A to Z change; every other byte, including non-ASCII ones, is copied as it is.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Anything other than false or 0, in any letter case, is true, so "no", "off" and an empty value
// all turn the setting on.
bool ParseFlag(std::string_view value) {
  const std::string v = Lower(value);
  return !(v == "false" || v == "0");
}

// Leading decimal digits with an optional sign, 0 when there are none.
long long ParseDecimal(std::string_view value) {
  const std::string v(value);
  errno = 0;
  const long long n = std::strtoll(v.c_str(), nullptr, 10);
  // strtoll reads "200mb" as 200 and "x" as 0; on overflow the result is pinned to the limit of
  // its sign.
  return errno == ERANGE ? (n < 0 ? LLONG_MIN : LLONG_MAX) : n;
}

bool ParseLevel(std::string_view value, int& level) {
  static const std::map<std::string, int> kLevels = {
      {"trace", LOG_LEVEL_TRACE}, {"all", LOG_LEVEL_TRACE},   {"debug", LOG_LEVEL_DEBUG},
      {"info", LOG_LEVEL_INFO},   {"warn", LOG_LEVEL_WARN},   {"warning", LOG_LEVEL_WARN},
      {"error", LOG_LEVEL_ERROR}, {"alarm", LOG_LEVEL_ALARM}, {"fatal", LOG_LEVEL_FATAL}};
  const auto it = kLevels.find(Lower(value));
  // An unknown name leaves level as it was, so "level=verbose" keeps the section's earlier or
  // default level.
  if (it == kLevels.end()) return false;
  level = it->second;
  return true;
}

std::string DuplicateWarning(const std::string& name, int line) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, "log4z configure warning: duplicate logger key:[%s] at line: %d \r\n", name.c_str(),
                line);
  return buf;
}

std::string NoSectionWarning(const std::string& name, int line, std::string_view key, std::string_view value) {
  char buf[1024];
  std::snprintf(buf, sizeof buf,
                "log4z configure warning: not found current logger name:[%s] at line:%d, key=%.*s, value=%.*s \r\n",
                name.c_str(), line, static_cast<int>(key.size()), key.data(), static_cast<int>(value.size()),
                value.data());
  return buf;
}

}  // namespace

std::map<std::string, LoggerInfo> ParseLogConfig(std::string_view text,
                                                 const std::function<void(const std::string&)>& warn) {
  constexpr std::string_view kBlank = "\r\n\t ";
  std::map<std::string, LoggerInfo> out;
  // A leading three-byte marker is dropped so that the first line's key compares as written.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  LoggerInfo* current = nullptr;
  std::string currentName;
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // CR, LF and CR LF each end one line, so numbers match what an editor shows.
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end;
    // A CR LF pair counts as one break, so "a\r\nb" is two lines, while "a\r\rb" gives an empty
    // second line that is counted and skipped.
    if (pos < text.size()) pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
    ++lineNo;
    if (line.empty()) continue;

    const auto eq = line.find('=');
    std::string_view key = Trim(line.substr(0, eq), kBlank);
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view{} : Trim(line.substr(eq + 1), kBlank);
    // A line without '=' keeps its whole trimmed text as the key and gets an empty value, which is
    // how "[Main]" reaches the section branch below.
    if (key.empty() || key.front() == '#') continue;

    if (key.front() == '[') {
      // Brackets and blanks are trimmed from both ends, so "[ net ]" names the section "net".
      std::string name(Trim(key, "[]\r\n\t "));
      if (Lower(name) == "main") name = "Main";
      currentName = name;
      const auto found = out.find(name);
      // A repeated section warns and then goes on filling the existing entry, so its later keys
      // override the earlier ones instead of starting again from the defaults.
      if (found != out.end()) {
        warn(DuplicateWarning(name, lineNo));
        current = &found->second;
        continue;
      }
      LoggerInfo info;
      // LoggerInfo defaults to disabled, so a logger named in the text is switched on unless its
      // section says otherwise.
      info.enable = true;
      info.key = name;
      info.name = name;
      // The pointer stays valid for later keys because inserting into a std::map does not move
      // existing entries.
      current = &out.emplace(name, info).first->second;
      continue;
    }

    // Keys before the first section are reported with an empty logger name and dropped.
    if (!current) {
      warn(NoSectionWarning(currentName, lineNo, key, value));
      continue;
    }
    // Key names match in any letter case, and values keep their case unless a parser lowers them.
    // Unrecognised keys fall through without a warning.
    const std::string k = Lower(key);
    if (k == "path") {
      current->path = std::string(value);
    } else if (k == "name") {
      current->name = std::string(value);
    } else if (k == "level") {
      ParseLevel(value, current->level);
    } else if (k == "display") {
      current->display = ParseFlag(value);
    } else if (k == "outfile") {
      current->outfile = ParseFlag(value);
    } else if (k == "monthdir") {
      current->monthdir = ParseFlag(value);
    } else if (k == "limitsize") {
      const long long n = ParseDecimal(value);
      // The value is clamped into int range; "-1" stays -1, which means no size limit.
      current->limitsize = n > INT_MAX ? INT_MAX : (n < INT_MIN ? INT_MIN : static_cast<int>(n));
    } else if (k == "fileline") {
      current->fileline = ParseFlag(value);
    } else if (k == "enable") {
      current->enable = ParseFlag(value);
    } else if (k == "reserve") {
      current->reserve = ParseDecimal(value);
    }
  }
  return out;
}
