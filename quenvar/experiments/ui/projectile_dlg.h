#pragma once
// Projectile motion: the live position, the origin that arms the capture of a throw, six runs in
// rotation picked in a combo box, and six views of the picked run (the path; x and y against
// time; vx, vy, and vy with the line of the measured g). The capture runs on every tenth trail
// point (quenvar/experiments/motion_projectile.h). GUI thread only.
#include "quenvar/experiments/motion_projectile.h"
#include "quenvar/experiments/ui/motion_frame_dlg.h"

class CTwoDimensionalXDlg : public CMotionFrameXDlg {
 public:
  enum : int {
    IDD = 768,
    IDC_RUNS = 1117,
    IDC_VIEW_LOCATION = 1115,
    IDC_VIEW_HORIZONTAL_ST = 1027,
    IDC_VIEW_VERTICAL_ST = 1028,
    IDC_VIEW_HORIZONTAL_VT = 1029,
    IDC_VIEW_VERTICAL_VT = 1030,
    IDC_VIEW_ACCELERATION = 1031,
  };
  // Where the acceleration view's label box sits, in pixels of the chart.
  static constexpr int kLabelAnchor = 20;

  // `random` draws the points the capture fills gaps with; a test seeds it.
  explicit CTwoDimensionalXDlg(platform::MessageWindow* parent, GapRandom random = GapRandom());

  const ProjectileSession& Session() const { return session_; }

  void OnSensorPacket(std::uint8_t kindByte, std::uint16_t byteCount, const std::uint8_t* bytes) override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;

  void SetRefresh(bool on) override { session_.SetRefresh(on); }
  void OnRefreshTick() override;
  void UpdateTable() override;
  void UpdateChart(int view) override { DrawRun(session_.CurrentRun(), view); }
  bool ToggleOrigin() override { return session_.ToggleOrigin(); }
  void AfterOrigin(bool set) override;

 private:
  // The location view's axes on entering it, the time views' on leaving it.
  void SetChartView(int view);
  void DrawRun(int run, int view);
  // A throw was captured into the current run: it is picked and shown.
  void AfterCapture();

  ProjectileSession session_;
};
