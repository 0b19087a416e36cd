/*
 * Turns template text into a SheetLook. Trim and ParseNumber clean and read each "Key = Value"
 * line. ParseSheetTemplate fills a copy of the caller's look and copies it back only once the
 * header line has been seen.
 */
#include "platform/controls/spreadsheet_look.h"

#include <charconv>
#include <cstdint>

#include "platform/ui/dc.h"

namespace platform {

namespace {

// Strips blanks, tabs and CR, so files with CR LF line ends read the same.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool ParseNumber(std::string_view s, long long& out) {
  int base = 10;
  // A prefix needs at least one digit after it; a bare "0x" stays base 10 and then fails.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out, base);
  // The whole text must be a number: "12px" is refused, so that line is skipped.
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

bool ParseSheetTemplate(std::string_view text, SheetLook& look) {
  if (text.size() > kMaxSheetTemplateBytes) return false;
  // Works on a copy, so a refused text leaves `look` as it was.
  SheetLook parsed = look;
  bool first = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = Trim(line.substr(0, hash));
    if (line.empty()) continue;
    // The first line that is not blank or comment must be exactly the header; anything else
    // refuses the whole text.
    if (first) {
      if (line != "sheet-template 1") return false;
      first = false;
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, eq));
    long long value = 0;
    if (!ParseNumber(Trim(line.substr(eq + 1)), value)) continue;
    // 0x00FFFFFF is the largest colour; "Selection = 0x1000000" matches a key but changes nothing.
    const bool isColor = value >= 0 && value <= 0xFFFFFF;
    struct ColorKey {
      const char* name;
      QColor SheetLook::*field;
    };
    static const ColorKey colors[] = {
        {"CellBackground", &SheetLook::cellBackground},
        {"CellText", &SheetLook::cellText},
        {"GridColor", &SheetLook::grid},
        {"HeaderSelected", &SheetLook::headerSelected},
        {"Selection", &SheetLook::selection},
        {"SelectionFrame", &SheetLook::selectionFrame},
        {"RowNumberText", &SheetLook::rowNumberText},
    };
    bool known = false;
    for (const ColorKey& c : colors) {
      if (key == c.name) {
        known = true;
        if (isColor) parsed.*c.field = ToQColor(static_cast<ColorRef>(value));
      }
    }
    if (known) continue;
    if (key == "ColumnWidth" && value >= 8 && value <= 2000) parsed.columnWidth = static_cast<int>(value);
    if (key == "CellPadding" && value >= 0 && value <= 40) parsed.cellPadding = static_cast<int>(value);
  }
  // Text with only blanks and comments has no header and is refused.
  if (first) return false;
  look = parsed;
  return true;
}

}  // namespace platform
