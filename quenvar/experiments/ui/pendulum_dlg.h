#pragma once
// The simple pendulum: the bob's offset along the receivers' baseline as a dot in a strip chart
// and against time in a second chart, both on the 160 ms tick while Capture is checked; Analysis
// fits a sine to the last eight seconds and shows the period T and the length L, or says why it
// cannot (quenvar/experiments/motion_pendulum.h). A chart that cannot be made leaves the dialog
// without charts and tick. GUI thread only.
#include <string>

#include "platform/controls/chart_control.h"
#include "quenvar/experiments/motion_pendulum.h"
#include "quenvar/experiments/ui/fixed_dlg.h"
#include "quenvar/experiments/ui/motion_frame_dlg.h"

class CTwoDimenSpenXDlg : public CFixedXDlg {
 public:
  enum : int {
    IDD = 770,
    IDC_STRIP_CHART = 200,
    IDC_TIME_CHART = 201,
    IDC_STRIP_PLACE = 1125,
    IDC_TIME_PLACE = 1126,
    IDC_ANALYSE = 1127,
    IDC_CLEAR = 1128,
    IDC_PERIOD = 1132,
    IDC_LENGTH = 1133,
    IDC_REFRESH = kMotionRefreshBox,
  };
  enum : platform::TimerId { kRefreshTimer = kMotionRefreshTimer };
  static constexpr unsigned kRefreshMs = kMotionRefreshMs;

  explicit CTwoDimenSpenXDlg(platform::MessageWindow* parent);
  ~CTwoDimenSpenXDlg() override;

  const PendulumSession& Session() const { return session_; }
  // Null when it could not be made.
  platform::ChartControl* StripChart() const { return strip_; }
  platform::ChartControl* TimeChart() const { return time_; }

  void OnSensorPacket(std::uint8_t kindByte, std::uint16_t byteCount, const std::uint8_t* bytes) override;

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;

 private:
  platform::ChartControl* MakePendulumChart(int placeId, int chartId, const char* templateName);
  void OnRefreshClicked();
  void UpdateChart();
  void Analyse();

  PendulumSession session_;
  platform::ChartControl* strip_ = nullptr;  // owned by the dialog's widget
  platform::ChartControl* time_ = nullptr;
  std::wstring periodPrefix_, lengthPrefix_;
};
