#pragma once
// What the acquisition dialog tests share: the collection engine's fixture with Quenvar's dialogs
// and texts, the messages shown, a control's text by id, and the languages and layouts each
// dialog is rendered in.
#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/core/dialog_hook.h"
#include "platform/ui/application.h"
#include "platform/ui/display.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_window.h"
#include "tests/quenvar/acquisition/engine_fixture.h"

namespace dialog_test {

class AcquisitionDialogTest : public engine_test::EngineTest {
 protected:
  void SetUp() override {
    platform::UseProgramResources("quenvar");
    EngineTest::SetUp();
    platform::dialoghook::Reset();
  }
  void TearDown() override {
    platform::dialoghook::Reset();
    platform::SetLanguage(platform::Language::English);
    platform::ResetTabletLayout();
    EngineTest::TearDown();
  }
  // The texts of the message boxes shown since the last call.
  std::vector<std::wstring> Messages() {
    std::vector<std::wstring> texts;
    for (const platform::ShownDialog& shown : platform::dialoghook::Shown())
      if (shown.kind == "message") texts.push_back(shown.text);
    platform::dialoghook::Reset();
    return texts;
  }
};

// A USB collector (kind 1 unless said) with these sensors on its inputs.
inline SimCollectorConfig Collector(std::array<int, 4> ids, int kind = 1) {
  SimCollectorConfig config;
  config.sensorIds = ids;
  config.kind = kind;
  return config;
}

inline std::wstring Text(platform::Handle dialog, int id) {
  return platform::GetDlgItemText(dialog, id);
}

inline bool Visible(platform::Handle dialog, int id) {
  return platform::IsWindowVisible(platform::GetDlgItem(dialog, id));
}

// Saves the dialog's picture as screenshots/<name>.png.
inline void Render(platform::Handle dialog, const std::string& name) {
  const QImage shot = platform::UiWindowFromHandle(dialog)->Widget()->grab().toImage();
  EXPECT_TRUE(platform::SaveImageFile(shot, testing_support::ScreenshotFolder() + "/" + name + ".png"));
}

struct RenderCase {
  platform::Language language;
  bool tablet;
  const char* name;
};
inline const std::vector<RenderCase>& RenderCases() {
  static const std::vector<RenderCase> cases = {{platform::Language::English, false, "en"},
                                                {platform::Language::Vietnamese, false, "vi"},
                                                {platform::Language::Chinese, false, "zh"},
                                                {platform::Language::Vietnamese, true, "vi_tablet"}};
  return cases;
}

}  // namespace dialog_test
