#pragma once
// "Curve Fit" (dialog 231): one curve of a graph fitted to an equation of the fit list, tried
// as often as the user likes, its expression editable, and kept or dropped. The graph window
// opens it modally for itself; the fitting and the fit box are the window's (DoCurveFit,
// ReplaceFitEquation, RemoveGraphBox). The tries replace one fit box in turn, which OK keeps and
// Cancel removes.
#include <vector>

#include "platform/ui/dialog.h"

class CGraphPane;

class CCurveFittingXDlg : public platform::Dialog {
 public:
  enum : int {
    IDD = 231,
    IDC_Y_COLUMN = 1013,
    IDC_EQUATION = 1015,
    IDC_RESULT = 1025,
    IDC_INTERCEPT = 1026,
    IDC_ACCELERATION = 1027,
    IDC_FREQUENCY = 1028,
    IDC_TRY_FIT = 1031,
    IDC_ERROR_ANALYSIS = 1034,
    IDC_MODIFY = 1035,
  };

  explicit CCurveFittingXDlg(CGraphPane* pane);

  // The fit box the tries made, -1 before the first that succeeded.
  int FitBoxIndex() const { return fitIndex_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  bool OnCommand(int id, unsigned code) override;

 private:
  void OnEquationChanged();
  void OnTryFit();
  void OnModify();

  CGraphPane* pane_;
  int fitIndex_ = -1;
  std::vector<double> xs_, ys_;  // the points of the last try
  bool pointsGiven_ = false;
};
