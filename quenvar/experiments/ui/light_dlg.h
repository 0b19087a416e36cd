#pragma once
// Light distribution: the intensity profile the line sensor records behind a double slit, drawn
// once the sensor's last block has come while Refresh is on, and the light's wavelength worked out
// of the stripe width the student marks with a left drag across the chart, from the two
// distances of the set-up. The distances start from the profile's values and are never stored.
// GUI thread only.
#include "platform/controls/chart_control.h"
#include "quenvar/experiments/light_distribution.h"
#include "quenvar/experiments/ui/fixed_dlg.h"
#include "quenvar/panes/chart_overlay.h"

class CLightDistributionXDlg : public CFixedXDlg {
 public:
  enum : int {
    IDD = 765,
    IDC_CHART = 200,
    IDC_PLACE = 1099,
    IDC_SLITS = 1100,
    IDC_SCREEN = 1101,
    IDC_STRIPE = 1102,
    IDC_WAVELENGTH = 1103,
    IDC_TITLE = 1104,
    IDC_ANALYSIS = 1105,
    IDC_REFRESH = 1241,
  };

  explicit CLightDistributionXDlg(platform::MessageWindow* parent);
  ~CLightDistributionXDlg() override;

  const LightProfile& Profile() const { return profile_; }
  bool Refreshing() const { return refresh_; }
  // Null when the chart or its template could not be made (the analysis works without it).
  platform::ChartControl* Chart() const { return chart_; }
  ChartOverlay& Overlay() { return overlay_; }
  // How often the chart took the whole profile.
  int Redraws() const { return redraws_; }

  void OnSensorPacket(std::uint8_t kindByte, std::uint16_t byteCount, const std::uint8_t* bytes) override;

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;

 private:
  void SetUpChart();
  void RefreshChart();
  void Analyse();
  void OnChartNotify(const platform::ChartNotify& n);

  LightProfile profile_;
  bool refresh_ = true;
  int redraws_ = 0;
  platform::ChartControl* chart_ = nullptr;  // owned by the dialog's widget
  ChartOverlay overlay_;
};
