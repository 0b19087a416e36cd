#pragma once
// What the tests of the bars and pages share beyond the dialog tests' fixture: a host window for
// them, a person's picks in combo boxes, clicks and control states by id, sensor columns as the
// sensor page makes them, and windows rendered in every language and the tablet layout.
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

#include "platform/ui/dialog.h"
#include "platform/ui/paint_window.h"
#include "tests/quenvar/acquisition/ui/acquisition_dialog_fixture.h"

namespace dialog_test {

constexpr int kReady = 8000;  // ms: the discovery starts 500 ms after the engine, then identification

// Sensors the tests plug or add, by id.
namespace sensor {
constexpr int kVoltage = 3;         // four ranges; calibrates to 0 (one point)
constexpr int kTemperature = 5;     // calibrates to 25 (one point)
constexpr int kAccelerometer = 16;  // calibrates to -1 and 1 (two points)
constexpr int kConductivity = 21;   // its fourth option is the cell constant
constexpr int kPhotogate = 42;
constexpr int kDropCounter = 44;
constexpr int kLightDistribution = 46;  // a special experiment's
constexpr int kResistorKit = 99;
}  // namespace sensor

class AcquisitionWindowTest : public AcquisitionDialogTest {
 protected:
  void SetUp() override {
    QApplication::setStyle(QStringLiteral("Fusion"));
    platform::SetTabletLayout(false);
    AcquisitionDialogTest::SetUp();
    host = std::make_unique<platform::PaintWindow>(nullptr);
    host->MoveWindow(platform::Rect{0, 0, 1000, 640});
    host->ShowWindow(platform::SW_SHOW);
  }
  void TearDown() override {
    host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AcquisitionDialogTest::TearDown();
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

  // Makes a window with `make` in every language and the tablet layout, lets `fill` set it up,
  // and saves its picture as <name>_<en|vi|zh|vi_tablet>.png; every text must fit its control.
  template <class Window>
  void Render(const std::string& name, const std::function<std::unique_ptr<Window>()>& make,
              const std::function<void(Window&)>& fill = {}) {
    for (const testing_support::RenderCase& c : testing_support::RenderCases()) {
      platform::SetLanguage(c.language);
      platform::SetTabletLayout(c.tablet);
      std::unique_ptr<Window> window = make();
      ASSERT_NE(window, nullptr) << name;
      if (fill) fill(*window);
      testing_support::PumpEvents();
      QImage shot;
      ASSERT_TRUE(platform::CaptureWindow(&shot, window->GetSafeHwnd())) << name;
      testing_support::ExpectTextsFit(window->GetSafeHwnd(), name);
      EXPECT_TRUE(
          platform::SaveImageFile(shot, testing_support::ScreenshotFolder() + "/" + name + "_" + c.name + ".png"));
    }
    platform::SetLanguage(platform::Language::English);
    platform::SetTabletLayout(false);
  }

  std::unique_ptr<platform::PaintWindow> host;
};

}  // namespace dialog_test
