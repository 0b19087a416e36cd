// The interface language of Pellune and Dravik: the setting as the start reads (and rewrites) it,
// the language dialog driven by its control ids (the box, OK, Cancel, the stored language), and
// the restart it asks for, run at exit through a launcher the test puts in. Dravik's window
// opening the dialog is dravik_dlg_test.cpp's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QAbstractButton>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QToolButton>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"
#include "platform/ui/qt_translations.h"
#include "shared/language/language_dlg.h"
#include "tests/support/test_support.h"
#include "tests/support/text_fit.h"

using platform::Language;

namespace {

// Stands for the program's main window: counts the close messages it gets.
class MainWindowStandIn : public platform::MessageWindow {
 public:
  // Counts WM_CLOSE messages. The tests expect exactly one after a confirmed change of language
  // and none otherwise.
  int closes = 0;
  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override {
    if (message == platform::WM_CLOSE) ++closes;
    return MessageWindow::WindowProc(message, wParam, lParam);
  }
};

// Each test starts as Dravik with no stored language. TearDown clears the restart request, the
// launcher and any pending dialog hook. It also resets the interface and Qt translations to
// English, so no test's choice carries over into the next.
class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override { UseProgram("dravik", "Dravik"); }
  void TearDown() override {
    platform::RequestRestart(false);
    platform::SetProcessLauncher(nullptr);
    platform::dialoghook::Reset();
    platform::SetLanguage(Language::English);
    platform::UseQtTranslations(Language::English);
  }
  // The program's texts and dialogs, and a profile of its own with no language stored.
  static void UseProgram(const std::string& resources, const std::string& name) {
    platform::UseProgramResources(resources);
    platform::SetProgramName(name);
    // The key is deleted rather than written empty, so the start sees the "nothing stored" case
    // the tables mark with null.
    platform::DeleteProfileKey(kLanguageSection, kLanguageKey);
  }
  static void Store(const std::wstring& value) { platform::WriteProfileString(kLanguageSection, kLanguageKey, value); }
  // "(none)" is only the default for a missing key, which lets the tables tell an absent setting
  // from any stored value.
  static std::wstring Stored() { return platform::GetProfileString(kLanguageSection, kLanguageKey, L"(none)"); }

  struct Run {
    int result = 0;
    std::vector<std::wstring> items;
    std::wstring selected;
  };
  // Runs the dialog; `act` picks a language (empty: leaves the box as it is) and presses a button.
  Run RunDialog(LanguageSet set, const std::wstring& choose, int button) {
    Run run;
    platform::dialoghook::OnNextModal([&](platform::Handle dlg) {
      auto* box = dynamic_cast<platform::ComboBoxControl*>(
          platform::UiWindowFromHandle(platform::GetDlgItem(dlg, CLanguageDlg::IDC_LANGUAGE)));
      ASSERT_NE(box, nullptr);
      for (int i = 0; i < box->GetCount(); ++i) run.items.push_back(box->GetLBText(i));
      run.selected = box->GetWindowText();
      if (!choose.empty()) box->SetCurSel(box->FindStringExact(-1, choose));
      platform::ClickDlgButton(dlg, button);
    });
    run.result = CLanguageDlg(set, &main).DoModal();
    platform::PumpPostedMessages();
    return run;
  }

  MainWindowStandIn main;
};

// A stored value is recognised only in its upper-case form. "vietnamese", "cn" and the unknown
// "GERMAN" fall back to English and stay stored unchanged. A recognised stored value outweighs the
// system language. With nothing stored, the system language is used and written back. Dravik has
// no Chinese, so it shows and stores Vietnamese in its place.
TEST_F(LanguageTest, TheStartReadsTheSettingAsEachProgramDoes) {
  const LanguageSet dravik = LanguageSet::EnglishVietnamese, pellune = LanguageSet::EnglishChineseVietnamese;
  struct Case {
    LanguageSet set;
    const wchar_t* stored;  // null: nothing stored
    Language system;
    Language shown;
    const wchar_t* storedAfter;
  } const cases[] = {
      {dravik, nullptr, Language::Chinese, Language::Vietnamese, L"VIETNAMESE"},
      {dravik, L"CN", Language::English, Language::Vietnamese, L"VIETNAMESE"},
      {dravik, L"EN", Language::Vietnamese, Language::English, L"EN"},
      {dravik, L"VIETNAMESE", Language::English, Language::Vietnamese, L"VIETNAMESE"},
      {dravik, L"vietnamese", Language::English, Language::English, L"vietnamese"},
      {pellune, nullptr, Language::Chinese, Language::Chinese, L"CN"},
      {pellune, nullptr, Language::Vietnamese, Language::Vietnamese, L"VIETNAMESE"},
      {pellune, nullptr, Language::English, Language::English, L"EN"},
      {pellune, L"CN", Language::English, Language::Chinese, L"CN"},
      {pellune, L"cn", Language::Chinese, Language::English, L"cn"},
      {pellune, L"GERMAN", Language::Chinese, Language::English, L"GERMAN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.set == dravik ? "Dravik " : "Pellune ")
                                    << (c.stored ? platform::ToUtf8(c.stored) : "(none)"));
    // Each case deletes the key first, so a value rewritten by the previous case cannot leak in.
    platform::DeleteProfileKey(kLanguageSection, kLanguageKey);
    if (c.stored) Store(c.stored);
    // InitUiLanguage returns the language shown and also makes it current, which the next line
    // checks.
    EXPECT_EQ(InitUiLanguage(c.set, c.system), c.shown);
    EXPECT_EQ(platform::CurrentLanguage(), c.shown);
    EXPECT_EQ(Stored(), c.storedAfter);
  }
}

// After a start in each language, Qt's own standard button texts, colour dialog title and
// file-dialog tool tip must come out in that language. English serves as the control case.
TEST_F(LanguageTest, AStartInVietnameseOrChineseShowsQtsOwnDialogTextsInThatLanguage) {
  const LanguageSet dravik = LanguageSet::EnglishVietnamese;
  const LanguageSet pellune = LanguageSet::EnglishChineseVietnamese;
  struct Case {
    const char* name;
    LanguageSet set;
    const wchar_t* stored;
    const char* yes;
    const char* noToAll;
    const char* colours;
    const char* newFolder;
  } const cases[] = {
      {"vi", dravik, L"VIETNAMESE", "&Có", "Không với tấ&t cả", "Chọn màu", "Tạo thư mục mới"},
      {"zh", pellune, L"CN", "是(&Y)", "全否(&O)", "选择颜色", "新建文件夹"},
      {"en", pellune, L"EN", "&Yes", "N&o to All", "Select Color", "Create New Folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store(c.stored);
    InitUiLanguage(c.set);
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::NoToAll);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QString::fromUtf8(c.yes));
    EXPECT_EQ(box.button(QMessageBox::NoToAll)->text(), QString::fromUtf8(c.noToAll));
    QColorDialog colours;
    EXPECT_EQ(colours.windowTitle(), QString::fromUtf8(c.colours));
    // The file dialog as the programs show it, with its tool tips in the language.
    QFileDialog files(nullptr, QString(), QDir::homePath());
    // The non-native file dialog is built from Qt widgets, which is what makes a child named
    // "newFolderButton" available to find.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    const auto* newFolder = files.findChild<QToolButton*>(QStringLiteral("newFolderButton"));
    ASSERT_NE(newFolder, nullptr);
    EXPECT_EQ(newFolder->toolTip(), QString::fromUtf8(c.newFolder));
    files.resize(640, 400);
    // Showing the dialog and pumping events lets it lay out and paint before it is grabbed for the
    // screenshot.
    files.show();
    platform::PumpPostedMessages();
    EXPECT_TRUE(platform::SaveImageFile(files.grab().toImage(),
                                        testing_support::ScreenshotFolder() + "/qt_file_dialog_" + c.name + ".png"));
  }
}

// Dravik's box lists its two languages and shows a stored "CN" as Vietnamese. Simply opening the
// dialog rewrites the stored value, even though it is cancelled. Pellune lists three languages and
// reads "vietnamese" in any letter case, unlike the start. Cancelling leaves that lower-case value
// as it was.
TEST_F(LanguageTest, TheBoxOffersTheProgramsLanguagesWithTheStoredOneSelected) {
  Store(L"CN");
  const Run dravik = RunDialog(LanguageSet::EnglishVietnamese, L"", platform::IDCANCEL);
  EXPECT_EQ(dravik.items, (std::vector<std::wstring>{L"English", L"Vietnamese"}));
  EXPECT_EQ(dravik.selected, L"Vietnamese");
  EXPECT_EQ(Stored(), L"VIETNAMESE");  // Dravik rewrites a stored Chinese when the dialog opens

  // Switching programs also deletes the key, which is why Store runs again before the second
  // dialog.
  UseProgram("pellune", "Pellune");
  Store(L"vietnamese");  // Pellune's box reads it in any letter case
  const Run pellune = RunDialog(LanguageSet::EnglishChineseVietnamese, L"", platform::IDCANCEL);
  EXPECT_EQ(pellune.items, (std::vector<std::wstring>{L"Chinese", L"English", L"Vietnamese"}));
  EXPECT_EQ(pellune.selected, L"Vietnamese");
  EXPECT_EQ(Stored(), L"vietnamese");
}

// Only OK with a language different from the stored one writes it, requests a restart and sends
// one WM_CLOSE to the main window. OK on the same language still returns IDOK but does nothing
// else. Cancel keeps the old value.
TEST_F(LanguageTest, OnlyAnotherLanguageConfirmedIsStoredAndRestarts) {
  struct Case {
    const wchar_t* stored;
    const wchar_t* choose;
    int button;
    int result;
    const wchar_t* storedAfter;
    bool restart;
  } const cases[] = {
      {L"EN", L"Vietnamese", platform::IDOK, platform::IDOK, L"VIETNAMESE", true},
      {L"VIETNAMESE", L"English", platform::IDOK, platform::IDOK, L"EN", true},
      {L"EN", L"English", platform::IDOK, platform::IDOK, L"EN", false},  // the same language
      {L"EN", L"Vietnamese", platform::IDCANCEL, platform::IDCANCEL, L"EN", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << platform::ToUtf8(c.stored) << " -> " << platform::ToUtf8(c.choose));
    // The restart flag and the close counter outlive each dialog, so both are reset per case.
    platform::RequestRestart(false);
    main.closes = 0;
    Store(c.stored);
    const Run run = RunDialog(LanguageSet::EnglishVietnamese, c.choose, c.button);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(Stored(), c.storedAfter);
    EXPECT_EQ(platform::RestartRequested(), c.restart);
    EXPECT_EQ(main.closes, c.restart ? 1 : 0);
  }
}

// The launcher records what would be started, together with the setting stored at that moment.
// This shows the new language is written before the restart runs, and that the restart runs only
// inside FinishProgram.
TEST_F(LanguageTest, TheRestartAtExitStartsTheProgramAgainWithTheNewSettingStored) {
  struct Started {
    std::string program;
    std::vector<std::string> arguments;
    std::wstring stored;
  };
  std::vector<Started> started;
  platform::SetProcessLauncher([&](const std::string& program, const std::vector<std::string>& arguments) {
    started.push_back({program, arguments, Stored()});
    return true;
  });
  // Arbitrary arguments, checked to be passed to the new start unchanged.
  const std::vector<std::string> arguments = {"--port", "/dev/pts/7"};

  Store(L"EN");
  RunDialog(LanguageSet::EnglishVietnamese, L"Vietnamese", platform::IDOK);
  EXPECT_TRUE(started.empty());  // only at the very end of the exit
  platform::FinishProgram(nullptr, arguments);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].stored, L"VIETNAMESE");
  EXPECT_EQ(started[0].program.find('/'), 0u);  // the executable itself, by its absolute path
  EXPECT_EQ(started[0].arguments, arguments);
  // A second FinishProgram launches nothing, so the first one consumed the restart request.
  platform::FinishProgram(nullptr, arguments);
  EXPECT_EQ(started.size(), 1u);  // once
}

TEST_F(LanguageTest, ASettingThatCannotBeStoredRestartsNothing) {
  Store(L"EN");
  // The profile file's place taken by a folder: nothing can be written there.
  const std::string profile = platform::ProfilePath();
  // Replacing the profile file with a folder makes every write to it fail.
  ASSERT_EQ(std::remove(profile.c_str()), 0);
  ASSERT_TRUE(platform::MakeFolders(profile));
  const Run run = RunDialog(LanguageSet::EnglishVietnamese, L"Vietnamese", platform::IDOK);
  // Although OK was pressed, a setting that cannot be written turns the result into IDCANCEL, with
  // no restart and no close.
  EXPECT_EQ(run.result, platform::IDCANCEL);
  EXPECT_FALSE(platform::RestartRequested());
  EXPECT_EQ(main.closes, 0);
  // The folder is removed by hand because TearDown does not restore the profile.
  ASSERT_EQ(::rmdir(profile.c_str()), 0);
}

// For each program and language, the start runs as on that system, and then the dialog is opened,
// captured, checked for clipped texts and saved. The hook presses no button, and the test expects
// IDCANCEL back.
TEST_F(LanguageTest, TheDialogRendersInEachLanguageForALook) {
  struct Case {
    const char* resources;
    const char* program;
    LanguageSet set;
    const wchar_t* stored;  // as the start finds it, on a system in `system`'s language
    Language system;
    const char* file;
  } const cases[] = {
      {"dravik", "Dravik", LanguageSet::EnglishVietnamese, L"EN", Language::English, "language_dravik_en.png"},
      {"dravik", "Dravik", LanguageSet::EnglishVietnamese, L"VIETNAMESE", Language::Vietnamese,
       "language_dravik_vi.png"},
      // Dravik has no Chinese: on a Chinese system it starts in Vietnamese.
      {"dravik", "Dravik", LanguageSet::EnglishVietnamese, nullptr, Language::Chinese, "language_dravik_zh.png"},
      {"pellune", "Pellune", LanguageSet::EnglishChineseVietnamese, L"EN", Language::English,
       "language_pellune_en.png"},
      {"pellune", "Pellune", LanguageSet::EnglishChineseVietnamese, L"VIETNAMESE", Language::English,
       "language_pellune_vi.png"},
      {"pellune", "Pellune", LanguageSet::EnglishChineseVietnamese, nullptr, Language::Chinese,
       "language_pellune_zh.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // UseProgram deletes the key, so the null cases really start with nothing stored.
    UseProgram(c.resources, c.program);
    if (c.stored) Store(c.stored);
    InitUiLanguage(c.set, c.system);
    platform::dialoghook::OnNextModal([&](platform::Handle dlg) {
      // Pumping before the capture lets the dialog paint its controls first.
      testing_support::PumpEvents();
      QImage shot;
      ASSERT_TRUE(platform::CaptureWindow(&shot, dlg));
      testing_support::ExpectTextsFit(dlg, c.file);
      EXPECT_TRUE(platform::SaveImageFile(shot, testing_support::ScreenshotFolder() + "/" + c.file));
    });
    EXPECT_EQ(CLanguageDlg(c.set, &main).DoModal(), platform::IDCANCEL);
  }
}

}  // namespace
