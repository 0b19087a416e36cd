#pragma once
// What the projectile, centrifugal-track and composition dialogs share: the three-column data
// sheet on the left, the x-y chart beside it with the overlay painted after it, the refresh box
// that runs the 160 ms tick, the origin button's text, and the trail's rows and comet. Each
// dialog keeps its session (quenvar/experiments/motion_*.h) and says what its sheet and chart
// show. A chart that cannot be made leaves the dialog without chart, tick and data, as its
// set-up then stops. GUI thread only.
#include <optional>
#include <vector>

#include "platform/controls/chart_control.h"
#include "quenvar/experiments/motion_projectile.h"
#include "quenvar/experiments/motion_trail.h"
#include "quenvar/experiments/ui/fixed_dlg.h"
#include "quenvar/panes/chart_overlay.h"

class TSpread;

// Curve `curve` of the chart's layer 1 takes these points (1e308 leaves a gap), grown to it.
void SetLayerCurve(platform::ChartControl& chart, int curve, const std::vector<CurvePoint>& points);

// Every motion dialog's refresh box (its Capture box, in the pendulum's) and the tick it runs.
constexpr int kMotionRefreshBox = 1241;
constexpr platform::TimerId kMotionRefreshTimer = 1;
constexpr unsigned kMotionRefreshMs = 160;
// Whether the dialog's refresh box is checked, with the tick started or stopped to match.
bool FollowRefreshBox(platform::Dialog& dialog);

class CMotionFrameXDlg : public CFixedXDlg {
 public:
  enum : int {
    IDC_SHEET = 5000,
    IDC_CHART = 5001,
    IDC_SHEET_PLACE = 1110,
    IDC_CHART_PLACE = 1111,
    IDC_REFRESH = kMotionRefreshBox,
    IDC_ORIGIN = 1112,
    IDC_CAPTURE_MOVEMENT = 1116,
  };
  enum : platform::TimerId { kRefreshTimer = kMotionRefreshTimer };
  static constexpr unsigned kRefreshMs = kMotionRefreshMs;
  static constexpr int kLocationView = 1;

  ~CMotionFrameXDlg() override;

  // Null when it could not be made.
  TSpread* Sheet() const { return sheet_; }
  platform::ChartControl* Chart() const { return chart_; }
  const ChartOverlay& Overlay() const { return overlay_; }
  // 0 before the set-up, then 1 (the location view) or, in the projectile dialog, 2 to 6.
  int View() const { return view_; }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  CMotionFrameXDlg(int templateId, platform::MessageWindow* parent);

  // The sheet and the chart over their place holders; false (and no chart) when the chart or
  // its template cannot be had. `trackLook` styles curve 1 as the tracks draw it and spaces the
  // ticks by 0.05 m.
  bool SetUpFrame(bool trackLook);
  // Checks the refresh box and does what its click does.
  void StartRefresh();

  // The session's side of the frame.
  virtual void SetRefresh(bool on) = 0;
  virtual void OnRefreshTick() = 0;
  virtual void UpdateTable() = 0;
  virtual void UpdateChart(int view) = 0;
  // The origin button pressed: the session's toggle; true when an origin is set after it.
  virtual bool ToggleOrigin() { return false; }
  virtual void AfterOrigin(bool set) {}

  bool OnCommand(int id, unsigned code) override;

  void EnableItem(int id, bool on);
  void CheckItem(int id, bool on);

  // Drawing helpers for the dialogs.
  void ShowTable(const std::optional<MotionTable>& table);
  void SetCurve(int curve, const std::vector<CurvePoint>& points);
  void SetRanges(const ChartRanges& ranges);
  void SetAxisTitles(const wchar_t* x, const wchar_t* y);
  // Curve `curve` of layer 1 in one colour with a line (style, width) and markers (style, size).
  void StyleCurve(int curve, platform::ColorRef colour, int lineStyle, int lineWidth, int markerStyle, int markerSize);
  // The location view's axes (y running downward at one scale with x, thin margins) or a time
  // view's (room for the labels); the overlay reads the plot again.
  void SetViewAxes(int view);

  platform::ChartControl* chart_ = nullptr;  // owned by the dialog's widget
  ChartOverlay overlay_;
  int view_ = 0;

 private:
  void OnRefreshClicked();
  void OnTimerTick();

  TSpread* sheet_ = nullptr;  // owned by the dialog's widget
};
