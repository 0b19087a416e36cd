// The program's Online Files command end to end: a resource server on loopback serves a course, a
// teacher's Quenvar uploads the open experiment into it, the server restarts, and a pupil's
// Quenvar downloads the file and opens its copy. The dialog's own behaviour is
// tests/quenvar/fileclient/ui/'s.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QtTest/QTest>

#include <filesystem>
#include <string>

#include "pellune/engine/file_server.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/core/text_file.h"
#include "platform/core/window.h"
#include "platform/ui/ui_window.h"
#include "quenvar/fileclient/file_client_manager.h"
#include "quenvar/fileclient/ui/file_client_dlg.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/shell/user_settings.h"
#include "shared/fileshare/server_list.h"
#include "tests/pellune/engine/engine_fixture.h"
#include "tests/quenvar/shell/shell_fixture.h"

using namespace platform;

namespace {

class OnlineFilesTest : public shell_testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    folder = testing_support::MakeTempFolder("online");
    settings.label = L"T1";
    settings.name = L"Physics lab";
    settings.rootpath = L"serverfiles";
    store = StoragePathOf(settings, folder + "/server");
    ASSERT_TRUE(MakeFolders(store + "/Optics"));
  }
  void TearDown() override {
    ProgramTest::TearDown();
    std::filesystem::remove_all(UserDataFolder());
  }
  // The program started for this user.
  void AsUser(int role, const std::wstring& name) {
    Start();
    UserSettings::Instance().UserType = role;
    UserSettings::Instance().UserName = name;
  }
  // The Online Files command; its dialog is given to `inside` once it shows the server's courses.
  void InOnlineFiles(const std::function<void(CFileClientXDlg&)>& inside) {
    dialoghook::OnNextModal([&](Handle h) {
      auto* dialog = dynamic_cast<CFileClientXDlg*>(FromHandle(h));
      ASSERT_NE(dialog, nullptr);
      ASSERT_TRUE(testing_support::PumpUntil([&] { return dialog->Courses()->GetCount() > 0; }, 10000));
      inside(*dialog);
    });
    frame->Execute(ID_ONLINE_FILES);
  }
  static int Row(CFileClientXDlg& dialog, const std::wstring& name) {
    for (int row = 0; row < dialog.Files()->GetCount(); ++row)
      if (dialog.Files()->Entry(row) && dialog.Files()->Entry(row)->name == name) return row;
    return -1;
  }
  static void PressRowButton(CFileClientXDlg& dialog, int row) {
    const Rect button = dialog.Files()->ButtonRect(row);
    QTest::mouseClick(dialog.Files()->List()->viewport(), Qt::LeftButton, {},
                      QPoint((button.left + button.right) / 2, (button.top + button.bottom) / 2));
  }
  // Every column's values: the experiment's data as a reader sees it.
  std::vector<std::vector<double>> Data() const {
    std::vector<std::vector<double>> data;
    for (const auto& set : doc->Document.VarSets)
      for (const auto& column : set->VarColumns) data.push_back(column->GetValues());
    return data;
  }

  std::string folder;
  std::string store;
  TServer settings;
  TFileServer server;
};

TEST_F(OnlineFilesTest, ATeachersUploadIsDownloadedByAPupilAfterAServerRestartAndOpensWithTheSameData) {
  const int port = engine_fixture::StartOnFreePorts(server, settings, folder + "/server");
  ASSERT_NE(port, 0) << server.LastError();
  TServer lab;
  lab.ipaddr = L"127.0.0.1";
  lab.port = port;
  ASSERT_TRUE(MakeFolders(JoinPath(UserDataFolder(), "recvfiles")));
  ASSERT_TRUE(SaveServerList({lab}, Utf8ToWide(TFileClientManager::Instance().ListPath())));

  // The teacher's station: an experiment with data, saved and open, goes into Optics.
  AsUser(UserSettings::Teacher, L"Mai");
  {
    CRuvaDocModel model;
    model.Document.NewDocument();
    for (int i = 0; i < 6; ++i) model.Document.VarSets.front()->VarColumns[1]->SetValue(false, i, 1.5 * i);
    ASSERT_TRUE(model.Document.SaveExperiment(Utf8ToWide(folder + "/pendulum.ruva")));
  }
  ASSERT_TRUE(theApp->OpenDocumentFile(Utf8ToWide(folder + "/pendulum.ruva")));
  const std::vector<std::vector<double>> sent = Data();
  ASSERT_GE(sent.size(), 2u);
  ASSERT_FALSE(sent[1].empty());
  InOnlineFiles([&](CFileClientXDlg& dialog) {
    EXPECT_EQ(GetWindowText(dialog.GetSafeHwnd()), L"Network Resources - Teacher - Mai");
    dialog.Courses()->List()->setCurrentRow(0);
    dialoghook::OnNextModal([](Handle upload) {
      EXPECT_TRUE(testing_support::PumpUntil([&] { return !IsWindowVisible(upload); }, 10000));
    });
    ClickDlgButton(dialog.GetSafeHwnd(), CFileClientXDlg::IDC_UPLOAD);
    EXPECT_TRUE(testing_support::PumpUntil([&] { return Row(dialog, L"pendulum.ruva") >= 0; }, 10000))
        << "the server's notice brings the file into the list";
    ClickDlgButton(dialog.GetSafeHwnd(), IDCANCEL);
  });
  EXPECT_TRUE(Messages().empty());
  std::string stored, original;
  ASSERT_TRUE(ReadFile(store + "/Optics/pendulum.ruva", stored));
  ASSERT_TRUE(ReadFile(folder + "/pendulum.ruva", original));
  EXPECT_EQ(stored, original);
  FinishProgram(std::move(instance), {});

  // The server restarts on its store; the upload is still listed.
  ASSERT_TRUE(server.Stop());
  settings.port = port;
  ASSERT_TRUE(server.Start(settings, folder + "/server", engine_fixture::Loopback())) << server.LastError();

  // A pupil's station downloads it and opens a copy of its own.
  AsUser(UserSettings::Student, L"ann");
  InOnlineFiles([&](CFileClientXDlg& dialog) {
    EXPECT_EQ(GetWindowText(dialog.GetSafeHwnd()), L"Network Resources - Student - ann");
    dialog.Courses()->List()->setCurrentRow(0);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return Row(dialog, L"pendulum.ruva") >= 0; }, 10000));
    const int row = Row(dialog, L"pendulum.ruva");
    PressRowButton(dialog, row);
    ASSERT_TRUE(
        testing_support::PumpUntil([&] { return dialog.Files()->Entry(row)->state == kFileDownloaded; }, 10000));
    EXPECT_EQ(dialog.Files()->ButtonLabel(row), L"Open");
    PressRowButton(dialog, row);
    EXPECT_TRUE(testing_support::PumpUntil([&] { return !dialog.IsWindowVisible(); }));
    EXPECT_EQ(dialog.Result(), IDOK);
  });
  const std::string copy = JoinPath(UserDataFolder(), "userfiles/pendulum_ann.ruva");
  EXPECT_EQ(doc->GetPathName(), Utf8ToWide(copy));
  EXPECT_EQ(Data(), sent);
  std::string copied;
  ASSERT_TRUE(ReadFile(copy, copied));
  EXPECT_EQ(copied, original);
}

}  // namespace
