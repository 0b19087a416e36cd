#pragma once
// The special-experiment host: the window that covers the main frame's client area while the
// document is in special-experiment mode. It holds the one dialog of the special sensor in use,
// picked by its sensor id from FixedExperiments(), centred on the document's background, and
// hands it the sensor's raw blocks (it is the engine's SpecialExperimentHost while it lives). A
// block that finds no dialog is dropped. GUI thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/paint_window.h"
#include "quenvar/acquisition/special_experiment_host.h"
#include "quenvar/experiments/ui/fixed_dlg.h"

class CFixedView;

// The experiments the host can open, by the sensor id of their special sensor. An experiment
// joins the host with a row here.
struct FixedExperiment {
  std::uint8_t sensorId;
  std::unique_ptr<CFixedXDlg> (*make)(CFixedView* host);
};
const std::vector<FixedExperiment>& FixedExperiments();

class CFixedView : public platform::PaintWindow, public SpecialExperimentHost {
 public:
  explicit CFixedView(platform::UiWindow* parent);
  ~CFixedView() override;

  // Replaces the dialog with the experiment of `sensorId` (taken as a byte), shown centred; an
  // id without an experiment leaves the host empty. True when a dialog was made.
  bool CreateExperimentDialog(int sensorId);
  CFixedXDlg* GetDialog() const { return dialog_.get(); }
  // The hosted dialog's sensor id, 0 without one.
  int SensorId() const { return dialog_ ? dialog_->SensorId() : 0; }

  bool HoldsExperiment() const override;
  void OnSensorPacket(std::uint8_t kindByte, std::uint16_t byteCount, const std::uint8_t* bytes) override;

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  void OnPaint(platform::DC& dc) override;

 private:
  // The dialog's window goes at once; the object waits for the messages under way, as the
  // dialog may be what asked for its own end.
  void DropDialog();
  platform::Rect DialogPlace() const;
  void CentreDialog();

  std::unique_ptr<CFixedXDlg> dialog_;
  std::vector<std::unique_ptr<CFixedXDlg>> retired_;
};
