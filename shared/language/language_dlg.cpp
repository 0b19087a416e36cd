/*
 * Implements the language dialog: OnInitDialog fills the combo box and selects the stored
 * language, and OnOK maps the chosen text back to a setting, writes it only when it differs, ends
 * the dialog, asks for a restart and posts WM_CLOSE to the main window.
 */
#include "shared/language/language_dlg.h"

#include <algorithm>
#include <cwctype>

#include "platform/core/profile.h"
#include "platform/ui/application.h"

namespace {

constexpr const wchar_t* kChineseName = L"Chinese";
constexpr const wchar_t* kEnglishName = L"English";
constexpr const wchar_t* kVietnameseName = L"Vietnamese";

}  // namespace

std::wstring LanguageSettingOfName(const std::wstring& name) {
  if (name == kChineseName) return LanguageSettingOf(platform::Language::Chinese);
  if (name == kVietnameseName) return LanguageSettingOf(platform::Language::Vietnamese);
  return LanguageSettingOf(platform::Language::English);
}

CLanguageDlg::CLanguageDlg(LanguageSet languages, platform::MessageWindow* mainWindow)
    : Dialog(IDD, mainWindow), languages_(languages), mainWindow_(mainWindow ? mainWindow->GetSafeHwnd() : 0) {}

bool CLanguageDlg::OnInitDialog() {
  language_ = Item<platform::ComboBoxControl>(IDC_LANGUAGE);
  // Without the combo box the dialog still opens, and OnOK then takes the choice as English.
  if (!language_) return true;
  std::wstring stored;
  if (languages_ == LanguageSet::EnglishVietnamese) {
    // This path goes through ReadStartLanguageSetting, which may rewrite an unset or "CN" setting
    // as "VIETNAMESE" in the profile.
    stored = ReadStartLanguageSetting(languages_);
  } else {
    // Pellune's box takes the stored value in any letter case (its start does not).
    stored = platform::GetProfileString(kLanguageSection, kLanguageKey);
    // Upper-casing lets a stored "vietnamese" select Vietnamese here, where LanguageOfSetting
    // alone would read it as English.
    std::transform(stored.begin(), stored.end(), stored.begin(), [](wchar_t c) { return std::towupper(c); });
    language_->AddString(kChineseName);
  }
  language_->AddString(kEnglishName);
  language_->AddString(kVietnameseName);
  const platform::Language selected = LanguageOfSetting(stored);
  const wchar_t* name = selected == platform::Language::Chinese      ? kChineseName
                        : selected == platform::Language::Vietnamese ? kVietnameseName
                                                                     : kEnglishName;
  language_->SetCurSel(language_->FindStringExact(-1, name));
  return true;
}

void CLanguageDlg::OnOK() {
  const std::wstring chosen = LanguageSettingOfName(language_ ? language_->GetWindowText() : std::wstring());
  // The choice is compared with the raw stored value, so a stored "cn" differs from a chosen
  // Chinese, is rewritten as "CN" and triggers a restart.
  if (chosen == platform::GetProfileString(kLanguageSection, kLanguageKey)) {
    EndDialog(platform::IDOK);
    return;
  }
  // A restart into the old language would look as if the choice had been taken and lost.
  if (!platform::WriteProfileString(kLanguageSection, kLanguageKey, chosen)) {
    EndDialog(platform::IDCANCEL);
    return;
  }
  EndDialog(platform::IDOK);
  platform::RequestRestart();
  platform::PostMessage(mainWindow_, platform::WM_CLOSE);
}
