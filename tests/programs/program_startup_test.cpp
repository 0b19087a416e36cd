// Each program starts from what it carries: its compiled-in resources hold every file of its
// resources/<program>/ folder and of the shared folders it takes (resources/language/), and its
// start-up titles the main window from its own string table in each of its languages and gives it
// its own icon.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QWidget>

#include <string>
#include <vector>

#include "dravik/dravik_program.h"
#include "pellune/pellune_program.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "platform/ui/application.h"
#include "quenvar/app/quenvar_program.h"
#include "tests/support/test_support.h"

namespace {

using platform::Language;

constexpr unsigned kTitle = 57344;

struct ProgramCase {
  const platform::ProgramInfo& (*program)();
  std::vector<Language> languages;
  std::wstring title;
  bool languageFromProfile;            // the program chooses its language from UI/Language itself
  std::vector<QString> sharedFolders;  // resources/<folder>/ it carries as its own
};

std::vector<ProgramCase> Programs() {
  const std::vector<Language> all = {Language::English, Language::Vietnamese, Language::Chinese};
  return {{QuenvarProgram, {Language::English, Language::Vietnamese}, L"Quenvar", true, {}},
          {PelluneProgram, all, L"Pellune", true, {"language"}},
          {DravikProgram, {Language::English, Language::Vietnamese}, L"Dravik", true, {"language"}}};
}

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(ProgramStartupTest, EveryResourceFileIsCompiledIntoItsProgram) {
  for (const ProgramCase& c : Programs()) {
    const QString name = QString::fromStdString(c.program().resources);
    std::vector<QString> folders = c.sharedFolders;
    folders.insert(folders.begin(), name);
    for (const QString& folder : folders) {
      const QString source = QString::fromStdString(testing_support::SourceDir()) + "/resources/" + folder;
      int files = 0;
      for (QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        const QString relative = path.mid(source.size());
        const QString compiled = ":/" + name + relative;
        ASSERT_TRUE(QFile::exists(compiled)) << relative.toStdString();
        EXPECT_EQ(testing_support::ReadResource(compiled.toStdString()),
                  testing_support::ReadResource(path.toStdString()))
            << relative.toStdString();
        ++files;
      }
      EXPECT_GT(files, 0) << folder.toStdString();
    }
  }
}

TEST(ProgramStartupTest, MainWindowIsTitledFromTheProgramsOwnTableInEachLanguage) {
  for (const ProgramCase& c : Programs()) {
    const platform::ProgramInfo& program = c.program();
    for (Language language : c.languages) {
      SCOPED_TRACE(program.name + " " + platform::LanguageCode(language));
      // The title must stand in this language's own table, not only come from the English fallback.
      const std::string table = testing_support::ReadResource(":/" + program.resources + "/strings/" +
                                                              platform::LanguageCode(language) + ".txt");
      EXPECT_EQ(platform::ParseStringTable(table)[kTitle], c.title);

      platform::SetProgramName(program.name);  // the profile the program will read
      // Pellune would start its server at once, on the ports of its settings.
      platform::WriteProfileInt(L"Config", L"autorun", 0);
      if (c.languageFromProfile)
        platform::WriteProfileString(L"UI", L"Language",
                                     language == Language::English      ? L"EN"
                                     : language == Language::Vietnamese ? L"VIETNAMESE"
                                                                        : L"CN");
      else
        platform::SetLanguage(language);
      std::unique_ptr<platform::ProgramInstance> instance = platform::StartProgram(program);
      ASSERT_NE(instance, nullptr);
      ASSERT_NE(instance->MainWidget(), nullptr);
      EXPECT_TRUE(instance->MainWidget()->isVisible());
      EXPECT_EQ(platform::CurrentLanguage(), language);
      // A document program shows its document's title before its own.
      EXPECT_TRUE(EndsWith(instance->MainWidget()->windowTitle().toStdWString(), c.title));
      EXPECT_TRUE(instance->MainWidget()->windowIcon().availableSizes().contains(QSize(32, 32)));
      platform::FinishProgram(std::move(instance), {});
    }
  }
  platform::SetLanguage(Language::English);
}

}  // namespace
