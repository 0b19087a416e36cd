#pragma once
// The weather station (temperature, humidity, pressure) and the environment station
// (temperature, humidity, illuminance, noise): a clock and a large panel per quantity on the
// right, the history of readings as percentages of each quantity's range on the chart beside
// them, and the history as a table that can be saved. Twins in one class; the two dialogs only
// name their station. The readings show on the 500 ms clock, which also takes the records.
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/chart_control.h"
#include "quenvar/experiments/station_history.h"
#include "quenvar/experiments/station_packets.h"
#include "quenvar/experiments/ui/fixed_dlg.h"

class CStationXDlg : public CFixedXDlg {
 public:
  enum : int { IDC_CHART = 200, IDC_CLEAR = 1128, IDC_HISTORY = 1129 };
  enum : platform::TimerId { kClockTimer = 1 };
  static constexpr unsigned kClockMs = 500;
  static constexpr int kButtonBand = 48;  // pixels at the bottom, for the buttons

  CStationXDlg(StationKind kind, int templateId, platform::MessageWindow* parent);
  ~CStationXDlg() override;

  StationKind Kind() const { return input_.Kind(); }
  const StationInput& Input() const { return input_; }
  const StationHistory& History() const { return history_; }
  // Null when the chart or its template could not be made (the dialog then runs without chart
  // and without clock).
  platform::ChartControl* Chart() const { return chart_; }
  // The texts the clock panel (0) and the quantity panels (1 on) showed last.
  const std::vector<std::wstring>& PanelTexts() const { return panelTexts_; }

  void OnSensorPacket(std::uint8_t kindByte, std::uint16_t byteCount, const std::uint8_t* bytes) override;

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;

 private:
  void SetUpChart();
  void OnClock();
  // Asks, then leaves one record of this moment.
  void OnClearHistory();
  void RefreshChart();
  // The chart's last point takes the readings of now; the history stays as it is.
  void RefreshLastPoint();
  void PaintPanels(platform::DC& dc);
  void DrawValues(platform::DC& dc);

  StationInput input_;
  StationHistory history_;
  platform::ChartControl* chart_ = nullptr;  // owned by the dialog's widget
  std::unique_ptr<CExperimentCanvas> panels_;
  platform::Rect chartArea_;
  std::vector<platform::Rect> panelRects_;  // the clock, then one per quantity
  platform::FontDesc valueFont_;
  std::vector<std::wstring> panelTexts_;
};

class CFixedWeatherXDlg : public CStationXDlg {
 public:
  enum : int { IDD = 777 };
  explicit CFixedWeatherXDlg(platform::MessageWindow* parent) : CStationXDlg(StationKind::Weather, IDD, parent) {}
};

class CFixedEnvirXDlg : public CStationXDlg {
 public:
  enum : int { IDD = 778 };
  explicit CFixedEnvirXDlg(platform::MessageWindow* parent) : CStationXDlg(StationKind::Environment, IDD, parent) {}
};
