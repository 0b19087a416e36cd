#pragma once
// The special-experiment host as the main frame needs it while the special experiments are not
// built: the window that covers the frame's client area in special-experiment mode, for the
// sensor that asked for it. The experiments' own host (a dialog per special sensor, fed with the
// sensor's packets) takes its place. GUI thread only.
#include <string>

#include "platform/ui/paint_window.h"

class CFixedView : public platform::PaintWindow {
 public:
  explicit CFixedView(platform::UiWindow* parent);

  // Opens the experiment of a special sensor (0 when no column names one); the stand-in only
  // notes it and shows `title`.
  bool CreateExperimentDialog(int sensorId, const std::wstring& title);
  int SensorId() const { return sensorId_; }

 protected:
  void OnPaint(platform::DC& dc) override;

 private:
  int sensorId_ = 0;
  std::wstring title_;
};
