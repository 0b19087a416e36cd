// The cell constant and resistor-kit dialogs by control id: the constant as shown and as read
// back, its refusals, the resistor's bar and value, and, against a simulated collector, the
// resistor value in the option frame the collector receives; renders. The sensor page that opens
// them is sens_var_view_dlg_test.cpp's.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "platform/core/window.h"
#include "quenvar/acquisition/protocol/collector_frame.h"
#include "quenvar/acquisition/sensor_data_source.h"
#include "quenvar/acquisition/ui/cell_constant_dlg.h"
#include "tests/quenvar/acquisition/ui/acquisition_window_fixture.h"
#include "tests/support/mouse_wheel.h"

using namespace platform;
using testing_support::PumpUntil;

namespace {

using namespace dialog_test::sensor;
using dialog_test::kReady;

using CellConstantTest = dialog_test::AcquisitionWindowTest;

TEST_F(CellConstantTest, TheConstantOpensWithinItsRangeAndIsReadInThousandths) {
  struct Shown {
    int stored;
    std::wstring text;
  } const shown[] = {{1000, L"1.000"}, {850, L"0.900"}, {1300, L"1.200"}, {1075, L"1.075"}, {0, L"0.900"}};
  for (const Shown& s : shown) {
    CConductivityParamXDlg dlg;
    dlg.cellConstant = s.stored;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(Text(&dlg, CConductivityParamXDlg::IDC_CONSTANT), s.text) << s.stored;
  }

  struct Typed {
    std::wstring text;
    std::wstring message;  // empty: accepted
    int stored;
  } const typed[] = {
      {L"0.9", L"", 900},
      {L"1.2", L"", 1200},
      {L"1.001", L"", 1001},  // 1000.9999... in binary: rounded, not cut
      {L"1.023", L"", 1023},
      {L"0.8999", L"Cell Constant is out of range.", 1000},
      {L"1.2001", L"Cell Constant is out of range.", 1000},
      {L"abc", L"The Value is invalid.", 1000},
      {L"", L"The Value is invalid.", 1000},
  };
  for (const Typed& t : typed) {
    CConductivityParamXDlg dlg;
    dialoghook::OnNextModal([&](Handle h) {
      SetDlgItemText(h, CConductivityParamXDlg::IDC_CONSTANT, t.text);
      ClickDlgButton(h, IDOK);
    });
    const int result = dlg.DoModal();
    EXPECT_EQ(result, t.message.empty() ? IDOK : IDCANCEL) << t.text;
    EXPECT_EQ(Messages(), t.message.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{t.message})
        << t.text;
    if (result == IDOK) {
      EXPECT_EQ(dlg.cellConstant, t.stored) << t.text;
    }
  }
}

TEST_F(CellConstantTest, TheResistorValueGoesToTheCollectorInItsNextOptionFrame) {
  PtyCollector& device = Plug(dialog_test::Collector({0, kResistorKit, 0, 0}));
  ASSERT_TRUE(PumpUntil(
      [&] { return engine->ConnectedCollectorCount() == 1 && engine->GetCollector(0)->SensorId(1) == kResistorKit; },
      kReady));
  CCollector& collector = *engine->GetCollector(0);
  // Never set: the bar at its start, the value 0; the bar's ends show 10 and 240.
  {
    CVodKitSettingXDlg dlg;
    dlg.collector = 0;
    dlg.input = 1;
    ASSERT_TRUE(dlg.Create());
    auto* bar = dlg.Item<ScrollBarControl>(CVodKitSettingXDlg::IDC_BAR);
    EXPECT_EQ(bar->GetScrollPos(), 1);
    EXPECT_EQ(Text(&dlg, CVodKitSettingXDlg::IDC_VALUE), L"0");
    const auto scroll = [&](unsigned code, int pos = 0) {
      SendMessage(dlg.GetSafeHwnd(), WM_HSCROLL,
                  MakeWParam(static_cast<unsigned short>(code), static_cast<unsigned short>(pos)),
                  static_cast<LParam>(bar->GetSafeHwnd()));
    };
    scroll(SB_LINELEFT);
    EXPECT_EQ(Text(&dlg, CVodKitSettingXDlg::IDC_VALUE), L"0") << "already at the start: unchanged";
    scroll(SB_THUMBPOSITION, 24);
    EXPECT_EQ(Text(&dlg, CVodKitSettingXDlg::IDC_VALUE), L"240");
    scroll(SB_PAGERIGHT);
    EXPECT_EQ(bar->GetScrollPos(), 24);
    scroll(SB_LINELEFT);
    EXPECT_EQ(Text(&dlg, CVodKitSettingXDlg::IDC_VALUE), L"230");
    scroll(SB_THUMBTRACK, 1);
    EXPECT_EQ(Text(&dlg, CVodKitSettingXDlg::IDC_VALUE), L"10");
  }
  // Cancel sends nothing; OK sends the new value as the input's range.
  const std::size_t before = collector_test::CountFrom(device, '1');
  CVodKitSettingXDlg cancelled;
  cancelled.input = 1;
  dialoghook::OnNextModal([](Handle h) { ClickDlgButton(h, IDCANCEL); });
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(collector.RequestedRanges()[1], 0);

  for (const int step : {24, 5}) {
    CVodKitSettingXDlg dlg;
    dlg.input = 1;
    dialoghook::OnNextModal([step](Handle h) {
      auto* d = dynamic_cast<CVodKitSettingXDlg*>(FromHandle(h));
      d->Item<ScrollBarControl>(CVodKitSettingXDlg::IDC_BAR)->SetScrollPos(step);
      ClickDlgButton(h, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(collector.RequestedRanges()[1], step * 10);
    // The range digit is '0' plus the ohms, a byte: 240 ohms wraps to 0x20.
    const std::uint8_t digit = static_cast<std::uint8_t>('0' + step * 10);
    ASSERT_TRUE(PumpUntil(
        [&] {
          const std::vector<SimFrame> frames = collector_test::FramesFrom(device, '1');
          return frames.size() > before && frames.back()[kOptionRangesAt + 1] == digit;
        },
        kReady))
        << step;
  }
  // A collector that is gone is skipped, and the dialog still ends with OK.
  CVodKitSettingXDlg gone;
  gone.collector = 40;
  dialoghook::OnNextModal([](Handle h) { ClickDlgButton(h, IDOK); });
  EXPECT_EQ(gone.DoModal(), IDOK);
}

// The wheel over the resistor's bar steps the value shown as the arrows do, within 10 to 240
// ohms: OK takes the bar's place, which must be the value the person sees.
TEST_F(CellConstantTest, TheWheelOverTheResistorsBarStepsTheValueShown) {
  CVodKitSettingXDlg dlg;
  ASSERT_TRUE(dlg.Create());
  auto* bar = dlg.Item<ScrollBarControl>(CVodKitSettingXDlg::IDC_BAR);
  struct Turn {
    int notches;  // below 0: down, to the right
    int position;
  } const turns[] = {{-2, 3}, {1, 2}, {30, 1}, {-30, 24}};
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.notches);
    testing_support::TurnWheel(bar->Widget(), t.notches);
    EXPECT_EQ(bar->GetScrollPos(), t.position);
    EXPECT_EQ(Text(&dlg, CVodKitSettingXDlg::IDC_VALUE), std::to_wstring(t.position * 10));
  }
}

TEST_F(CellConstantTest, AKitTakenOffItsInputWhileTheDialogIsOpenGetsNoResistance) {
  PtyCollector& device = Plug(dialog_test::Collector({0, kResistorKit, 0, 0}));
  const CCollector& collector = *engine->GetCollector(0);
  const auto kitOn = [&] { return collector.SensorId(1) == kResistorKit; };
  ASSERT_TRUE(PumpUntil(kitOn, kReady));
  struct Case {
    const char* what;
    std::function<void()> takeOff;
    int sensorLeft;
  } const cases[] = {
      {"swapped for a voltage sensor",
       [&] { device.With([](CollectorCore& c) { return c.Config().sensorIds[1] = kVoltage; }); }, kVoltage},
      {"pulled out", [&] { Unplug(device); }, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(kitOn());
    std::array<int, kCollectorInputs> before{};
    CVodKitSettingXDlg dlg;
    dlg.input = 1;
    dialoghook::OnNextModal([&](Handle h) {
      k.takeOff();
      EXPECT_TRUE(PumpUntil([&] { return collector.SensorId(1) == k.sensorLeft; }, kReady));
      before = collector.RequestedRanges();
      dynamic_cast<CVodKitSettingXDlg*>(FromHandle(h))
          ->Item<ScrollBarControl>(CVodKitSettingXDlg::IDC_BAR)
          ->SetScrollPos(12);
      ClickDlgButton(h, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK) << "ends as for a collector gone, so the page lists anew";
    EXPECT_EQ(collector.RequestedRanges(), before) << "120 ohms is no range of what is there now";
    EXPECT_EQ(Messages(), std::vector<std::wstring>{});
    if (k.sensorLeft) {  // the kit back on its input, for the next case
      device.With([](CollectorCore& c) { return c.Config().sensorIds[1] = kResistorKit; });
      ASSERT_TRUE(PumpUntil(kitOn, kReady));
    }
  }
}

TEST_F(CellConstantTest, BothDialogsRenderInEveryLanguageAndTheTabletLayout) {
  Render<CConductivityParamXDlg>("cell_constant", [] {
    auto made = std::make_unique<CConductivityParamXDlg>();
    EXPECT_TRUE(made->Create());
    return made;
  });
  Render<CVodKitSettingXDlg>("resistor_kit", [] {
    auto made = std::make_unique<CVodKitSettingXDlg>();
    EXPECT_TRUE(made->Create());
    return made;
  });
}

}  // namespace
