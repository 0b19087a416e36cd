/*
 * Holds a map from numeric id to text for each language, together with the current language, in
 * one shared state under one mutex. The maps are filled by parsing "<id> <text>" lines from
 * en.txt, zh.txt and vi.txt in a folder, and a later entry for the same id overwrites the earlier
 * one. A lookup tries the requested language, then English, then gives the empty text.
 */
#include "platform/core/string_table.h"

#include <QFile>
#include <QLocale>
#include <QString>

#include <cctype>
#include <mutex>

#include "platform/core/number_format.h"
#include "platform/core/text.h"

namespace platform {
namespace {

struct Tables {
  std::mutex mutex;
  Language current = Language::English;
  std::map<Language, std::map<unsigned, std::wstring>> byLanguage;
};

Tables& tables() {
  // Allocated once and never deleted, so it is never destroyed while the program exits.
  static Tables* t = new Tables;
  return *t;
}

// \n and \t become a newline and a tab, and any other escaped character stands for itself, so "\\"
// gives one backslash; a lone trailing backslash is kept.
std::string unescape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char n = s[++i];
      out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

const char* LanguageCode(Language language) {
  switch (language) {
    case Language::Chinese:
      return "zh";
    case Language::Vietnamese:
      return "vi";
    case Language::English:
      break;
  }
  return "en";
}

void SetLanguage(Language language) {
  std::lock_guard<std::mutex> lock(tables().mutex);
  tables().current = language;
}

Language CurrentLanguage() {
  std::lock_guard<std::mutex> lock(tables().mutex);
  return tables().current;
}

Language SystemLanguage() {
  switch (QLocale::system().language()) {
    case QLocale::Chinese:
      return Language::Chinese;
    case QLocale::Vietnamese:
      return Language::Vietnamese;
    default:
      return Language::English;
  }
}

std::map<unsigned, std::wstring> ParseStringTable(const std::string& utf8, std::string* errors) {
  std::map<unsigned, std::wstring> out;
  size_t pos = 0;
  int lineNo = 0;
  // The <= also reads a last line that has no newline; after a final newline, the empty line it
  // yields is skipped.
  while (pos <= utf8.size()) {
    size_t end = utf8.find('\n', pos);
    if (end == std::string::npos) end = utf8.size();
    std::string line = utf8.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Blank lines, and lines whose first non-blank is '#', are skipped without being reported.
    if (i == line.size() || line[i] == '#') continue;
    size_t digits = i;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
    // Rejected are lines with no leading digits, digits followed by anything but a blank, or more
    // than nine digits, which keeps every id within 32 bits for stoul. The line numbers are
    // appended with a space after each, as in "3 7 ".
    if (digits == i || (digits < line.size() && line[digits] != ' ' && line[digits] != '\t') || digits - i > 9) {
      if (errors) *errors += std::to_string(lineNo) + " ";
      continue;
    }
    const unsigned id = static_cast<unsigned>(std::stoul(line.substr(i, digits - i)));
    size_t text = digits;
    while (text < line.size() && (line[text] == ' ' || line[text] == '\t')) ++text;
    // A line holding only an id stores empty text, and trailing blanks stay part of the text.
    out[id] = FromUtf8(unescape(line.substr(text)));
  }
  return out;
}

void AddStrings(Language language, const std::map<unsigned, std::wstring>& entries) {
  std::lock_guard<std::mutex> lock(tables().mutex);
  auto& table = tables().byLanguage[language];
  for (const auto& kv : entries) table[kv.first] = kv.second;
}

int LoadStringTables(const std::string& folder) {
  int loaded = 0;
  // A file that cannot be opened is skipped; the count is of files read, so it is 2 when only
  // vi.txt is missing, even if a file held no valid lines.
  for (Language l : {Language::English, Language::Chinese, Language::Vietnamese}) {
    QFile f(QString::fromStdString(folder + "/" + LanguageCode(l) + ".txt"));
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = f.readAll();
    AddStrings(l, ParseStringTable(std::string(bytes.constData(), static_cast<size_t>(bytes.size()))));
    ++loaded;
  }
  return loaded;
}

void ClearStringTables() {
  std::lock_guard<std::mutex> lock(tables().mutex);
  tables().byLanguage.clear();
}

std::wstring LoadString(unsigned id, Language language) {
  std::lock_guard<std::mutex> lock(tables().mutex);
  auto& all = tables().byLanguage;
  // A stored empty text is returned as it is; it does not fall back to English.
  for (Language l : {language, Language::English}) {
    auto t = all.find(l);
    if (t == all.end()) continue;
    auto it = t->second.find(id);
    if (it != t->second.end()) return it->second;
  }
  return std::wstring();
}

std::wstring LoadString(unsigned id) {
  return LoadString(id, CurrentLanguage());
}

std::wstring LoadStringWith(unsigned id, const std::wstring& argument) {
  return FormatText(LoadString(id), {argument});
}

// An id counts only with non-empty text; the second call adds current-language entries, since
// LoadString(id) already falls back to English.
bool HasString(unsigned id) {
  return !LoadString(id, Language::English).empty() || !LoadString(id).empty();
}

// Any language other than Vietnamese or Chinese gets the English text.
const wchar_t* InCurrentLanguage(const TextsInLanguages& texts) {
  switch (CurrentLanguage()) {
    case Language::Vietnamese:
      return texts.vietnamese;
    case Language::Chinese:
      return texts.chinese;
    default:
      return texts.english;
  }
}

}  // namespace platform
