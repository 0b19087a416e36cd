#pragma once
// The language dialog of Pellune and Dravik: a box of the languages the program offers, with the
// stored one selected. Choosing another one stores it, asks for a restart (platform/ui/application.h)
// and closes the program's main window, so that the program ends and starts again in the new
// language; choosing the stored one, or Cancel, changes nothing.
//
// Dialog 130 of the program's resources (resources/language/), with its texts from the program's
// string table (language_string_ids.h): the OK button reads "Setting and restart" in Pellune and
// "Setting and reopen" in Dravik.
#include "platform/ui/dialog.h"
#include "shared/language/ui_language.h"

class CLanguageDlg : public platform::Dialog {
 public:
  enum { IDD = 130, IDC_LANGUAGE = 1023 };

  // `mainWindow` is posted WM_CLOSE after a change; it is also the dialog's parent.
  CLanguageDlg(LanguageSet languages, platform::MessageWindow* mainWindow);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  LanguageSet languages_;
  platform::Handle mainWindow_;
  platform::ComboBoxControl* language_ = nullptr;
};

// The language names the box shows; they are the same in every language.
// "Chinese" gives "CN", "Vietnamese" "VIETNAMESE", any other text "EN".
std::wstring LanguageSettingOfName(const std::wstring& name);
