#pragma once
// What the shell tests share: Quenvar's own texts in English, an empty dialog hook, a profile
// without the keys the shell reads, a collection engine that records what it was asked, and the
// whole program started in English.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/dialog_hook.h"
#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "platform/ui/application.h"
#include "platform/ui/display.h"
#include "platform/ui/image.h"
#include "quenvar/acquisition/collection_engine.h"
#include "quenvar/app/quenvar_program.h"
#include "quenvar/model/data/column_palette.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/shell/main_frame.h"
#include "quenvar/shell/ruva_app.h"
#include "quenvar/shell/ruva_doc.h"
#include "quenvar/shell/ruva_view.h"
#include "tests/quenvar/acquisition/fake_engine.h"
#include "tests/support/dialog_testing.h"
#include "tests/support/test_support.h"
#include "tests/support/text_fit.h"

namespace shell_testing {

using engine_testing::FakeEngine;

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseProgramResources("quenvar");
    platform::SetLanguage(platform::Language::English);
    platform::dialoghook::Reset();
    for (const auto& [section, key] :
         std::vector<std::pair<const wchar_t*, const wchar_t*>>{{L"UI", L"Language"},
                                                                {L"User", L"UserType"},
                                                                {L"User", L"UserName"},
                                                                {L"MainFrame", L"ShowState"},
                                                                {L"MainFrame", L"NormalPosition"},
                                                                {L"UI", L"ConnectDlgAutoShow"},
                                                                {L"CommandBars", L"Layout"}})
      platform::DeleteProfileKey(section, key);
    // A main frame's collection engine must not reach for the network collector's own address.
    platform::WriteProfileInt(L"Collector", L"connect_wifi", 0);
    ResetColumnPools();
  }
  void TearDown() override {
    platform::dialoghook::Reset();
    platform::SetProcessLauncher(nullptr);
    platform::RequestRestart(false);
  }
  // The texts of the message boxes shown since the last call.
  std::vector<std::wstring> Messages() { return testing_support::TakeMessages(); }
};

// The languages and layouts every window is rendered in.
using testing_support::RenderCase;
using testing_support::RenderCases;

// The program never chooses Chinese by itself; its texts are looked at all the same.
class ChineseApp : public CRuvaApp {
 public:
  void SelectUiLanguage() override { platform::SetLanguage(platform::Language::Chinese); }
};

// Starts the whole program in each language and layout at the smallest window size, lets
// `prepare` act on it, and saves the main window as screenshots/<name>_<case>.png; every text must
// fit its control.
inline void RenderMainWindow(const std::string& name, const std::function<void(CRuvaApp&)>& prepare = {}) {
  for (const RenderCase& c : RenderCases()) {
    const bool vietnamese = c.language == platform::Language::Vietnamese;
    platform::WriteProfileString(L"UI", L"Language", vietnamese ? L"VIETNAMESE" : L"EN");
    platform::SetTabletLayout(c.tablet);
    std::unique_ptr<CRuvaApp> app =
        c.language == platform::Language::Chinese ? std::make_unique<ChineseApp>() : std::make_unique<CRuvaApp>();
    ASSERT_TRUE(app->InitInstance({}));
    CMainFrame* main = app->GetMainFrame();
    // Placed on the 800-pixel offscreen screen first, once it shows; then at the smallest size.
    testing_support::PumpUntil([main] {
      const QWindow* window = main->MainWindow()->windowHandle();
      return window && window->isExposed();
    });
    testing_support::PumpEvents();
    main->MainWindow()->resize(1016, 620);
    if (prepare) prepare(*app);
    testing_support::PumpEvents();
    main->UpdateControlBars();
    const QImage shot = main->MainWindow()->grab().toImage();
    testing_support::ExpectTextsFit(main->MainWindow(), name);
    EXPECT_TRUE(
        platform::SaveImageFile(shot, testing_support::ScreenshotFolder() + "/" + name + "_" + c.name + ".png"));
    app->ExitInstance();
  }
  platform::SetLanguage(platform::Language::English);
  platform::ResetTabletLayout();
}

// The program started (Start) with its frame, document and view at hand; it ends with the test.
class ProgramTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    platform::WriteProfileInt(L"UI", L"ConnectDlgAutoShow", 0);
    platform::WriteProfileString(L"UI", L"Language", L"EN");
  }
  void TearDown() override {
    if (instance) platform::FinishProgram(std::move(instance), {});
    platform::ResetTabletLayout();
    ShellTest::TearDown();
  }
  void Start() {
    instance = platform::StartProgram(QuenvarProgram());
    ASSERT_NE(instance, nullptr);
    frame = theApp->GetMainFrame();
    doc = theApp->GetDocument();
    view = frame->GetView();
  }

  std::unique_ptr<platform::ProgramInstance> instance;
  CMainFrame* frame = nullptr;
  CRuvaDoc* doc = nullptr;
  CRuvaView* view = nullptr;
};

}  // namespace shell_testing
