#pragma once
// The radiation counter: the pulses of the last ten minutes as bars, one a minute, each split into
// the safe band (up to 20), the warning band (20 to 80) and the rest, with the seconds of the
// current minute beside the title. Counting starts with the dialog and is never reset; the 1 s
// minute clock runs on the program's tick. GUI thread only.
#include "platform/controls/chart_control.h"
#include "quenvar/experiments/radiation_counter.h"
#include "quenvar/experiments/ui/fixed_dlg.h"
#include "quenvar/panes/chart_overlay.h"

class CGMXDlg : public CFixedXDlg {
 public:
  enum : int { IDD = 767, IDC_CHART = 200, IDC_PLACE = 1099, IDC_TITLE = 1104, IDC_SECONDS = 1105, IDC_PROMPT = 1250 };
  enum : platform::TimerId { kMinuteTimer = 1 };
  static constexpr unsigned kMinuteMs = 1000;
  static constexpr int kBars = 10;

  explicit CGMXDlg(platform::MessageWindow* parent);
  ~CGMXDlg() override;

  const RadiationCounter& Counter() const { return counter_; }
  // Null when the chart or its template could not be made (counting goes on without it).
  platform::ChartControl* Chart() const { return chart_; }

  void OnSensorPacket(std::uint8_t kindByte, std::uint16_t byteCount, const std::uint8_t* bytes) override;

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnInitDialog() override;

 private:
  void SetUpChart();
  void StartCounting();
  void OnMinuteClock();
  void RefreshChart();

  RadiationCounter counter_;
  platform::ChartControl* chart_ = nullptr;  // owned by the dialog's widget
  ChartOverlay overlay_;
};
