#pragma once
// The two-dimensional motion sensor's dialog: a title and four radio buttons that choose the
// experiment (projectile motion, simple pendulum, centrifugal track, composition of motion),
// whose dialog fills the area below them. Each experiment's dialog is made when it is first
// chosen and then only hidden and shown again, keeping its data; the sensor's blocks go to the
// shown one alone. Escape and Exit of the chooser itself do nothing: each experiment has its
// own Exit. GUI thread only.
#include <array>
#include <memory>

#include "quenvar/experiments/motion_decoder.h"
#include "quenvar/experiments/ui/fixed_dlg.h"

class CTwoDimenBaseXDlg : public CFixedXDlg {
 public:
  enum : int {
    IDD = 769,
    IDC_PLACE = 1119,
    IDC_CENTRIFUGAL = 1121,
    IDC_PROJECTILE = 1122,
    IDC_PENDULUM = 1123,
    IDC_TITLE = 1124,
    IDC_COMPOSITION = 1125,
  };

  explicit CTwoDimenBaseXDlg(platform::MessageWindow* parent);
  ~CTwoDimenBaseXDlg() override;

  // Shows the experiment of `kind`, made on its first choice; the others are hidden.
  void SelectExperiment(MotionKind kind);
  // -1 before the set-up, else the MotionKind shown.
  int CurrentKind() const { return current_; }
  // The experiment's dialog, null until it was first chosen.
  CFixedXDlg* Experiment(MotionKind kind) const { return dialogs_[static_cast<std::size_t>(kind)].get(); }

  void OnSensorPacket(std::uint8_t kindByte, std::uint16_t byteCount, const std::uint8_t* bytes) override;

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;
  void OnCancel() override {}

 private:
  std::unique_ptr<CFixedXDlg> Make(MotionKind kind);

  // Kept until the chooser goes: their windows go with its window, the objects with it, as an
  // experiment's own Exit may be what ends the chooser.
  std::array<std::unique_ptr<CFixedXDlg>, kMotionKindCount> dialogs_;
  int current_ = -1;
};
