// The small dialogs of the online resources: a new course's name, a server's entry (ports,
// addresses, duplicates, the preset server, view mode) and the upload dialog, which ends on every
// state an upload reaches, a lost connection and its time-out, on the test clock against a real
// engine (or a server that never answers). Every online dialog is rendered here in each language
// and the tablet layout. The big dialog's behaviour is online_files_dialog_test.cpp's.
#include "tests/quenvar/fileclient/ui/online_fixture.h"

#include <QLabel>

#include "platform/core/profile.h"
#include "quenvar/fileclient/ui/file_path_dlg.h"
#include "quenvar/fileclient/ui/file_server_dlg.h"
#include "quenvar/fileclient/ui/file_upload_dlg.h"
#include "tests/quenvar/fileclient/client_fixture.h"

using namespace platform;

namespace {

using namespace online_fixture;

class SmallDialogTest : public OnlineTest {
 protected:
  void TearDown() override {
    DeleteProfileKey(L"FileClient", L"CloudServer");
    OnlineTest::TearDown();
  }
  // Runs the upload dialog modally with `during` in its loop; its result and what it said.
  int RunUpload(TFileClient* client, const std::string& source, const std::wstring& destination,
                const std::function<void(Handle)>& during) {
    dialoghook::OnNextModal(during);
    CFileUploadXDlg upload(client, Utf8ToWide(source), destination);
    return upload.DoModal();
  }
  // Takes notices until `done`, the test clock standing still.
  bool Await(const std::function<bool()>& done) {
    return testing_support::PumpUntil([&] {
      manager->PollAll();
      PumpPostedMessages();
      return done();
    });
  }
  // Advances the test clock while the connection's notices are taken, without waiting.
  void Advance(std::uint64_t ms) {
    for (std::uint64_t step = 0; step < ms; step += 10) {
      if (manager) manager->PollAll();
      testclock::Advance(10);
      PumpPostedMessages();
    }
  }
};

TEST_F(SmallDialogTest, ACourseNameIsCheckedKeptForTypingAgainAndHandedOnTrimmed) {
  const std::string local = home + "/recvfiles/T1";
  ASSERT_TRUE(MakeFolders(local + "/Waves"));
  CFilePathXDlg path;
  path.folder = local;
  dialoghook::OnNextModal([&](Handle h) {
    auto* edit = path.Item<EditControl>(CFilePathXDlg::IDC_NAME);
    SetDlgItemText(h, CFilePathXDlg::IDC_NAME, L"Waves");
    ClickDlgButton(h, IDOK);
    EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"Course of the same name already exists."}));
    int start = 0, end = 0;
    edit->GetSel(&start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 5));  // selected for typing again
    SetDlgItemText(h, CFilePathXDlg::IDC_NAME, L"a:b");
    ClickDlgButton(h, IDOK);
    EXPECT_EQ(Messages(),
              (std::vector<std::wstring>{L"Course names can not contain '\\ /:' and other special characters."}));
    SetDlgItemText(h, CFilePathXDlg::IDC_NAME, L" Optics ");
    ClickDlgButton(h, IDOK);
  });
  EXPECT_EQ(path.DoModal(), IDOK);
  EXPECT_EQ(path.name, L"Optics");
  EXPECT_FALSE(Exists(local + "/Optics"));
}

TEST_F(SmallDialogTest, AServerEntryNeedsAPortInRangeAnAddressAndNoTwin) {
  TServer twin;
  twin.ipaddr = L"127.0.0.5";
  twin.port = 6000;
  Manager().AddClient(twin);
  CFileServerXDlg entry(Manager());
  dialoghook::OnNextModal([&](Handle h) {
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(h, CFileServerXDlg::IDC_ADD_CLOUD)));  // no preset set
    const std::pair<std::wstring, std::wstring> refused[] = {
        {L"4999", L"Please enter an integer between 5000 and 65533."},
        {L"65534", L"Please enter an integer between 5000 and 65533."},  // its two above could not follow
        {L"65536", L"Please enter an integer between 5000 and 65533."},
        {L"", L"Please enter an integer between 5000 and 65533."},
    };
    SetDlgItemText(h, CFileServerXDlg::IDC_ADDRESS, L"127.0.0.5");
    for (const auto& [port, text] : refused) {
      SetDlgItemText(h, CFileServerXDlg::IDC_PORT, port);
      ClickDlgButton(h, IDOK);
      EXPECT_EQ(Messages(), (std::vector<std::wstring>{text})) << platform::ToUtf8(port);
    }
    SetDlgItemText(h, CFileServerXDlg::IDC_PORT, L"6000");
    SetDlgItemText(h, CFileServerXDlg::IDC_ADDRESS, L"lab server");
    ClickDlgButton(h, IDOK);
    EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"Enter the server's IP address or host name."}));
    SetDlgItemText(h, CFileServerXDlg::IDC_ADDRESS, L"  127.0.0.5\t");
    ClickDlgButton(h, IDOK);
    EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"With server address and port already exists."}));
    SetDlgItemText(h, CFileServerXDlg::IDC_PORT, L"65533");  // another port of the same address, the highest
    ClickDlgButton(h, IDOK);
  });
  EXPECT_EQ(entry.DoModal(), IDOK);
  EXPECT_EQ(entry.address, L"127.0.0.5");
  EXPECT_EQ(entry.port, 65533);
}

TEST_F(SmallDialogTest, ThePresetServerIsASettingShownOnlyWhileSetAndRefusedWhenConfigured) {
  WriteProfileString(L"FileClient", L"CloudServer", L"127.0.0.7");
  CFileServerXDlg first(Manager());
  dialoghook::OnNextModal([](Handle h) {
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(h, CFileServerXDlg::IDC_ADD_CLOUD)));
    ClickDlgButton(h, CFileServerXDlg::IDC_ADD_CLOUD);
  });
  EXPECT_EQ(first.DoModal(), IDOK);
  EXPECT_EQ(first.address, L"127.0.0.7");
  EXPECT_EQ(first.port, 5100);
  EXPECT_EQ(first.comment, L"Cloud resource server");
  TServer entry;
  entry.ipaddr = first.address;
  entry.port = first.port;
  Manager().AddClient(entry);

  CFileServerXDlg again(Manager());
  dialoghook::OnNextModal([&](Handle h) {
    ClickDlgButton(h, CFileServerXDlg::IDC_ADD_CLOUD);
    EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"With server address and port already exists."}));
  });
  EXPECT_EQ(again.DoModal(), IDCANCEL);
  // A setting that is no address is none.
  WriteProfileString(L"FileClient", L"CloudServer", L"not an address");
  EXPECT_EQ(CFileServerXDlg::CloudServerAddress(), L"");
}

TEST_F(SmallDialogTest, TheUploadDialogSendsAfter150MsShowsItsPercentAndEndsWhenDone) {
  MakeFile(base + "/small.ruva", "small");
  StartServer();
  TFileClient& client = Connected();
  testclock::Enable(true);
  const int result = RunUpload(&client, base + "/small.ruva", L"\\Optics\\small.ruva", [&](Handle h) {
    EXPECT_EQ(GetDlgItemText(h, CFileUploadXDlg::IDC_DESTINATION), L"(Physics lab)\\Optics\\small.ruva");
    Advance(140);
    EXPECT_EQ(client.uploadState, 0);  // not yet asked
    Advance(10);
    // Done well within the half second before the first look: no percentage is ever shown.
    ASSERT_TRUE(Await([&] { return client.uploadState == kUploadDone; }));
    EXPECT_EQ(GetDlgItemText(h, CFileUploadXDlg::IDC_PERCENT), L"");
    Advance(490);
    EXPECT_TRUE(IsWindowVisible(h));
    Advance(10);
    EXPECT_FALSE(IsWindowVisible(h));
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Read(store + "/Optics/small.ruva"), "small");
}

TEST_F(SmallDialogTest, TheUploadDialogEndsAtOnceWhenAnUploadFailsOrIsRefused) {
  MakeFile(base + "/big.ruva", RandomBytes(4 << 20, 5));
  MakeFile(base + "/small.ruva", "small");
  StartServer();
  TFileClient& client = Connected();
  testclock::Enable(true);
  const auto endsWith = [&](const std::string& source, const std::wstring& destination) {
    RunUpload(&client, source, destination, [&](Handle h) {
      Advance(150);
      ASSERT_TRUE(Await([&] { return client.uploadState > kUploadRunning; }));
      Advance(500);
      EXPECT_FALSE(IsWindowVisible(h));
    });
    return Messages();
  };
  // 3: the file cannot be read; 4: the server would not write it.
  EXPECT_EQ(endsWith(base + "/gone.ruva", L"\\Optics\\gone.ruva"),
            (std::vector<std::wstring>{L"Upload error, abort."}));
  EXPECT_EQ(endsWith(base + "/small.ruva", L"\\Nowhere\\small.ruva"),
            (std::vector<std::wstring>{L"Upload error, abort."}));
  // 5: another upload of the connection runs; its end must not read as this one's.
  ASSERT_TRUE(client.SendStartUpload(Utf8ToWide(base + "/big.ruva"), L"\\Optics\\big.ruva"));
  EXPECT_EQ(endsWith(base + "/small.ruva", L"\\Optics\\small.ruva"),
            (std::vector<std::wstring>{L"Downloads and other operations is busy, please try again later."}));
  EXPECT_FALSE(Exists(store + "/Optics/small.ruva"));
  ASSERT_TRUE(Pump([&] { return client.root.FindFile(L"\\Optics\\big.ruva") != nullptr; }));
}

TEST_F(SmallDialogTest, TheUploadDialogEndsWhenTheConnectionGoesOrAfterTenMinutes) {
  client_fixture::FakeServer silent(context);
  ASSERT_NE(silent.port, 0);
  TServer entry;
  entry.ipaddr = L"127.0.0.1";
  entry.port = silent.port;
  TFileClient& client = *Manager().GetClient(Manager().AddClient(entry));
  ASSERT_TRUE(Pump([&] { return client.connected == 1; }));
  MakeFile(base + "/small.ruva", "small");
  testclock::Enable(true);

  // The server never answers: the upload waits its turn until the time-out.
  RunUpload(&client, base + "/small.ruva", L"\\Optics\\small.ruva", [&](Handle h) {
    Advance(650);
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_EQ(client.uploadState, 0);
    testclock::Advance(CFileUploadXDlg::kTimeoutMs - 660);
    PumpPostedMessages();
    EXPECT_TRUE(IsWindowVisible(h));
    testclock::Advance(10);
    PumpPostedMessages();
    EXPECT_FALSE(IsWindowVisible(h));
  });
  EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"Upload overtime!"}));

  // Not connected when the request would go: the dialog closes without a word.
  client.connected = 0;
  EXPECT_EQ(RunUpload(&client, base + "/small.ruva", L"\\Optics\\x.ruva", [&](Handle) { Advance(150); }), IDCANCEL);
  EXPECT_TRUE(Messages().empty());
  client.connected = 1;

  // Connected when the request goes, then lost.
  RunUpload(&client, base + "/small.ruva", L"\\Optics\\y.ruva", [&](Handle h) {
    Advance(150);
    client.connected = 0;
    Advance(500);
    EXPECT_FALSE(IsWindowVisible(h));
  });
  EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"Upload failed, the server has been disconnected."}));
  // Without a connection at all it never opens.
  EXPECT_EQ(RunUpload(nullptr, base + "/small.ruva", L"\\Optics\\z.ruva", [](Handle) {}), IDCANCEL);
}

// Every online dialog in each language and the tablet layout, filled as a class sees it, for a
// person to look at (screenshots/online_*.png); every text must fit its control.
TEST_F(SmallDialogTest, EveryOnlineDialogRendersInEachLanguageAndTheTabletLayout) {
  MakeFile(store + "/Optics/Refraction of light.ruva", RandomBytes(70000, 1));
  MakeFile(store + "/Optics/Lenses and mirrors with a long name.ruva", RandomBytes(1500, 2));
  MakeFolder(store + "/Thermodynamics");
  MakeFile(base + "/mine.ruva", "mine");
  StartServer();
  TFileClient& client = Connected();
  ASSERT_TRUE(client.SendAddDownload(L"\\Optics\\lens.ruva"));
  ASSERT_TRUE(Pump([&] { return client.root.FindFile(L"\\Optics\\lens.ruva")->state == kFileDownloaded; }));
  TServer offline;
  offline.ipaddr = L"127.0.0.9";
  offline.port = FreePortBase();
  Manager().AddClient(offline);
  const auto shoot = [](Handle h, const std::string& name) {
    testing_support::ExpectTextsFit(h, name);
    QImage shot;
    ASSERT_TRUE(CaptureWindow(&shot, h));
    EXPECT_TRUE(SaveImageFile(shot, testing_support::ScreenshotFolder() + "/" + name + ".png"));
  };
  for (const testing_support::RenderCase& c : testing_support::RenderCases()) {
    SetLanguage(c.language);
    SetTabletLayout(c.tablet);
    const std::string suffix = std::string("_") + c.name;
    for (int role : {IOnlineFilesHost::Teacher, IOnlineFilesHost::Student}) {
      host.role = role;
      host.name = role == IOnlineFilesHost::Teacher ? L"Trần Thu Hà" : L"ann";
      CFileClientXDlg& dlg = Open();
      ChooseCourse(L"Optics");
      client.root.FindFile(L"\\Optics\\prism.zov")->state = kFileDownloading;
      client.root.FindFile(L"\\Optics\\prism.zov")->localSize = 3;
      client.root.FindFile(L"\\Optics\\Refraction of light.ruva")->state = kFileQueued;
      testing_support::PumpEvents();
      shoot(dlg.GetSafeHwnd(),
            std::string("online_") + (role == IOnlineFilesHost::Teacher ? "teacher" : "student") + suffix);
    }
    CFilePathXDlg path;
    dialoghook::OnNextModal([&](Handle h) {
      SetDlgItemText(h, CFilePathXDlg::IDC_NAME, L"Optics");
      shoot(h, "online_course" + suffix);
    });
    path.DoModal();
    for (int mode : {CFileServerXDlg::kAdd, CFileServerXDlg::kView}) {
      WriteProfileString(L"FileClient", L"CloudServer", L"127.0.0.7");
      CFileServerXDlg entry(Manager());
      entry.mode = mode;
      entry.address = L"127.0.0.1";
      entry.port = port;
      entry.name = mode == CFileServerXDlg::kView ? L"Physics lab" : LoadString(639);
      entry.label = mode == CFileServerXDlg::kView ? L"T1" : LoadString(639);
      entry.comment = L"Room 4";
      dialoghook::OnNextModal(
          [&](Handle h) { shoot(h, std::string("online_server_") + (mode ? "view" : "add") + suffix); });
      entry.DoModal();
    }
    testclock::Enable(true);
    RunUpload(&client, base + "/mine.ruva", L"\\Optics\\Refraction of light (my results).ruva", [&](Handle h) {
      SetDlgItemText(h, CFileUploadXDlg::IDC_PERCENT, L"42%");
      dynamic_cast<CFileUploadXDlg*>(UiWindowFromHandle(h))
          ->Item<ProgressControl>(CFileUploadXDlg::IDC_PROGRESS)
          ->SetPos(42);
      shoot(h, "online_upload" + suffix);
    });
    testclock::Enable(false);
  }
}

}  // namespace
