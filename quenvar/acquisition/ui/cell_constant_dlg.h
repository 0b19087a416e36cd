#pragma once
// Two small dialogs the sensor selection page opens from an entry's option box.
// CConductivityParamXDlg (dialog 756) edits the cell constant of a conductivity electrode, kept in
// thousandths (0.900 to 1.200). CVodKitSettingXDlg (dialog 773, in Chinese in every language)
// sets the programmable resistor on one collector input, 10 to 240 ohms in steps of 10; the value
// travels to the collector as that input's requested range in its sampling options. GUI thread
// only.
#include "platform/ui/dialog.h"

class CConductivityParamXDlg : public platform::Dialog {
 public:
  enum : int { IDD = 756, IDC_CONSTANT = 1037 };
  static constexpr int kLowest = 900;
  static constexpr int kHighest = 1200;

  explicit CConductivityParamXDlg(platform::MessageWindow* parent = nullptr);

  // In thousandths: set before the dialog runs, read after it ended with OK.
  int cellConstant = 1000;

 protected:
  bool OnInitDialog() override;
  // A number from 0.900 to 1.200 ends the dialog; anything else is said and stays.
  void OnOK() override;
};

class CVodKitSettingXDlg : public platform::Dialog {
 public:
  enum : int { IDD = 773, IDC_BAR = 1144, IDC_VALUE = 1145 };
  static constexpr int kStepOhms = 10;
  static constexpr int kSteps = 24;

  explicit CVodKitSettingXDlg(platform::MessageWindow* parent = nullptr);

  // Set before the dialog runs: the collector's index in the engine and its input (0 to 3).
  int collector = 0;
  int input = 0;

 protected:
  bool OnInitDialog() override;
  // The bar's value becomes the input's requested range; a collector gone, or a kit no longer on
  // the input, is skipped, and the dialog ends with OK all the same, so the page lists anew.
  void OnOK() override;
  void OnScroll(bool vertical, unsigned code, int pos, platform::Control* bar) override;

 private:
  void ShowValue(int position);
};
