/*
 * Maps the "UI"/"Language" profile setting to a platform language and back, fills the setting in
 * at start when it is unset (or, for English and Vietnamese, "CN"), and applies the result to the
 * program's string tables and Qt translations.
 */
#include "shared/language/ui_language.h"

#include "platform/core/profile.h"
#include "platform/ui/qt_translations.h"

namespace {

constexpr const wchar_t* kChinese = L"CN";
constexpr const wchar_t* kVietnamese = L"VIETNAMESE";
constexpr const wchar_t* kEnglish = L"EN";

}  // namespace

std::wstring LanguageSettingOf(platform::Language language) {
  switch (language) {
    case platform::Language::Chinese:
      return kChinese;
    case platform::Language::Vietnamese:
      return kVietnamese;
    case platform::Language::English:
      // English falls through to the shared return, which also serves any other enumerator value.
      break;
  }
  return kEnglish;
}

platform::Language LanguageOfSetting(const std::wstring& value) {
  if (value == kChinese) return platform::Language::Chinese;
  if (value == kVietnamese) return platform::Language::Vietnamese;
  return platform::Language::English;
}

std::wstring ReadStartLanguageSetting(LanguageSet set, platform::Language system) {
  std::wstring value = platform::GetProfileString(kLanguageSection, kLanguageKey);
  if (set == LanguageSet::EnglishVietnamese) {
    // This set offers no Chinese, so a stored "CN" is replaced as well as an empty value, and the
    // replacement is written back.
    if (value.empty() || value == kChinese) {
      value = kVietnamese;
      platform::WriteProfileString(kLanguageSection, kLanguageKey, value);
    }
  } else if (value.empty()) {
    value = LanguageSettingOf(system);
    platform::WriteProfileString(kLanguageSection, kLanguageKey, value);
  }
  return value;
}

platform::Language InitUiLanguage(LanguageSet set, platform::Language system) {
  // Reading may also write the setting, so the profile must already be in place.
  const platform::Language language = LanguageOfSetting(ReadStartLanguageSetting(set, system));
  platform::SetLanguage(language);
  platform::UseQtTranslations(language);
  return language;
}
