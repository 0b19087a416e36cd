#pragma once
// What the experiments' window tests share: the application document and collection engine of
// the engine tests, Quenvar's dialogs and texts, the host at the main window's smallest client
// size holding one experiment, the test clock, the blocks the engine hands over, and pictures.
#include <QImage>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/dialog_hook.h"
#include "platform/core/timers.h"
#include "platform/ui/application.h"
#include "platform/ui/display.h"
#include "platform/ui/image.h"
#include "quenvar/acquisition/special_experiment_host.h"
#include "quenvar/experiments/ui/fixed_view.h"
#include "tests/quenvar/acquisition/engine_fixture.h"
#include "tests/support/dialog_testing.h"
#include "tests/support/text_fit.h"

namespace experiments_test {

using Block = std::vector<std::uint8_t>;

class ExperimentWindowTest : public engine_test::EngineTest {
 protected:
  void SetUp() override {
    platform::UseProgramResources("quenvar");
    EngineTest::SetUp();
    platform::dialoghook::Reset();
    platform::testclock::Enable(true);
  }
  void TearDown() override {
    host.reset();
    platform::testclock::Enable(false);
    platform::dialoghook::Reset();
    platform::SetLanguage(platform::Language::English);
    platform::ResetTabletLayout();
    EngineTest::TearDown();
  }

  // A shown host, as large as the main window's client area at its smallest, with the
  // experiment of `sensorId`.
  CFixedView& Host(int sensorId) {
    host.reset();
    host = std::make_unique<CFixedView>(nullptr);
    host->Widget()->resize(1000, 580);
    host->Widget()->setWindowTitle(QStringLiteral("Weather Monitoring Special Experiment  - Quenvar"));
    host->Widget()->show();
    host->CreateExperimentDialog(sensorId);
    return *host;
  }
  template <class Dlg>
  Dlg& Experiment() {
    auto* dialog = dynamic_cast<Dlg*>(host->GetDialog());
    EXPECT_NE(dialog, nullptr);
    return *dialog;
  }
  platform::Handle DialogHandle() const { return host->GetDialog()->GetSafeHwnd(); }

  // A raw block as the engine hands it over.
  static void Feed(const Block& block) {
    if (SpecialExperimentHost* h = GetSpecialExperimentHost())
      if (h->HoldsExperiment()) h->OnSensorPacket(1, static_cast<std::uint16_t>(block.size()), block.data());
  }
  static void Advance(std::uint64_t ms) { platform::testclock::Advance(ms); }

  std::vector<std::wstring> Messages() { return testing_support::TakeMessages(); }

  // Saves the window's picture as screenshots/<name>.png; its texts must fit their controls.
  static void Render(QWidget* widget, const std::string& name) {
    testing_support::ExpectTextsFit(widget, name);
    EXPECT_TRUE(
        platform::SaveImageFile(widget->grab().toImage(), testing_support::ScreenshotFolder() + "/" + name + ".png"));
  }

  std::unique_ptr<CFixedView> host;
};

// The weather block of the worked numbers: 26.0 degrees, 50.0 %, 101.2 kPa.
inline Block WeatherBlock() {
  return {0x66, 0x66, 0x00, 0x20, 0x40, 0xD2, 0x62};
}
// The environment block: 26.0 degrees, 50.0 %, 80.7 dB, 10000 lux.
inline Block EnvironmentBlock() {
  return {0x66, 0x66, 0x00, 0x20, 9, 9, 9, 9, 158, 0, 0x10, 0x27};
}
// The radiation counter's running total.
inline Block Total(int total) {
  return {static_cast<std::uint8_t>(total), static_cast<std::uint8_t>(total >> 8)};
}

}  // namespace experiments_test
