#pragma once
// What the acquisition window tests share: the engine tests' experiment, engine and simulated
// collectors, with the program's dialogs and pictures; a host window for the bars and pages; a
// person's clicks and picks by control id; the message boxes shown; and windows rendered to PNG
// in English, Vietnamese, Chinese and the tablet layout for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/dialog_hook.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/display.h"
#include "platform/ui/image.h"
#include "platform/ui/paint_window.h"
#include "tests/quenvar/acquisition/engine_fixture.h"

namespace acquisition_ui_test {

class AcquisitionUiTest : public engine_test::EngineTest {
 protected:
  void SetUp() override {
    static const bool loaded = platform::UseProgramResources("quenvar") > 0;
    ASSERT_TRUE(loaded);
    QApplication::setStyle(QStringLiteral("Fusion"));
    platform::SetTabletLayout(false);
    platform::dialoghook::Reset();
    EngineTest::SetUp();
    host = std::make_unique<platform::PaintWindow>(nullptr);
    host->MoveWindow(platform::Rect{0, 0, 1000, 640});
    host->ShowWindow(platform::SW_SHOW);
  }
  void TearDown() override {
    host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EngineTest::TearDown();
    platform::ResetTabletLayout();
    platform::SetLanguage(platform::Language::English);
    platform::dialoghook::Reset();
  }

  // A sensor column for `sensorId` made as the sensor page makes it (no channel asked for).
  TVarColumn* AddSensor(int sensorId) {
    ObjectId id = 0;
    EXPECT_EQ(doc->AddSensorVar(sensorId, id, -1), L"") << "sensor " << sensorId;
    return FindVarColumn(id);
  }

  // A person's pick of an item of a combo box (the dialog hears CBN_SELCHANGE).
  static void Choose(platform::ComboBoxControl* combo, int index) {
    combo->Combo()->setCurrentIndex(index);
    emit combo->Combo()->activated(index);
  }
  static int ItemWithData(const platform::ComboBoxControl* combo, std::intptr_t data) {
    for (int i = 0; i < combo->GetCount(); ++i)
      if (static_cast<std::intptr_t>(combo->GetItemData(i)) == data) return i;
    return -1;
  }
  static std::vector<std::wstring> Items(const platform::ComboBoxControl* combo) {
    std::vector<std::wstring> texts;
    for (int i = 0; i < combo->GetCount(); ++i) texts.push_back(combo->GetLBText(i));
    return texts;
  }
  static void Click(platform::Dialog* dialog, int id) {
    EXPECT_TRUE(platform::ClickDlgButton(dialog->GetSafeHwnd(), id));
  }
  static bool Visible(platform::Dialog* dialog, int id) { return dialog->GetDlgItem(id)->IsWindowVisible(); }
  static bool Enabled(platform::Dialog* dialog, int id) { return dialog->GetDlgItem(id)->IsWindowEnabled(); }
  static std::wstring Text(platform::Dialog* dialog, int id) { return dialog->GetDlgItem(id)->GetWindowText(); }

  // The texts of the message boxes shown since the last call.
  static std::vector<std::wstring> Messages() {
    std::vector<std::wstring> texts;
    for (const platform::ShownDialog& shown : platform::dialoghook::Shown())
      if (shown.kind == "message") texts.push_back(shown.text);
    platform::dialoghook::Reset();
    return texts;
  }

  // Makes a window with `make` in English, Vietnamese, Chinese and the tablet layout, lets `fill`
  // set it up, and saves `window()`'s picture as <name>_<en|vi|zh|en_tablet>.png.
  template <class Window>
  void Render(const std::string& name, const std::function<std::unique_ptr<Window>()>& make,
              const std::function<void(Window&)>& fill = {}) {
    struct Case {
      platform::Language language;
      bool tablet;
      const char* suffix;
    } const cases[] = {{platform::Language::English, false, "en"},
                       {platform::Language::Vietnamese, false, "vi"},
                       {platform::Language::Chinese, false, "zh"},
                       {platform::Language::English, true, "en_tablet"}};
    for (const Case& c : cases) {
      platform::SetLanguage(c.language);
      platform::SetTabletLayout(c.tablet);
      std::unique_ptr<Window> window = make();
      ASSERT_NE(window, nullptr) << name;
      if (fill) fill(*window);
      testing_support::PumpEvents();
      QImage shot;
      ASSERT_TRUE(platform::CaptureWindow(&shot, window->GetSafeHwnd())) << name;
      EXPECT_TRUE(
          platform::SaveImageFile(shot, testing_support::ScreenshotFolder() + "/" + name + "_" + c.suffix + ".png"));
    }
    platform::SetLanguage(platform::Language::English);
    platform::SetTabletLayout(false);
  }

  std::unique_ptr<platform::PaintWindow> host;
};

}  // namespace acquisition_ui_test
