#pragma once
// What the online-files dialog tests share: a real engine on loopback over a scratch store with
// two courses, a client manager of the test's own (its data folder in the test's temporary
// folder), a station's user and open experiment played by the test, Quenvar's texts, dialogs and
// menus, and pumping that takes the connections' notices as the main frame's timer does.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QWidget>
#include <QtTest/QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/dialog_hook.h"
#include "platform/core/paths.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/core/timers.h"
#include "platform/ui/application.h"
#include "platform/ui/display.h"
#include "platform/ui/image.h"
#include "quenvar/fileclient/file_client_manager.h"
#include "quenvar/fileclient/ui/file_client_dlg.h"
#include "quenvar/fileclient/ui/online_files_host.h"
#include "tests/pellune/engine/engine_fixture.h"
#include "tests/support/dialog_testing.h"
#include "tests/support/text_fit.h"

namespace online_fixture {

using namespace engine_fixture;

constexpr std::time_t kOld = 1714557600;  // 2024-05-01

// The station around the dialog: who works at it and the experiment it has open.
class StationHost : public IOnlineFilesHost {
 public:
  int UserRole() const override { return role; }
  std::wstring UserName() const override { return name; }
  bool EditUser(platform::MessageWindow*) override {
    ++edits;
    if (!edited) return false;
    name = *edited;
    return true;
  }
  std::wstring DocumentPath() const override { return path; }
  std::wstring DocumentTitle() const override { return title; }
  bool OpenDocument(const std::wstring& file) override {
    opened.push_back(file);
    return true;
  }

  int role = Student;
  std::wstring name = L"ann";
  std::optional<std::wstring> edited;  // what the user dialog's OK leaves, or Cancel
  int edits = 0;
  std::wstring path;
  std::wstring title;
  std::vector<std::wstring> opened;
};

// store: Optics (lens.ruva 5 bytes, prism.zov 7 bytes), Mechanics (empty).
class OnlineTest : public EngineTest {
 protected:
  OnlineTest() : home(base + "/quenvar") {}

  void SetUp() override {
    platform::UseProgramResources("quenvar");
    platform::SetLanguage(platform::Language::English);
    platform::dialoghook::Reset();
    MakeFolder(store + "/Optics");
    MakeFile(store + "/Optics/lens.ruva", "lens!");
    MakeFile(store + "/Optics/prism.zov", "prism!!");
    MakeFolder(store + "/Mechanics");
  }
  void TearDown() override {
    dialog.reset();
    manager.reset();
    platform::testclock::Enable(false);
    platform::dialoghook::Reset();
    platform::SetLanguage(platform::Language::English);
    platform::ResetTabletLayout();
  }

  // Starts the server on the store as it stands, its folders older than anything a test does.
  void StartServer() {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(store))
      if (entry.is_directory()) SetWriteTime(entry.path().string(), kOld);
    SetWriteTime(store, kOld);
    Start();
  }
  TFileClientManager& Manager() {
    if (!manager) {
      TFileClientManagerOptions options;
      options.dataFolder = home;
      options.log = [](const std::string&) {};
      manager = std::make_unique<TFileClientManager>(options);
    }
    return *manager;
  }
  TServer Lab() const {
    TServer entry;
    entry.ipaddr = L"127.0.0.1";
    entry.port = port;
    return entry;
  }
  // The server added to the manager, connected, described and with its whole tree (which a
  // connection asks for by itself only while a dialog listens).
  TFileClient& Connected() {
    const int id = Manager().AddClient(Lab());
    EXPECT_GE(id, 0);
    TFileClient* client = Manager().GetClient(id);
    EXPECT_TRUE(Pump([&] { return client->connected == 1 && !client->LocalFolder().empty(); }));
    client->SendDirReq(client->root.time);
    EXPECT_TRUE(Pump([&] { return !client->root.time.empty(); }));
    return *client;
  }
  // The dialog, shown (not modal), over the manager; its first refresh done.
  CFileClientXDlg& Open() {
    dialog = std::make_unique<CFileClientXDlg>(Manager(), host);
    EXPECT_TRUE(dialog->Create());
    Settle();
    return *dialog;
  }
  // Takes notices and posted messages until `done`; the dialogs' timers run on the test clock
  // when a test turned it on, 10 ms a round.
  bool Pump(const std::function<bool()>& done, int timeoutMs = 10000) {
    return testing_support::PumpUntil(
        [&] {
          if (manager) manager->PollAll();
          platform::PumpPostedMessages();
          if (platform::testclock::Enabled()) platform::testclock::Advance(10);
          return done();
        },
        timeoutMs);
  }
  // Lets the dialog's 100 ms refresh run and what it asked for come back.
  void Settle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    Pump([&] { return std::chrono::steady_clock::now() > until; });
  }
  // Chooses a course as a person does.
  void ChooseCourse(const std::wstring& name) {
    CPathListBox* courses = dialog->Courses();
    for (int row = 0; row < courses->GetCount(); ++row)
      if (courses->GetText(row) == name) courses->List()->setCurrentRow(row);
  }
  int FileRow(const std::wstring& name) const {
    CFileListBox* files = dialog->Files();
    for (int row = 0; row < files->GetCount(); ++row)
      if (files->Entry(row) && files->Entry(row)->name == name) return row;
    return -1;
  }
  // A click as a person's, at a point of a list's rows.
  static void ClickAt(QWidget* viewport, platform::Point at) {
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
  }
  static platform::Point Centre(const platform::Rect& r) {
    return platform::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The local copy of a server path.
  std::string Local(const std::string& relative) const { return home + "/recvfiles/T1/" + relative; }
  std::vector<std::wstring> Messages() { return testing_support::TakeMessages(); }
  // The texts of the menus shown since the last call.
  static std::vector<std::wstring> Menus() {
    std::vector<std::wstring> menus;
    for (const platform::ShownDialog& shown : platform::dialoghook::Shown())
      if (shown.kind == "menu") menus.push_back(shown.text);
    platform::dialoghook::Reset();
    return menus;
  }

  std::string home;
  StationHost host;
  std::unique_ptr<TFileClientManager> manager;
  std::unique_ptr<CFileClientXDlg> dialog;
};

}  // namespace online_fixture
