#pragma once
// The centrifugal track and the composition of motion: the live comet in debug mode, one recorded
// path that stops itself at 500 points, the buttons of the three modes, and (composition only)
// the origin button and the path's projections onto both axes. Twins in one class; the two
// dialogs name their kind. GUI thread only.
#include "quenvar/experiments/motion_recording.h"
#include "quenvar/experiments/ui/motion_frame_dlg.h"

class CMotionTrackXDlg : public CMotionFrameXDlg {
 public:
  enum : int { IDC_START = 4, IDC_STOP = 5, IDC_DEBUG = 6 };
  // The projections' grey.
  static constexpr platform::ColorRef kProjectionColour = 0x808080;

  CMotionTrackXDlg(MotionKind kind, int templateId, platform::MessageWindow* parent);

  const MotionRecordingSession& Session() const { return session_; }

  void OnSensorPacket(std::uint8_t kindByte, std::uint16_t byteCount, const std::uint8_t* bytes) override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;

  void SetRefresh(bool on) override { session_.SetRefresh(on); }
  void OnRefreshTick() override { session_.OnRefreshTick(); }
  void UpdateTable() override;
  void UpdateChart(int view) override;
  bool ToggleOrigin() override { return session_.ToggleOrigin(); }
  void AfterOrigin(bool) override { UpdateButtons(); }

 private:
  void UpdateButtons();
  // The buttons' commands and the 500-point stop end here: the buttons, the sheet and the chart
  // follow the mode.
  void Redraw();

  MotionRecordingSession session_;
};

class CTwoDimenOffcenterXDlg : public CMotionTrackXDlg {
 public:
  enum : int { IDD = 771 };
  explicit CTwoDimenOffcenterXDlg(platform::MessageWindow* parent)
      : CMotionTrackXDlg(MotionKind::Centrifugal, IDD, parent) {}
};

class CTwoDimenMotionCompXDlg : public CMotionTrackXDlg {
 public:
  enum : int { IDD = 776 };
  explicit CTwoDimenMotionCompXDlg(platform::MessageWindow* parent)
      : CMotionTrackXDlg(MotionKind::Composition, IDD, parent) {}
};
