/*
 * Holds the default column names, data set name and font face, starting with built-in English
 * texts; LoadDefaultNames replaces each with its string-table text.
 */
#include "quenvar/model/text/default_names.h"

#include "platform/core/string_table.h"
#include "quenvar/string_ids.h"

std::wstring DefaultColumnNameX = L"X";
std::wstring DefaultColumnNameY = L"Y";
std::wstring DefaultVarSetName = L"Data Set";
std::wstring DefaultFontFace = L"SegoUI";  // sic: files carry this family name

void LoadDefaultNames() {
  struct Entry {
    unsigned id;
    std::wstring* name;
  };
  for (const Entry& entry :
       {Entry{kStringDefaultColumnX, &DefaultColumnNameX}, Entry{kStringDefaultColumnY, &DefaultColumnNameY},
        Entry{kStringDefaultDataSet, &DefaultVarSetName}, Entry{kStringDefaultFontFace, &DefaultFontFace}}) {
    std::wstring text = platform::LoadString(entry.id);
    // An empty result counts as missing and keeps the text held before.
    if (!text.empty()) *entry.name = std::move(text);
  }
}
