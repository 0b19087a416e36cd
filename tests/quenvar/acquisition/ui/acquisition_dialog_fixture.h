#pragma once
// What the acquisition dialog tests share: the collection engine's fixture with Quenvar's dialogs
// and texts, the messages shown, a control's text by id, and a dialog's rendering.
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
#include "tests/support/dialog_testing.h"
#include "tests/support/text_fit.h"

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
  std::vector<std::wstring> Messages() { return testing_support::TakeMessages(); }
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

// Saves the dialog's picture as screenshots/<name>.png; every text must fit its control.
inline void Render(platform::Handle dialog, const std::string& name) {
  testing_support::ExpectTextsFit(dialog, name);
  const QImage shot = platform::UiWindowFromHandle(dialog)->Widget()->grab().toImage();
  EXPECT_TRUE(platform::SaveImageFile(shot, testing_support::ScreenshotFolder() + "/" + name + ".png"));
}

}  // namespace dialog_test
