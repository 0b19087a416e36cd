#pragma once
// The calibration dialog (dialog 378): zero, single-point or two-point calibration of the sensor
// behind a sensor column. A calibration is the gain and offset of the column's channel; the
// dialog changes only those, and only on a channel attached to a collector (Reset always). Two
// large displays show the selected sensor's live reading before and after calibration; the
// dialog shrinks to the rows its mode uses. It lists the calibratable sensor columns of the
// default data set and follows them. GUI thread only.
#include <map>
#include <memory>
#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/drawn_control.h"
#include "quenvar/model/object/broadcast.h"

class SensorChannel;
class TVarColumn;

// A live value drawn large and centred in a bold face on the button face.
class CValueDrawStatic : public platform::DrawnControl {
 public:
  CValueDrawStatic(platform::UiWindow* parent, int id);
  static std::unique_ptr<platform::Control> Make(platform::UiWindow* parent, const platform::ControlTemplate& t);

  void SetValueText(const std::wstring& text);
  const std::wstring& ValueText() const { return text_; }

 protected:
  void OnPaint(platform::DC& dc) override;

 private:
  std::wstring text_;
};

class CCalibrationXDlg : public platform::Dialog {
 public:
  enum : int {
    IDD = 378,
    IDC_SENSOR = 1016,
    IDC_ORIGINAL = 1021,
    IDC_CALIBRATED = 1030,
    IDC_ORIGINAL_UNITS = 1031,
    IDC_CALIBRATED_UNITS = 1032,
    IDC_ZERO = 1161,
    IDC_SINGLE = 1159,
    IDC_TWO = 1160,
    IDC_ORIGINAL1 = 1046,
    IDC_KEEP1 = 1023,
    IDC_CALIBRATED1 = 1047,
    IDC_ORIGINAL2 = 1048,
    IDC_KEEP2 = 1027,
    IDC_CALIBRATED2 = 1049,
    IDC_RESET = 1187,
    IDC_CALIBRATE = 1,
    IDC_CLOSE = 2,
  };

  explicit CCalibrationXDlg(platform::MessageWindow* parent = nullptr);

  // Set before the dialog runs: the column to select first (0 for none) and whether to start in
  // the Zero mode.
  ObjectId columnId = 0;
  bool zero = false;

  TVarColumn* SelectedColumn() const;

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnInitDialog() override;
  // Calibrate: checks the points of the mode and applies it; the dialog stays open.
  void OnOK() override;
  bool OnCommand(int id, unsigned code) override;

 private:
  enum class Mode { Zero, Single, Two };
  Mode CurrentMode() const;
  void FillSensorList();
  void SelectColumn(TVarColumn* column);
  void ArrangeModeLayout();
  void Keep(int editId);
  void Reset();
  // The channel bound to the selected column, or null.
  SensorChannel* Channel() const;
  // Reads a point edit; false (after saying `messageId` with the point's number) when it holds
  // no number.
  bool ReadPoint(int editId, unsigned messageId, int point, double* value);
  // Says `message`, then selects the edit's whole text and gives it the focus.
  void Refuse(const std::wstring& message, int editId);
  void OnBroadcast(const TBroadcastMsg& msg);

  ObjectId selected_ = 0;
  // Anchors of the layout: the tops of edits 1046 and 1048 and of the Calibrate button, and the
  // dialog's height below the Calibrate button's top.
  int originalTop1_ = 0, originalTop2_ = 0, buttonsTop_ = 0, belowButtons_ = 0;
  ListeningWindow defaultSet_;
  std::map<ObjectId, std::unique_ptr<ListeningWindow>> listed_;
};
