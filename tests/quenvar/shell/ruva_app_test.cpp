// The application: the interface language from the profile, the language switch with its
// restart (asked for only after the settings are saved), files from the command line, from the
// open command and dropped on the window, the user settings and their dialog, the transfer
// buffer pool from start to exit. The document's own commands are ruva_doc_test.cpp's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QMainWindow>
#include <QMimeData>
#include <QUrl>

#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/core/text_file.h"
#include "platform/ui/application.h"
#include "quenvar/app/quenvar_program.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/shell/main_frame.h"
#include "quenvar/shell/ruva_app.h"
#include "quenvar/shell/ruva_doc.h"
#include "quenvar/shell/user_dialog.h"
#include "quenvar/shell/user_settings.h"
#include "shared/fileshare/chunk_file.h"
#include "tests/quenvar/shell/shell_fixture.h"
#include "tests/support/test_support.h"

using namespace platform;

namespace {

class RuvaAppTest : public shell_testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    folder = testing_support::MakeTempFolder("app");
  }
  // Quenvar as its start-up makes it, with these command-line arguments.
  std::unique_ptr<ProgramInstance> Start(std::vector<std::string> arguments = {}) {
    std::unique_ptr<ProgramInstance> instance = StartProgram(QuenvarProgram(), arguments);
    EXPECT_NE(instance, nullptr);
    EXPECT_NE(theApp, nullptr);
    return instance;
  }
  std::wstring Title() { return GetWindowText(theApp->GetMainFrame()->GetSafeHwnd()); }
  // A saved experiment whose second column holds `rows` rows.
  std::string SavedExperiment(const std::string& name, int rows) {
    CRuvaDocModel model;
    model.Document.NewDocument();
    for (int i = 0; i < rows; ++i) model.Document.VarSets.front()->VarColumns[1]->SetValue(false, i, i);
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(model.Document.SaveExperiment(FromUtf8(path)));
    return path;
  }

  std::string folder;
};

TEST_F(RuvaAppTest, TheInterfaceLanguageComesFromTheProfileAndChineseBecomesVietnamese) {
  struct Case {
    // A null value means the key is absent. An empty string means the key is present with an empty
    // value.
    const wchar_t* stored;  // null: no value
    Language language;
    const wchar_t* storedAfter;
  } const cases[] = {
      {nullptr, Language::Vietnamese, L"VIETNAMESE"},       {L"", Language::Vietnamese, L"VIETNAMESE"},
      {L"CN", Language::Vietnamese, L"VIETNAMESE"},         {L"EN", Language::English, L"EN"},
      {L"VIETNAMESE", Language::Vietnamese, L"VIETNAMESE"},
  };
  for (const Case& c : cases) {
    // The key is deleted on each pass so that no case inherits the previous case's stored value.
    DeleteProfileKey(L"UI", L"Language");
    if (c.stored) WriteProfileString(L"UI", L"Language", c.stored);
    CRuvaApp app;
    app.SelectUiLanguage();
    EXPECT_EQ(CurrentLanguage(), c.language) << (c.stored ? c.stored : L"(none)");
    EXPECT_EQ(GetProfileString(L"UI", L"Language"), c.storedAfter);
  }
}

TEST_F(RuvaAppTest, TheProgramStartsItsDocumentAndWindowInTheStoredLanguage) {
  WriteProfileString(L"UI", L"Language", L"VIETNAMESE");
  std::unique_ptr<ProgramInstance> instance = Start();
  EXPECT_EQ(CurrentLanguage(), Language::Vietnamese);
  // The untitled document's window title is already in Vietnamese, which shows the language is
  // chosen before the frame is built.
  EXPECT_EQ(Title(), L"Chưa đặt tên - Quenvar");
  ASSERT_NE(theApp->GetDocument(), nullptr);
  EXPECT_EQ(g_pCurrentDoc, theApp->GetDocument());
  EXPECT_TRUE(instance->MainWidget()->isVisible());
  // The language commands show the stored value.
  EXPECT_TRUE(theApp->GetMainFrame()->QueryState(ID_LANGUAGE_VIETNAMESE).checked);
  EXPECT_FALSE(theApp->GetMainFrame()->QueryState(ID_LANGUAGE_ENGLISH).checked);
  FinishProgram(std::move(instance), {});
  // Finishing the program clears the application pointer.
  EXPECT_EQ(theApp, nullptr);
}

TEST_F(RuvaAppTest, TheTransferBufferPoolIsReadyWhileTheProgramRunsAndFreedAtItsExit) {
  TBufferPool& pool = TBufferPool::Instance();
  // The pool must be empty before start, so the sizes seen after start come from the program's own
  // start-up.
  ASSERT_TRUE(pool.Free());
  std::unique_ptr<ProgramInstance> instance = Start();
  EXPECT_EQ(pool.BlockSize(), 327680);
  std::vector<char*> lent;
  while (char* block = pool.Take()) lent.push_back(block);
  EXPECT_EQ(lent.size(), 20u);
  for (char* block : lent) pool.Give(block);
  FinishProgram(std::move(instance), {});
  // After exit the block size is zero and no block can be taken.
  EXPECT_EQ(pool.BlockSize(), 0);
  EXPECT_EQ(pool.Take(), nullptr);
}

TEST_F(RuvaAppTest, ChoosingTheStoredLanguageOrCancellingChangesNothing) {
  WriteProfileString(L"UI", L"Language", L"EN");
  std::unique_ptr<ProgramInstance> instance = Start();
  const Handle frame = theApp->GetMainFrame()->GetSafeHwnd();
  // Choosing the language already stored shows no dialog at all.
  theApp->Execute(ID_LANGUAGE_ENGLISH);
  EXPECT_TRUE(dialoghook::Shown().empty());

  dialoghook::Answer(IDCANCEL);
  theApp->Execute(ID_LANGUAGE_VIETNAMESE);
  EXPECT_EQ(Messages(),
            (std::vector<std::wstring>{
                L"Will you want to switch languages? It will take effect immediately restart the program."}));
  // Lets any deferred close run before checking that nothing changed: the profile still holds EN,
  // no restart is flagged and the frame still exists.
  testing_support::PumpEvents();
  EXPECT_EQ(GetProfileString(L"UI", L"Language"), L"EN");
  EXPECT_EQ(theApp->m_bRestart, 0);
  EXPECT_TRUE(IsWindow(frame));
  FinishProgram(std::move(instance), {});
}

TEST_F(RuvaAppTest, ALanguageSwitchClosesTheProgramAndStartsItAgainOnceItsSettingsAreSaved) {
  WriteProfileString(L"UI", L"Language", L"EN");
  const std::vector<std::string> arguments = {SavedExperiment("start.ruva", 2)};
  std::unique_ptr<ProgramInstance> instance = Start(arguments);
  const Handle frame = theApp->GetMainFrame()->GetSafeHwnd();
  UserSettings::Instance().UserType = UserSettings::Teacher;
  UserSettings::Instance().UserName = L"Lan";

  std::vector<std::pair<std::string, std::vector<std::string>>> started;
  std::string profileAtStart;
  // The launcher records each start and copies the profile file as it stands at that moment. This
  // shows whether the settings were written before the new process was launched.
  SetProcessLauncher([&](const std::string& program, const std::vector<std::string>& args) {
    started.emplace_back(program, args);
    QFile file(QString::fromStdString(ProfilePath()));
    if (file.open(QIODevice::ReadOnly)) profileAtStart = file.readAll().toStdString();
    return true;
  });
  dialoghook::Answer(IDOK);
  theApp->Execute(ID_LANGUAGE_VIETNAMESE);
  EXPECT_EQ(GetProfileString(L"UI", L"Language"), L"VIETNAMESE");
  EXPECT_EQ(theApp->m_bRestart, 1);
  // The frame closes through the program's normal close path, but nothing is launched yet.
  ASSERT_TRUE(testing_support::PumpUntil([&] { return !IsWindow(frame); }));  // closed by its own road
  EXPECT_TRUE(started.empty());

  // The restart happens while the program finishes. It starts the same executable with the
  // original command-line arguments, and by then the profile already holds the new language and
  // the user settings.
  FinishProgram(std::move(instance), arguments);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].first, QCoreApplication::applicationFilePath().toStdString());
  EXPECT_EQ(started[0].second, arguments);
  EXPECT_NE(profileAtStart.find("Language=VIETNAMESE"), std::string::npos) << profileAtStart;
  EXPECT_NE(profileAtStart.find("UserType=1"), std::string::npos) << profileAtStart;
  EXPECT_NE(profileAtStart.find("UserName=Lan"), std::string::npos) << profileAtStart;
  // Carrying out the restart clears the request.
  EXPECT_FALSE(RestartRequested());
}

TEST_F(RuvaAppTest, ACloseCancelledAtTheSaveQuestionKeepsTheProgramAndDropsTheRestart) {
  WriteProfileString(L"UI", L"Language", L"EN");
  std::unique_ptr<ProgramInstance> instance = Start();
  const Handle frame = theApp->GetMainFrame()->GetSafeHwnd();
  theApp->GetDocument()->SetModifiedFlag(true);
  // The two answers are used in order: the first for the language question and the second for the
  // save question that the modified document raises while closing.
  dialoghook::Answer(IDOK);      // switch the language
  dialoghook::Answer(IDCANCEL);  // "Save changes to Untitled?"
  theApp->Execute(ID_LANGUAGE_VIETNAMESE);
  // Waits until both queued answers have been used.
  ASSERT_TRUE(testing_support::PumpUntil([] { return dialoghook::Pending() == 0; }));
  testing_support::PumpEvents();
  EXPECT_TRUE(IsWindow(frame));
  EXPECT_EQ(theApp->m_bRestart, 0);

  std::vector<std::string> started;
  SetProcessLauncher([&](const std::string& program, const std::vector<std::string>&) {
    started.push_back(program);
    return true;
  });
  // Clearing the modified flag keeps the final shutdown from asking. The empty list then shows
  // that the restart was dropped and does not fire later.
  theApp->GetDocument()->SetModifiedFlag(false);
  FinishProgram(std::move(instance), {});
  EXPECT_TRUE(started.empty());
}

TEST_F(RuvaAppTest, AFileOnTheCommandLineIsOpenedAndADamagedOneLeavesTheProgramRunning) {
  WriteProfileString(L"UI", L"Language", L"EN");
  {
    std::unique_ptr<ProgramInstance> instance = Start({SavedExperiment("given.ruva", 3)});
    EXPECT_EQ(Title(), L"given.ruva - Quenvar");
    EXPECT_EQ(theApp->GetDocument()->GetPathName(), FromUtf8(folder + "/given.ruva"));
    FinishProgram(std::move(instance), {});
  }
  const std::string damaged = folder + "/damaged.ruva";
  ASSERT_TRUE(WriteFileAtomic(damaged, "<?xml?>nothing"));
  std::unique_ptr<ProgramInstance> instance = Start({damaged});
  ASSERT_NE(instance, nullptr);
  // A damaged file reports the format error and leaves an untitled document open in a visible
  // window.
  EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"This file cannot be opened due to incompatible file format. "}));
  EXPECT_EQ(Title(), L"Untitled - Quenvar");
  EXPECT_TRUE(instance->MainWidget()->isVisible());
  FinishProgram(std::move(instance), {});
}

TEST_F(RuvaAppTest, FilesOpenFromTheOpenCommandAndWhenDroppedButNotDuringACollection) {
  WriteProfileString(L"UI", L"Language", L"EN");
  std::unique_ptr<ProgramInstance> instance = Start();
  CRuvaDoc* doc = theApp->GetDocument();
  const std::string first = SavedExperiment("first.ruva", 1);
  dialoghook::Answer(IDOK, FromUtf8(first));
  theApp->GetMainFrame()->Execute(ID_FILE_OPEN);
  EXPECT_EQ(doc->GetTitle(), L"first.ruva");

  const std::string dropped = SavedExperiment("dropped.ruva", 4);
  const auto drop = [&] {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
    QWidget* window = instance->MainWidget();
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    // The drop is only delivered if the drag-enter event is accepted.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent event(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
  };
  // While collecting, a drop is refused with a message, the current file stays open and the open
  // command is disabled.
  doc->CollectState = CollectState::Collecting;
  drop();
  EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"An experiment cannot be opened while data is being collected or "
                                                   L"replayed. Stop first, then open it again."}));
  EXPECT_EQ(doc->GetTitle(), L"first.ruva");
  EXPECT_FALSE(theApp->GetMainFrame()->QueryState(ID_FILE_OPEN).enabled);
  doc->CollectState = CollectState::Idle;
  drop();
  EXPECT_EQ(doc->GetTitle(), L"dropped.ruva");
  EXPECT_EQ(Title(), L"dropped.ruva - Quenvar");
  FinishProgram(std::move(instance), {});
}

TEST_F(RuvaAppTest, AStationWithoutUserSettingsHasAStudentUnderTheLoginName) {
  UserSettings& user = UserSettings::Instance();
  // The values are set beforehand to the student default under the login name. With no stored
  // settings, Load must leave them that way.
  user.UserType = UserSettings::Student;
  user.UserName = FromUtf8(LoginName());
  user.Load();
  EXPECT_EQ(user.UserType, UserSettings::Student);
  EXPECT_FALSE(user.UserName.empty());
  EXPECT_EQ(user.UserName, FromUtf8(LoginName()));
}

TEST_F(RuvaAppTest, TheUserDialogStoresTheRoleAndNameOnOkOnly) {
  UserSettings& user = UserSettings::Instance();
  user.UserType = UserSettings::Student;
  user.UserName = L"an";
  dialoghook::OnNextModal([](Handle h) {
    EXPECT_EQ(GetWindowText(h), L"User");
    EXPECT_EQ(GetDlgItemText(h, CUserXDlg::IDC_USER_NAME), L"an");
    ClickDlgButton(h, CUserXDlg::IDC_TEACHER);
    SetDlgItemText(h, CUserXDlg::IDC_USER_NAME, L"Cô Mai");
    // Cancel discards both the teacher choice and the edited name.
    ClickDlgButton(h, IDCANCEL);
  });
  EXPECT_EQ(CUserXDlg().DoModal(), IDCANCEL);
  EXPECT_EQ(user.UserType, UserSettings::Student);
  EXPECT_EQ(user.UserName, L"an");

  dialoghook::OnNextModal([](Handle h) {
    ClickDlgButton(h, CUserXDlg::IDC_TEACHER);
    SetDlgItemText(h, CUserXDlg::IDC_USER_NAME, L"Cô Mai");
    ClickDlgButton(h, IDOK);
  });
  EXPECT_EQ(CUserXDlg().DoModal(), IDOK);
  EXPECT_EQ(user.UserType, UserSettings::Teacher);
  EXPECT_EQ(user.UserName, L"Cô Mai");
  // After Save, the type is reset in memory. Load must then bring back the teacher role and the
  // name from storage.
  user.Save();
  user.UserType = UserSettings::Student;
  user.Load();  // the next start reads it back
  EXPECT_EQ(user.UserType, UserSettings::Teacher);
  EXPECT_EQ(user.UserName, L"Cô Mai");
}

}  // namespace
