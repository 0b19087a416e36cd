// Pellune's window driven by its control ids, with its real server on loopback ports chosen at
// run time: the first start's settings, the checks before a start, start and stop, a port taken,
// Auto Start, what is kept and when, settings files edited by hand, the language dialog and the
// program starting again, the About box; and renders of the window for a person to look at. The
// engine itself is engine/file_server_test.cpp's, the language dialog language_test.cpp's.
#include <zmq.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "pellune/pellune_dlg.h"
#include "pellune/pellune_program.h"
#include "pellune/server_settings.h"
#include "platform/core/narrow_text.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/core/text_file.h"
#include "platform/ui/application.h"
#include "platform/ui/image.h"
#include "platform/ui/input.h"
#include "shared/fileshare/fileshare_msg.h"
#include "shared/language/ui_language.h"
#include "tests/support/test_support.h"
#include "tests/support/text_fit.h"
#include "tools/fileshare_peer/fileshare_peer.h"

using platform::Handle;
using testing_support::PumpUntil;

namespace {

// Fixture for driving one CPelluneDlg through its control ids. Tests create the window with Open,
// type and click through the platform calls, and read the message boxes that dialoghook records.
// The context is the ZeroMQ context that every client peer in these tests opens its socket in.
class PelluneWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QApplication::setStyle(QStringLiteral("Fusion"));
    platform::UseProgramResources("pellune");
    platform::SetProgramName("Pellune");
    platform::SetLanguage(platform::Language::English);
    // Recorded boxes are cleared here, so LastMessage and Shown only see what this test caused.
    platform::dialoghook::Reset();
    // Every test starts without settings, and its servers keep to this machine.
    std::remove(ServerSettingsPath().c_str());
    WriteAutorun(false);
    platform::WriteProfileString(L"Config", L"BindAddress", L"127.0.0.1");
    // Made anew for each test and terminated in TearDown. Every FileSharePeer built on it must be
    // gone before then.
    context = zmq_ctx_new();
  }
  void TearDown() override {
    // The window goes before the context. zmq_ctx_term waits until every socket opened in this
    // context has closed, so the peers, which are locals of the tests, are already destroyed by
    // this point.
    dlg.reset();
    zmq_ctx_term(context);
    // A restart request, such as the one the language test causes, is cleared so it cannot carry
    // into the next test.
    platform::RequestRestart(false);
    platform::dialoghook::Reset();
    platform::SetLanguage(platform::Language::English);
  }

  // Assigning the new pointer destroys any window dlg held before Create runs on the new one.
  // Tests that loop over Open therefore never have two windows alive at once.
  bool Open() {
    dlg = std::make_unique<CPelluneDlg>();
    return dlg->Create();
  }
  Handle Window() const { return dlg->GetSafeHwnd(); }
  std::wstring ItemText(int id) const { return platform::GetDlgItemText(Window(), id); }
  void SetText(int id, const std::wstring& text) { platform::SetDlgItemText(Window(), id, text); }
  bool Enabled(int id) const { return platform::IsWindowEnabled(platform::GetDlgItem(Window(), id)); }
  bool Shown(int id) const { return platform::IsWindowVisible(platform::GetDlgItem(Window(), id)); }
  void Click(int id) { platform::ClickDlgButton(Window(), id); }
  // The text of the last message box, empty when none was shown.
  static std::wstring LastMessage() {
    const auto& shown = platform::dialoghook::Shown();
    // Walks the records from the newest back and skips other kinds, such as "menu" and "dialog".
    // So a message shown before a later dialog is still found.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
      if (it->kind == "message") return it->text;
    }
    return {};
  }
  // A settings file as a person may have left it.
  static void WriteSettings(const TServer& server) { ASSERT_TRUE(SaveServerSettings(server)); }
  // Reads the settings file the window writes. It gives the first server in it, or a default
  // TServer when the list is empty. A failed load is recorded as a test failure, but the test goes
  // on.
  static TServer StoredSettings() {
    std::vector<TServer> list;
    EXPECT_TRUE(LoadServerList(list, Utf8ToWide(ServerSettingsPath()), false));
    return list.empty() ? TServer() : list.front();
  }
  // The description the running server gives a client.
  std::string Describe(int port, int timeoutMs = 5000) {
    // A REQ peer on loopback at the given port. Tests rely on an empty reply when no server
    // answers within timeoutMs; for example, Describe(port, 300) is "" once the server has
    // stopped.
    FileSharePeer peer(context, "tcp://127.0.0.1:" + std::to_string(port), ZMQ_REQ);
    std::string reply;
    peer.Ask(TMsg(kMsgGetServerInfoReq), reply, timeoutMs);
    return reply;
  }
  // Starts the window's server on free ports; the port.
  int StartOnFreePorts() {
    // A port FreePortBase reports as free may be taken by a parallel test before the window binds
    // it, so up to 20 ports are tried. The port text is rewritten each time. Each failed click may
    // leave a message box in the records, and the result is 0 when every attempt fails.
    for (int attempt = 0; attempt < 20; ++attempt) {
      const int port = FreePortBase();
      SetText(CPelluneDlg::IDC_PORT, std::to_wstring(port));
      Click(CPelluneDlg::IDC_START);
      if (dlg->Server().IsRunning()) return port;
    }
    return 0;
  }

  void* context = nullptr;
  // Owns the window under test; resetting it destroys the window.
  std::unique_ptr<CPelluneDlg> dlg;
};

TEST_F(PelluneWindowTest, TheFirstStartShowsTheDefaultsAndAFreshLabelTheCheckAccepts) {
  ASSERT_TRUE(Open());
  EXPECT_EQ(ItemText(CPelluneDlg::IDC_NAME), L"Experiment resource server");
  EXPECT_EQ(ItemText(CPelluneDlg::IDC_IPADDR), L"127.0.0.1");  // the fixture's bind address
  EXPECT_EQ(ItemText(CPelluneDlg::IDC_PORT), L"5000");
  EXPECT_EQ(ItemText(CPelluneDlg::IDC_ROOTPATH), L"serverfiles");
  EXPECT_EQ(ItemText(CPelluneDlg::IDC_COMMENT), L"");
  // A fresh label is 38 characters: 32 hex digits, 4 hyphens and 2 braces, as in the label the
  // render test sets.
  const std::wstring label = ItemText(CPelluneDlg::IDC_LABEL);
  EXPECT_EQ(label.size(), 38u);
  EXPECT_EQ(label.front(), L'{');
  EXPECT_TRUE(IsValidLabel(label));
  EXPECT_FALSE(Shown(CPelluneDlg::IDC_BROWSE));
  EXPECT_EQ(ItemText(CPelluneDlg::IDC_START), L"Start");
  EXPECT_TRUE(Enabled(CPelluneDlg::IDC_NAME));
  EXPECT_FALSE(dlg->Server().IsRunning());
}

TEST_F(PelluneWindowTest, SettingsThatCannotStartAreRefusedWithTheirMessageBeforeAnyStart) {
  const std::wstring kPortRefused = L"Port is invalidate. Enter a port from 5000 to 65533.";
  const struct {
    int id;
    std::wstring text;
    std::wstring message;
  } cases[] = {
      {CPelluneDlg::IDC_NAME, L"", L"The Name can not be empty."},
      {CPelluneDlg::IDC_PORT, L"4999", kPortRefused},
      {CPelluneDlg::IDC_PORT, L"65534", kPortRefused},  // its two above could not follow
      {CPelluneDlg::IDC_PORT, L"65536", kPortRefused},
      {CPelluneDlg::IDC_PORT, L"50x0", kPortRefused},
      {CPelluneDlg::IDC_PORT, L"", kPortRefused},
      {CPelluneDlg::IDC_LABEL, L"", L"Label can not be empty."},
      {CPelluneDlg::IDC_LABEL, L"Room 4", L"Label is invalidate."},
      {CPelluneDlg::IDC_LABEL, L"../x", L"Label is invalidate."},
      {CPelluneDlg::IDC_LABEL, L"Phòng4", L"Label is invalidate."},
      {CPelluneDlg::IDC_ROOTPATH, L"", L"Please set the Root Path."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.text));
    // Each case gets a fresh window with a free port typed in. That way only the case's own field
    // can be the reason for the refusal.
    ASSERT_TRUE(Open());
    SetText(CPelluneDlg::IDC_PORT, std::to_wstring(FreePortBase()));
    SetText(c.id, c.text);
    Click(CPelluneDlg::IDC_START);
    EXPECT_EQ(LastMessage(), c.message);
    EXPECT_FALSE(dlg->Server().IsRunning());
    EXPECT_EQ(ItemText(CPelluneDlg::IDC_START), L"Start");
    dlg.reset();
  }
  // Letters, digits, "_", "-", "{" and "}" make a label.
  ASSERT_TRUE(Open());
  SetText(CPelluneDlg::IDC_LABEL, L"{Lab_4-b}");
  EXPECT_NE(StartOnFreePorts(), 0);
}

TEST_F(PelluneWindowTest, StartServesWithTheWindowsSettingsKeepsThemAndStopFreesThePorts) {
  ASSERT_TRUE(Open());
  SetText(CPelluneDlg::IDC_NAME, L"Physics lab");
  SetText(CPelluneDlg::IDC_LABEL, L"Lab4");
  SetText(CPelluneDlg::IDC_COMMENT, L"Room 4 & 5");
  const int port = StartOnFreePorts();
  ASSERT_NE(port, 0) << platform::ToUtf8(LastMessage());
  EXPECT_EQ(ItemText(CPelluneDlg::IDC_START), L"Stop");
  for (int id : {CPelluneDlg::IDC_NAME, CPelluneDlg::IDC_PORT, CPelluneDlg::IDC_LABEL, CPelluneDlg::IDC_COMMENT}) {
    EXPECT_FALSE(Enabled(id)) << id;
  }
  // The reply escapes "&" as "&amp;". It gives ipaddr and rootpath empty, though the kept settings
  // hold "*" and "serverfiles".
  EXPECT_EQ(Describe(port),
            "<get_server_info_ack>\n"
            "    <server>\n"
            "        <label>Lab4</label>\n"
            "        <name>Physics lab</name>\n"
            "        <ipaddr></ipaddr>\n"
            "        <port>" +
                std::to_string(port) +
                "</port>\n"
                "        <rootpath></rootpath>\n"
                "        <comment>Room 4 &amp; 5</comment>\n"
                "    </server>\n"
                "</get_server_info_ack>\n");
  // Starting makes the label's folder under the root path, which is relative to the user data
  // folder.
  EXPECT_TRUE(platform::FolderExists(platform::UserDataFolder() + "/serverfiles/Lab4"));
  const TServer kept = StoredSettings();
  EXPECT_EQ(kept.name, L"Physics lab");
  EXPECT_EQ(kept.label, L"Lab4");
  EXPECT_EQ(kept.port, port);
  // What is kept is "*", not the fixture's bind address that the window shows.
  EXPECT_EQ(kept.ipaddr, L"*");
  EXPECT_EQ(kept.rootpath, L"serverfiles");
  EXPECT_EQ(kept.comment, L"Room 4 & 5");

  // The same button stops a running server.
  Click(CPelluneDlg::IDC_START);
  EXPECT_FALSE(dlg->Server().IsRunning());
  EXPECT_EQ(ItemText(CPelluneDlg::IDC_START), L"Start");
  EXPECT_TRUE(Enabled(CPelluneDlg::IDC_NAME));
  // The ports are free again: another server takes them at once.
  TFileServer other;
  TServer same = kept;
  TServerOptions loopback;
  loopback.bindAddress = "127.0.0.1";
  // Starting a second server with the kept settings on loopback succeeds only if the stop released
  // the ports.
  EXPECT_TRUE(other.Start(same, testing_support::MakeTempFolder("other"), loopback)) << other.LastError();
}

TEST_F(PelluneWindowTest, TheAddressFieldShowsTheAddressTheServerListensOn) {
  ASSERT_TRUE(Open());
  EXPECT_EQ(ItemText(CPelluneDlg::IDC_IPADDR), L"127.0.0.1");
  int port = StartOnFreePorts();
  ASSERT_NE(port, 0) << platform::ToUtf8(LastMessage());
  EXPECT_EQ(ItemText(CPelluneDlg::IDC_IPADDR), L"127.0.0.1");
  EXPECT_NE(Describe(port), "");

  // An address set while it runs is the next start's; the field keeps the one in force till then.
  platform::WriteProfileString(L"Config", L"BindAddress", L"127.0.0.2");
  EXPECT_EQ(ItemText(CPelluneDlg::IDC_IPADDR), L"127.0.0.1");
  Click(CPelluneDlg::IDC_START);
  ASSERT_FALSE(dlg->Server().IsRunning());
  // The address written while the server ran shows only once it has stopped.
  EXPECT_EQ(ItemText(CPelluneDlg::IDC_IPADDR), L"127.0.0.2");
  port = StartOnFreePorts();
  ASSERT_NE(port, 0) << platform::ToUtf8(LastMessage());
  EXPECT_EQ(ItemText(CPelluneDlg::IDC_IPADDR), L"127.0.0.2");
  FileSharePeer there(context, "tcp://127.0.0.2:" + std::to_string(port), ZMQ_REQ);
  std::string reply;
  EXPECT_TRUE(there.Ask(TMsg(kMsgGetServerInfoReq), reply, 5000));
  EXPECT_EQ(StoredSettings().ipaddr, L"*") << "the settings file's own address is left as it was";

  // Every address: the field says so.
  Click(CPelluneDlg::IDC_START);
  dlg.reset();
  // An empty bind address makes the field show "*".
  platform::WriteProfileString(L"Config", L"BindAddress", L"");
  ASSERT_TRUE(Open());
  EXPECT_EQ(ItemText(CPelluneDlg::IDC_IPADDR), L"*");
}

TEST_F(PelluneWindowTest, APortAnotherServerHoldsFailsTheStartWithItsMessage) {
  TFileServer holder;
  TServer held;
  held.label = L"Held";
  TServerOptions loopback;
  loopback.bindAddress = "127.0.0.1";
  // The holder takes the first of up to 20 ports it can bind, so the window below asks for a port
  // that is certainly held.
  for (int attempt = 0; attempt < 20 && !holder.IsRunning(); ++attempt) {
    held.port = FreePortBase();
    holder.Start(held, testing_support::MakeTempFolder("holder"), loopback);
  }
  ASSERT_TRUE(holder.IsRunning());
  ASSERT_TRUE(Open());
  SetText(CPelluneDlg::IDC_PORT, std::to_wstring(held.port));
  Click(CPelluneDlg::IDC_START);
  // The text is compared as the program words it, since the failing bind is reported with the
  // general start failure message.
  EXPECT_EQ(LastMessage(),
            L"It fails to start, may indicate the directory does not exist, please view detailed error log.");
  EXPECT_FALSE(dlg->Server().IsRunning());
  EXPECT_TRUE(Enabled(CPelluneDlg::IDC_PORT));
  EXPECT_FALSE(platform::FileExists(ServerSettingsPath()));  // kept only after a start
}

TEST_F(PelluneWindowTest, AutoStartStartsTheServerAsTheWindowOpensAndItsClickIsKept) {
  TServer settings = DefaultServerSettings();
  settings.label = L"Auto";
  WriteAutorun(true);
  // A port found free may be taken by a parallel test before the window binds it: try others.
  for (int attempt = 0; attempt < 20; ++attempt) {
    settings.port = FreePortBase();
    // The settings are rewritten with each new port before Open, because the window reads them
    // when it is created and starts at once.
    WriteSettings(settings);
    ASSERT_TRUE(Open());
    if (dlg->Server().IsRunning()) break;
  }
  ASSERT_TRUE(dlg->Server().IsRunning()) << platform::ToUtf8(LastMessage());
  EXPECT_FALSE(Enabled(CPelluneDlg::IDC_NAME));
  EXPECT_EQ(ItemText(CPelluneDlg::IDC_START), L"Stop");
  EXPECT_EQ(platform::SendMessage(platform::GetDlgItem(Window(), CPelluneDlg::IDC_AUTORUN), platform::BM_GETCHECK),
            platform::BST_CHECKED);
  // Unchecking is written to the autorun setting at once, and leaves the kept server settings as
  // they were.
  Click(CPelluneDlg::IDC_AUTORUN);
  EXPECT_FALSE(ReadAutorun());
  EXPECT_EQ(StoredSettings().label, L"Auto");
}

TEST_F(PelluneWindowTest, ClosingTheWindowStopsTheServerAndKeepsTheSettings) {
  ASSERT_TRUE(Open());
  SetText(CPelluneDlg::IDC_LABEL, L"Closing");
  const int port = StartOnFreePorts();
  ASSERT_NE(port, 0);
  // The file is removed while the server runs, so finding the label again below shows that the
  // exit itself wrote the settings.
  std::remove(ServerSettingsPath().c_str());
  Click(platform::IDCANCEL);  // Exit
  EXPECT_FALSE(platform::IsWindowVisible(Window()));
  dlg.reset();
  EXPECT_EQ(StoredSettings().label, L"Closing");
  // A short timeout is enough: no server answers, so the reply stays empty.
  EXPECT_EQ(Describe(port, 300), "");
  // A window closed while stopped keeps what it shows.
  ASSERT_TRUE(Open());
  SetText(CPelluneDlg::IDC_COMMENT, L"typed, never started");
  // WM_CLOSE is the second way out, alongside the Exit button above.
  platform::SendMessage(Window(), platform::WM_CLOSE);
  dlg.reset();
  EXPECT_EQ(StoredSettings().comment, L"typed, never started");
}

// The file is written directly, so the loader must check what a person could have typed.
TEST_F(PelluneWindowTest, SettingsEditedByHandAreCheckedAsTheyAreRead) {
  TServer bad;
  bad.name = L"";
  bad.label = L"..\\x";
  bad.port = 80;
  bad.rootpath = L"";
  bad.comment = std::wstring(200, L'c');
  bad.ipaddr = L"10.0.0.1";
  WriteSettings(bad);
  const TServer read = LoadServerSettings();
  // Each bad field falls back on its own: name, port and root path take the defaults, the label a
  // fresh one, and the long comment becomes empty. The address is kept as written.
  EXPECT_EQ(read.name, L"Experiment resource server");
  EXPECT_TRUE(IsValidLabel(read.label));
  EXPECT_EQ(read.label.size(), 38u);
  EXPECT_EQ(read.port, 5000);
  EXPECT_EQ(read.rootpath, L"serverfiles");
  EXPECT_EQ(read.comment, L"");
  EXPECT_EQ(read.ipaddr, L"10.0.0.1");

  TServer good = DefaultServerSettings();
  good.name = L"Chemistry";
  good.label = L"{A-1_b}";
  // 65533 is the highest port accepted.
  good.port = 65533;
  good.comment = L"second floor";
  WriteSettings(good);
  const TServer kept = LoadServerSettings();
  EXPECT_EQ(kept.name, L"Chemistry");
  EXPECT_EQ(kept.label, L"{A-1_b}");
  EXPECT_EQ(kept.port, 65533);
  EXPECT_EQ(kept.comment, L"second floor");
  // The port's two above could not follow.
  good.port = 65534;
  WriteSettings(good);
  EXPECT_EQ(LoadServerSettings().port, 5000);

  // Not XML at all: the defaults.
  ASSERT_TRUE(platform::WriteFileAtomic(ServerSettingsPath(), "<server><label>"));
  EXPECT_EQ(LoadServerSettings().port, 5000);
}

TEST_F(PelluneWindowTest, TheAboutBoxOpensFromTheWindowsMenu) {
  ASSERT_TRUE(Open());
  // The hook answers the next menu with the About command, so the context menu picks it without a
  // person.
  platform::dialoghook::Answer(static_cast<int>(CPelluneDlg::IDM_ABOUTBOX));
  platform::SendMessage(Window(), platform::WM_CONTEXTMENU, Window(), platform::MakeLParam(10, 10));
  const auto& shown = platform::dialoghook::Shown();
  // The last two records are the menu, then the About dialog it opened.
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[shown.size() - 2].kind, "menu");
  EXPECT_EQ(shown.back().kind, "dialog");
  EXPECT_EQ(shown.back().caption, L"About Pellune");
}

TEST_F(PelluneWindowTest, ANewLanguageStopsTheServerKeepsTheSettingsAndStartsTheProgramAgain) {
  platform::WriteProfileString(kLanguageSection, kLanguageKey, L"EN");
  TServer settings = DefaultServerSettings();
  settings.label = L"Again";
  settings.port = FreePortBase();
  WriteSettings(settings);
  WriteAutorun(true);
  std::vector<std::vector<std::string>> started;
  std::wstring labelAtRestart;
  // The launcher stands in for starting a process. It records the arguments and reads the settings
  // file at the moment of the launch, which shows whether the settings were written before the
  // restart.
  platform::SetProcessLauncher([&](const std::string&, const std::vector<std::string>& arguments) {
    started.push_back(arguments);
    labelAtRestart = StoredSettings().label;
    return true;
  });
  // Auto Start and the written settings make the program's window start serving at once.
  std::unique_ptr<platform::ProgramInstance> program = platform::StartProgram(PelluneProgram());
  ASSERT_NE(program, nullptr);
  const Handle window = platform::UiWindowFromWidget(program->MainWidget())->GetSafeHwnd();
  EXPECT_EQ(platform::GetDlgItemText(window, CPelluneDlg::IDC_START), L"Stop");
  // The file is removed so that labelAtRestart can only come from what the language change writes.
  std::remove(ServerSettingsPath().c_str());

  // Runs when the language dialog opens: index 0 of combo 1023 is selected, then OK.
  platform::dialoghook::OnNextModal([](Handle language) {
    platform::SendMessage(platform::GetDlgItem(language, 1023), platform::CB_SETCURSEL, 0);  // Chinese
    platform::ClickDlgButton(language, platform::IDOK);
  });
  // The click is queued so it runs inside the event loop started on the next line. The loop ends
  // with 0 when the program quits to start again.
  QTimer::singleShot(0, [window] { platform::ClickDlgButton(window, CPelluneDlg::IDC_LANGUAGE); });
  EXPECT_EQ(testing_support::RunEventLoop(), 0);
  platform::FinishProgram(std::move(program), {});
  // Puts the launcher back for the tests that follow.
  platform::SetProcessLauncher(nullptr);

  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(labelAtRestart, L"Again");  // kept before the program started again
  // The chosen language is stored as "CN" for the program's next start.
  EXPECT_EQ(platform::GetProfileString(kLanguageSection, kLanguageKey), L"CN");
  EXPECT_EQ(Describe(settings.port, 300), "");
}

TEST_F(PelluneWindowTest, TheWindowRendersInEachLanguageForALook) {
  const struct {
    platform::Language language;
    bool running;
    const char* file;
  } cases[] = {
      {platform::Language::English, false, "pellune_en.png"},
      {platform::Language::Vietnamese, false, "pellune_vi.png"},
      {platform::Language::Chinese, false, "pellune_zh.png"},
      {platform::Language::English, true, "pellune_running_en.png"},
      {platform::Language::Vietnamese, true, "pellune_running_vi.png"},
      {platform::Language::Chinese, true, "pellune_running_zh.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    platform::SetLanguage(c.language);
    TServer settings = DefaultServerSettings();
    // A fixed label keeps the renders alike from run to run, where a fresh label would differ each
    // time.
    settings.label = L"{5E0C1B2A-77D4-4F0B-9A31-2C6D8E4F1A93}";
    // Vietnamese and Chinese text together test whether both scripts fit in the comment field.
    settings.comment = L"Phòng thí nghiệm vật lý – 物理实验室";
    WriteSettings(settings);
    ASSERT_TRUE(Open());
    if (c.running) {
      ASSERT_NE(StartOnFreePorts(), 0);
    }
    // Pending layout and paint events run before the capture, so the picture shows the finished
    // window.
    testing_support::PumpEvents();
    QImage shot;
    ASSERT_TRUE(platform::CaptureWindow(&shot, Window()));
    // Checks that each control's text fits, naming any failure by the file.
    testing_support::ExpectTextsFit(Window(), c.file);
    EXPECT_TRUE(platform::SaveImageFile(shot, testing_support::ScreenshotFolder() + "/" + c.file));
    // The window closes before the next language is set, so each case opens with that language's
    // texts.
    dlg.reset();
  }
  for (const auto& [language, file] : {std::pair{platform::Language::English, "pellune_about_en.png"},
                                       std::pair{platform::Language::Vietnamese, "pellune_about_vi.png"},
                                       std::pair{platform::Language::Chinese, "pellune_about_zh.png"}}) {
    platform::SetLanguage(language);
    // The About box is created on its own, outside the main window, and destroyed at the end of
    // each iteration.
    CAboutDlg about;
    ASSERT_TRUE(about.Create());
    testing_support::PumpEvents();
    QImage shot;
    ASSERT_TRUE(platform::CaptureWindow(&shot, about.GetSafeHwnd()));
    testing_support::ExpectTextsFit(about.GetSafeHwnd(), file);
    EXPECT_TRUE(platform::SaveImageFile(shot, testing_support::ScreenshotFolder() + "/" + file));
  }
}

}  // namespace
