#pragma once
// The interface language of Pellune and Dravik: the setting "UI"/"Language" ("CN", "VIETNAMESE",
// "EN"; anything else is English) decides at start which string tables and dialogs the program
// shows, and a change takes effect when the program starts again.
#include <string>

#include "platform/core/string_table.h"

// Which languages a program offers, and with that how it reads its setting. Pellune offers all
// three and takes an unset language from the system; Dravik offers English and Vietnamese and
// reads a stored Chinese or unset language as Vietnamese (Quenvar does the same at its start).
enum class LanguageSet { EnglishChineseVietnamese, EnglishVietnamese };

inline constexpr const wchar_t* kLanguageSection = L"UI";
inline constexpr const wchar_t* kLanguageKey = L"Language";

// "CN", "VIETNAMESE" or "EN".
std::wstring LanguageSettingOf(platform::Language language);
// Compared as stored, letter case included: "vietnamese" is English.
platform::Language LanguageOfSetting(const std::wstring& value);

// The stored setting as the start reads it, rewritten in the profile where the set says so: for
// English and Vietnamese, "CN" or nothing becomes "VIETNAMESE"; for all three, nothing becomes
// the system's language.
std::wstring ReadStartLanguageSetting(LanguageSet set, platform::Language system = platform::SystemLanguage());

// At the program's start, once its profile is known: reads the setting and makes its language
// the one the program's texts and dialogs are shown in, Qt's own texts included. Answers that
// language.
platform::Language InitUiLanguage(LanguageSet set, platform::Language system = platform::SystemLanguage());
