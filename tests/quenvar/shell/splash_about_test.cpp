// The splash box from the start to the view's first timer, the About box's version and notice
// texts from an injected build date and its picture area, the help command opening the page of
// the interface's language through the desktop, and renderings of the About box.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/core/timers.h"
#include "platform/ui/application.h"
#include "platform/ui/display.h"
#include "platform/ui/image.h"
#include "quenvar/model/document/document.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/shell/splash_about.h"
#include "tests/quenvar/shell/shell_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/text_fit.h"

using namespace platform;

namespace {

using SplashAboutTest = shell_testing::ProgramTest;

// The date comes in the compiler's "Mmm dd yyyy" form with a space-padded day. "May  6 2022"
// becomes 220506 in the version and 22-05-06 in the build line. Dec 31 1999 becomes 991231, so
// only two year digits are kept. The tablet layout adds " (For Pad)", and the two lines are joined
// by "\r\n".
TEST(VersionText, ComesFromTheBuildDateAndTime) {
  struct Case {
    const char* date;
    const char* time;
    bool tablet;
    const wchar_t* text;
  } const cases[] = {
      {"May  6 2022", "22:14:35", false, L"Quenvar 3.0.0.220506\r\nBuild 22-05-06 22:14:35"},
      {"May  6 2022", "22:14:35", true, L"Quenvar 3.0.0.220506 (For Pad)\r\nBuild 22-05-06 22:14:35"},
      {"Dec 31 1999", "00:00:01", false, L"Quenvar 3.0.0.991231\r\nBuild 99-12-31 00:00:01"},
      {"Jan 10 2030", "09:05:00", false, L"Quenvar 3.0.0.300110\r\nBuild 30-01-10 09:05:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildVersionText(c.date, c.time, c.tablet), c.text) << c.date;
}

TEST_F(SplashAboutTest, TheSplashShowsFromTheStartUntilTheViewsFirstTimer) {
  // With the test clock on, time passes only through Advance. The splash must still be up after
  // 499 ms and gone after one more.
  testclock::Enable(true);
  Start();
  ASSERT_NE(g_pSplash, nullptr);
  EXPECT_TRUE(g_pSplash->IsWindowVisible());
  EXPECT_EQ(g_pSplash->GetClientRect(), (Rect{0, 0, 400, 240}));  // the picture's size
  // Calling ShowSplash again keeps the same box, as the unchanged pointer shows: no second splash
  // is made.
  ShowSplash();                                                   // shows the same box again
  const CSplashXDlg* shown = g_pSplash;
  ShowSplash();
  EXPECT_EQ(g_pSplash, shown);
  testclock::Advance(499);
  EXPECT_NE(g_pSplash, nullptr);
  testclock::Advance(1);
  EXPECT_EQ(g_pSplash, nullptr);
  testclock::Enable(false);
}

TEST_F(SplashAboutTest, TheAboutBoxShowsTheVersionTheNoticeAndTheWholePicture) {
  Start();
  for (bool tablet : {false, true}) {
    SetTabletLayout(tablet);
    CSystemAboutXDlg about;
    about.SetBuildTime("May  6 2022", "22:14:35");
    // The check runs while the box is modal, before DoModal returns. Inside the dialog, the
    // version's two lines are joined by "\n", not the "\r\n" that BuildVersionText answers.
    dialoghook::OnNextModal([&](Handle dialog) {
      EXPECT_EQ(GetWindowText(dialog), L"About Quenvar");
      EXPECT_EQ(GetDlgItemText(dialog, CSystemAboutXDlg::IDC_VERSION),
                tablet ? L"Quenvar 3.0.0.220506 (For Pad)\nBuild 22-05-06 22:14:35"
                       : L"Quenvar 3.0.0.220506\nBuild 22-05-06 22:14:35");
      EXPECT_EQ(GetDlgItemText(dialog, CSystemAboutXDlg::IDC_NOTICE),
                std::wstring(kCopyrightText) + L"\nThis program comes with no warranty of any kind.");
      // The picture area is at least the splash picture's 400 x 240. Every control must sit below
      // its bottom, and the box must be at least as wide as its right edge.
      const Rect picture = about.PictureRect();
      EXPECT_GE(picture.Width(), 400);
      EXPECT_GE(picture.Height(), 240);
      // Nothing stands on the picture, and the box holds it whole.
      for (int id : {static_cast<int>(CSystemAboutXDlg::IDC_ICON), static_cast<int>(CSystemAboutXDlg::IDC_VERSION),
                     static_cast<int>(CSystemAboutXDlg::IDC_NOTICE), static_cast<int>(IDOK)})
        EXPECT_GE(about.GetDlgItem(id)->GetRectInParent().top, picture.bottom) << id;
      EXPECT_GE(about.GetClientRect().Width(), picture.right);
    });
    about.DoModal();
  }
}

TEST_F(SplashAboutTest, TheAboutBoxRendersInEveryLanguageAndTheTabletLayout) {
  for (const shell_testing::RenderCase& c : shell_testing::RenderCases()) {
    // Renders each language and layout case in turn. The language is set back to English after the
    // loop, so later tests see English texts.
    SetLanguage(c.language);
    SetTabletLayout(c.tablet);
    CSystemAboutXDlg about;
    about.SetBuildTime("May  6 2022", "22:14:35");
    dialoghook::OnNextModal([&c](Handle dialog) {
      testing_support::ExpectTextsFit(dialog, "about");
      const QImage shot = UiWindowFromHandle(dialog)->Widget()->grab().toImage();
      EXPECT_TRUE(SaveImageFile(shot, testing_support::ScreenshotFolder() + "/about_" + c.name + ".png"));
    });
    about.DoModal();
  }
  SetLanguage(Language::English);
}

TEST_F(SplashAboutTest, HelpOpensThePageOfTheInterfacesLanguageInTheDesktopsBrowser) {
  Start();
  std::vector<std::string> opened;
  // The recorder answers true and keeps the page, so no browser starts and the test reads which
  // page was asked for.
  SetDesktopOpener([&opened](const std::string& page) {
    opened.push_back(page);
    return true;
  });
  SetProgramFolder(testing_support::SourceDir());
  const std::string help = testing_support::SourceDir() + "/Utils/help/";
  for (const auto& [language, folder] : std::vector<std::pair<Language, std::string>>{
           {Language::English, "en"}, {Language::Vietnamese, "vi"}, {Language::Chinese, "zh"}}) {
    SetLanguage(language);
    frame->Execute(ID_HELP_CONTENTS);
    ASSERT_FALSE(opened.empty());
    // The page is the program folder followed by /Utils/help/, the language's folder and
    // index.html.
    EXPECT_EQ(opened.back(), help + folder + "/index.html");
  }
  SetLanguage(Language::English);
  EXPECT_TRUE(Messages().empty());

  // No help beside the program: the message names the page looked for, nothing opened.
  opened.clear();
  // An empty program folder has no help. The message comes in the interface's language at the time
  // of the command, names the full path looked for, and the opener is never called.
  const std::string bare = testing_support::MakeTempFolder("nohelp");
  SetProgramFolder(bare);
  SetLanguage(Language::Vietnamese);
  frame->Execute(ID_HELP_CONTENTS);
  SetLanguage(Language::English);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(Messages(), std::vector<std::wstring>{L"Không tìm thấy trang trợ giúp " + FromUtf8(bare) +
                                                  L"/Utils/help/vi/index.html."});
  SetDesktopOpener(nullptr);
}

TEST_F(SplashAboutTest, HelpWithoutAProgramToOpenItsPageSaysSoAndNamesThePage) {
  Start();
  SetProgramFolder(testing_support::SourceDir());
  // The desktop's own opener, on a PATH that holds no xdg-open.
  const QByteArray path = qgetenv("PATH");
  // PATH points to an empty folder, so the desktop's opener finds no xdg-open; it is put back
  // right after the command.
  qputenv("PATH", QByteArray::fromStdString(testing_support::MakeTempFolder("bin")));
  frame->Execute(ID_HELP_CONTENTS);
  qputenv("PATH", path);
  const std::wstring page = FromUtf8(testing_support::SourceDir() + "/Utils/help/en/index.html");
  EXPECT_EQ(Messages(), std::vector<std::wstring>{L"No program was found to open the help page " + page +
                                                  L" in a browser. Install xdg-utils (it gives xdg-open) and a "
                                                  L"web browser."});
}

// Each of the six pages in each language must exist and link to all six pages, itself included; a
// link is found as the text href="<page>.html".
TEST(HelpPages, EveryLanguageHasTheSamePagesAndTheirLinksLead) {
  const std::string help = testing_support::SourceDir() + "/Utils/help/";
  const char* pages[] = {"index", "collecting", "graphs", "tables", "meters", "files"};
  for (const char* language : {"en", "vi", "zh"})
    for (const char* page : pages) {
      const std::string html = testing_support::ReadResource(help + language + "/" + page + ".html");
      ASSERT_FALSE(html.empty()) << language << "/" << page;
      for (const char* target : pages)
        EXPECT_NE(html.find(std::string("href=\"") + target + ".html\""), std::string::npos) << language << page;
    }
}

}  // namespace
