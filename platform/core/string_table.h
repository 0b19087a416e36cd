#pragma once
// String tables: texts looked up by numeric id in the current language.
//
// A table is a UTF-8 text file per language, one entry per line: the id, white space, the text.
// Lines starting with '#' are comments. Escapes: "\n", "\t", "\\"; a backslash before any other
// character keeps that character, so "\ " keeps a blank at either end of a text (" Sensor").
// An id missing from the current language falls back to English; one missing everywhere gives
// the empty text.
#include <map>
#include <string>

namespace platform {

enum class Language { English = 1033, Chinese = 2052, Vietnamese = 1066 };

// "en", "zh", "vi": the file name of a language's table.
const char* LanguageCode(Language language);

void SetLanguage(Language language);
Language CurrentLanguage();
// The language of the user's locale: Chinese for zh, Vietnamese for vi, English for anything else.
Language SystemLanguage();

// Parses one table; lines that are not entries are reported in `errors` (line numbers), if given.
std::map<unsigned, std::wstring> ParseStringTable(const std::string& utf8, std::string* errors = nullptr);

// Adds (or replaces) entries of one language, e.g. from a program's compiled-in tables.
void AddStrings(Language language, const std::map<unsigned, std::wstring>& entries);
// Loads "<folder>/<code>.txt" of every language found there; folder may be a Qt resource
// path (":/quenvar/strings"). Returns how many languages were loaded.
int LoadStringTables(const std::string& folder);
void ClearStringTables();

std::wstring LoadString(unsigned id);
std::wstring LoadString(unsigned id, Language language);
// The text of `id` filled with `argument` as FormatText fills it: a message that names something.
std::wstring LoadStringWith(unsigned id, const std::wstring& argument);
bool HasString(unsigned id);

// The text of the current language from texts kept in code: English, Vietnamese, Chinese.
struct TextsInLanguages {
  const wchar_t* english;
  const wchar_t* vietnamese;
  const wchar_t* chinese;
};
const wchar_t* InCurrentLanguage(const TextsInLanguages& texts);

}  // namespace platform
