#pragma once
// "Meter Options" (dialog 230): the column a meter shows, digital value or dial, bold and
// italic, and the alarm (on, above or below, the limit, the sound), edited on a copy of the meter
// model. The opener assigns the model into `pane` (with its id) and runs it modally; OK hands the
// copy back to the model, which publishes it and so reloads the meter.
#include "platform/ui/dialog.h"
#include "quenvar/model/page/dial_pane.h"

class CDialPaneXDlg : public platform::Dialog {
 public:
  enum : int {
    IDD = 230,
    IDC_BOLD = 1005,
    IDC_ITALIC = 1006,
    IDC_ALARM_ENABLE = 1007,
    IDC_ALARM_SOUND = 1008,
    IDC_ALARM_VALUE = 1012,
    IDC_ALARM_UNITS = 1013,
    IDC_COLUMN = 1051,
    IDC_STYLE = 1052,
    IDC_ALARM_SIDE = 1053,
  };

  explicit CDialPaneXDlg(platform::MessageWindow* parent = nullptr);

  TDialPaneX pane;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(int id, unsigned code) override;

 private:
  void UpdateControls();
  void UpdateStates();
  // Shows the message and gives the limit edit the focus with its whole text selected.
  void RejectLimit(unsigned stringId);
};
